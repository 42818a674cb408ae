/*
 * Tests the Qt implementation of the toolkit's modal interface. Each test calls setModal(nullptr)
 * and then expects modal() to open real Qt widgets. Before each blocking call it arms whenmodal,
 * which runs once the modal's event loop is spinning: it reads the dialog's title, text, buttons
 * or file-dialog options, then closes the dialog so the call can return. The recorded values are
 * checked only after that call has returned.
 */
#include "toolkit/modal.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using namespace tk;

// Runs `inspect` on the modal window the Qt implementation opens, then lets it return.
void whenmodal(std::function<void(QWidget*)> inspect)
{
    // A zero-delay timer fires only when an event loop runs, which is the loop of the modal call
    // that follows. That is why whenmodal must be called before the blocking call, not after it.
    QTimer::singleShot(0, [inspect] {
        QWidget* shown = QApplication::activeModalWidget();
        // ASSERT_NE only returns from this lambda. If no modal widget exists, inspect is skipped
        // and the test still fails.
        ASSERT_NE(shown, nullptr);
        inspect(shown);
    });
}

struct BoxCase {
    const char* name;
    std::function<void(imodal&)> show;
    // The expected window title: empty for showMessage, "Exception" for exceptionBox.
    const char* title;
};

class QtBox : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(QtBox, ShowsTheTextWithOneOkButton)
{
    setModal(nullptr);
    // The title starts as "unset", which neither case expects, so a box that is never inspected
    // fails the title check.
    QString title = "unset";
    QString text;
    QStringList buttons;
    whenmodal([&](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        // Clicking the first, and expected only, button closes the box so that show returns.
        box->buttons().constFirst()->click();
    });
    GetParam().show(modal());
    EXPECT_EQ(title, GetParam().title);
    EXPECT_EQ(text, "CSV file open failed");
    // The '&' is the mnemonic marker that the OK button's text carries.
    EXPECT_EQ(buttons, QStringList { "&OK" });
}

INSTANTIATE_TEST_SUITE_P(Cases, QtBox,
    ::testing::Values(BoxCase { "message", [](imodal& m) { m.showMessage("CSV file open failed"); }, "" },
        BoxCase { "exception", [](imodal& m) { m.exceptionBox("CSV file open failed"); }, "Exception" }),
    [](const auto& info) { return std::string(info.param.name); });

struct DialogCase {
    const char* name;
    filedialogkind kind;
    QFileDialog::FileMode mode;
    bool confirmOverwrite;
};

class QtFileDialog : public ::testing::TestWithParam<DialogCase>
{
};

TEST_P(QtFileDialog, IsTheToolkitsOwnDialogStartingInTheRequestedDirectory)
{
    setModal(nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("in.csv");
    // The file must exist because the open case runs the dialog in ExistingFile mode before
    // selectFile picks it.
    QFile(file).open(QIODevice::WriteOnly);
    // native and mode start at values that no case expects, so a dialog that is never inspected
    // fails these checks.
    bool native = true;
    QFileDialog::FileMode mode = QFileDialog::Directory;
    bool confirm = true;
    QString start;
    whenmodal([&](QWidget* shown) {
        auto* dialog = qobject_cast<QFileDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        mode = dialog->fileMode();
        confirm = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        start = dialog->directory().absolutePath();
        dialog->selectFile(file);
        // accept is called by name through the meta-object system. DirectConnection runs it at
        // once, inside the dialog's loop.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    const filedialoganswer answer = modal().fileDialog({ GetParam().kind, dir.path(), "Choose" });
    EXPECT_FALSE(native);
    EXPECT_EQ(mode, GetParam().mode);
    EXPECT_EQ(confirm, GetParam().confirmOverwrite);
    EXPECT_EQ(start, QDir(dir.path()).absolutePath());
    EXPECT_EQ(answer.result, mr_ok);
    EXPECT_EQ(answer.filename, file);
}

INSTANTIATE_TEST_SUITE_P(Cases, QtFileDialog,
    ::testing::Values(DialogCase { "open", fdk_open, QFileDialog::ExistingFile, true },
        DialogCase { "save", fdk_save, QFileDialog::AnyFile, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtFileDialog, RejectedDialogAnswersCancel)
{
    setModal(nullptr);
    // Only QDialog::reject is needed here, so the cast does not care which dialog class was shown.
    whenmodal([](QWidget* shown) { static_cast<QDialog*>(shown)->reject(); });
    EXPECT_EQ(modal().fileDialog({ fdk_open, QDir::currentPath(), "Choose" }).result, mr_cancel);
}

} // namespace
