#include "logic/homebank.h"
#include "logic/outputline.h"
#include "main.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/textfile.h"
#include "toolkit/modal.h"

#include <cstdint>
#include <vector>

namespace
{

const QString kSameFile = QStringLiteral("CSV input file and output file cannot be the same");

// The text test alone lets another spelling of the input (a link, "..") through, and the output would then
// destroy the file being read.
bool sameAsInput(const QString& output, const QString& input)
{
    return output == input || rtl::sameFile(output.toStdU16String(), input.toStdU16String());
}

// Refused dates are gathered into one box; the first few line numbers are named and the rest counted.
class RefusedDates
{
public:
    static constexpr std::size_t kNamed = 10;

    void add(std::int64_t line)
    {
        if (m_lines.size() < kNamed)
            m_lines.push_back(line);
        ++m_total;
    }
    bool empty() const { return m_total == 0; }
    // "Invalid date separator on record 2, 3, 5 and 12 more"
    QString message() const
    {
        QString text = QStringLiteral("Invalid date separator on record ");
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (i > 0)
                text += QStringLiteral(", ");
            text += QString::number(m_lines[i]);
        }
        const std::int64_t more = m_total - static_cast<std::int64_t>(m_lines.size());
        if (more > 0)
            text += QStringLiteral(" and ") + QString::number(more) + QStringLiteral(" more");
        return text;
    }

private:
    std::vector<std::int64_t> m_lines;
    std::int64_t m_total = 0;
};

} // namespace

void tmainfo::btnOutputOnExecute(QObject*)
{
    if (fdOutputFile->execute() != tk::mr_ok)
        return;
    const QString path = fdOutputFile->controller.filename;
    if (sameAsInput(path, sdInputFile->value())) {
        tk::showmessage(kSameFile);
        return;
    }
    sdOutputFile->setvalue(path);
    sdOutputFile->setvisible(true);
    if (rbColumnsHomeBank->value()) {
        lbConvertTo->dropdown().setitemindex(IHOMEBANKINDEX);
        lbDelimiterOut->dropdown().setitemindex(1);
        beOutputHeaders->setvalue(false);
    } else {
        lbConvertTo->dropdown().setitemindex(0);
        beOutputHeaders->setvalue(beInputHeaders->value());
    }
    swStep4->setvisible(true);
}

std::string tmainfo::HomeBankColumn1(
    QObject*, const rtl::TStringList& SLCSV, const std::int32_t& ICOLUMN, bool& BREFUSED)
{
    const std::string_view field = SLCSV[ICOLUMN];
    logic::HomeBankDate date = logic::homeBankDate(field, lbDateFormat->value().toStdU16String());
    BREFUSED = date.refused;
    return std::move(date.text);
}

void tmainfo::btnConvertOnExecute(QObject* Sender)
{
    const QString target = lbConvertTo->value();
    if (target == QString::fromStdString(SCSV)) {
        ConvertFile(Sender);
    } else if (target == QString::fromStdString(SHOMEBANK)) {
        if (rbColumnsHomeBank->value())
            ConvertFile(Sender);
        else
            tk::showmessage(QStringLiteral("You must select the output columns for HomeBank"));
    } else if (target == QString::fromStdString(STAB)) {
        ConvertFile(Sender);
    } else {
        tk::showmessage(QStringLiteral("Unknown selection, try again."));
    }
}

// The output ends as a plain overwrite leaves it, refused at its open where that refuses; where it can be, a new
// file is put in its place only once the last line is written, so a conversion that fails leaves an existing
// regular output as it was and no partial file behind (TextFile::openReplace).
void tmainfo::ConvertFile(QObject* Sender)
{
    const QString inputPath = sdInputFile->value();
    const QString outputPath = sdOutputFile->value();

    rtl::TextFile FINPUTFILE;
    if (FINPUTFILE.openRead(inputPath.toStdU16String()) != 0) {
        tk::showmessage(QStringLiteral("Input csv file open failed for: ") + inputPath);
        return;
    }
    if (sameAsInput(outputPath, inputPath)) {
        tk::showmessage(kSameFile);
        return;
    }

    rtl::TStringList SLCSV;
    SLCSV.Delimiter = rtl::DelimiterFromName(lbDelimiterIn->value().toStdU16String());
    SLCSV.QuoteChar = '"';
    SLCSV.StrictDelimiter = true;

    rtl::TextFile FOUTPUTFILE;
    if (FOUTPUTFILE.openReplace(outputPath.toStdU16String()) != 0) {
        tk::showmessage(QStringLiteral("Output csv file open failed for: ") + outputPath);
        return;
    }

    const char SDELIMITEROUT = rtl::DelimiterFromName(lbDelimiterOut->value().toStdU16String());
    const bool homeBank = rbColumnsHomeBank->value();
    const logic::ColumnMap map { ICOLUMNS, SCOLUMNS };
    RefusedDates refused;
    std::int64_t lineNumber = 0;

    // Nothing changes the count while the conversion runs.
    const std::int32_t N = ieMaxColumns->value();
    const bool copies = !homeBank && logic::copiesColumns(map, N) && SLCSV.Delimiter == SDELIMITEROUT;
    std::int64_t ICOUNT = 0;
    std::string SLINE;
    SLINE.reserve(4096);
    try {
        if (beInputHeaders->value() && (!beOutputHeaders->value() || homeBank)) {
            FINPUTFILE.readLine();
            ++lineNumber;
        }
        while (!FINPUTFILE.eof()) {
            const std::string_view line = FINPUTFILE.readLine();
            ++lineNumber;
            SLCSV.Clear();
            SLCSV.setBufferedText(line);
            if (SLCSV.Count() == 0)
                continue;

            // The split has looked for the quote already.
            const bool plain
                = !SLCSV.holdsQuote() && logic::unquotedFieldsArePlain(line, SLCSV.Delimiter, SDELIMITEROUT);
            if (copies && plain && SLCSV.Count() == N) {
                FOUTPUTFILE.writeLine(line);
                ++ICOUNT;
                continue;
            }
            SLINE.clear();
            std::int32_t first = 0;
            if (homeBank && N >= 1) {
                const std::int32_t ICOLUMN = map.entry(0) - 1;
                bool dateRefused = false;
                logic::appendDate(SLINE, HomeBankColumn1(Sender, SLCSV, ICOLUMN, dateRefused), SDELIMITEROUT);
                if (dateRefused)
                    refused.add(lineNumber);
                first = 1;
            }
            logic::appendColumns(SLINE, SLCSV, map, first, N, SDELIMITEROUT, plain);
            logic::endLine(SLINE);
            FOUTPUTFILE.writeLine(SLINE);
            ++ICOUNT;
        }

        FINPUTFILE.close();
        FOUTPUTFILE.close();
    } catch (...) {
        // The dates refused before the error are told first, once both files are released.
        FINPUTFILE.discard();
        FOUTPUTFILE.discard();
        if (!refused.empty())
            tk::showmessage(refused.message());
        throw;
    }

    if (!refused.empty())
        tk::showmessage(refused.message());
    tk::showmessage(QStringLiteral("Converted ") + QString::number(ICOUNT) + QStringLiteral(" records"));
    sdInputFile->setvalue(QString());
    swStep2->setvisible(false);
    swStep3->setvisible(false);
    swStep4->setvisible(false);
}
