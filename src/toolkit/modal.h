#pragma once

#include <QString>
#include <deque>
#include <vector>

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
// nullptr puts the Qt implementation back.
void setModal(imodal* implementation);

void showmessage(const QString& text);

// Answers dialogs from a queue and records every text shown. Installs itself for its lifetime.
class scriptedmodal : public imodal
{
public:
    struct shown {
        enum kind { message, exception, dialog } what;
        QString text;
    };

    scriptedmodal();
    ~scriptedmodal() override;
    scriptedmodal(const scriptedmodal&) = delete;
    scriptedmodal& operator=(const scriptedmodal&) = delete;

    void queueFile(const QString& path); // the next dialog returns mr_ok with this path
    void queueCancel(); // the next dialog returns mr_cancel

    filedialoganswer fileDialog(const filedialogrequest& request) override;
    void showMessage(const QString& text) override;
    void exceptionBox(const QString& text) override;

    std::deque<filedialoganswer> answers; // an empty queue answers mr_cancel
    std::vector<filedialogrequest> dialogs;
    std::vector<QString> messages; // showMessage texts in order
    std::vector<QString> exceptions; // exceptionBox texts in order
    std::vector<shown> all; // everything, in order
    void clear();

private:
    imodal* m_previous;
};

} // namespace tk
