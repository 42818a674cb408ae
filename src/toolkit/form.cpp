#include "form.h"

#include "accessible.h"
#include "application.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <map>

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
    layouts()[formclass] = layout;
}

tlayoutproc findobjectdata(std::type_index formclass)
{
    const auto it = layouts().find(formclass);
    return it == layouts().end() ? nullptr : it->second;
}

tmainform::tmainform()
    : QWidget(nullptr)
{
    installaccessibility();
}

void tmainform::close(modalresult result)
{
    m_modalresult = result;
    QWidget::close();
}

void tmainform::closeEvent(QCloseEvent* event)
{
    if (m_modalresult == mr_none)
        m_modalresult = mr_windowclosed;
    event->accept();
    if (options & fo_terminateonclose)
        application().terminate();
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
    if (answer.result != mr_ok)
        return answer.result == mr_none ? mr_cancel : answer.result;
    const QFileInfo chosen(answer.filename);
    controller.filename = chosen.absoluteFilePath();
    controller.lastdir = chosen.absolutePath();
    return mr_ok;
}

} // namespace tk
