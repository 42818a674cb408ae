#include "logic/fieldcounts.h"
#include "logic/quoterule.h"
#include "main.h"
#include "main_text.h"
#include "rtl/charset.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/textfile.h"
#include "toolkit/modal.h"

#include <QString>
#include <cstdint>
#include <string_view>

namespace
{

// Handlers that must not react to the load's own assignments test BLOADING; it drops however the load ends.
class LoadingFlag
{
public:
    LoadingFlag() { BLOADING = true; }
    ~LoadingFlag() { BLOADING = false; }
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;
};

// The record of the next line, or no fields when no byte is left; true when a line was read.
bool readRecord(rtl::TextFile& file, rtl::TStringList& record, std::int64_t& lines)
{
    if (file.eof()) {
        record.Clear();
        return false;
    }
    record.setBufferedText(file.readLine());
    ++lines;
    return true;
}

// The lines after the first data record change nothing but the counts. An empty line is a record of no
// fields, except the file's last line, which is only counted as read.
void countRemainingRecords(
    rtl::TextFile& file, rtl::TStringList& record, std::int64_t& lines, logic::FieldCounts& counts)
{
    while (!file.eof()) {
        const std::string_view line = file.readLine();
        ++lines;
        if (line.empty()) {
            if (file.eof())
                break;
            counts.enter(0);
            continue;
        }
        record.setBufferedText(line);
        counts.enter(record.Count());
    }
}

} // namespace

void tmainfo::LoadCSV(QObject*)
{
    sdInputFile->setvalue(fdInputFile->controller.filename);
    rtl::TextFile file;
    if (file.openReadBytes(dialogPathBytes(sdInputFile->value())) != 0) {
        tk::showmessage(QStringLiteral("CSV file open failed"));
        BFILEISCLEAN = false;
        IRECORDS = 0;
        return;
    }
    const LoadingFlag loading;
    rtl::TStringList record;
    record.Delimiter = rtl::DelimiterFromName(utf16(lbDelimiterIn->value()));
    record.QuoteChar = '"';
    record.StrictDelimiter = true;

    sgCSV->setrowcount(0);
    sgCSV->setrowcount(2);
    IHEADERCOLUMNS = 0;
    wgFields->setrowcount(0);
    IRECORDS = 0;

    // Counted in plain variables while reading; the widgets get them when the reading ends, also by an error.
    logic::FieldCounts counts;
    std::int64_t lines = 0;
    const auto publishCounts = [&] {
        const auto& rows = counts.rows();
        wgFields->setrowcount(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ieFields->setgridvalue(static_cast<int>(i), rows[i].fields);
            ieRecords->setgridvalue(static_cast<int>(i), static_cast<int>(rows[i].records));
        }
        IRECORDS = static_cast<std::int32_t>(lines);
    };

    try {
        const bool headers = beInputHeaders->value();
        if (headers) {
            const bool read = readRecord(file, record, lines);
            const int n = record.Count();
            sgCSV->setdatacolcount(n);
            IHEADERCOLUMNS = n;
            ieMaxColumns->setvalue(n);
            if (read)
                counts.enter(n);
            sgCSV->adddatacoloptions1(tk::co1_autocolwidth | tk::co1_autoheaderwidth);
            sgCSV->setfixrowcount(1);
            tk::tcaptionlist& captions = sgCSV->fixrow(-1).captions;
            captions.setcount(n);
            for (int i = 0; i < n; ++i)
                captions.set(i, widgetText(logic::shownField(record[i])));
        }

        const bool read = readRecord(file, record, lines);
        const int m = record.Count();
        if (IHEADERCOLUMNS == 0)
            IHEADERCOLUMNS = m;
        if (read)
            counts.enter(m);
        if (!headers || sgCSV->datacolcount() < m)
            sgCSV->setdatacolcount(m);
        for (int i = 0; i < m; ++i) {
            const std::string_view field = logic::shownField(record[i]);
            if (!field.empty())
                sgCSV->setcell(i, 0, widgetText(field));
        }

        countRemainingRecords(file, record, lines, counts);
        file.close();
    } catch (...) {
        publishCounts();
        throw;
    }
    publishCounts();

    if (wgFields->rowcount() > 1) {
        sgMessages->setrowcount(3);
        sgMessages->setcell(0, 0, QStringLiteral("Records contain different number of fields"));
        sgMessages->setcell(0, 1,
            QStringLiteral("Header record contains ") + decimal(ieFields->gridvalue(0)) + QStringLiteral(" fields"));
        for (int i = 0; i < wgFields->rowcount(); ++i) {
            const int row = sgMessages->rowcount();
            sgMessages->setrowcount(row + 1);
            sgMessages->setcell(0, row,
                decimal(ieRecords->gridvalue(i)) + QStringLiteral(" records contain ") + decimal(ieFields->gridvalue(i))
                    + QStringLiteral(" fields"));
        }
        sgMessages->setrowcount(sgMessages->rowcount() + 2);
        sgMessages->setcell(0, sgMessages->rowcount() - 1, QStringLiteral("Correct the file before converting"));
        BFILEISCLEAN = false;
    } else {
        BFILEISCLEAN = true;
        rbColumnsAll->setvalue(true);
    }
}

void tmainfo::btnInputOnExecute(QObject* Sender)
{
    if (fdInputFile->execute() != tk::mr_ok)
        return;

    sgLog->setrowcount(sgLog->rowcount() == 0 ? 1 : sgLog->rowcount() + 2);
    int r = sgLog->rowcount() - 1;
    sgLog->setrowcolorstate(r, 1);
    sgLog->setcell(0, r, QStringLiteral("Open input file: ") + fdInputFile->controller.filename);

    swStep2->setvisible(false);
    lblDateFormat->setvisible(false);
    lblFieldNames->setvisible(true);
    beInputHeaders->setvisible(true);
    lbDateFormat->setvisible(false);
    swStep3->setvisible(false);
    swStep4->setvisible(false);
    sdInputFile->setvisible(false);
    sdOutputFile->setvisible(false);

    // A load from the Input step always reads a header record, without reloading the earlier file.
    beInputHeaders->onchange = nullptr;
    beInputHeaders->setvalue(true);
    beInputHeaders->onchange = [this](QObject* sender) { beInputHeadersOnChange(sender); };

    LoadCSV(Sender);

    r = sgLog->rowcount();
    sgLog->setrowcount(r + 1);
    const QString records = QStringLiteral(" ") + decimal(IRECORDS) + QStringLiteral(" records");
    if (BFILEISCLEAN) {
        sdInputFile->setvisible(true);
        sgLog->setrowcolorstate(r, 0);
        sgLog->setcell(0, r, QStringLiteral("Successful file open: ") + fdInputFile->controller.filename + records);
        swStep2->setvisible(true);
    } else {
        sgLog->setrowcolorstate(r, 2);
        sgLog->setcell(0, r, QStringLiteral("Corrupted input file: ") + fdInputFile->controller.filename + records);
        swMessages->setvisible(true);
    }
}

void tmainfo::beInputHeadersOnChange(QObject* Sender)
{
    if (BLOADING)
        return;
    const bool v = beInputHeaders->value();
    sgCSV->setfixrowcount(v ? 1 : 0);
    swStep3->setvisible(false);
    swStep4->setvisible(false);
    LoadCSV(Sender);
    beOutputHeaders->setvalue(v);
}

void tmainfo::btnLogClearOnExecute(QObject*)
{
    sgLog->setrowcount(0);
}
