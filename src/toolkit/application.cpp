#include "application.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace tk
{

namespace
{

    int defaultargc = 1;
    char defaultname[] = "Nodrell";
    char* defaultargv[] = { defaultname, nullptr };

    void centre(QWidget& form)
    {
        const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = form.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form.move(frame.topLeft());
    }

    std::uint32_t internatom(xcb_connection_t* connection, const char* name)
    {
        const xcb_intern_atom_cookie_t cookie
            = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (!reply)
            return XCB_ATOM_NONE;
        const std::uint32_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    // On X, a window manager's close that Qt would drop while a modal box is open is kept for its form.
    QAbstractNativeEventFilter* wmclosefilter(QApplication& app)
    {
        const auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return nullptr;
        const std::uint32_t protocols = internatom(x11->connection(), "WM_PROTOCOLS");
        const std::uint32_t deletewindow = internatom(x11->connection(), "WM_DELETE_WINDOW");
        if (protocols == XCB_ATOM_NONE || deletewindow == XCB_ATOM_NONE)
            return nullptr;
        auto* filter = new twmclosefilter(protocols, deletewindow);
        app.installNativeEventFilter(filter);
        return filter;
    }

} // namespace

tapplication& application(int* argc, char** argv)
{
    static tapplication instance;
    if (!instance.m_app) {
        if (argc && argv)
            instance.m_app = std::make_unique<QApplication>(*argc, argv);
        else
            instance.m_app = std::make_unique<QApplication>(defaultargc, defaultargv);
        // Only a form with fo_terminateonclose ends the run.
        QApplication::setQuitOnLastWindowClosed(false);
        // Installed for the whole run, as the application is.
        instance.m_closefilter = wmclosefilter(*instance.m_app);
    }
    return instance;
}

// Qt's own globals are partly gone when static objects are destroyed, so the QApplication outlives the run;
// it stays reachable from here.
QApplication* s_lastapp = nullptr;

tapplication::~tapplication()
{
    m_forms.clear();
    s_lastapp = m_app.release();
}

void tapplication::createdform(tmainform& form, std::type_index formclass)
{
    m_forms.emplace_back(&form);
    m_terminated = false;
    if (const tlayoutproc layout = findobjectdata(formclass))
        layout(form);
    const bool centred = form.options & fo_screencentered;
    if (centred)
        centre(form);
    form.show();
    // The frame's size is known once the window exists.
    if (centred && form.frameGeometry().size() != form.size())
        centre(form);
    tevent::fire([&form] {
        const tnotifyevent handler = form.oncreated;
        if (handler)
            handler(&form);
    });
}

void tapplication::run()
{
    if (!m_terminated) {
        m_running = true;
        m_app->exec();
        m_running = false;
    }
    m_terminated = false;
}

void tapplication::terminate()
{
    m_terminated = true;
    // Qt remembers an exit asked for outside its loop and makes the next loop, a dialog's included, return at
    // once; without a run of ours, the flag alone keeps run() from starting.
    if (m_running)
        QCoreApplication::exit(0);
}

void tapplication::freeforms()
{
    m_forms.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_terminated = false;
}

void freeforms()
{
    application().freeforms();
}

} // namespace tk
