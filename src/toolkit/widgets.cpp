/*
 * Implements the toolkit's widgets over Qt. Each twidget wraps one inner Qt widget, given by
 * setinner, and keeps it filling its own rectangle. It watches its parent's resizes through an
 * event filter and reapplies its anchors from the right and bottom margins it remembered when it
 * was last placed. Value editors keep their own value and write it into the inner widget under a
 * signal blocker, so only user actions, passed through tevent::fire, reach the handlers; setvalue
 * calls onchange directly. Typed-value refusals go through modal(), and indexes outside a list
 * throw EListError.
 */
#include "widgets.h"

#include "accessible.h"
#include "modal.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>
#include <string>

namespace tk
{

// Index 7, for example, gives "List index (7) out of bounds".
EListError::EListError(long long index)
    : std::out_of_range("List index (" + std::to_string(index) + ") out of bounds")
{
}

twidget::twidget(QWidget* parent)
    : QWidget(parent)
{
    // The filter on the parent delivers the parent's resizes that applyanchors needs.
    watchParent();
    // A child counts as visible until it is hidden, also while its parent is not shown yet.
    if (parent)
        setVisible(true);
}

void twidget::setbounds_x(int v)
{
    move(v, y());
    placed();
}

void twidget::setbounds_y(int v)
{
    move(x(), v);
    placed();
}

void twidget::setbounds_cx(int v)
{
    // A negative width becomes 0 before constrainsize has its say; a tlabel replaces the whole
    // size with its text size.
    resize(constrainsize(QSize(std::max(0, v), height())));
    placed();
}

void twidget::setbounds_cy(int v)
{
    resize(constrainsize(QSize(width(), std::max(0, v))));
    placed();
}

void twidget::setbounds(int x, int y, int cx, int cy)
{
    setGeometry(QRect(QPoint(x, y), constrainsize(QSize(std::max(0, cx), std::max(0, cy)))));
    placed();
}

void twidget::setright(int v)
{
    // Width from a right edge: x 10 and a right edge of 110 give a width of 100.
    setbounds_cx(v - x());
}

void twidget::setbottom(int v)
{
    setbounds_cy(v - y());
}

void twidget::setanchors(unsigned a)
{
    m_anchors = a;
    // Margins are taken now, so anchors keep the distances the widget has when they are set.
    rememberMargins();
}

void twidget::setAccessibleName(const QString& name)
{
    QWidget::setAccessibleName(name);
    // The name is copied to the inner widget too, so the widget that actually shows the content
    // carries it.
    if (m_inner)
        m_inner->setAccessibleName(name);
}

void twidget::setAccessibleDescription(const QString& description)
{
    QWidget::setAccessibleDescription(description);
    if (m_inner)
        m_inner->setAccessibleDescription(description);
}

void twidget::setaccessible(const QString& name, const QString& description)
{
    setAccessibleName(name);
    // An empty description leaves any earlier one in place.
    if (!description.isEmpty())
        setAccessibleDescription(description);
}

void twidget::setinner(QWidget* w)
{
    m_inner = w;
    w->setGeometry(rect());
    w->setVisible(true);
    // Focus given to the wrapper passes on to the inner widget, but only when that widget takes
    // focus at all.
    if (w->focusPolicy() != Qt::NoFocus)
        setFocusProxy(w);
}

// Hidden widgets get their resize events only when shown, so the geometry is followed through here at once.
void twidget::placed()
{
    // The geometry just set becomes the reference for later anchoring.
    rememberMargins();
    if (m_inner)
        m_inner->setGeometry(rect());
    applychildanchors();
}

void twidget::rememberMargins()
{
    const QWidget* p = parentWidget();
    if (!p)
        return;
    // A parent 400 wide with x 10 and width 100 gives a right margin of 290.
    m_rightMargin = p->width() - (x() + width());
    m_bottomMargin = p->height() - (y() + height());
}

void twidget::applyanchors()
{
    QWidget* p = parentWidget();
    // Pages of a tab widget are sized by the tab widget itself.
    if (!p || qobject_cast<QStackedWidget*>(p))
        return;
    QRect g = geometry();
    if (m_anchors & an_right) {
        // Anchored on both sides, the widget stretches; on the right alone, it moves. With the
        // margin of 290 and the parent grown to 500, the stretched width is 500 - 290 - 10 = 200.
        if (m_anchors & an_left)
            g.setWidth(std::max(0, p->width() - m_rightMargin - g.x()));
        else
            g.moveLeft(p->width() - m_rightMargin - g.width());
    }
    if (m_anchors & an_bottom) {
        if (m_anchors & an_top)
            g.setHeight(std::max(0, p->height() - m_bottomMargin - g.y()));
        else
            g.moveTop(p->height() - m_bottomMargin - g.height());
    }
    // Nothing moved, so the children need no new anchoring.
    if (g == geometry())
        return;
    setGeometry(g);
    if (m_inner)
        m_inner->setGeometry(rect());
    // The children anchor against this widget's new size.
    applychildanchors();
}

void twidget::applychildanchors()
{
    for (QObject* child : children())
        if (auto* w = qobject_cast<twidget*>(child))
            w->applyanchors();
}

void twidget::watchParent()
{
    // The former parent is no longer watched, so its resizes stop moving this widget.
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = parentWidget();
    if (m_watched)
        m_watched->installEventFilter(this);
}

bool twidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Resize)
        applyanchors();
    return QWidget::eventFilter(watched, event);
}

bool twidget::event(QEvent* event)
{
    // After reparenting, the new parent is watched and the margins are measured against it.
    if (event->type() == QEvent::ParentChange) {
        watchParent();
        rememberMargins();
    }
    return QWidget::event(event);
}

void twidget::resizeEvent(QResizeEvent* event)
{
    if (m_inner)
        m_inner->setGeometry(rect());
    QWidget::resizeEvent(event);
}

tsimplewidget::tsimplewidget(QWidget* parent)
    : twidget(parent)
{
    // A panel covers what lies below it when shown over other widgets.
    setAutoFillBackground(true);
    // Runs after twidget's constructor has shown the widget, so a panel starts hidden until it is
    // shown.
    setVisible(false);
}

tlabel::tlabel(QWidget* parent)
    : twidget(parent)
    , m_label(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMargin(0);
    m_label->setIndent(0);
    m_label->setContentsMargins(0, 0, 0, 0);
    // Without margins or indent the label's content is exactly its text, which is what textsize
    // measures.
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setinner(m_label);
    fit();
}

QString tlabel::caption() const
{
    return m_label->text();
}

void tlabel::setcaption(const QString& c)
{
    m_label->setText(c);
    fit();
}

QSize tlabel::textsize() const
{
    const QFontMetrics metrics(font());
    // The width is the caption's horizontal advance and the height one line of the font.
    return QSize(metrics.horizontalAdvance(caption()), metrics.height());
}

QSize tlabel::constrainsize(QSize) const
{
    // Whatever size is asked for, a label keeps its text size; setbounds can move a label but
    // cannot resize it.
    return textsize();
}

void tlabel::fit()
{
    resize(textsize());
    placed();
}

void tlabel::changeEvent(QEvent* event)
{
    twidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

tbutton::tbutton(QWidget* parent)
    : twidget(parent)
    , m_button(new QPushButton(this))
{
    setinner(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        tevent::fire([this] {
            // The handler is copied before the call, so a handler that reassigns onexecute does
            // not touch the call that is running.
            const tnotifyevent handler = onexecute;
            if (handler)
                handler(this);
        });
    });
}

QString tbutton::caption() const
{
    return m_button->text();
}

void tbutton::setcaption(const QString& c)
{
    m_button->setText(c);
}

tbooleanedit::tbooleanedit(QWidget* parent)
    : tbooleanedit(parent, new QCheckBox)
{
}

tbooleanedit::tbooleanedit(QWidget* parent, QAbstractButton* box)
    : twidget(parent)
    , m_box(box)
{
    m_box->setParent(this);
    m_box->setCheckable(true);
    // Not auto-exclusive, so radio boxes never clear one another by themselves;
    // tbooleaneditradio::setvalue keeps a group exclusive.
    m_box->setAutoExclusive(false);
    setinner(m_box);
    connect(m_box, &QAbstractButton::clicked, this, [this] {
        userClicked();
        store(m_value); // whatever the handlers did, the box shows the value
    });
}

void tbooleanedit::store(bool v)
{
    m_value = v;
    // Setting the box programmatically emits no clicked or toggled signal, so no handler runs a
    // second time.
    const QSignalBlocker blocker(m_box);
    m_box->setChecked(v);
}

void tbooleanedit::setvalue(bool v)
{
    store(v);
    // onchange runs on every setvalue, even when the value is unchanged.
    const tnotifyevent handler = onchange;
    if (handler)
        handler(this);
}

void tbooleanedit::userClicked()
{
    // A click toggles the stored value instead of reading the box's state.
    tevent::fire([this] { setvalue(!m_value); });
}

tbooleaneditradio::tbooleaneditradio(QWidget* parent)
    : tbooleanedit(parent, new tradiobox)
{
    // A radio made inside a group box registers with it; radios() later drops those that are gone
    // or have moved.
    if (auto* group = qobject_cast<tgroupbox*>(parent))
        group->m_radios.emplace_back(this);
}

void tbooleaneditradio::setvalue(bool v)
{
    // Setting this radio clears every other radio of its group first, each firing its own
    // onchange, and then sets this one.
    if (v) {
        if (auto* group = qobject_cast<tgroupbox*>(parentWidget()))
            for (tbooleaneditradio* other : group->radios())
                if (other != this)
                    other->setvalue(false);
    }
    tbooleanedit::setvalue(v);
}

QString tbooleaneditradio::caption() const
{
    return m_box->text();
}

void tbooleaneditradio::setcaption(const QString& c)
{
    m_box->setText(c);
}

void tbooleaneditradio::userClicked()
{
    // Clicking a radio that is already set does nothing; only another radio of the group clears
    // it.
    if (m_value)
        return;
    tevent::fire([this] { setvalue(true); });
}

tgroupbox::tgroupbox(QWidget* parent)
    : twidget(parent)
{
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    setinner(frame);
}

std::vector<tbooleaneditradio*> tgroupbox::radios() const
{
    std::vector<tbooleaneditradio*> result;
    // Radios that have been destroyed (a null QPointer) or moved to another parent are skipped.
    for (const QPointer<tbooleaneditradio>& radio : m_radios)
        if (radio && radio->parentWidget() == this)
            result.push_back(radio.data());
    return result;
}

void tgroupbox::setframeedgesvisible(bool v)
{
    if (auto* frame = qobject_cast<QFrame*>(inner()))
        frame->setFrameShape(v ? QFrame::StyledPanel : QFrame::NoFrame);
}

tintegeredit::tintegeredit(QWidget* parent)
    : twidget(parent)
    , m_editor(new QLineEdit(this))
{
    setinner(m_editor);
    showValue();
    connect(m_editor, &QLineEdit::editingFinished, this, &tintegeredit::editingFinished);
}

void tintegeredit::showValue()
{
    m_editor->setText(QString::number(m_value));
    m_editor->setModified(false);
}

void tintegeredit::setvalue(int v)
{
    m_value = v;
    showValue();
    const tnotifyevent handler = onchange;
    if (handler)
        handler(this);
}

bool tintegeredit::entertext(const QString& text)
{
    const QString digits = text.trimmed();
    // An empty entry takes the default when there is one. " 42 " trims to 42; an empty entry with
    // no default fails to parse and is refused as "Invalid integer: ".
    bool ok = digits.isEmpty() && m_hasDefault;
    const int typed = ok ? m_default : digits.toInt(&ok);
    QString refusal;
    // The checks run in order: parse, then the minimum, which always applies, then the maximum,
    // only when one is set.
    if (!ok)
        refusal = QStringLiteral("Invalid integer: %1").arg(text);
    else if (typed < m_min)
        refusal = QStringLiteral("Value must be at least %1").arg(m_min);
    else if (m_hasMax && typed > m_max)
        refusal = QStringLiteral("Value must be at most %1").arg(m_max);
    if (!refusal.isEmpty()) {
        // The refused text is replaced by the current value before the message box opens.
        showValue();
        modal().showMessage(refusal);
        return false;
    }
    int avalue = typed;
    bool accept = true;
    const tsetintegerevent check = onsetvalue;
    // onsetvalue may change the value it is given or refuse it.
    if (check)
        check(this, avalue, accept);
    if (!accept) {
        showValue();
        return false;
    }
    setvalue(avalue);
    return true;
}

// Enter or leaving the editor; a message box taking the focus must not enter the text a second time.
void tintegeredit::editingFinished()
{
    if (m_entering || !m_editor->isModified())
        return;
    m_entering = true;
    const QString text = m_editor->text();
    // The modified flag is cleared before the handlers run, together with m_entering, so a focus
    // change during them finds nothing left to enter.
    m_editor->setModified(false);
    tevent::fire([this, &text] { entertext(text); });
    // If the text no longer matches the stored value, for example after a refusal, it is shown
    // again.
    if (m_editor->text() != QString::number(m_value))
        showValue();
    m_entering = false;
}

std::int64_t tintegeredit::gridvalue(int row) const
{
    // Row indexes are checked against the stored grid data, not against any grid.
    if (row < 0 || row >= static_cast<int>(m_gridData.size()))
        throw EListError(row);
    return m_gridData[static_cast<std::size_t>(row)];
}

void tintegeredit::setgridvalue(int row, std::int64_t v)
{
    if (row < 0 || row >= static_cast<int>(m_gridData.size()))
        throw EListError(row);
    m_gridData[static_cast<std::size_t>(row)] = v;
}

namespace
{

    // Entries added through the controller's list reach the combo before it opens.
    class tcombo : public QComboBox
    {
    public:
        tcombo(QWidget* parent, std::function<void()> beforepopup)
            : QComboBox(parent)
            , m_beforepopup(std::move(beforepopup))
        {
        }
        void showPopup() override
        {
            // Runs first, so entries added to the controller's list are in the popup when it
            // opens.
            m_beforepopup();
            QComboBox::showPopup();
        }

    private:
        std::function<void()> m_beforepopup;
    };

} // namespace

int tdropdowncontroller::itemindex() const
{
    return m_owner.m_itemIndex;
}

void tdropdowncontroller::setitemindex(int index)
{
    // Accepts only an index of an existing entry; -1 cannot be set this way.
    if (index < 0 || index >= m_owner.m_entries.size())
        throw EListError(index);
    // The entry's text becomes the value, and then onchange runs.
    m_owner.store(m_owner.m_entries[index], index);
    m_owner.changed();
}

QStringList& tdropdowncontroller::cols()
{
    return m_owner.m_entries;
}

tdropdownlistedit::tdropdownlistedit(QWidget* parent)
    : twidget(parent)
{
    // syncentries runs each time the popup is about to open.
    m_combo = new tcombo(this, [this] { syncentries(); });
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    setinner(m_combo);
    // Choosing the entry that is chosen already fires too.
    connect(m_combo, &QComboBox::activated, this, &tdropdownlistedit::userchoose);
    setoptions(0);
}

void tdropdownlistedit::setoptions(unsigned o)
{
    m_options = o;
    {
        const QSignalBlocker blocker(m_combo);
        // Blocked, so switching editability emits no signals to the connected slots.
        m_combo->setEditable(!(o & deo_selectonly));
    }
    if (QLineEdit* editor = m_combo->lineEdit()) {
        m_combo->setCompleter(nullptr);
        // UniqueConnection keeps repeated setoptions calls from connecting the same editor twice.
        connect(editor, &QLineEdit::editingFinished, this, &tdropdownlistedit::editingFinished, Qt::UniqueConnection);
    }
    // The value is shown again in the new mode.
    store(m_value, m_itemIndex);
}

void tdropdownlistedit::setentries(const QStringList& entries)
{
    m_entries = entries;
    // The value keeps its text and only its index is looked up again: an empty value, or one
    // missing from the new list, gets -1.
    const int index = m_value.isEmpty() ? -1 : static_cast<int>(m_entries.indexOf(m_value));
    store(m_value, index);
}

void tdropdownlistedit::syncentries()
{
    // The combo is rebuilt only when its count or any text differs from the entries, and then
    // under a blocker.
    bool same = m_combo->count() == m_entries.size();
    for (int i = 0; same && i < m_combo->count(); ++i)
        same = m_combo->itemText(i) == m_entries[i];
    if (same)
        return;
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    m_combo->addItems(m_entries);
}

void tdropdownlistedit::store(const QString& v, int index)
{
    syncentries();
    m_value = v;
    m_itemIndex = index;
    const QSignalBlocker blocker(m_combo);
    // An editable combo shows the text even when it is in no entry (index -1); a select-only combo
    // falls back to finding the text among the entries.
    if (m_combo->isEditable()) {
        m_combo->setCurrentIndex(index);
        m_combo->setEditText(v);
        if (QLineEdit* editor = m_combo->lineEdit())
            editor->setModified(false);
    } else {
        m_combo->setCurrentIndex(index >= 0 ? index : static_cast<int>(m_entries.indexOf(v)));
    }
}

void tdropdownlistedit::changed()
{
    const tnotifyevent handler = onchange;
    if (handler)
        handler(this);
}

void tdropdownlistedit::setvalue(const QString& v)
{
    // The index comes from the text; text found in no entry gives -1.
    store(v, static_cast<int>(m_entries.indexOf(v)));
    changed();
}

void tdropdownlistedit::userchoose(int index)
{
    // Whatever the handlers leave behind, the combo then shows the stored value and index.
    tevent::fire([this, index] { m_dropdown.setitemindex(index); });
    store(m_value, m_itemIndex);
}

bool tdropdownlistedit::usertype(const QString& text)
{
    // With deo_selectonly, typed text is thrown away and the stored value shown again.
    if (m_options & deo_selectonly) {
        store(m_value, m_itemIndex);
        return false;
    }
    tevent::fire([this, &text] {
        store(text, static_cast<int>(m_entries.indexOf(text)));
        changed();
    });
    return true;
}

// Typed text counts when Enter is pressed or the list loses the focus.
void tdropdownlistedit::editingFinished()
{
    QLineEdit* editor = m_combo->lineEdit();
    // Only typed, unentered text in an editable list goes on.
    if (!editor || !editor->isModified() || (m_options & deo_selectonly))
        return;
    editor->setModified(false);
    usertype(editor->text());
}

tstringdisp::tstringdisp(QWidget* parent)
    : twidget(parent)
    , m_label(new QLabel(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFrameShape(QFrame::StyledPanel);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setinner(m_label);
}

QString tstringdisp::value() const
{
    return m_label->text();
}

void tstringdisp::setvalue(const QString& v)
{
    m_label->setText(v);
}

void tstringdisp::setcolor(const QColor& c)
{
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::Window, c);
    m_label->setPalette(palette);
    // An invalid colour turns background filling off, so the label shows what lies behind it.
    m_label->setAutoFillBackground(c.isValid());
}

ttabpage::ttabpage(QWidget* parent)
    : twidget(parent)
{
    // A page made inside a tab widget adds itself as a tab.
    if (auto* owner = qobject_cast<ttabwidget*>(parent))
        owner->addpage(this);
}

void ttabpage::setcaption(const QString& c)
{
    m_caption = c;
    if (m_owner)
        m_owner->updatepage(this);
}

void ttabpage::setinvisible(bool v)
{
    m_invisible = v;
    if (m_owner)
        m_owner->updatepage(this);
}

ttabwidget::ttabwidget(QWidget* parent)
    : twidget(parent)
    , m_tabs(new QTabWidget(this))
{
    setinner(m_tabs);
}

void ttabwidget::addpage(ttabpage* page)
{
    // Adding a page that is already there does nothing.
    if (indexof(page) >= 0)
        return;
    m_pages.push_back(page);
    page->m_owner = this;
    m_tabs->addTab(page, page->m_caption);
    updatepage(page);
}

int ttabwidget::indexof(const ttabpage* page) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

int ttabwidget::count() const
{
    return static_cast<int>(m_pages.size());
}

ttabpage* ttabwidget::page(int index) const
{
    if (index < 0 || index >= count())
        throw EListError(index);
    return m_pages[static_cast<std::size_t>(index)];
}

int ttabwidget::activepageindex() const
{
    // The index of the tab shown; Qt gives -1 when there are no tabs.
    return m_tabs->currentIndex();
}

void ttabwidget::setactivepageindex(int index)
{
    if (index < 0 || index >= count())
        throw EListError(index);
    m_tabs->setCurrentIndex(index);
}

void ttabwidget::settabheight(int h)
{
    // A style sheet on the tab bar sets every tab's height in pixels.
    m_tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; }").arg(h));
}

void ttabwidget::updatepage(ttabpage* page)
{
    const int index = indexof(page);
    if (index < 0)
        return;
    m_tabs->setTabText(index, page->m_caption);
    // A hidden tab keeps its place, so page indexes do not shift.
    m_tabs->setTabVisible(index, !page->m_invisible);
}

tmenuitem::tmenuitem(QObject* parent)
    : QObject(parent)
{
}

void tmenuitem::execute()
{
    tevent::fire([this] {
        const tnotifyevent handler = onexecute;
        if (handler)
            handler(this);
    });
}

tmainmenuwidget::tmainmenuwidget(QWidget* parent)
    : twidget(parent)
    , m_bar(new QMenuBar(this))
{
    // Not native, so the bar stays inside this widget instead of moving to a platform menu bar.
    m_bar->setNativeMenuBar(false);
    setinner(m_bar);
}

std::vector<tmenuitem*> tmainmenuwidget::addmenu(const QString& caption, const QStringList& items)
{
    QMenu* menu = m_bar->addMenu(caption);
    std::vector<tmenuitem*> result;
    for (const QString& text : items) {
        auto* item = new tmenuitem(this);
        item->caption = text;
        item->action = menu->addAction(text);
        // Triggering the action runs execute, which passes onexecute through tevent::fire.
        connect(item->action, &QAction::triggered, item, &tmenuitem::execute);
        m_items.emplace_back(caption, item);
        result.push_back(item);
    }
    return result;
}

tmenuitem* tmainmenuwidget::item(const QString& menu, const QString& item) const
{
    // The first item matching both captions wins, so later duplicates are never found; nullptr
    // when none matches.
    for (const auto& [menucaption, entry] : m_items)
        if (menucaption == menu && entry->caption == item)
            return entry;
    return nullptr;
}

} // namespace tk
