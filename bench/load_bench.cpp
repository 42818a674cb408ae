#ifdef NODRELL_BENCH_GUI

#include "bench.h"
#include "main.h"
#include "toolkit/application.h"
#include "scriptedmodal.h"

#include <QString>
#include <stdexcept>

namespace
{

// The load as the window runs it: the open dialog answered with the file, then LoadCSV on a real window. Each
// run makes its own window and frees it again, so that no window outlives the bench's QApplication; making
// one takes milliseconds against the seconds of the load.
void loadFile(const std::string& path)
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

} // namespace

NODRELL_BENCH_CASE("load-narrow", "narrow", loadFile);
NODRELL_BENCH_CASE("load-quoted", "quoted", loadFile);

#endif
