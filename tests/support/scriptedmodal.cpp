/*
 * Acts as the installed imodal from construction to destruction. The constructor installs it
 * through setModal and keeps the one it replaced, which the destructor puts back, so instances
 * must end in reverse order of creation. Each dialog request is recorded, then answered from the
 * front of the queue.
 */
#include "scriptedmodal.h"

#include <QFileInfo>

namespace tk
{

scriptedmodal::scriptedmodal()
    : m_previous(setModal(this))
{
}

scriptedmodal::~scriptedmodal()
{
    setModal(m_previous);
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
    // OK answers come back as absolute paths, resolved against the current directory.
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
