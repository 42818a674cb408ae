#pragma once

#include "event.h"
#include "modal.h"
#include "widgets.h"

#include <QAbstractNativeEventFilter>
#include <QWidget>
#include <cstdint>
#include <typeindex>

namespace tk
{

enum formoption : unsigned { fo_main = 1, fo_terminateonclose = 2, fo_screencentered = 4 };

class tmainform;
using tlayoutproc = void (*)(tmainform& form);

// The stored layout of a form class, registered at start-up and applied when the form is created.
void registerobjectdata(std::type_index formclass, tlayoutproc layout);
tlayoutproc findobjectdata(std::type_index formclass);

// A main window. Its size is its client area.
class tmainform : public QWidget
{
    Q_OBJECT
public:
    tmainform();
    unsigned options = 0;
    QString caption() const { return windowTitle(); }
    void setcaption(const QString& c) { setWindowTitle(c); }
    tnotifyevent oncreated;
    // Closes the window with a modal result; with fo_terminateonclose that ends the application.
    void close(modalresult result);
    modalresult modalresultvalue() const { return m_modalresult; }
    // A close that the window system asked for while a handler runs, its modal boxes included: the window
    // closes as asked once the outermost handler has ended.
    void closeafterhandlers();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    modalresult m_modalresult = mr_none;
    bool m_closeasked = false;
};

// Qt drops a window manager's close (WM_DELETE_WINDOW) for a window that a modal box blocks; this filter of
// X events sees it first and keeps it for the form it names, whenever a handler runs. The two atoms are those
// of the X server in use.
class twmclosefilter : public QAbstractNativeEventFilter
{
public:
    twmclosefilter(std::uint32_t wmprotocols, std::uint32_t wmdeletewindow);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint32_t m_wmprotocols;
    std::uint32_t m_wmdeletewindow;
};

// A file dialog: execute() runs it modally through the modal seam; controller.filename is the chosen
// absolute path. Each dialog starts in the directory it was last accepted in during the run.
class tfiledialog : public QObject
{
    Q_OBJECT
public:
    explicit tfiledialog(QObject* parent = nullptr);
    filedialogkind kind = fdk_open;
    struct {
        QString filename;
        QString lastdir;
    } controller;
    QString caption;
    modalresult execute();
};

} // namespace tk
