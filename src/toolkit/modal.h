#pragma once

#include <QString>

namespace tk
{

enum modalresult { mr_none, mr_ok, mr_cancel, mr_windowclosed };
enum filedialogkind { fdk_open, fdk_save };

struct filedialogrequest {
    filedialogkind kind = fdk_open;
    QString directory; // where the dialog starts: its last accepted directory, else the current one
    QString caption;
};

struct filedialoganswer {
    modalresult result = mr_cancel;
    QString filename; // absolute path when result is mr_ok
};

// The one seam for everything modal: the file dialogs, showmessage, the toolkit's own refusals and the
// "Exception" box. The program uses the Qt implementation; tests install a scripted one.
class imodal
{
public:
    virtual ~imodal() = default;
    virtual filedialoganswer fileDialog(const filedialogrequest& request) = 0;
    // No title, the text, one "&OK" button.
    virtual void showMessage(const QString& text) = 0;
    // Titled "Exception", for an error that escaped a handler.
    virtual void exceptionBox(const QString& text) = 0;
};

imodal& modal();
// Installs an implementation and returns the one installed before (nullptr for the Qt one); nullptr puts the
// Qt implementation back.
imodal* setModal(imodal* implementation);

void showmessage(const QString& text);

} // namespace tk
