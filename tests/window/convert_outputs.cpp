#include "convert_road.h"
#include "inode_flags.h"
#include "rtl/replacefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

// Every kind of file the output step can name, converted once with success and once with a record that ends the
// conversion half way: each must end as a plain overwrite would leave it, except that an existing regular file
// is never left half written.
namespace
{

namespace fs = std::filesystem;

const std::string kOld = "previous\n";
const std::string kLoaded = "h1,h2\na,b\nc,d\n";
const std::string kConverted = "a,b\nc,d\n";
// Loaded clean, then changed under the window: the third line has no second field.
const std::string kFailing = "h1,h2\na,b\nc\n";
const std::string kConvertedBeforeTheFailure = "a,b\n";
constexpr uid_t kOther = 65534;

struct stat statOf(const fs::path& p)
{
    struct stat st {
    };
    if (::lstat(p.c_str(), &st) != 0)
        st.st_mode = 0;
    return st;
}

std::string xattrOf(const fs::path& p, const char* name)
{
    char value[64];
    const ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

class ConvertOutputs;

enum class Outcome {
    converted,
    // A plain open refuses this output, before any record is converted.
    refused,
    // Another file took the output's name while the records were converted: it stays, and the conversion ends
    // with the run-time's error instead of claiming the output.
    nameTaken,
};

struct OutputKind {
    const char* name;
    // Makes the output and gives its name in the test's folder; sets `skip` where this system cannot.
    std::string (*make)(ConvertOutputs& t, std::string& skip);
    // What must hold afterwards; `failed` for the conversion that a record ended.
    void (*check)(ConvertOutputs& t, bool failed);
    Outcome outcome = Outcome::converted;
};

void PrintTo(const OutputKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class ConvertOutputs : public ConvertRoad, public ::testing::WithParamInterface<OutputKind>
{
public:
    fs::path at(const std::string& name) const { return dir / name; }
    const fs::path& folderPath() const { return dir; }
    void put(const std::string& name, std::string_view bytes) { writeFile(name, bytes); }
    std::string content(const std::string& name) const { return readFile(path(name)); }
    std::vector<std::string> names() const { return folder(); }

    // Reads the FIFO until its writer closes it.
    void startReader(const fs::path& fifo)
    {
        // Held by the inode, so that the reader can be let go whatever took the name.
        m_fifo = ::open(fifo.c_str(), O_PATH | O_CLOEXEC);
        m_reader = std::thread([this, fifo] {
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0)
                    received.append(buf, static_cast<std::size_t>(n));
            ::close(fd);
        });
    }
    void stopReader()
    {
        if (!m_reader.joinable())
            return;
        // A reader still waiting for a writer is let go.
        const std::string inode = "/proc/self/fd/" + std::to_string(m_fifo);
        const int fd = ::open(inode.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        m_reader.join();
        ::close(m_fifo);
    }

    // Makes the row's output and walks to step 4 with it, or skips where this system cannot make it.
    void prepareOutput(QString& out)
    {
        std::string skip;
        const std::string name = GetParam().make(*this, skip);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        out = prepare(kLoaded);
        ASSERT_EQ(out, path(name));
    }

    // Runs once the conversion has opened its output, before any record is written.
    void whenOpened(void (*step)(ConvertOutputs& t))
    {
        s_opened = this;
        m_step = step;
        rtl::ReplaceFile::afterOpen = [](const std::string&) { s_opened->m_step(*s_opened); };
    }

    std::string received;
    fs::path appendOnly;
    fs::path bindMount;
    mode_t oldUmask = 0;
    ino_t inode = 0;
    mode_t plainMode = 0;
    bool hasXattr = false;

protected:
    void SetUp() override
    {
        ConvertRoad::SetUp();
        oldUmask = ::umask(027);
    }
    void TearDown() override
    {
        rtl::ReplaceFile::afterOpen = nullptr;
        s_opened = nullptr;
        stopReader();
        ::umask(oldUmask);
        if (!appendOnly.empty())
            changeInodeFlags(appendOnly, FS_APPEND_FL, false);
        if (!bindMount.empty())
            ::umount2(bindMount.c_str(), MNT_DETACH);
        ConvertRoad::TearDown();
    }

private:
    static inline ConvertOutputs* s_opened = nullptr;
    void (*m_step)(ConvertOutputs& t) = nullptr;
    std::thread m_reader;
    int m_fifo = -1;
};

std::string oldFile(ConvertOutputs& t, const std::string& name, mode_t mode)
{
    t.put(name, kOld);
    ::chmod(t.at(name).c_str(), mode);
    return name;
}

const std::string kTheirs = "another program's file\n";

// What another program does to the name meanwhile: removes what is there and writes a file of its own, which on
// many file systems gets the number of the file just removed.
void putTheirs(ConvertOutputs& t, const std::string& name)
{
    ::unlink(t.at(name).c_str());
    t.put(name, kTheirs);
}

// Inode flags any owner may give a file.
constexpr int kOwnerFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL;

const OutputKind kKinds[] = {
    { "new_file", [](ConvertOutputs&, std::string&) { return std::string("output.csv"); },
        [](ConvertOutputs& t, bool failed) {
            if (failed) {
                EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv" }));
                return;
            }
            EXPECT_EQ(t.content("output.csv"), kConverted);
            EXPECT_EQ(statOf(t.at("output.csv")).st_mode & 07777, 0640u) << "0666 less the umask 027";
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        } },
    { "regular_file",
        [](ConvertOutputs& t, std::string&) {
            oldFile(t, "output.csv", 0604);
            if (::geteuid() == 0) {
                EXPECT_EQ(::chown(t.at("output.csv").c_str(), kOther, kOther), 0);
            }
            t.hasXattr = ::setxattr(t.at("output.csv").c_str(), "user.nodrell", "kept", 4, 0) == 0;
            t.inode = statOf(t.at("output.csv")).st_ino;
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            const struct stat st = statOf(t.at("output.csv"));
            EXPECT_EQ(t.content("output.csv"), failed ? kOld : kConverted);
            // Replaced as a whole on success, so that a failure can leave it as it was.
            if (failed) {
                EXPECT_EQ(st.st_ino, t.inode);
            } else {
                EXPECT_NE(st.st_ino, t.inode);
            }
            EXPECT_EQ(st.st_mode & 07777, 0604u);
            if (::geteuid() == 0) {
                EXPECT_EQ(st.st_uid, kOther);
                EXPECT_EQ(st.st_gid, kOther);
            }
            if (t.hasXattr) {
                EXPECT_EQ(xattrOf(t.at("output.csv"), "user.nodrell"), "kept");
            }
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        } },
    { "set_user_id_file_of_another_user",
        [](ConvertOutputs& t, std::string& skip) {
            if (::geteuid() != 0) {
                skip = "only root can convert onto another user's file";
                return std::string();
            }
            for (const char* name : { "plain.csv", "output.csv" }) {
                oldFile(t, name, 0755);
                EXPECT_EQ(::chown(t.at(name).c_str(), kOther, kOther), 0);
                EXPECT_EQ(::chmod(t.at(name).c_str(), 04755), 0);
            }
            // What a plain overwrite by this process leaves: root keeps the bit only where it holds CAP_FSETID
            // outside any user namespace.
            const int fd = ::open(t.at("plain.csv").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            EXPECT_GE(fd, 0);
            if (fd >= 0)
                ::close(fd);
            t.plainMode = statOf(t.at("plain.csv")).st_mode & 07777;
            ::unlink(t.at("plain.csv").c_str());
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            const struct stat st = statOf(t.at("output.csv"));
            EXPECT_EQ(t.content("output.csv"), failed ? kOld : kConverted);
            EXPECT_FALSE(st.st_uid == 0 && (st.st_mode & (S_ISUID | S_ISGID))) << "a set-ID file of root";
            // As a plain overwrite by root leaves it: the user's own file, set-user-ID where root may keep that.
            EXPECT_EQ(st.st_uid, kOther);
            EXPECT_EQ(st.st_gid, kOther);
            EXPECT_EQ(st.st_mode & 07777, failed ? 04755u : t.plainMode);
        } },
    { "hard_link",
        [](ConvertOutputs& t, std::string&) {
            oldFile(t, "output.csv", 0640);
            fs::create_hard_link(t.at("output.csv"), t.at("other.csv"));
            t.inode = statOf(t.at("output.csv")).st_ino;
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            // Written in place: both names stay one file, which holds what reached it.
            const std::string written = failed ? kConvertedBeforeTheFailure : kConverted;
            EXPECT_EQ(t.content("output.csv"), written);
            EXPECT_EQ(t.content("other.csv"), written);
            EXPECT_EQ(statOf(t.at("output.csv")).st_ino, t.inode);
            EXPECT_EQ(statOf(t.at("other.csv")).st_ino, t.inode);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "other.csv", "output.csv" }));
        } },
    { "fifo",
        [](ConvertOutputs& t, std::string&) {
            EXPECT_EQ(::mkfifo(t.at("output.csv").c_str(), 0600), 0);
            t.startReader(t.at("output.csv"));
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            t.stopReader();
            EXPECT_EQ(t.received, failed ? kConvertedBeforeTheFailure : kConverted);
            EXPECT_TRUE(S_ISFIFO(statOf(t.at("output.csv")).st_mode));
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        } },
    { "device_node",
        [](ConvertOutputs& t, std::string& skip) {
            // A scratch node of the null device, so that no device of the system is written.
            if (::mknod(t.at("output.csv").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                skip = std::string("cannot make a device node here: ") + std::strerror(errno);
                return std::string();
            }
            const int fd = ::open(t.at("output.csv").c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                skip = std::string("device nodes cannot be opened here: ") + std::strerror(errno);
                return std::string();
            }
            ::close(fd);
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool) {
            const struct stat st = statOf(t.at("output.csv"));
            EXPECT_TRUE(S_ISCHR(st.st_mode));
            EXPECT_EQ(st.st_rdev, makedev(1, 3));
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        } },
    { "symbolic_link_to_a_file",
        [](ConvertOutputs& t, std::string&) {
            oldFile(t, "target.csv", 0604);
            fs::create_symlink("target.csv", t.at("output.csv"));
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            EXPECT_TRUE(fs::is_symlink(t.at("output.csv")));
            EXPECT_EQ(fs::read_symlink(t.at("output.csv")), fs::path("target.csv"));
            EXPECT_EQ(t.content("target.csv"), failed ? kOld : kConverted);
            EXPECT_EQ(statOf(t.at("target.csv")).st_mode & 07777, 0604u);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv", "target.csv" }));
        } },
    { "dangling_symbolic_link",
        [](ConvertOutputs& t, std::string&) {
            fs::create_symlink("made.csv", t.at("output.csv"));
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            EXPECT_TRUE(fs::is_symlink(t.at("output.csv")));
            if (failed) {
                EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
                return;
            }
            EXPECT_EQ(t.content("made.csv"), kConverted);
            EXPECT_EQ(statOf(t.at("made.csv")).st_mode & 07777, 0640u);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "made.csv", "output.csv" }));
        } },
    { "bind_mounted_file",
        [](ConvertOutputs& t, std::string& skip) {
            oldFile(t, "source.csv", 0640);
            oldFile(t, "output.csv", 0640);
            if (::mount(t.at("source.csv").c_str(), t.at("output.csv").c_str(), nullptr, MS_BIND, nullptr) != 0) {
                skip = std::string("cannot bind-mount here: ") + std::strerror(errno);
                return std::string();
            }
            t.bindMount = t.at("output.csv");
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            // Written in place: the mounted file gets the lines.
            const std::string written = failed ? kConvertedBeforeTheFailure : kConverted;
            EXPECT_EQ(t.content("output.csv"), written);
            EXPECT_EQ(t.content("source.csv"), written);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv", "source.csv" }));
        } },
    { "append_only_file",
        [](ConvertOutputs& t, std::string& skip) {
            oldFile(t, "output.csv", 0640);
            if (!changeInodeFlags(t.at("output.csv"), FS_APPEND_FL, true)) {
                skip = std::string("cannot make a file append-only here: ") + std::strerror(errno);
                return std::string();
            }
            t.appendOnly = t.at("output.csv");
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool) {
            EXPECT_EQ(t.content("output.csv"), kOld);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        },
        Outcome::refused },
    { "file_put_at_the_name_of_an_existing_output",
        [](ConvertOutputs& t, std::string&) {
            oldFile(t, "output.csv", 0640);
            t.whenOpened([](ConvertOutputs& t) { putTheirs(t, "output.csv"); });
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool) {
            EXPECT_EQ(t.content("output.csv"), kTheirs);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        },
        Outcome::nameTaken },
    { "file_put_at_the_name_of_a_missing_output",
        [](ConvertOutputs& t, std::string&) {
            t.whenOpened([](ConvertOutputs& t) { t.put("output.csv", kTheirs); });
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool) {
            EXPECT_EQ(t.content("output.csv"), kTheirs);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        },
        Outcome::nameTaken },
    // The conversion makes the file a dangling link leads to; one that another program puts there instead is
    // not this program's to remove.
    { "file_put_where_a_dangling_link_leads",
        [](ConvertOutputs& t, std::string&) {
            fs::create_symlink("made.csv", t.at("output.csv"));
            t.whenOpened([](ConvertOutputs& t) { putTheirs(t, "made.csv"); });
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool) {
            EXPECT_TRUE(fs::is_symlink(t.at("output.csv")));
            EXPECT_EQ(t.content("made.csv"), kTheirs);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "made.csv", "output.csv" }));
        },
        Outcome::nameTaken },
    // A folder that lets no name go would keep a temporary one for good: the file is written in place.
    { "file_in_an_append_only_folder",
        [](ConvertOutputs& t, std::string& skip) {
            oldFile(t, "output.csv", 0640);
            t.inode = statOf(t.at("output.csv")).st_ino;
            if (!changeInodeFlags(t.folderPath(), FS_APPEND_FL, true)) {
                skip = std::string("cannot make a folder append-only here: ") + std::strerror(errno);
                return std::string();
            }
            t.appendOnly = t.folderPath();
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            EXPECT_EQ(t.content("output.csv"), failed ? kConvertedBeforeTheFailure : kConverted);
            EXPECT_EQ(statOf(t.at("output.csv")).st_ino, t.inode);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        } },
    { "file_with_inode_flags",
        [](ConvertOutputs& t, std::string& skip) {
            oldFile(t, "output.csv", 0640);
            if (!changeInodeFlags(t.at("output.csv"), kOwnerFlags, true)) {
                skip = std::string("cannot set inode flags here: ") + std::strerror(errno);
                return std::string();
            }
            t.inode = statOf(t.at("output.csv")).st_ino;
            return std::string("output.csv");
        },
        [](ConvertOutputs& t, bool failed) {
            EXPECT_EQ(t.content("output.csv"), failed ? kOld : kConverted);
            EXPECT_EQ(inodeFlags(t.at("output.csv")) & kOwnerFlags, kOwnerFlags);
            if (!failed) {
                EXPECT_NE(statOf(t.at("output.csv")).st_ino, t.inode) << "expected to be replaced whole";
            }
            EXPECT_EQ(statOf(t.at("output.csv")).st_mode & 07777, 0640u);
            EXPECT_EQ(t.names(), (std::vector<std::string> { "input.csv", "output.csv" }));
        } },
};

TEST_P(ConvertOutputs, SuccessfulConversionLeavesWhatAPlainOverwriteLeaves)
{
    QString out;
    prepareOutput(out);
    if (IsSkipped() || HasFatalFailure())
        return;
    convert();
    switch (GetParam().outcome) {
    case Outcome::converted:
        EXPECT_EQ(lastMessage(), QStringLiteral("Converted 2 records"));
        EXPECT_TRUE(dialogs.exceptions.empty());
        break;
    case Outcome::refused:
        EXPECT_EQ(lastMessage(), QStringLiteral("Output csv file open failed for: ") + out);
        EXPECT_TRUE(w->swStep4->visible());
        EXPECT_TRUE(dialogs.exceptions.empty());
        break;
    case Outcome::nameTaken:
        EXPECT_NE(lastMessage(), QStringLiteral("Converted 2 records"));
        EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { QStringLiteral("Access denied") }));
        EXPECT_TRUE(w->swStep4->visible());
        break;
    }
    GetParam().check(*this, false);
}

TEST_P(ConvertOutputs, ConversionEndedByARecordLeavesWhatAPlainOverwriteLeaves)
{
    QString out;
    prepareOutput(out);
    if (IsSkipped() || HasFatalFailure())
        return;
    writeFile("input.csv", kFailing);
    convert();
    if (GetParam().outcome == Outcome::refused) {
        EXPECT_EQ(lastMessage(), QStringLiteral("Output csv file open failed for: ") + out);
        EXPECT_TRUE(dialogs.exceptions.empty());
    } else {
        ASSERT_EQ(dialogs.exceptions.size(), 1u);
        EXPECT_EQ(dialogs.exceptions[0], QStringLiteral("List index (1) out of bounds"));
    }
    EXPECT_TRUE(w->swStep4->visible());
    GetParam().check(*this, true);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConvertOutputs, ::testing::ValuesIn(kKinds),
    [](const ::testing::TestParamInfo<OutputKind>& info) { return std::string(info.param.name); });

} // namespace
