#ifdef NODRELL_BENCH_GUI

#include "bench.h"
#include "main.h"
#include "toolkit/application.h"
#include "toolkit/modal.h"

#include <QString>
#include <stdexcept>

namespace
{

// The load as the window runs it: the open dialog answered with the file, then LoadCSV on a real window. Each
// run makes its own window and frees it again, so that no window outlives the bench's QApplication; making
// one takes milliseconds against the seconds of the load. `clean` is the verdict the file must get.
void loadFile(const std::string& path, bool clean)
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
    if (BFILEISCLEAN != clean)
        throw std::runtime_error(clean ? "the generated file was judged not clean" : "the file was judged clean");
    nodrellbench::keep(IRECORDS);
}

void loadCleanFile(const std::string& path)
{
    loadFile(path, true);
}

// Three thousand field counts: the check also fills the table and the report with as many rows.
void loadManyCounts(const std::string& path)
{
    loadFile(path, false);
}

} // namespace

NODRELL_BENCH_CASE("load-narrow", "narrow", loadCleanFile);
NODRELL_BENCH_CASE("load-quoted", "quoted", loadCleanFile);
NODRELL_BENCH_CASE("load-manycounts", "manycounts", loadManyCounts);
NODRELL_BENCH_CASE("load-manycounts-friendly", "manycounts-friendly", loadManyCounts);

#endif
