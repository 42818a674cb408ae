#include "bench.h"
#include "logic/conversion.h"
#include "rtl/textfile.h"

#include <cstdio>
#include <numeric>
#include <stdexcept>

#ifdef NODRELL_BENCH_GUI
#include "main.h"
#include "scriptedmodal.h"
#include "window_case.h"

#include <QString>
#endif

namespace
{

// The map of the All mode for a file of `width` columns, or of the Select mode with input columns 3, 1 and 2
// as the output's three.
logic::ColumnMap columnMap(int width, bool select3)
{
    logic::ColumnMap map;
    map.reset(static_cast<std::size_t>(width));
    if (select3) {
        map.columns[0] = 3;
        map.columns[1] = 1;
        map.columns[2] = 2;
    } else {
        std::iota(map.columns.begin(), map.columns.end(), 1);
    }
    return map;
}

// The conversion as Convert runs it, without a window: the output goes beside the input, opened as the window
// opens it, and is removed after each run.
void convertFile(const std::string& path, bool select3)
{
    static std::string prepared;
    static logic::ColumnMap map;
    static logic::ConversionSettings settings;
    const std::string key = path + (select3 ? "#select3" : "#all");
    if (prepared != key) {
        const int width = nodrellbench::firstLineWidth(path);
        map = columnMap(width, select3);
        settings.inputHeaders = true;
        settings.outputHeaders = true;
        settings.columns = select3 ? 3 : width;
        prepared = key;
    }
    const std::string out = path + ".converted";
    rtl::TextFile input;
    if (input.openReadBytes(path) != 0)
        throw std::runtime_error("cannot open " + path);
    rtl::TextFile output;
    if (output.openReplaceBytes(out) != 0)
        throw std::runtime_error("cannot create " + out);
    logic::Conversion conversion(settings, map);
    conversion.run(input, output);
    conversion.rethrowError();
    std::remove(out.c_str());
    nodrellbench::keep(conversion.lines());
}

void convertAll(const std::string& path)
{
    convertFile(path, false);
}

void convertSelect3(const std::string& path)
{
    convertFile(path, true);
}

#ifdef NODRELL_BENCH_GUI
// The same conversion of every column as Convert runs it on the real window, to show what the window adds.
// The widgets and the map are set up directly, once per file.
void convertThroughWindow(const std::string& path)
{
    ensureWindow();
    static std::string prepared;
    if (prepared != path) {
        const int width = nodrellbench::firstLineWidth(path);
        COLUMNMAP = columnMap(width, false);
        mainfo->rbColumnsAll->setvalue(true);
        mainfo->ieMaxColumns->setvalue(width);
        mainfo->lbDelimiterIn->setvalue(QString::fromStdString(SCOMMA));
        mainfo->lbDelimiterOut->setvalue(QString::fromStdString(SCOMMA));
        prepared = path;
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
#endif

} // namespace

NODRELL_BENCH_CASE("convert-narrow", "narrow", convertAll);
NODRELL_BENCH_CASE("convert-quoted", "quoted", convertAll);
NODRELL_BENCH_CASE("convert-select3", "narrow", convertSelect3);
#ifdef NODRELL_BENCH_GUI
NODRELL_BENCH_CASE("convert-window", "narrow", convertThroughWindow);
#endif
