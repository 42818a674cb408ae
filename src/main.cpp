/*
 * Defines the form's globals and maps the handler names in the stored layout to the form's
 * methods. findnotifymethod and findsetintegermethod search fixed name tables and return a closure
 * bound to the form; a name missing from its table throws std::logic_error. The exit handler
 * closes the window. The created handler lays the messages panel over the step panels, hides it,
 * and places each header edit beside its label.
 */
#include "main.h"

#include <stdexcept>
#include <string>

tmainfo* mainfo = nullptr;

bool BFILEISCLEAN = false;
bool BLOADING = false;
std::int32_t IHEADERCOLUMNS = 0;
std::int64_t IRECORDS = 0;
logic::ColumnMap COLUMNMAP;
// ICOLUMNS and SCOLUMNS are references into COLUMNMAP, so a change through either one changes the
// map itself.
std::vector<std::int32_t>& ICOLUMNS = COLUMNMAP.columns;
std::vector<std::string>& SCOLUMNS = COLUMNMAP.texts;

namespace
{

using notifymethod = void (tmainfo::*)(QObject*);
using setintegermethod = void (tmainfo::*)(QObject*, int&, bool&);

struct notifyentry {
    std::string_view name;
    notifymethod method;
};

// The methods the stored layout may name as event handlers.
const notifyentry kNotifyMethods[] = {
    { "btnInputOnExecute", &tmainfo::btnInputOnExecute },
    { "btnOutputOnExecute", &tmainfo::btnOutputOnExecute },
    { "btnNextOnExecute", &tmainfo::btnNextOnExecute },
    { "mnuFileExitOnExecute", &tmainfo::mnuFileExitOnExecute },
    { "btnConvertOnExecute", &tmainfo::btnConvertOnExecute },
    { "lbConvertToOnChange", &tmainfo::lbConvertToOnChange },
    { "foOnCreated", &tmainfo::foOnCreated },
    { "rbColumnsAllOnChange", &tmainfo::rbColumnsAllOnChange },
    { "rbColumnsSelectOnChange", &tmainfo::rbColumnsSelectOnChange },
    { "rbColumnsHomeBankOnChange", &tmainfo::rbColumnsHomeBankOnChange },
    { "beInputHeadersOnChange", &tmainfo::beInputHeadersOnChange },
    { "btnCloseOnExecute", &tmainfo::btnCloseOnExecute },
    { "btnLogClearOnExecute", &tmainfo::btnLogClearOnExecute },
    { "btnFixCloseOnExecute", &tmainfo::btnFixCloseOnExecute },
};

struct setintegerentry {
    std::string_view name;
    setintegermethod method;
};

const setintegerentry kSetIntegerMethods[] = {
    { "ieMaxColumnsOnSetValue", &tmainfo::ieMaxColumnsOnSetValue },
};

[[noreturn]] void unknownmethod(std::string_view name)
{
    throw std::logic_error("The stored layout names an unknown method: " + std::string(name));
}

} // namespace

tk::tnotifyevent findnotifymethod(tmainfo& form, std::string_view name)
{
    for (const auto& entry : kNotifyMethods)
        if (entry.name == name)
            return [&form, method = entry.method](QObject* sender) { (form.*method)(sender); };
    // Reached only when no entry matches; unknownmethod always throws, so no return follows it.
    unknownmethod(name);
}

tk::tsetintegerevent findsetintegermethod(tmainfo& form, std::string_view name)
{
    for (const auto& entry : kSetIntegerMethods)
        if (entry.name == name)
            return [&form, method = entry.method](
                       QObject* sender, int& avalue, bool& accept) { (form.*method)(sender, avalue, accept); };
    unknownmethod(name);
}

void tmainfo::mnuFileExitOnExecute(QObject*)
{
    close(tk::mr_windowclosed);
}

// The step panels live in the CSV page and the messages panel in the window itself; their numbers are copied
// as they stand, which lays the panel over the step area.
void tmainfo::foOnCreated(QObject*)
{
    swMessages->setbounds_x(swStep1->bounds_x());
    swMessages->setright(swStep1->right());
    swMessages->setbottom(swStep4->bottom());
    swMessages->setvisible(false);
    // Each header edit starts eight units to the right of its label's right edge.
    beInputHeaders->setbounds_x(lblFieldNames->right() + 8);
    beOutputHeaders->setbounds_x(lblOutputHeaders->right() + 8);
}
