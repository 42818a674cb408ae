#include "modal.h"

#include "event.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace tk
{

namespace
{

    QWidget* dialogparent()
    {
        if (QWidget* w = QApplication::activeWindow())
            return w;
        return nullptr;
    }

    void messagebox(const QString& title, const QString& text)
    {
        QMessageBox box(dialogparent());
        box.setWindowTitle(title);
        box.setText(text);
        box.setIcon(QMessageBox::NoIcon);
        box.setTextFormat(Qt::PlainText);
        QPushButton* ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    class qtmodal : public imodal
    {
    public:
        filedialoganswer fileDialog(const filedialogrequest& request) override
        {
            // Not the native dialog: its path field must be reachable by typing under a bare X server.
            QFileDialog dialog(dialogparent(), request.caption, request.directory);
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            if (request.kind == fdk_save) {
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setFileMode(QFileDialog::AnyFile);
                dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
            } else {
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                dialog.setFileMode(QFileDialog::ExistingFile);
            }
            dialog.setWindowModality(Qt::ApplicationModal);
            filedialoganswer answer;
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
                answer.result = mr_ok;
                answer.filename = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
            }
            return answer;
        }

        void showMessage(const QString& text) override { messagebox(QString(), text); }
        void exceptionBox(const QString& text) override { messagebox(QStringLiteral("Exception"), text); }
    };

    qtmodal& qtimplementation()
    {
        static qtmodal instance;
        return instance;
    }

    imodal* current = nullptr;

} // namespace

imodal& modal()
{
    return current ? *current : qtimplementation();
}

void setModal(imodal* implementation)
{
    current = implementation;
}

void showmessage(const QString& text)
{
    modal().showMessage(text);
}

void tevent::showException(const char* text) noexcept
{
    try {
        modal().exceptionBox(QString::fromUtf8(text));
    } catch (...) {
        // The box itself failed; nothing is left to show it with.
    }
}

scriptedmodal::scriptedmodal()
    : m_previous(current)
{
    current = this;
}

scriptedmodal::~scriptedmodal()
{
    current = m_previous;
}

void scriptedmodal::queueFile(const QString& path)
{
    answers.push_back({ mr_ok, path });
}

void scriptedmodal::queueCancel()
{
    answers.push_back({ mr_cancel, QString() });
}

filedialoganswer scriptedmodal::fileDialog(const filedialogrequest& request)
{
    dialogs.push_back(request);
    all.push_back({ shown::dialog, request.caption });
    if (answers.empty())
        return {};
    filedialoganswer answer = answers.front();
    answers.pop_front();
    if (answer.result == mr_ok)
        answer.filename = QFileInfo(answer.filename).absoluteFilePath();
    return answer;
}

void scriptedmodal::showMessage(const QString& text)
{
    messages.push_back(text);
    all.push_back({ shown::message, text });
}

void scriptedmodal::exceptionBox(const QString& text)
{
    exceptions.push_back(text);
    all.push_back({ shown::exception, text });
}

void scriptedmodal::clear()
{
    answers.clear();
    dialogs.clear();
    messages.clear();
    exceptions.clear();
    all.clear();
}

} // namespace tk
