#ifdef NODRELL_BENCH_GUI

#include "bench.h"
#include "datagen.h"
#include "main.h"
#include "scriptedmodal.h"
#include "window_case.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace
{

void expectText(const QString& shown, const QString& expected, const char* where)
{
    if (shown != expected)
        throw std::runtime_error(
            std::string(where) + " reads \"" + shown.toStdString() + "\", not \"" + expected.toStdString() + "\"");
}

// The file of more lines than a 32-bit count holds, through Input and the messages panel's Close on the real
// window: the time of the load and the listing, and the counts the user reads, which must be exact.
void loadAndListManyLines(const std::string& path)
{
    ensureWindow();
    tk::scriptedmodal dialogs;
    const QString file = QString::fromStdString(path);
    dialogs.queueFile(file);
    mainfo->btnInputOnExecute(nullptr);
    if (!dialogs.messages.empty())
        throw std::runtime_error("the load showed a message: " + dialogs.messages.front().toStdString());
    tk::tstringgrid& log = *mainfo->sgLog;
    expectText(log.cell(0, log.rowcount() - 1), QStringLiteral("Corrupted input file: ") + file + " 2147483750 records",
        "the Log");
    expectText(mainfo->sgMessages->cell(0, 3), QStringLiteral("2147483749 records contain 1 fields"), "the report");
    mainfo->btnCloseOnExecute(nullptr);
    if (mainfo->sgRecords->rowcount() != 1)
        throw std::runtime_error("the listing has " + std::to_string(mainfo->sgRecords->rowcount()) + " rows, not 1");
    expectText(mainfo->sgRecords->fixcol(-2).captions[0], QStringLiteral("2147483750"), "the listing");
    mainfo->btnFixCloseOnExecute(nullptr);
    nodrellbench::keep(IRECORDS);
}

} // namespace

NODRELL_BENCH_CASE("window-manylines", nodrellbench::kManyLinesKey, loadAndListManyLines);

#endif
