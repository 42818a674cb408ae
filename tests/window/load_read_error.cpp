/*
 * Builds a tiny FUSE file system, speaking the kernel protocol over /dev/fuse directly, whose one
 * file reads normally up to a set offset and fails with EIO beyond it. A server thread answers
 * requests until the mount goes away or the stop flag is set. The test loads that file after a
 * clean load and checks what a read error halfway through leaves: the counts gathered so far, an
 * ended load, the earlier verdict and report kept, and the file closed. If the mount cannot be
 * made, the test is skipped with the reason.
 */
#include "window_fixture.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// A one-file file system whose file reads fine up to a given offset and fails with EIO from there on, the
// way a failing disk does part way through a file. Serves the kernel's FUSE requests on a thread of its own.
class FailingDisk
{
public:
    static constexpr const char* kName = "data.csv";

    // Order matters: the device is opened first because the mount takes its descriptor, and the
    // server thread starts only after a successful mount; any failure records a reason and leaves
    // ready() false.
    FailingDisk(const std::filesystem::path& mountpoint, std::string content, std::size_t goodBytes)
        : m_mountpoint(mountpoint)
        , m_content(std::move(content))
        , m_goodBytes(goodBytes)
    {
        std::filesystem::create_directories(mountpoint);
        m_fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_fd < 0) {
            m_why = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
            return;
        }
        // The descriptor option ties the mount to m_fd, so every request for it arrives on that
        // descriptor.
        const std::string options = "fd=" + std::to_string(m_fd) + ",rootmode=40000,user_id=" + std::to_string(getuid())
            + ",group_id=" + std::to_string(getgid());
        if (::mount("nodrell-test", mountpoint.c_str(), "fuse.nodrell-test", MS_NOSUID | MS_NODEV | MS_RDONLY,
                options.c_str())
            != 0) {
            m_why = std::string("cannot mount a FUSE file system: ") + std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_mounted = true;
        m_server = std::thread([this] { serve(); });
    }

    // The lazy unmount comes first, so a server blocked on the device sees an error and returns;
    // otherwise the stop flag is seen within one 50 ms poll.
    ~FailingDisk()
    {
        if (m_mounted)
            ::umount2(m_mountpoint.c_str(), MNT_DETACH);
        m_stop = true;
        if (m_server.joinable())
            m_server.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool ready() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    std::filesystem::path file() const { return m_mountpoint / kName; }

private:
    void serve()
    {
        // The kernel needs a read buffer of at least FUSE_MIN_READ_BUFFER; the extra megabyte
        // leaves room for large requests.
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (std::size_t(1) << 20));
        while (!m_stop) {
            pollfd p { m_fd, POLLIN, 0 };
            const int ready = ::poll(&p, 1, 50);
            if (ready <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n < 0) {
                // These errors are passing and the loop waits for the next request; any other
                // error ends the server.
                if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                    continue;
                return; // ENODEV: unmounted
            }
            if (static_cast<std::size_t>(n) < sizeof(fuse_in_header))
                continue;
            fuse_in_header in;
            std::memcpy(&in, buffer.data(), sizeof in);
            handle(in, buffer.data() + sizeof in);
        }
    }

    void reply(const fuse_in_header& in, int error, const void* data = nullptr, std::size_t size = 0)
    {
        fuse_out_header out {};
        out.len = static_cast<std::uint32_t>(sizeof out + size);
        // FUSE takes a negated errno here; unique matches the answer to its request.
        out.error = -error;
        out.unique = in.unique;
        iovec iov[2] = { { &out, sizeof out }, { const_cast<void*>(data), size } };
        [[maybe_unused]] const ssize_t written = ::writev(m_fd, iov, size ? 2 : 1);
    }

    fuse_attr attr(std::uint64_t node) const
    {
        fuse_attr a {};
        a.ino = node;
        a.nlink = node == FUSE_ROOT_ID ? 2 : 1;
        a.mode = node == FUSE_ROOT_ID ? (S_IFDIR | 0555) : (S_IFREG | 0444);
        // The file claims the full content size, so a reader expects more bytes than the good part
        // holds.
        a.size = node == FUSE_ROOT_ID ? 0 : m_content.size();
        a.blksize = 4096;
        a.uid = getuid();
        a.gid = getgid();
        return a;
    }

    void handle(const fuse_in_header& in, const char* body)
    {
        constexpr std::uint64_t kFile = 2;
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_in init;
            std::memcpy(&init, body, sizeof init);
            fuse_init_out out {};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = FUSE_KERNEL_MINOR_VERSION;
            out.max_readahead = init.max_readahead;
            out.max_write = 65536;
            out.time_gran = 1;
            reply(in, 0, &out, sizeof out);
            return;
        }
        case FUSE_LOOKUP: {
            // Only the one name in the root exists; the request body holds the name as a
            // NUL-terminated string.
            if (in.nodeid != FUSE_ROOT_ID || std::strcmp(body, kName) != 0)
                return reply(in, ENOENT);
            fuse_entry_out out {};
            out.nodeid = kFile;
            out.attr = attr(kFile);
            return reply(in, 0, &out, sizeof out);
        }
        case FUSE_GETATTR: {
            fuse_attr_out out {};
            out.attr = attr(in.nodeid);
            return reply(in, 0, &out, sizeof out);
        }
        case FUSE_OPEN: {
            fuse_open_out out {};
            out.fh = 1;
            out.open_flags = FOPEN_DIRECT_IO; // every read reaches us, none is served from a cache
            return reply(in, 0, &out, sizeof out);
        }
        case FUSE_READ: {
            fuse_read_in read;
            std::memcpy(&read, body, sizeof read);
            // Reads are cut at m_goodBytes; in the test that is 617 bytes, so a 4096-byte read at
            // 0 returns 617 bytes and the next read at 617 gets EIO.
            if (read.offset >= m_goodBytes)
                return reply(in, EIO);
            const std::size_t end = std::min<std::size_t>(read.offset + read.size, m_goodBytes);
            return reply(in, 0, m_content.data() + read.offset, end - read.offset);
        }
        case FUSE_FLUSH:
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
            return reply(in, 0);
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            return; // no answer expected
        default:
            // Any other request is answered as not supported.
            return reply(in, ENOSYS);
        }
    }

    std::filesystem::path m_mountpoint;
    std::string m_content;
    std::size_t m_goodBytes;
    int m_fd = -1;
    bool m_mounted = false;
    std::string m_why;
    // Shared between the test thread, which sets it in the destructor, and the server thread,
    // which reads it.
    std::atomic<bool> m_stop { false };
    std::thread m_server;
};

class LoadReadError : public WindowTest
{
};

TEST_F(LoadReadError, ErrorPartWayKeepsWhatWasCountedAndEndsTheLoad)
{
    // A header, 100 records of 3 fields, 2 of 2 fields, then the disk fails inside the next record.
    std::string good = "a,b,c\n";
    for (int i = 0; i < 100; ++i)
        good += "1,2,3\n";
    good += "1,2\n1,2\n1,2";
    // The disk fails right after the third "1,2", so that last record is never finished.
    const std::string content = good + ",3\n" + std::string(5000, 'x') + "\n";
    FailingDisk disk(dir / "mnt", content, good.size());
    if (!disk.ready())
        GTEST_SKIP() << disk.why();

    // A clean earlier load whose report and verdict the failed load must keep.
    inputBytes("x,y\n1,2\n", "earlier.csv");
    ASSERT_TRUE(BFILEISCLEAN);
    const auto reportBefore = column(w->sgMessages, 0);
    const QString p = QString::fromStdString(disk.file().string());
    input(p);

    EXPECT_EQ(dialogs.exceptions, std::vector<QString> { "Disk Full" });
    EXPECT_FALSE(BLOADING);
    EXPECT_TRUE(BFILEISCLEAN) << "the verdict of the earlier load stays";
    // 103 lines: the header, 100 records of 3 fields and 2 of 2; the 3-field row counts 101
    // because the header is among them.
    EXPECT_EQ(IRECORDS, 103);
    EXPECT_EQ(IHEADERCOLUMNS, 3);
    ASSERT_EQ(w->wgFields->rowcount(), 2);
    EXPECT_EQ(w->ieFields->gridvalue(0), 3);
    EXPECT_EQ(w->ieRecords->gridvalue(0), 101);
    EXPECT_EQ(w->ieFields->gridvalue(1), 2);
    EXPECT_EQ(w->ieRecords->gridvalue(1), 2);
    EXPECT_EQ(w->sgCSV->fixrow(-1).captions[2], "c");
    EXPECT_EQ(w->sgCSV->cell(2, 0), "3");
    EXPECT_EQ(column(w->sgMessages, 0), reportBefore) << "no report for a load that did not end";
    EXPECT_EQ(w->sgLog->rowcount(), 4) << "the open row has no result row";
    EXPECT_FALSE(w->swStep2->visible());
    EXPECT_FALSE(w->swMessages->visible());

    // The file was closed: the file system lets go of it at once.
    EXPECT_EQ(::umount2(disk.file().parent_path().c_str(), 0), 0) << std::strerror(errno);

    // The column count check works again: a typed value is judged, not waved through.
    dialogs.clear();
    // The column limit now comes from the header's 3 fields, so 9 is refused.
    EXPECT_FALSE(w->ieMaxColumns->entertext("9"));
    EXPECT_EQ(dialogs.messages, std::vector<QString> { "Max columns cannot exceed 3" });
}

} // namespace
