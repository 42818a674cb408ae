/*
 * Keeps a registry of layout procedures per form class, looked up when the application creates a
 * form, and the closing rules of main forms. close() records a modal result before Qt's close
 * event. closeEvent sets mr_windowclosed when no result was set, and ends the application for
 * forms with fo_terminateonclose. On X, twmclosefilter catches a window manager's delete request
 * while a handler runs and defers the close until the outermost handler ends. tfiledialog::execute
 * runs a file dialog through the modal service and remembers the chosen file and its directory.
 */
#include "form.h"

#include "accessible.h"
#include "application.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <map>
#include <xcb/xcb.h>

namespace tk
{

namespace
{

    std::map<std::type_index, tlayoutproc>& layouts()
    {
        static std::map<std::type_index, tlayoutproc> registry;
        return registry;
    }

} // namespace

void registerobjectdata(std::type_index formclass, tlayoutproc layout)
{
    // A second registration for the same class replaces the first.
    layouts()[formclass] = layout;
}

tlayoutproc findobjectdata(std::type_index formclass)
{
    const auto it = layouts().find(formclass);
    // Null when nothing is registered; the form is then created without a layout step.
    return it == layouts().end() ? nullptr : it->second;
}

tmainform::tmainform()
    : QWidget(nullptr)
{
    installaccessibility();
}

void tmainform::close(modalresult result)
{
    // Stored before the close so that closeEvent keeps it instead of mr_windowclosed.
    m_modalresult = result;
    QWidget::close();
}

void tmainform::closeafterhandlers()
{
    // Further requests while one is queued add nothing, so a form is closed once however often the
    // manager asks.
    if (m_closeasked)
        return;
    m_closeasked = true;
    // The form may be deleted before the handlers end; the guarded pointer turns the queued close
    // into nothing then.
    const QPointer<tmainform> form(this);
    tevent::afterhandlers([form] {
        if (!form)
            return;
        // Cleared first so that a later request can queue again; a form already hidden is not
        // closed a second time.
        form->m_closeasked = false;
        if (form->isVisible())
            form->QWidget::close();
    });
}

void tmainform::closeEvent(QCloseEvent* event)
{
    if (m_modalresult == mr_none)
        m_modalresult = mr_windowclosed;
    event->accept();
    if (options & fo_terminateonclose)
        application().terminate();
}

twmclosefilter::twmclosefilter(std::uint32_t wmprotocols, std::uint32_t wmdeletewindow)
    : m_wmprotocols(wmprotocols)
    , m_wmdeletewindow(wmdeletewindow)
{
}

bool twmclosefilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Outside a handler nothing blocks the window, and Qt's own close does it.
    if (eventType != "xcb_generic_event_t" || !tevent::running())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events delivered through SendEvent and is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32 || client->type != m_wmprotocols || client->data.data32[0] != m_wmdeletewindow)
        return false;
    auto* form = qobject_cast<tmainform*>(QWidget::find(static_cast<WId>(client->window)));
    if (!form)
        return false;
    form->closeafterhandlers();
    // Consuming the event keeps Qt from dropping it while the modal box is open.
    return true;
}

tfiledialog::tfiledialog(QObject* parent)
    : QObject(parent)
{
}

modalresult tfiledialog::execute()
{
    filedialogrequest request;
    request.kind = kind;
    request.caption = caption;
    request.directory = controller.lastdir.isEmpty() ? QDir::currentPath() : controller.lastdir;
    const filedialoganswer answer = modal().fileDialog(request);
    // A dialog that gives no result counts as cancelled; other results other than mr_ok pass
    // through unchanged.
    if (answer.result != mr_ok)
        return answer.result == mr_none ? mr_cancel : answer.result;
    const QFileInfo chosen(answer.filename);
    controller.filename = chosen.absoluteFilePath();
    // The chosen directory becomes the starting directory of the next dialog, which otherwise
    // starts in the current directory.
    controller.lastdir = chosen.absolutePath();
    return mr_ok;
}

} // namespace tk
