/*
 * Supplies the one modal seam: modal() returns an installed implementation when setModal gave one,
 * else a Qt implementation made on first use. The Qt file dialog is the non-native one and is
 * application modal, and both message boxes are plain-text boxes whose single OK button is both
 * the default and the escape button. The file also holds tevent's deferred actions: afterhandlers
 * queues an action while a handler is running and runs it at once otherwise, and settled runs the
 * queue in order once no handler runs.
 */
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

    // With no active window the dialogs open without a parent.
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
        // Plain text, so a message holding "<" or "&" shows as written rather than as markup.
        box.setTextFormat(Qt::PlainText);
        QPushButton* ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        // Enter, Escape and closing the box all end it through the same button.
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
                // An existing file comes back as chosen, without a question about overwriting it.
                dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
            } else {
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                dialog.setFileMode(QFileDialog::ExistingFile);
            }
            dialog.setWindowModality(Qt::ApplicationModal);
            filedialoganswer answer;
            // A rejected dialog, or one that selects nothing, leaves the answer at mr_cancel with
            // an empty filename; otherwise the first selected file is returned as an absolute
            // path.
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
        // A function-local static, built the first time modal() falls back to it.
        static qtmodal instance;
        return instance;
    }

    imodal* current = nullptr;

} // namespace

imodal& modal()
{
    return current ? *current : qtimplementation();
}

imodal* setModal(imodal* implementation)
{
    // Handing back the previous implementation lets a test restore what it replaced.
    imodal* previous = current;
    current = implementation;
    return previous;
}

void showmessage(const QString& text)
{
    modal().showMessage(text);
}

void tevent::showException(const char* text) noexcept
{
    // The function is noexcept, so anything thrown here has to stop here; letting it escape would
    // end the program.
    try {
        modal().exceptionBox(QString::fromUtf8(text));
    } catch (...) {
        // The box itself failed; nothing is left to show it with.
    }
}

void tevent::afterhandlers(std::function<void()> action)
{
    if (running())
        s_after.push_back(std::move(action));
    else
        action();
}

void tevent::settled() noexcept
{
    // An action may ask for more; each runs outside any handler, in the order asked.
    while (!s_after.empty() && !running()) {
        // The action is taken out of the queue before it runs, so an action that asks for more
        // only lengthens the queue behind the rest.
        const std::function<void()> action = std::move(s_after.front());
        s_after.erase(s_after.begin());
        fire(action);
    }
}

} // namespace tk
