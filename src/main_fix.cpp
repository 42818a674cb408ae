#include "logic/fixlisting.h"
#include "logic/quoterule.h"
#include "main.h"
#include "main_text.h"
#include "rtl/charset.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/textfile.h"
#include "toolkit/modal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace
{

// The column holds field counts, which the check took from records of int fields.
std::int32_t longestfieldcount(tk::twidgetgrid& table, tk::tintegeredit& fields)
{
    std::int32_t longest = 0;
    for (int row = 0; row < table.rowcount(); ++row)
        if (fields.gridvalue(row) > longest)
            longest = static_cast<std::int32_t>(fields.gridvalue(row));
    return longest;
}

// Empties the grid and gives it the columns of a listing with room for `longest` fields per line.
void preparelisting(tk::tstringgrid& grid, std::int32_t longest)
{
    grid.setrowcount(0);
    grid.setdatacolcount(longest + 1);
    grid.adddatacoloptions1(tk::co1_autocolwidth | tk::co1_autoheaderwidth);
    grid.setfixcolcount(0);
    grid.setfixcolcount(2);
    tk::tfixrow& labels = grid.fixrow(-1);
    tk::tfixrow& header = grid.fixrow(-2);
    labels.captions.setcount(grid.datacolcount());
    header.captions.setcount(grid.datacolcount() + 3);
    for (int i = 0; i < header.captions.count(); ++i)
        header.captions.set(i, QString());
    // The corner entries of the header row may be missing from the stored layout; it needs one per fixed column.
    if (header.captionsfix.count() < grid.fixcolcount())
        header.captionsfix.setcount(grid.fixcolcount());
    grid.setfixcaption(-2, -1, decimal(IHEADERCOLUMNS));
    labels.captions.set(0, QStringLiteral("Action"));
    for (int k = 1; k < grid.datacolcount(); ++k)
        labels.captions.set(k, QStringLiteral("Field ") + decimal(k));
}

} // namespace

void tmainfo::btnCloseOnExecute(QObject*)
{
    swMessages->setvisible(false);
    tpgCSV->setinvisible(true);
    tpgFix->setinvisible(false);
    tbwCSV->setactivepageindex(tpgFix->taborder() - 1);

    const std::int32_t iLongest = longestfieldcount(*wgFields, *ieFields);

    rtl::TextFile file;
    if (file.openReadBytes(dialogPathBytes(fdInputFile->controller.filename)) != 0) {
        tk::showmessage(QStringLiteral("CSV file open failed"));
        return;
    }
    logic::FixListing listing(file, rtl::DelimiterFromName(utf16(lbDelimiterIn->value())), IRECORDS);

    sgCSV->setrowcount(0);
    preparelisting(*sgRecords, iLongest);

    // The first line always captions the listing, even in an empty file, and is never listed itself. Reading it
    // starts IRECORDS again from 0.
    const rtl::TStringList& first = listing.firstLine();
    tk::tfixrow& header = sgRecords->fixrow(-2);
    for (int i = 0; i < first.Count(); ++i)
        if (!first[i].empty())
            header.captions.set(i + 1, widgetText(logic::shownField(first[i])));

    tk::tfixcol& linenumbers = sgRecords->fixcol(-2);
    tk::tfixcol& fieldcounts = sgRecords->fixcol(-1);
    while (const rtl::TStringList* record = listing.nextDiffering(IHEADERCOLUMNS)) {
        const int row = sgRecords->rowcount();
        sgRecords->setrowcount(row + 1);
        linenumbers.captions.append(decimal(IRECORDS));
        fieldcounts.captions.append(decimal(record->Count()));
        for (int i = 0; i < record->Count(); ++i)
            if (!(*record)[i].empty())
                sgRecords->setcell(i + 1, row, widgetText(logic::shownField((*record)[i])));
    }
    file.close();
}

void tmainfo::btnFixCloseOnExecute(QObject*)
{
    tpgFix->setinvisible(true);
    tpgCSV->setinvisible(false);
    tbwCSV->setactivepageindex(tpgCSV->taborder() - 1);
}
