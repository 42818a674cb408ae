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

// The Close button of the messages panel on the real window, timed up to and including the one refresh of the
// grid. Instead of a whole load, the field-count table is given what the check finds in a file whose deviating
// lines have one field more or one field less than the header.
void listDeviatingLines(const std::string& path)
{
    ensureWindow();
    static std::string prepared;
    if (prepared != path) {
        const int width = nodrellbench::firstLineWidth(path);
        mainfo->wgFields->setrowcount(3);
        mainfo->ieFields->setgridvalue(0, width);
        mainfo->ieFields->setgridvalue(1, width - 1);
        mainfo->ieFields->setgridvalue(2, width + 1);
        IHEADERCOLUMNS = width;
        mainfo->lbDelimiterIn->setvalue(QString::fromStdString(SCOMMA));
        mainfo->fdInputFile->controller.filename = QString::fromStdString(path);
        prepared = path;
    }
    tk::scriptedmodal dialogs;
    mainfo->swMessages->setvisible(true);
    mainfo->btnCloseOnExecute(nullptr);
    QCoreApplication::processEvents();
    if (!dialogs.all.empty())
        throw std::runtime_error("the listing showed a message: " + dialogs.all.front().text.toStdString());
    if (mainfo->sgRecords->rowcount() == 0)
        throw std::runtime_error("the listing found no deviating line");
    nodrellbench::keep(IRECORDS);
}

} // namespace

NODRELL_BENCH_CASE("fix-dirty", "dirty", listDeviatingLines);

#endif
