/*
 * Declares the main window with one pointer per component and one method per event handler, plus
 * the module-level state those handlers share. Reading the layout sets every pointer by its name
 * and binds each handler through findnotifymethod or findsetintegermethod. LoadCSV fills IRECORDS,
 * IHEADERCOLUMNS and BFILEISCLEAN. Next then builds COLUMNMAP from the preview grid, and Convert
 * reads that map, so a conversion relies on a load and a Next before it. The string constants are
 * the texts of the list entries, and handlers compare the lists' current values against them.
 */
#pragma once

#include "logic/columnmap.h"
#include "toolkit/form.h"
#include "toolkit/grid.h"
#include "toolkit/widgets.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The main window. Every handler is bound by name from the stored layout; every component reference is set
// by name when the layout is read.
class tmainfo : public tk::tmainform
{
public:
    // All stay null until the layout is read; setmembers then sets each one or throws, so the
    // handlers use them without a null test.
    tk::tsimplewidget* swStep1 = nullptr;
    tk::tsimplewidget* swStep2 = nullptr;
    tk::tlabel* tlabel1 = nullptr;
    tk::tfiledialog* fdInputFile = nullptr;
    tk::tbutton* btnInput = nullptr;
    tk::tstringdisp* sdInputFile = nullptr;
    tk::tstringgrid* sgCSV = nullptr;
    tk::tbooleanedit* beInputHeaders = nullptr;
    tk::tsimplewidget* swStep3 = nullptr;
    tk::tlabel* tlabel2 = nullptr;
    tk::tbutton* btnOutput = nullptr;
    tk::tfiledialog* fdOutputFile = nullptr;
    tk::tstringdisp* sdOutputFile = nullptr;
    tk::tbutton* btnNext = nullptr;
    tk::tsimplewidget* swStep4 = nullptr;
    tk::tlabel* tlabel3 = nullptr;
    tk::tmainmenuwidget* mnuMain = nullptr;
    tk::tdropdownlistedit* lbConvertTo = nullptr;
    tk::tlabel* tlabel4 = nullptr;
    tk::tbutton* btnConvert = nullptr;
    tk::tlabel* tlabel5 = nullptr;
    tk::tdropdownlistedit* lbDelimiterIn = nullptr;
    tk::tlabel* lblFieldNames = nullptr;
    tk::tlabel* tlabel8 = nullptr;
    tk::tgroupbox* gbColumns = nullptr;
    tk::tbooleaneditradio* rbColumnsAll = nullptr;
    tk::tbooleaneditradio* rbColumnsSelect = nullptr;
    tk::tbooleaneditradio* rbColumnsHomeBank = nullptr;
    tk::tlabel* lblDateFormat = nullptr;
    tk::tdropdownlistedit* lbDateFormat = nullptr;
    tk::tlabel* lblOutputHeaders = nullptr;
    tk::tbooleanedit* beOutputHeaders = nullptr;
    // Kept by ieMaxColumnsOnSetValue at no more than the preview's column count, and at exactly 8
    // while Home Bank is chosen, except for assignments made while BLOADING is set.
    tk::tintegeredit* ieMaxColumns = nullptr;
    tk::tlabel* tlabel6 = nullptr;
    tk::tlabel* tlabel7 = nullptr;
    tk::tdropdownlistedit* lbDelimiterOut = nullptr;
    tk::tsimplewidget* swMessages = nullptr;
    tk::tdatabutton* btnClose = nullptr;
    // Holds one row per distinct field count found by the load, with ieFields and ieRecords as its
    // columns; more than one row marks the file as not clean.
    tk::twidgetgrid* wgFields = nullptr;
    tk::tintegeredit* ieFields = nullptr;
    tk::tintegeredit* ieRecords = nullptr;
    tk::tstringgrid* sgMessages = nullptr;
    tk::ttabwidget* tbwCSV = nullptr;
    tk::ttabpage* tpgCSV = nullptr;
    tk::ttabpage* tpgLog = nullptr;
    tk::tstringgrid* sgLog = nullptr;
    tk::tbutton* btnLogClear = nullptr;
    tk::ttabpage* tpgFix = nullptr;
    tk::tstringgrid* sgRecords = nullptr;
    tk::tbutton* btnFixClose = nullptr;

    void btnInputOnExecute(QObject* Sender);
    void btnOutputOnExecute(QObject* Sender);
    void btnNextOnExecute(QObject* Sender);
    void mnuFileExitOnExecute(QObject* Sender);
    void btnConvertOnExecute(QObject* Sender);
    void ConvertFile(QObject* Sender);
    void LoadCSV(QObject* Sender);
    // True when column ICOLUMN's selection cell passes; on failure SCOLUMN holds the message
    // instead of the cell text.
    bool ValidateColumn(std::int32_t ICOLUMN, std::string& SCOLUMN);
    void lbConvertToOnChange(QObject* Sender);
    void foOnCreated(QObject* Sender);
    void rbColumnsAllOnChange(QObject* Sender);
    void rbColumnsSelectOnChange(QObject* Sender);
    void rbColumnsHomeBankOnChange(QObject* Sender);
    void beInputHeadersOnChange(QObject* Sender);
    void ieMaxColumnsOnSetValue(QObject* Sender, int& avalue, bool& accept);
    void btnCloseOnExecute(QObject* Sender);
    void btnLogClearOnExecute(QObject* Sender);
    void btnFixCloseOnExecute(QObject* Sender);
};

extern tmainfo* mainfo;

// The methods of tmainfo by name, as the stored layout binds its events. An unknown name throws.
tk::tnotifyevent findnotifymethod(tmainfo& form, std::string_view name);
tk::tsetintegerevent findsetintegermethod(tmainfo& form, std::string_view name);

// Module-level state shared by the handlers.
inline constexpr std::int32_t IHOMEBANKINDEX = 1;
inline const std::string SCOLON = "Colon";
inline const std::string SCOMMA = "Comma";
inline const std::string SSEMICOLON = "Semi Colon";
inline const std::string STAB = "Tab";
inline const std::string SCSV = "CSV";
inline const std::string SHOMEBANK = "PayPal/HomeBank";
inline const std::string SDATEMDY = "mm/dd/yy";
inline const std::string SDATEDMY = "dd/mm/yy";
inline const std::string SDATEYMD = "yy/mm/dd";

// False after a failed open or when records differ in field count.
extern bool BFILEISCLEAN;
extern bool BLOADING;
extern std::int32_t IHEADERCOLUMNS;
// Lines read by the last load; the Fix listing counts with it again from 0.
extern std::int64_t IRECORDS;
// The column map that Next builds and Convert reads; ICOLUMNS and SCOLUMNS are its two arrays.
extern logic::ColumnMap COLUMNMAP;
extern std::vector<std::int32_t>& ICOLUMNS;
extern std::vector<std::string>& SCOLUMNS;
