#ifdef NODRELL_BENCH_GUI

#include "bench.h"
#include "main.h"
#include "scriptedmodal.h"
#include "window_case.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace
{

// The conversion as Convert runs it on the real window: in the All mode with every column in order, or in the
// Select mode with input columns 3, 1 and 2 as the output's three. The widgets and the map are set up
// directly, once per file and mode; the output goes beside the input and is removed after each run.
void convertFile(const std::string& path, bool select3)
{
    ensureWindow();
    static std::string prepared;
    const std::string key = path + (select3 ? "#select3" : "#all");
    if (prepared != key) {
        const int width = firstLineWidth(path);
        ICOLUMNS.resize(static_cast<std::size_t>(width));
        SCOLUMNS.assign(static_cast<std::size_t>(width), std::string());
        if (select3) {
            std::fill(ICOLUMNS.begin(), ICOLUMNS.end(), 0);
            ICOLUMNS[0] = 3;
            ICOLUMNS[1] = 1;
            ICOLUMNS[2] = 2;
            mainfo->rbColumnsSelect->setvalue(true);
            mainfo->ieMaxColumns->setvalue(3);
        } else {
            std::iota(ICOLUMNS.begin(), ICOLUMNS.end(), 1);
            mainfo->rbColumnsAll->setvalue(true);
            mainfo->ieMaxColumns->setvalue(width);
        }
        mainfo->lbDelimiterIn->setvalue(QString::fromStdString(SCOMMA));
        mainfo->lbDelimiterOut->setvalue(QString::fromStdString(SCOMMA));
        prepared = key;
    }
    const std::string out = path + ".converted";
    mainfo->sdInputFile->setvalue(QString::fromStdString(path));
    mainfo->sdOutputFile->setvalue(QString::fromStdString(out));

    tk::scriptedmodal dialogs;
    mainfo->ConvertFile(nullptr);
    std::remove(out.c_str());
    if (dialogs.messages.size() != 1 || !dialogs.messages[0].startsWith(QStringLiteral("Converted ")))
        throw std::runtime_error("the conversion did not finish: "
            + (dialogs.all.empty() ? std::string("no message") : dialogs.all.front().text.toStdString()));
    nodrellbench::keep(dialogs.messages[0]);
}

void convertAll(const std::string& path)
{
    convertFile(path, false);
}

void convertSelect3(const std::string& path)
{
    convertFile(path, true);
}

} // namespace

NODRELL_BENCH_CASE("convert-narrow", "narrow", convertAll);
NODRELL_BENCH_CASE("convert-quoted", "quoted", convertAll);
NODRELL_BENCH_CASE("convert-select3", "narrow", convertSelect3);

#endif
