#include "logic/conversion.h"
#include "main.h"
#include "main_text.h"
#include "rtl/sysutils.h"
#include "rtl/textfile.h"
#include "toolkit/modal.h"

namespace
{

const QString kSameFile = QStringLiteral("CSV input file and output file cannot be the same");

// The text test alone lets another spelling of the input (a link, "..") through, and the output would then
// destroy the file being read.
bool sameAsInput(const QString& output, const QString& input)
{
    return output == input || rtl::sameFileBytes(dialogPathBytes(output), dialogPathBytes(input));
}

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

void tmainfo::btnConvertOnExecute(QObject* Sender)
{
    const QString target = lbConvertTo->value();
    if (target == widgetText(SCSV) || target == widgetText(STAB)) {
        ConvertFile(Sender);
    } else if (target == widgetText(SHOMEBANK)) {
        if (rbColumnsHomeBank->value())
            ConvertFile(Sender);
        else
            tk::showmessage(QStringLiteral("You must select the output columns for HomeBank"));
    } else {
        tk::showmessage(QStringLiteral("Unknown selection, try again."));
    }
}

// The output ends as a plain overwrite leaves it, refused at its open where that refuses; where it can be, a new
// file is put in its place only once the last line is written, so a conversion that fails leaves an existing
// regular output as it was and no partial file behind (TextFile::openReplaceBytes).
void tmainfo::ConvertFile(QObject*)
{
    const QString inputPath = sdInputFile->value();
    const QString outputPath = sdOutputFile->value();

    rtl::TextFile FINPUTFILE;
    if (FINPUTFILE.openReadBytes(dialogPathBytes(inputPath)) != 0) {
        tk::showmessage(QStringLiteral("Input csv file open failed for: ") + inputPath);
        return;
    }
    if (sameAsInput(outputPath, inputPath)) {
        tk::showmessage(kSameFile);
        return;
    }
    rtl::TextFile FOUTPUTFILE;
    if (FOUTPUTFILE.openReplaceBytes(dialogPathBytes(outputPath)) != 0) {
        tk::showmessage(QStringLiteral("Output csv file open failed for: ") + outputPath);
        return;
    }

    logic::ConversionSettings settings;
    settings.inputDelimiter = rtl::DelimiterFromName(utf16(lbDelimiterIn->value()));
    settings.outputDelimiter = rtl::DelimiterFromName(utf16(lbDelimiterOut->value()));
    settings.inputHeaders = beInputHeaders->value();
    settings.outputHeaders = beOutputHeaders->value();
    settings.homeBank = rbColumnsHomeBank->value();
    settings.columns = ieMaxColumns->value();
    settings.dateOrder = utf16(lbDateFormat->value());
    logic::Conversion conversion(settings, COLUMNMAP);
    conversion.run(FINPUTFILE, FOUTPUTFILE);

    // The dates refused before an error are told before it, once both files are released.
    if (!conversion.refused().empty())
        tk::showmessage(widgetText(conversion.refused().message()));
    conversion.rethrowError();
    tk::showmessage(QStringLiteral("Converted ") + decimal(conversion.lines()) + QStringLiteral(" records"));
    sdInputFile->setvalue(QString());
    swStep2->setvisible(false);
    swStep3->setvisible(false);
    swStep4->setvisible(false);
}
