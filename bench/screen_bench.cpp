#ifdef NODRELL_BENCH_GUI

#include "bench.h"
#include "main.h"
#include "scriptedmodal.h"
#include "window_case.h"

#include <QCoreApplication>
#include <QString>
#include <stdexcept>

namespace
{

// Until the window has drawn what the handler left: the grids' queued refresh, then one whole repaint, as the
// user sees it on a real display.
void settle()
{
    QCoreApplication::processEvents();
    mainfo->repaint();
    QCoreApplication::processEvents();
}

// The Input button with the file chosen in the open dialog, up to the drawn window.
void openThroughInput(const std::string& path)
{
    ensureWindow();
    tk::scriptedmodal dialogs;
    dialogs.queueFile(QString::fromStdString(path));
    mainfo->btnInputOnExecute(nullptr);
    settle();
    if (!dialogs.messages.empty())
        throw std::runtime_error("the load showed a message: " + dialogs.messages.front().toStdString());
    if (!BFILEISCLEAN)
        throw std::runtime_error("the generated file was judged not clean");
    nodrellbench::keep(IRECORDS);
}

// The file through Input, then Close of the messages panel: the listing of the deviating lines, drawn.
void listThroughClose(const std::string& path)
{
    ensureWindow();
    tk::scriptedmodal dialogs;
    dialogs.queueFile(QString::fromStdString(path));
    mainfo->btnInputOnExecute(nullptr);
    if (BFILEISCLEAN)
        throw std::runtime_error("the generated file was judged clean");
    mainfo->btnCloseOnExecute(nullptr);
    settle();
    if (!dialogs.messages.empty())
        throw std::runtime_error("the listing showed a message: " + dialogs.messages.front().toStdString());
    if (mainfo->sgRecords->rowcount() == 0)
        throw std::runtime_error("the listing found no deviating line");
    mainfo->btnFixCloseOnExecute(nullptr);
    nodrellbench::keep(IRECORDS);
}

} // namespace

NODRELL_BENCH_SCREEN("screen-hugefield", "hugefield", openThroughInput);
NODRELL_BENCH_SCREEN("screen-emptyfields", "emptyfields", openThroughInput);
NODRELL_BENCH_SCREEN("screen-fixwide", "fixwide", listThroughClose);
NODRELL_BENCH_SCREEN("screen-fixwider", "fixwider", listThroughClose);

#endif
