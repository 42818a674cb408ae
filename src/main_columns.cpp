/*
 * Handles the Columns step. Each radio handler writes output column numbers into row 1 of the
 * preview grid and sets the target, output headers and column limit to suit its choice. Next
 * checks row 1 cell by cell into COLUMNMAP before showing the output step. ieMaxColumnsOnSetValue
 * guards the column limit that Next's checks use. The preview must already hold a loaded file,
 * since every handler sizes itself by its column count.
 */
#include "logic/columnmap.h"
#include "main.h"
#include "main_text.h"
#include "rtl/charset.h"
#include "rtl/sysutils.h"
#include "toolkit/modal.h"

namespace
{

// Row 0 keeps the first record; row 1, the selection row, comes back empty.
void emptySelectionRow(tk::tstringgrid& grid)
{
    // Dropping to one row first discards row 1 with its contents, so growing back to two gives an
    // empty row; a grid with no rows goes straight to two.
    if (grid.rowcount() > 1)
        grid.setrowcount(1);
    grid.setrowcount(2);
}

// The Home Bank preset names input column 9; a narrower preview cannot take it.
constexpr int kHomeBankInputColumns = 9;
constexpr int kHomeBankOutputColumns = 8;

} // namespace

void tmainfo::rbColumnsAllOnChange(QObject*)
{
    // The handler also runs for the radio being turned off; only the one turned on acts.
    if (!rbColumnsAll->value())
        return;
    emptySelectionRow(*sgCSV);
    const int n = sgCSV->datacolcount();
    // Each column keeps its place: a 5-column file gets 1 to 5 in row 1.
    for (int i = 0; i < n; ++i)
        sgCSV->setcell(i, 1, decimal(i + 1));
    lbConvertTo->dropdown().setitemindex(0);
    ieMaxColumns->setvalue(n);
}

void tmainfo::rbColumnsSelectOnChange(QObject*)
{
    if (!rbColumnsSelect->value())
        return;
    emptySelectionRow(*sgCSV);
    lbConvertTo->dropdown().setitemindex(0);
    if (beInputHeaders->value())
        beOutputHeaders->setvalue(true);
    ieMaxColumns->setvalue(sgCSV->datacolcount());
}

void tmainfo::rbColumnsHomeBankOnChange(QObject*)
{
    if (!rbColumnsHomeBank->value()) {
        lblDateFormat->setvisible(false);
        lbDateFormat->setvisible(false);
        return;
    }
    if (!beInputHeaders->value()) {
        tk::showmessage(QStringLiteral("Field names must be checked for Home Bank CSV"));
        return;
    }
    // Refused before anything changes, so a narrow file never leaves a half-applied preset behind.
    if (sgCSV->datacolcount() < kHomeBankInputColumns) {
        tk::showmessage(QStringLiteral("Home Bank CSV needs at least 9 input columns"));
        return;
    }
    lblDateFormat->setvisible(true);
    lbDateFormat->setvisible(true);
    emptySelectionRow(*sgCSV);
    // Input column 1 goes to output 1, column 4 to output 4 and column 9 to output 6.
    sgCSV->setcell(0, 1, QStringLiteral("1"));
    sgCSV->setcell(3, 1, QStringLiteral("4"));
    sgCSV->setcell(8, 1, QStringLiteral("6"));
    lbConvertTo->dropdown().setitemindex(IHOMEBANKINDEX);
    beOutputHeaders->setvalue(false);
    ieMaxColumns->setvalue(kHomeBankOutputColumns);
}

void tmainfo::lbConvertToOnChange(QObject*)
{
    const QString target = lbConvertTo->value();
    if (target == widgetText(SCSV) || target == widgetText(SHOMEBANK))
        lbDelimiterOut->setvalue(widgetText(SCOMMA));
    else if (target == widgetText(STAB))
        lbDelimiterOut->setvalue(widgetText(STAB));
    else
        tk::showmessage(QStringLiteral("Unknown selection, try again."));
}

void tmainfo::ieMaxColumnsOnSetValue(QObject*, int& avalue, bool& accept)
{
    if (BLOADING)
        return;
    const int n = sgCSV->datacolcount();
    // For example, with 5 preview columns a value of 6 is refused and 5 is taken.
    if (n < avalue) {
        tk::showmessage(QStringLiteral("Max columns cannot exceed ") + decimal(n));
        accept = false;
    } else if (rbColumnsHomeBank->value() && avalue != kHomeBankOutputColumns) {
        tk::showmessage(QStringLiteral("Max columns for HomeBank must be 8"));
        accept = false;
    } else {
        accept = true;
    }
}

void tmainfo::btnNextOnExecute(QObject*)
{
    const int n = sgCSV->datacolcount();
    // The map is sized afresh on every Next, so no entry from an earlier try survives.
    COLUMNMAP.reset(static_cast<std::size_t>(n));
    QString messages;
    for (int i = 0; i < n; ++i) {
        // A copy of the cell: a rejected cell's message replaces the copy, never what the user typed.
        std::string cell = rtl::fromUnicodeLossy(utf16(sgCSV->cell(i, 1)));
        if (!ValidateColumn(i, cell))
            messages += widgetText(cell);
    }
    if (!messages.isEmpty()) {
        tk::showmessage(messages);
        return;
    }
    swStep3->setvisible(true);
}

bool tmainfo::ValidateColumn(std::int32_t ICOLUMN, std::string& SCOLUMN)
{
    // Select is the mode when neither other radio is on.
    logic::columnmode mode = logic::columnmode::select;
    if (rbColumnsAll->value())
        mode = logic::columnmode::all;
    else if (rbColumnsHomeBank->value())
        mode = logic::columnmode::homebank;
    auto message = logic::checkSelectionCell(ICOLUMN, SCOLUMN, mode, ieMaxColumns->value(), COLUMNMAP);
    if (!message)
        return true;
    SCOLUMN = std::move(*message);
    return false;
}
