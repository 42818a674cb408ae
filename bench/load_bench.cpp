#include "bench.h"
#include "logic/filecheck.h"
#include "rtl/textfile.h"

#include <stdexcept>

#ifdef NODRELL_BENCH_GUI
#include "main.h"
#include "scriptedmodal.h"
#include "toolkit/application.h"

#include <QString>
#endif

namespace
{

// The check as the load runs it, without a window: every line read, split and counted, and the first two
// records kept for the preview. `clean` is the verdict the file must get.
void checkFile(const std::string& path, bool clean)
{
    rtl::TextFile file;
    if (file.openReadBytes(path) != 0)
        throw std::runtime_error("cannot open " + path);
    logic::FileCheck check(',');
    check.read(file, true);
    check.rethrowError();
    if ((check.counts().rows().size() == 1) != clean)
        throw std::runtime_error(clean ? "the generated file was judged not clean" : "the file was judged clean");
    nodrellbench::keep(check.lines());
}

void checkCleanFile(const std::string& path)
{
    checkFile(path, true);
}

// Three thousand field counts, one table row each.
void checkManyCounts(const std::string& path)
{
    checkFile(path, false);
}

#ifdef NODRELL_BENCH_GUI
// The same check as the window runs it: the open dialog answered with the file, then LoadCSV on a real window,
// to show what the widgets add. Each run makes its own window and frees it again, so that no window outlives
// the bench's QApplication; making one takes milliseconds against the seconds of the load.
void loadThroughWindow(const std::string& path)
{
    tk::application().createform(mainfo);
    struct FreeWindow {
        ~FreeWindow()
        {
            tk::freeforms();
            mainfo = nullptr;
        }
    } freeWindow;
    tk::scriptedmodal dialogs;
    dialogs.queueFile(QString::fromStdString(path));
    if (mainfo->fdInputFile->execute() != tk::mr_ok)
        throw std::runtime_error("the open dialog was not accepted");
    mainfo->LoadCSV(nullptr);
    if (!dialogs.messages.empty())
        throw std::runtime_error("the load showed a message: " + dialogs.messages.front().toStdString());
    if (!BFILEISCLEAN)
        throw std::runtime_error("the generated file was judged not clean");
    nodrellbench::keep(IRECORDS);
}
#endif

} // namespace

NODRELL_BENCH_CASE("load-narrow", "narrow", checkCleanFile);
NODRELL_BENCH_CASE("load-quoted", "quoted", checkCleanFile);
NODRELL_BENCH_CASE("load-manycounts", "manycounts", checkManyCounts);
NODRELL_BENCH_CASE("load-manycounts-friendly", "manycounts-friendly", checkManyCounts);
#ifdef NODRELL_BENCH_GUI
NODRELL_BENCH_CASE("load-window", "narrow", loadThroughWindow);
#endif
