/*
 * Provides accessibility interfaces for the toolkit's own widgets through a factory registered
 * once with Qt. A tradiobox gets an interface with the radio-button role, a checkable state and a
 * toggle action that goes through click(). A tmainform gets a plain widget interface with the
 * window role. Any other object gets null, so Qt looks elsewhere. The tradiobox constructor calls
 * installaccessibility, so the factory is in place before any radio box is queried.
 */
#include "accessible.h"

#include "form.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tk
{

namespace
{

    // Drops each '&' that has a character after it and keeps that character, so "Sa&ve" gives
    // "Save", "&&" gives one "&", and a trailing '&' is kept.
    QString withoutMnemonic(const QString& caption)
    {
        QString text;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
                ++i;
            text += caption[i];
        }
        return text;
    }

    class radioaccessible : public QAccessibleWidget
    {
    public:
        explicit radioaccessible(tradiobox* box)
            : QAccessibleWidget(box, QAccessible::RadioButton)
        {
        }

        QString text(QAccessible::Text t) const override
        {
            // The caption without its mnemonic is used only when no accessible name was set on the
            // box.
            if (t == QAccessible::Name && box()->accessibleName().isEmpty())
                return withoutMnemonic(box()->text());
            return QAccessibleWidget::text(t);
        }

        QAccessible::State state() const override
        {
            QAccessible::State s = QAccessibleWidget::state();
            s.checkable = true;
            s.checked = box()->isChecked();
            return s;
        }

        QStringList actionNames() const override
        {
            QStringList names;
            // Toggle is offered only while the box is enabled, ahead of the base class's actions.
            if (box()->isEnabled())
                names << toggleAction();
            return names + QAccessibleWidget::actionNames();
        }

        // The same road as a click, so the group's order and its handlers are kept.
        void doAction(const QString& action) override
        {
            if (!box()->isEnabled())
                return;
            if (action == toggleAction() || action == pressAction())
                box()->click();
            else
                QAccessibleWidget::doAction(action);
        }

    private:
        tradiobox* box() const { return static_cast<tradiobox*>(object()); }
    };

    QAccessibleInterface* factory(const QString& classname, QObject* object)
    {
        // The class name is matched first and qobject_cast confirms it; if the cast fails, the
        // lookup falls through to the next case or null.
        if (classname == QLatin1String(tradiobox::staticMetaObject.className()))
            if (auto* box = qobject_cast<tradiobox*>(object))
                return new radioaccessible(box);
        if (classname == QLatin1String(tmainform::staticMetaObject.className()))
            if (auto* form = qobject_cast<tmainform*>(object))
                return new QAccessibleWidget(form, QAccessible::Window);
        return nullptr;
    }

} // namespace

tradiobox::tradiobox(QWidget* parent)
    : QRadioButton(parent)
{
    installaccessibility();
}

void installaccessibility()
{
    // The static's initializer runs once, so the factory is installed a single time however often
    // this is called.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

} // namespace tk
