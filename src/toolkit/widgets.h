#pragma once

#include "event.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tk
{

// A list index outside its list: "List index (%d) out of bounds".
class EListError : public std::out_of_range
{
public:
    explicit EListError(long long index);
};

enum anchor : unsigned { an_left = 1, an_top = 2, an_right = 4, an_bottom = 8 };

// The base of every widget of the layer: geometry in the parent's coordinates, anchors, and `visible` as
// the widget's own flag (a widget in a hidden panel is still visible in this sense).
class twidget : public QWidget
{
    Q_OBJECT
public:
    explicit twidget(QWidget* parent = nullptr);

    int bounds_x() const { return x(); }
    int bounds_y() const { return y(); }
    int bounds_cx() const { return width(); }
    int bounds_cy() const { return height(); }
    void setbounds_x(int v);
    void setbounds_y(int v);
    void setbounds_cx(int v);
    void setbounds_cy(int v);
    void setbounds(int x, int y, int cx, int cy);
    // x + width and y + height; setting them changes the width or height.
    int right() const { return x() + width(); }
    int bottom() const { return y() + height(); }
    void setright(int v);
    void setbottom(int v);

    // Edges tied to the parent's edges (an_left | an_top when never set).
    unsigned anchors() const { return m_anchors; }
    void setanchors(unsigned a);

    bool visible() const { return !isHidden(); }
    // The toolkit's own name for QWidget::setVisible, not an override of it.
    void setvisible(bool v) { setVisible(v); } // NOLINT(bugprone-virtual-near-miss)

    // The Qt control inside (a button, an edit, a list), or nullptr; it fills the widget.
    QWidget* inner() const { return m_inner; }
    // Names the widget for assistive technology; the inner control gets the same name and description.
    void setAccessibleName(const QString& name);
    void setAccessibleDescription(const QString& description);
    void setaccessible(const QString& name, const QString& description = QString());

    // Re-places the children anchored to this widget's edges after its size changed.
    void applychildanchors();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void setinner(QWidget* w);
    // The size the widget takes when code asks for cx x cy (a label keeps its text's size).
    virtual QSize constrainsize(QSize size) const { return size; }
    void placed(); // after code changed the geometry

private:
    void rememberMargins();
    void applyanchors();
    void watchParent();
    unsigned m_anchors = an_left | an_top;
    int m_rightMargin = 0;
    int m_bottomMargin = 0;
    QWidget* m_inner = nullptr;
    QPointer<QWidget> m_watched;
};

// A panel; panels of this kind start hidden.
class tsimplewidget : public twidget
{
    Q_OBJECT
public:
    explicit tsimplewidget(QWidget* parent = nullptr);
};

// A label that sizes itself to its caption (its width is the caption's text width in its font).
class tlabel : public twidget
{
    Q_OBJECT
public:
    explicit tlabel(QWidget* parent = nullptr);
    QString caption() const;
    void setcaption(const QString& c);
    QLabel* label() const { return m_label; }

protected:
    void changeEvent(QEvent* event) override;
    QSize constrainsize(QSize size) const override;

private:
    void fit();
    QSize textsize() const;
    QLabel* m_label;
};

class tbutton : public twidget
{
    Q_OBJECT
public:
    explicit tbutton(QWidget* parent = nullptr);
    QString caption() const;
    void setcaption(const QString& c);
    QPushButton* button() const { return m_button; }
    tnotifyevent onexecute;

private:
    QPushButton* m_button;
};

// A button bound to data in other toolkits; here it acts as a plain button.
class tdatabutton : public tbutton
{
    Q_OBJECT
public:
    using tbutton::tbutton;
};

// A switch. Assigning value from code fires onchange every time, also when it does not change.
class tbooleanedit : public twidget
{
    Q_OBJECT
public:
    explicit tbooleanedit(QWidget* parent = nullptr);
    bool value() const { return m_value; }
    virtual void setvalue(bool v);
    QAbstractButton* box() const { return m_box; }
    tnotifyevent onchange;

protected:
    tbooleanedit(QWidget* parent, QAbstractButton* box);
    void store(bool v); // changes the value and the box without firing
    virtual void userClicked();
    bool m_value = false;
    QAbstractButton* m_box;
};

class tgroupbox;

// A radio button of a tgroupbox: setting it on first sets every other radio of the group off, in their
// stored order, each firing onchange, then sets itself on and fires its own. A click on the one already on
// does nothing.
class tbooleaneditradio : public tbooleanedit
{
    Q_OBJECT
public:
    explicit tbooleaneditradio(QWidget* parent = nullptr);
    void setvalue(bool v) override;
    QString caption() const;
    void setcaption(const QString& c);

protected:
    void userClicked() override;
};

class tgroupbox : public twidget
{
    Q_OBJECT
public:
    explicit tgroupbox(QWidget* parent = nullptr);
    // The radio buttons in the order in which they were created in the box.
    std::vector<tbooleaneditradio*> radios() const;
    void setframeedgesvisible(bool v);

private:
    friend class tbooleaneditradio;
    std::vector<QPointer<tbooleaneditradio>> m_radios;
};

// An integer edit. A value set from code is not range-checked and does not call onsetvalue; a typed value
// is checked against min and max first (refused with the toolkit's message), then offered to onsetvalue.
class tintegeredit : public twidget
{
    Q_OBJECT
public:
    explicit tintegeredit(QWidget* parent = nullptr);
    int value() const { return m_value; }
    void setvalue(int v); // fires onchange
    int min() const { return m_min; }
    int max() const { return m_max; }
    bool hasmax() const { return m_hasMax; }
    void setmin(int v) { m_min = v; }
    void setmax(int v)
    {
        m_max = v;
        m_hasMax = true;
    }
    // The value that an emptied edit enters, checked like a typed one. Without it an empty text is refused.
    int valuedefault() const { return m_default; }
    bool hasvaluedefault() const { return m_hasDefault; }
    void setvaluedefault(int v)
    {
        m_default = v;
        m_hasDefault = true;
    }
    // What typing the text and pressing Enter does. Returns true when the value was taken.
    bool entertext(const QString& text);
    QLineEdit* editor() const { return m_editor; }

    tnotifyevent onchange;
    tsetintegerevent onsetvalue;

    // As a column of a twidgetgrid: one value per grid row, in 64 bits, so that a column can hold a count of
    // lines or records of any file.
    std::int64_t gridvalue(int row) const;
    void setgridvalue(int row, std::int64_t v);
    std::vector<std::int64_t>& griddata() { return m_gridData; }

private:
    void showValue();
    void editingFinished();
    QLineEdit* m_editor;
    bool m_entering = false;
    int m_value = 0;
    int m_min = 0;
    int m_max = 0;
    bool m_hasMax = false;
    int m_default = 0;
    bool m_hasDefault = false;
    std::vector<std::int64_t> m_gridData;
};

enum dropdowneditoption : unsigned { deo_selectonly = 1, deo_keydropdown = 2 };

class tdropdownlistedit;

class tdropdowncontroller
{
public:
    explicit tdropdowncontroller(tdropdownlistedit& owner)
        : m_owner(owner)
    {
    }
    int itemindex() const;
    // Chooses the entry, sets the value to it and fires onchange, also when it was chosen already.
    void setitemindex(int index);
    QStringList& cols(); // the entries

private:
    tdropdownlistedit& m_owner;
};

// A drop-down list edit. With deo_selectonly only an entry can be chosen; otherwise typed text becomes the
// value as typed. Assigning value or dropdown().setitemindex() from code fires onchange every time.
class tdropdownlistedit : public twidget
{
    Q_OBJECT
public:
    explicit tdropdownlistedit(QWidget* parent = nullptr);
    QString value() const { return m_value; }
    void setvalue(const QString& v);
    unsigned options() const { return m_options; }
    void setoptions(unsigned o);
    void setentries(const QStringList& entries);
    tdropdowncontroller& dropdown() { return m_dropdown; }
    QComboBox* combo() const { return m_combo; }
    // What choosing entry `index` in the opened list does (fires through the event boundary).
    void userchoose(int index);
    // What typing the text and pressing Enter does; refused (returns false) with deo_selectonly.
    bool usertype(const QString& text);

    tnotifyevent onchange;

private:
    friend class tdropdowncontroller;
    void store(const QString& v, int index);
    void changed(); // fires onchange when bound
    void editingFinished();
    void syncentries(); // entries added through dropdown().cols() reach the combo
    QComboBox* m_combo;
    QStringList m_entries;
    QString m_value;
    int m_itemIndex = -1;
    unsigned m_options = 0;
    tdropdowncontroller m_dropdown { *this };
};

// A read-only text display.
class tstringdisp : public twidget
{
    Q_OBJECT
public:
    explicit tstringdisp(QWidget* parent = nullptr);
    QString value() const;
    void setvalue(const QString& v);
    void setcolor(const QColor& c);
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

class ttabwidget;

class ttabpage : public twidget
{
    Q_OBJECT
public:
    explicit ttabpage(QWidget* parent = nullptr);
    QString caption() const { return m_caption; }
    void setcaption(const QString& c);
    int taborder() const { return m_taborder; }
    void settaborder(int v) { m_taborder = v; }
    // Hides or shows the page's tab.
    bool invisible() const { return m_invisible; }
    void setinvisible(bool v);

private:
    friend class ttabwidget;
    ttabwidget* m_owner = nullptr;
    QString m_caption;
    int m_taborder = 0;
    bool m_invisible = false;
};

class ttabwidget : public twidget
{
    Q_OBJECT
public:
    explicit ttabwidget(QWidget* parent = nullptr);
    void addpage(ttabpage* page); // pages are indexed from 0 in the order added
    int count() const;
    ttabpage* page(int index) const;
    int activepageindex() const;
    void setactivepageindex(int index);
    void settabheight(int h);
    QTabWidget* tabs() const { return m_tabs; }
    void updatepage(ttabpage* page);

private:
    int indexof(const ttabpage* page) const;
    QTabWidget* m_tabs;
    std::vector<ttabpage*> m_pages;
};

class tmenuitem : public QObject
{
    Q_OBJECT
public:
    explicit tmenuitem(QObject* parent = nullptr);
    QString caption;
    tnotifyevent onexecute;
    QAction* action = nullptr;
    void execute(); // what choosing the item does (fires through the event boundary)
};

class tmainmenuwidget : public twidget
{
    Q_OBJECT
public:
    explicit tmainmenuwidget(QWidget* parent = nullptr);
    // Adds a menu with items; returns the items in order.
    std::vector<tmenuitem*> addmenu(const QString& caption, const QStringList& items);
    tmenuitem* item(const QString& menu, const QString& item) const;
    QMenuBar* menubar() const { return m_bar; }

private:
    std::vector<std::pair<QString, tmenuitem*>> m_items; // menu caption and item
    QMenuBar* m_bar;
};

} // namespace tk
