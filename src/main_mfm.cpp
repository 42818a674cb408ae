/*
 * Builds the main window in code and ties it to tmainfo. createcomponents makes every component
 * under its layout name. setmembers then finds each member pointer by that name and kind, and
 * bindevents sets each handler listed in kEventBindings on the named component's event.
 * applylayout runs the three in that order and is registered for tmainfo's type. Any name that
 * fails to resolve throws std::logic_error naming it, so a mismatch between the names here, the
 * members and the table stops the window from being built.
 */
#include "main.h"

#include <QColor>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace
{

using namespace tk;

// Every component carries its layout name twice: as the object name, by which members and events are bound,
// and as the accessible description, so that assistive technology and tests see the same name.
template <typename T> T* create(QWidget* parent, const char* name)
{
    // Both names are the same Latin-1 text, which setmember and bindevents later search for.
    auto* component = new T(parent);
    component->setObjectName(QString::fromLatin1(name));
    component->setAccessibleDescription(QString::fromLatin1(name));
    return component;
}

// What a screen reader announces: the control's caption or the label beside it. The inner Qt control gets
// the name too, since it is the one that takes the focus.
void speak(QWidget* component, const QString& name, QWidget* inner = nullptr)
{
    component->setAccessibleName(name);
    if (inner) {
        inner->setAccessibleName(name);
        // The inner control also takes the outer one's description, so both carry the layout name.
        inner->setAccessibleDescription(component->accessibleDescription());
    }
}

// A label announces its own caption.
tlabel* label(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* l = create<tlabel>(parent, name);
    l->setcaption(caption);
    l->setbounds_x(x);
    l->setbounds_y(y);
    speak(l, caption);
    return l;
}

// T defaults to tbutton; btnClose is made as a tdatabutton through the same helper.
template <typename T = tbutton>
T* button(QWidget* parent, const char* name, const QString& caption, int x, int y, int cx, int cy)
{
    auto* b = create<T>(parent, name);
    b->setcaption(caption);
    b->setbounds(x, y, cx, cy);
    // The inner button is named too, so the focused control speaks the caption.
    speak(b, caption, b->button());
    return b;
}

tsimplewidget* panel(QWidget* parent, const char* name, int x, int y, int cx, int cy)
{
    auto* p = create<tsimplewidget>(parent, name);
    p->setbounds(x, y, cx, cy);
    return p;
}

// The lists' widths are left to us; 100 holds the longest entry of the delimiter and date lists.
const int kListWidth = 100;

tdropdownlistedit* list(QWidget* parent, const char* name, const QString& spoken, const QStringList& entries,
    int itemindex, unsigned options, int x, int y, int cx = kListWidth)
{
    auto* l = create<tdropdownlistedit>(parent, name);
    // Lists are always 25 high; only the width varies.
    l->setbounds(x, y, cx, 25);
    l->setoptions(options);
    l->setentries(entries);
    l->dropdown().setitemindex(itemindex);
    speak(l, spoken, l->combo());
    return l;
}

tstringdisp* display(QWidget* parent, const char* name, const QString& spoken, int x, int y, int cx)
{
    auto* d = create<tstringdisp>(parent, name);
    d->setbounds(x, y, cx, 23);
    d->setcolor(Qt::white);
    // Shown only once a file is chosen; the Input and Output handlers make it visible.
    d->setvisible(false);
    // A display speaks through its inner label.
    speak(d, spoken, d->label());
    return d;
}

tbooleanedit* booleanedit(QWidget* parent, const char* name, const QString& spoken, int x, int y)
{
    auto* b = create<tbooleanedit>(parent, name);
    b->setbounds_x(x);
    b->setbounds_y(y);
    speak(b, spoken, b->box());
    return b;
}

tbooleaneditradio* radio(tgroupbox* parent, const char* name, const QString& caption, int x, int cx)
{
    auto* r = create<tbooleaneditradio>(parent, name);
    r->setcaption(caption);
    // Radios sit 6 down inside their group box, placed side by side by x.
    r->setbounds(x, 6, cx, 21);
    speak(r, caption, r->box());
    return r;
}

tstringgrid* grid(
    QWidget* parent, const char* name, const QString& spoken, int x, int y, int cx, int cy, unsigned anchors)
{
    auto* g = create<tstringgrid>(parent, name);
    g->setbounds(x, y, cx, cy);
    g->setanchors(anchors);
    speak(g, spoken, g->view());
    return g;
}

ttabpage* page(ttabwidget* parent, const char* name, const QString& caption, int taborder)
{
    auto* p = create<ttabpage>(parent, name);
    p->setcaption(caption);
    p->settaborder(taborder);
    parent->addpage(p);
    // Each page is given the tab widget's width, 762.
    p->setbounds(0, 0, 762, 666);
    p->setanchors(an_left | an_top | an_right | an_bottom);
    speak(p, caption);
    return p;
}

const unsigned kAllSides = an_left | an_top | an_right | an_bottom;

void createcomponents(tmainfo& form)
{
    form.setcaption(QStringLiteral("Nodrell"));
    form.options = fo_main | fo_terminateonclose | fo_screencentered;
    form.resize(777, 625);

    auto* tbwCSV = create<ttabwidget>(&form, "tbwCSV");
    tbwCSV->setbounds(8, 24, 762, 690);
    tbwCSV->setanchors(kAllSides);
    tbwCSV->settabheight(24);
    // No frame around the pages, so that a page is as wide as the tab widget and the stored places hold.
    tbwCSV->tabs()->setDocumentMode(true);

    auto* tpgCSV = page(tbwCSV, "tpgCSV", QStringLiteral("CSV"), 1);
    const unsigned stepAnchors = an_left | an_top | an_right;

    // The step panels stack down the CSV page at 40, 144, 328 and 400. Only step 1 is made visible
    // here; the Input, Next and Output handlers reveal steps 2 to 4.
    auto* swStep1 = panel(tpgCSV, "swStep1", 0, 40, 1334, 98);
    swStep1->setanchors(stepAnchors);
    swStep1->setvisible(true);
    label(swStep1, "tlabel1", QStringLiteral("Select CSV input file"), 8, 8);
    label(swStep1, "tlabel5", QStringLiteral("Delimiter"), 8, 32);
    list(swStep1, "lbDelimiterIn", QStringLiteral("Delimiter"),
        { QStringLiteral("Colon"), QStringLiteral("Comma"), QStringLiteral("Semi Colon"), QStringLiteral("Tab") }, 1,
        deo_selectonly | deo_keydropdown, 112, 32);
    button(swStep1, "btnInput", QStringLiteral("Input"), 8, 64, 82, 25);
    display(swStep1, "sdInputFile", QStringLiteral("Select CSV input file"), 112, 64, 404);

    auto* swStep2 = panel(tpgCSV, "swStep2", 0, 144, 1334, 178);
    swStep2->setanchors(stepAnchors);
    const QString fieldNames = QStringLiteral("First record is column/field names");
    label(swStep2, "lblFieldNames", fieldNames, 8, 8);
    booleanedit(swStep2, "beInputHeaders", fieldNames, 112, 8);
    label(swStep2, "tlabel8", QStringLiteral("Columns"), 8, 32);
    auto* gbColumns = create<tgroupbox>(swStep2, "gbColumns");
    gbColumns->setbounds(112, 32, 306, 34);
    gbColumns->setframeedgesvisible(false);
    speak(gbColumns, QStringLiteral("Columns"));
    // All is on at start, as LoadCSV also chooses it for a clean file.
    radio(gbColumns, "rbColumnsAll", QStringLiteral("All"), 6, 60)->setvalue(true);
    radio(gbColumns, "rbColumnsSelect", QStringLiteral("Select"), 70, 76);
    radio(gbColumns, "rbColumnsHomeBank", QStringLiteral("Home Bank"), 150, 110);
    label(swStep2, "tlabel6", QStringLiteral("Header Columns"), 8, 64);
    auto* ieMaxColumns = create<tintegeredit>(swStep2, "ieMaxColumns");
    ieMaxColumns->setbounds(136, 64, 36, 25);
    // 1 stays the value until a load sets the header column count.
    ieMaxColumns->setmin(1);
    ieMaxColumns->setvaluedefault(1);
    ieMaxColumns->setvalue(1);
    // The integer edit speaks through its inner editor, the control that takes focus.
    speak(ieMaxColumns, QStringLiteral("Header Columns"), ieMaxColumns->editor());
    label(swStep2, "lblDateFormat", QStringLiteral("Date"), 192, 64);
    // The date entries match SDATEMDY, SDATEDMY and SDATEYMD; the Home Bank radio handler shows
    // the list and its label, and hides them when it is turned off.
    list(swStep2, "lbDateFormat", QStringLiteral("Date"),
        { QStringLiteral("mm/dd/yy"), QStringLiteral("dd/mm/yy"), QStringLiteral("yy/mm/dd") }, 0, 0, 240, 64);
    button(swStep2, "btnNext", QStringLiteral("Next"), 8, 96, 82, 25);
    auto* sgCSV = grid(swStep2, "sgCSV", QStringLiteral("CSV"), 112, 96, 1214, 74, an_left | an_top | an_right);
    // Five placeholder columns, with one caption, until showHeader or showFirstRecord resizes the
    // grid.
    sgCSV->setdatacolcount(5);
    sgCSV->setfixrowcount(1);
    sgCSV->fixrow(-1).height = 20;
    sgCSV->fixrow(-1).captions.setcount(5);
    sgCSV->fixrow(-1).captions.set(0, QStringLiteral("item 0"));
    sgCSV->adddatacoloptions1(co1_autocolwidth | co1_autoheaderwidth);

    auto* swStep3 = panel(tpgCSV, "swStep3", 0, 328, 1334, 66);
    swStep3->setanchors(stepAnchors);
    label(swStep3, "tlabel2", QStringLiteral("Select output file"), 8, 8);
    button(swStep3, "btnOutput", QStringLiteral("Output"), 8, 32, 82, 25);
    display(swStep3, "sdOutputFile", QStringLiteral("Select output file"), 112, 32, 396);

    auto* swStep4 = panel(tpgCSV, "swStep4", 0, 400, 1334, 178);
    swStep4->setanchors(stepAnchors);
    label(swStep4, "tlabel3", QStringLiteral("Convert Options"), 8, 8);
    label(swStep4, "tlabel4", QStringLiteral("Convert to:"), 8, 40);
    // Entry 1 is PayPal/HomeBank, the position IHOMEBANKINDEX names; the texts match SCSV,
    // SHOMEBANK and STAB.
    list(swStep4, "lbConvertTo", QStringLiteral("Convert to:"),
        { QStringLiteral("CSV"), QStringLiteral("PayPal/HomeBank"), QStringLiteral("Tab") }, 0,
        deo_selectonly | deo_keydropdown, 112, 40, 156);
    label(swStep4, "tlabel7", QStringLiteral("Delimiter"), 8, 80);
    // Starts on Colon; lbConvertToOnChange and btnOutputOnExecute move it to Comma or Tab.
    list(swStep4, "lbDelimiterOut", QStringLiteral("Delimiter"),
        { QStringLiteral("Colon"), QStringLiteral("Comma"), QStringLiteral("Semi Colon"), QStringLiteral("Tab") }, 0, 0,
        112, 80);
    const QString outputHeaders = QStringLiteral("Include column header record in output file");
    label(swStep4, "lblOutputHeaders", outputHeaders, 8, 120);
    booleanedit(swStep4, "beOutputHeaders", outputHeaders, 112, 120);
    button(swStep4, "btnConvert", QStringLiteral("Convert"), 8, 144, 82, 25);

    auto* tpgFix = page(tbwCSV, "tpgFix", QStringLiteral("Fix"), 2);
    auto* sgRecords = grid(tpgFix, "sgRecords", QStringLiteral("Fix"), 8, 64, 746, 506, kAllSides);
    // The Fix grid's two fixed columns hold the record number and field count, and its two fixed
    // rows the field labels and the file's first line; preparelisting reshapes it for each
    // listing.
    sgRecords->setdatacolcount(3);
    sgRecords->setfixrowcount(2);
    sgRecords->fixrow(-1).height = 21;
    sgRecords->fixrow(-2).height = 21;
    sgRecords->setfixcolcount(2);
    sgRecords->fixcol(-2).width = 59;
    // Corner captions need one entry per fixed column before setfixcaption can fill them.
    sgRecords->fixrow(-1).captionsfix.setcount(2);
    sgRecords->setfixcaption(-1, -2, QStringLiteral("Record"));
    sgRecords->setfixcaption(-1, -1, QStringLiteral("Fields"));
    sgRecords->datarowheight = 21;
    sgRecords->optionsgrid = og_rowinserting | og_rowdeleting;
    button(tpgFix, "btnFixClose", QStringLiteral("Close"), 16, 16, 74, 25);

    auto* tpgLog = page(tbwCSV, "tpgLog", QStringLiteral("Log"), 3);
    auto* sgLog = grid(tpgLog, "sgLog", QStringLiteral("Log"), 8, 48, 746, 522, kAllSides);
    sgLog->setdatacolcount(1);
    sgLog->setfixrowcount(1);
    sgLog->fixrow(-1).height = 21;
    sgLog->fixrow(-1).captions.setcount(1);
    sgLog->fixrow(-1).captions.set(0, QStringLiteral("Log"));
    sgLog->datarowheight = 21;
    sgLog->datacol(0).options1 = co1_autocolwidth;
    sgLog->optionsgrid = og_rowinserting | og_rowdeleting | og_autoappend | og_autofirstrow;
    // setrowcolorstate picks from these: 0 an invalid QColor, 1 green, 2 red.
    sgLog->rowcolors = { QColor(), QColor(0, 255, 0), QColor(255, 0, 0) };
    button(tpgLog, "btnLogClear", QStringLiteral("Clear"), 8, 16, 90, 25);
    tbwCSV->setactivepageindex(0);

    auto* mnuMain = create<tmainmenuwidget>(&form, "mnuMain");
    mnuMain->setbounds(8, 0, 100, 21);
    speak(mnuMain, QStringLiteral("File"), mnuMain->menubar());
    // The Exit item gets the name kEventBindings uses for it.
    auto* exit = mnuMain->addmenu(QStringLiteral("File"), { QStringLiteral("Exit") }).at(0);
    exit->setObjectName(QStringLiteral("mnuFileExit"));

    // The messages panel sits on the form itself, over the tab widget; btnInputOnExecute shows it
    // for a file that is not clean and btnClose hides it.
    auto* swMessages = panel(&form, "swMessages", 424, 16, 146, 306);
    button<tdatabutton>(swMessages, "btnClose", QStringLiteral("Close"), 16, 264, 74, 25)
        ->setanchors(an_left | an_bottom);
    auto* sgMessages = grid(swMessages, "sgMessages", QStringLiteral("Message"), 16, 24, 114, 226, kAllSides);
    sgMessages->setdatacolcount(1);
    sgMessages->setfixrowcount(1);
    sgMessages->fixrow(-1).height = 21;
    sgMessages->fixrow(-1).captions.setcount(1);
    sgMessages->fixrow(-1).captions.set(0, QStringLiteral("Message"));
    sgMessages->datarowheight = 21;
    // Messages are read-only; showReport fills them.
    sgMessages->datacol(0).options = co_readonly;
    sgMessages->datacol(0).options1 = co1_autocolwidth;
    sgMessages->optionsgrid = og_rowinserting | og_rowdeleting | og_autoappend | og_autofirstrow;

    // The tally grid stays hidden: its ieFields and ieRecords columns carry the counts LoadCSV
    // writes, and the report and Fix listing read them.
    auto* wgFields = create<twidgetgrid>(&form, "wgFields");
    wgFields->setbounds(584, 24, 130, 266);
    wgFields->optionsgrid = og_rowinserting | og_rowdeleting | og_autoappend | og_autofirstrow;
    wgFields->fixrowcount = 1;
    for (const char* name : { "ieFields", "ieRecords" }) {
        auto* column = create<tintegeredit>(wgFields, name);
        column->setvisible(false);
        wgFields->addcolumn(column, 50);
    }
    wgFields->setvisible(false);

    // The file dialogs get only an object name, which is all setmembers needs; their kind picks
    // open or save.
    auto* fdInputFile = new tfiledialog(&form);
    fdInputFile->setObjectName(QStringLiteral("fdInputFile"));
    fdInputFile->kind = fdk_open;
    auto* fdOutputFile = new tfiledialog(&form);
    fdOutputFile->setObjectName(QStringLiteral("fdOutputFile"));
    fdOutputFile->kind = fdk_save;
}

// findChild searches the form's descendants for an object of kind T with that name; a missing name
// or a different kind both give null and throw here.
template <typename T> void setmember(tmainfo& form, T*& member, const char* name)
{
    member = form.findChild<T*>(QString::fromLatin1(name));
    if (!member)
        throw std::logic_error(std::string("The stored layout has no component ") + name + " of the member's kind");
}

void setmembers(tmainfo& form)
{
// The member's own name is the text searched for, so each member must match its component's layout
// name.
#define NODRELL_MEMBER(name) setmember(form, form.name, #name)
    NODRELL_MEMBER(swStep1);
    NODRELL_MEMBER(swStep2);
    NODRELL_MEMBER(tlabel1);
    NODRELL_MEMBER(fdInputFile);
    NODRELL_MEMBER(btnInput);
    NODRELL_MEMBER(sdInputFile);
    NODRELL_MEMBER(sgCSV);
    NODRELL_MEMBER(beInputHeaders);
    NODRELL_MEMBER(swStep3);
    NODRELL_MEMBER(tlabel2);
    NODRELL_MEMBER(btnOutput);
    NODRELL_MEMBER(fdOutputFile);
    NODRELL_MEMBER(sdOutputFile);
    NODRELL_MEMBER(btnNext);
    NODRELL_MEMBER(swStep4);
    NODRELL_MEMBER(tlabel3);
    NODRELL_MEMBER(mnuMain);
    NODRELL_MEMBER(lbConvertTo);
    NODRELL_MEMBER(tlabel4);
    NODRELL_MEMBER(btnConvert);
    NODRELL_MEMBER(tlabel5);
    NODRELL_MEMBER(lbDelimiterIn);
    NODRELL_MEMBER(lblFieldNames);
    NODRELL_MEMBER(tlabel8);
    NODRELL_MEMBER(gbColumns);
    NODRELL_MEMBER(rbColumnsAll);
    NODRELL_MEMBER(rbColumnsSelect);
    NODRELL_MEMBER(rbColumnsHomeBank);
    NODRELL_MEMBER(lblDateFormat);
    NODRELL_MEMBER(lbDateFormat);
    NODRELL_MEMBER(lblOutputHeaders);
    NODRELL_MEMBER(beOutputHeaders);
    NODRELL_MEMBER(ieMaxColumns);
    NODRELL_MEMBER(tlabel6);
    NODRELL_MEMBER(tlabel7);
    NODRELL_MEMBER(lbDelimiterOut);
    NODRELL_MEMBER(swMessages);
    NODRELL_MEMBER(btnClose);
    NODRELL_MEMBER(wgFields);
    NODRELL_MEMBER(ieFields);
    NODRELL_MEMBER(ieRecords);
    NODRELL_MEMBER(sgMessages);
    NODRELL_MEMBER(tbwCSV);
    NODRELL_MEMBER(tpgCSV);
    NODRELL_MEMBER(tpgLog);
    NODRELL_MEMBER(sgLog);
    NODRELL_MEMBER(btnLogClear);
    NODRELL_MEMBER(tpgFix);
    NODRELL_MEMBER(sgRecords);
    NODRELL_MEMBER(btnFixClose);
#undef NODRELL_MEMBER
}

// One row of the binding table: component name, event name and handler name, all resolved at bind
// time.
struct eventbinding {
    const char* component; // empty: the window itself
    const char* event;
    const char* method;
};

// The first row binds the window's own oncreated event.
const eventbinding kEventBindings[] = {
    { "", "oncreated", "foOnCreated" },
    { "mnuFileExit", "onexecute", "mnuFileExitOnExecute" },
    { "btnInput", "onexecute", "btnInputOnExecute" },
    { "beInputHeaders", "onchange", "beInputHeadersOnChange" },
    { "rbColumnsAll", "onchange", "rbColumnsAllOnChange" },
    { "rbColumnsSelect", "onchange", "rbColumnsSelectOnChange" },
    { "rbColumnsHomeBank", "onchange", "rbColumnsHomeBankOnChange" },
    { "ieMaxColumns", "onsetvalue", "ieMaxColumnsOnSetValue" },
    { "btnNext", "onexecute", "btnNextOnExecute" },
    { "btnOutput", "onexecute", "btnOutputOnExecute" },
    { "lbConvertTo", "onchange", "lbConvertToOnChange" },
    { "btnConvert", "onexecute", "btnConvertOnExecute" },
    { "btnClose", "onexecute", "btnCloseOnExecute" },
    { "btnFixClose", "onexecute", "btnFixCloseOnExecute" },
    { "btnLogClear", "onexecute", "btnLogClearOnExecute" },
};

// Every binding failure reports component, event and handler in one message.
[[noreturn]] void badbinding(const eventbinding& b, const char* why)
{
    throw std::logic_error(
        std::string("The stored layout binds ") + b.component + "." + b.event + " to " + b.method + ": " + why);
}

// Maps an event name and the component's kind to the address of its notify slot; null when that
// kind has no such event under that name, which the caller reports.
tnotifyevent* notifyevent(QObject* component, const std::string& event)
{
    // Buttons and menu items share the onexecute name; the first matching kind wins.
    if (event == "onexecute") {
        if (auto* b = qobject_cast<tbutton*>(component))
            return &b->onexecute;
        if (auto* m = qobject_cast<tmenuitem*>(component))
            return &m->onexecute;
    } else if (event == "onchange") {
        if (auto* b = qobject_cast<tbooleanedit*>(component))
            return &b->onchange;
        if (auto* l = qobject_cast<tdropdownlistedit*>(component))
            return &l->onchange;
        if (auto* i = qobject_cast<tintegeredit*>(component))
            return &i->onchange;
    } else if (event == "oncreated") {
        if (auto* f = qobject_cast<tmainform*>(component))
            return &f->oncreated;
    }
    return nullptr;
}

void bindevents(tmainfo& form)
{
    // Bindings are set in table order; a throw part way leaves the earlier ones set.
    for (const auto& b : kEventBindings) {
        // An empty component name, tested by its first character, selects the form itself.
        QObject* component = *b.component ? form.findChild<QObject*>(QString::fromLatin1(b.component)) : &form;
        if (!component)
            badbinding(b, "no such component");
        const std::string event = b.event;
        // onsetvalue takes a different handler type, so only integer edits are looked up for it,
        // outside notifyevent.
        if (event == "onsetvalue") {
            auto* edit = qobject_cast<tintegeredit*>(component);
            if (!edit)
                badbinding(b, "the component has no such event");
            // An unknown method name throws from findsetintegermethod, as from findnotifymethod
            // below.
            edit->onsetvalue = findsetintegermethod(form, b.method);
        } else if (auto* slot = notifyevent(component, event)) {
            *slot = findnotifymethod(form, b.method);
        } else {
            badbinding(b, "the component has no such event");
        }
    }
}

// Values first, bindings last: nothing the layout sets can reach a handler.
void applylayout(tmainform& base)
{
    // The cast relies on the registration below, made for tmainfo's type.
    auto& form = static_cast<tmainfo&>(base);
    createcomponents(form);
    // Members are found after every component exists, and bindevents needs the components too.
    setmembers(form);
    bindevents(form);
}

// The comma expression runs the registration during static initialization; the bool only gives it
// a place to run.
[[maybe_unused]] const bool registered = (registerobjectdata(typeid(tmainfo), &applylayout), true);

} // namespace
