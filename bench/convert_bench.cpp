#ifdef NODRELL_BENCH_GUI

#include "bench.h"
#include "main.h"
#include "rtl/stringlist.h"
#include "rtl/textfile.h"
#include "toolkit/application.h"
#include "toolkit/modal.h"

#include <QString>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace
{

// The number of fields of the file's first line, split as the conversion splits it.
int firstLineWidth(const std::string& path)
{
    rtl::TextFile file;
    if (file.openReadBytes(path) != 0)
        throw std::runtime_error("cannot open " + path);
    rtl::TStringList record;
    record.setDelimitedText(file.readLine());
    return record.Count();
}

// The conversion as Convert runs it, in the All mode with every column in order, on the real window. The
// widgets and the map are set up directly, once per file; the output goes beside the input and is removed
// after each run.
void convertFile(const std::string& path)
{
    if (!mainfo)
        tk::application().createform(mainfo);
    static std::string prepared;
    if (prepared != path) {
        const int width = firstLineWidth(path);
        ICOLUMNS.resize(static_cast<std::size_t>(width));
        std::iota(ICOLUMNS.begin(), ICOLUMNS.end(), 1);
        SCOLUMNS.assign(static_cast<std::size_t>(width), std::string());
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

} // namespace

NODRELL_BENCH_CASE("convert-narrow", "narrow", convertFile);
NODRELL_BENCH_CASE("convert-quoted", "quoted", convertFile);

#endif
