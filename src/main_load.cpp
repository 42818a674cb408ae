/*
 * Reads the chosen CSV once through logic::FileCheck and shows what it found. The header becomes
 * the captions, the first record becomes row 0 of the preview grid, wgFields gets a tally of
 * records per field count, and a report appears when the counts differ. btnInputOnExecute logs the
 * open, hides the later steps, forces the header option on and calls LoadCSV; changing that option
 * calls LoadCSV again. Fields larger than 64 KiB go to the grid as lazy text tied to their shared
 * record. BLOADING is held for the length of a load so that handlers fired by its assignments
 * stand aside.
 */
#include "logic/filecheck.h"
#include "logic/quoterule.h"
#include "main.h"
#include "main_text.h"
#include "rtl/charset.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/textfile.h"
#include "toolkit/grid.h"
#include "toolkit/modal.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>

namespace
{

// Past this many bytes a field is shown from the record that holds it: the grid draws its first characters
// only, and the whole text is made when it is copied or edited.
constexpr std::size_t kLazyFieldBytes = std::size_t(64) * 1024;

class fieldtext : public tk::tlazytext
{
public:
    // Holding the record keeps its fields alive for as long as the cell may build its text.
    fieldtext(std::shared_ptr<const rtl::TStringList> record, int index)
        : m_record(std::move(record))
        , m_index(index)
    {
    }
    QString head(qsizetype count) const override { return widgetHead(field(), count); }
    QString whole() const override { return widgetText(field()); }

private:
    std::string_view field() const { return logic::shownField((*m_record)[m_index]); }
    std::shared_ptr<const rtl::TStringList> m_record;
    int m_index;
};

// Field i of the record as a cell or caption shows it, after the quote rule.
tk::tgridtext shownText(const std::shared_ptr<const rtl::TStringList>& record, int i)
{
    const std::string_view field = logic::shownField((*record)[i]);
    // A 70000-byte field becomes lazy; one of exactly 65536 bytes is still copied in full.
    if (field.size() > kLazyFieldBytes)
        return std::shared_ptr<const tk::tlazytext>(std::make_shared<fieldtext>(record, i));
    return widgetText(field);
}

// Handlers that must not react to the load's own assignments test BLOADING; it drops however the load ends.
class LoadingFlag
{
public:
    LoadingFlag() { BLOADING = true; }
    ~LoadingFlag() { BLOADING = false; }
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;
};

// Sets the preview's width, IHEADERCOLUMNS and the column limit to the header's field count, then
// captions each column.
void showHeader(tmainfo& form, const std::shared_ptr<const rtl::TStringList>& header)
{
    const int n = header->Count();
    form.sgCSV->setdatacolcount(n);
    IHEADERCOLUMNS = n;
    form.ieMaxColumns->setvalue(n);
    form.sgCSV->adddatacoloptions1(tk::co1_autocolwidth | tk::co1_autoheaderwidth);
    form.sgCSV->setfixrowcount(1);
    tk::tcaptionlist& captions = form.sgCSV->fixrow(-1).captions;
    captions.setcount(n);
    for (int i = 0; i < n; ++i)
        captions.set(i, shownText(header, i));
}

void showFirstRecord(tmainfo& form, const std::shared_ptr<const rtl::TStringList>& record, bool headers)
{
    const int m = record->Count();
    if (IHEADERCOLUMNS == 0)
        IHEADERCOLUMNS = m;
    // With a header the grid only widens: a 5-field header and a 7-field record give 7 columns,
    // while a 3-field record keeps 5. Without a header the width is the record's.
    if (!headers || form.sgCSV->datacolcount() < m)
        form.sgCSV->setdatacolcount(m);
    for (int i = 0; i < m; ++i)
        if (!logic::shownField((*record)[i]).empty())
            form.sgCSV->setcell(i, 0, shownText(record, i));
}

void showCounts(tmainfo& form, const logic::FieldCounts& counts)
{
    const auto& rows = counts.rows();
    form.wgFields->setrowcount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        form.ieFields->setgridvalue(static_cast<int>(i), rows[i].fields);
        form.ieRecords->setgridvalue(static_cast<int>(i), rows[i].records);
    }
}

void showReport(tmainfo& form)
{
    tk::tstringgrid& messages = *form.sgMessages;
    messages.setrowcount(3);
    messages.setcell(0, 0, QStringLiteral("Records contain different number of fields"));
    // The count comes from the first row of the tally.
    messages.setcell(0, 1,
        QStringLiteral("Header record contains ") + decimal(form.ieFields->gridvalue(0)) + QStringLiteral(" fields"));
    for (int i = 0; i < form.wgFields->rowcount(); ++i) {
        const int row = messages.rowcount();
        messages.setrowcount(row + 1);
        messages.setcell(0, row,
            decimal(form.ieRecords->gridvalue(i)) + QStringLiteral(" records contain ")
                + decimal(form.ieFields->gridvalue(i)) + QStringLiteral(" fields"));
    }
    // With 2 tally rows the grid holds 5 rows, then 7, and the last line goes to row 6 after a
    // blank row.
    messages.setrowcount(messages.rowcount() + 2);
    messages.setcell(0, messages.rowcount() - 1, QStringLiteral("Correct the file before converting"));
}

} // namespace

void tmainfo::LoadCSV(QObject*)
{
    sdInputFile->setvalue(fdInputFile->controller.filename);
    rtl::TextFile file;
    if (file.openReadBytes(dialogPathBytes(sdInputFile->value())) != 0) {
        tk::showmessage(QStringLiteral("CSV file open failed"));
        // btnInputOnExecute then logs the file as corrupted with 0 records.
        BFILEISCLEAN = false;
        IRECORDS = 0;
        return;
    }
    // Taken only after a successful open, and released on every way out, thrown errors included.
    const LoadingFlag loading;
    logic::FileCheck check(rtl::DelimiterFromName(utf16(lbDelimiterIn->value())));

    // Emptying first drops every old cell; row 0 then takes the first record and row 1 the
    // selection.
    sgCSV->setrowcount(0);
    sgCSV->setrowcount(2);
    IHEADERCOLUMNS = 0;
    wgFields->setrowcount(0);
    IRECORDS = 0;

    const bool headers = beInputHeaders->value();
    check.read(file, headers);
    if (check.headerDone())
        showHeader(*this, check.sharedHeader());
    if (check.firstRecordDone())
        showFirstRecord(*this, check.sharedFirstRecord(), headers);
    showCounts(*this, check.counts());
    IRECORDS = check.lines();
    // A read error ends the load here, after what was read up to it is shown.
    check.rethrowError();

    // An empty file leaves no tally rows and counts as clean.
    if (wgFields->rowcount() > 1) {
        showReport(*this);
        BFILEISCLEAN = false;
    } else {
        BFILEISCLEAN = true;
        // This runs rbColumnsAllOnChange, which numbers every column in row 1.
        rbColumnsAll->setvalue(true);
    }
}

void tmainfo::btnInputOnExecute(QObject* Sender)
{
    if (fdInputFile->execute() != tk::mr_ok)
        return;

    // The first entry goes in row 0; later ones leave a blank row first, so 3 rows grow to 5 with
    // the entry in row 4.
    sgLog->setrowcount(sgLog->rowcount() == 0 ? 1 : sgLog->rowcount() + 2);
    int r = sgLog->rowcount() - 1;
    // Row color states index sgLog's rowcolors: 1 is green, 2 red, 0 the default.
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
    // Hidden so that Next must run again on the reloaded preview before output and conversion.
    swStep3->setvisible(false);
    swStep4->setvisible(false);
    LoadCSV(Sender);
    beOutputHeaders->setvalue(v);
}

void tmainfo::btnLogClearOnExecute(QObject*)
{
    sgLog->setrowcount(0);
}
