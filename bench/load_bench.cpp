#ifdef NODRELL_BENCH_GUI

#include "bench.h"
#include "main.h"
#include "toolkit/application.h"
#include "toolkit/modal.h"

#include <QString>
#include <stdexcept>

namespace
{

// The load as the window runs it: the open dialog answered with the file, then LoadCSV on the real window.
// The window is made once; every run loads the whole file into it again.
void loadFile(const std::string& path)
{
    if (!mainfo)
        tk::application().createform(mainfo);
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

#endif
