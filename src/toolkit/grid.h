#pragma once

#include "widgets.h"

#include <QColor>
#include <QMenu>
#include <QString>
#include <QTableView>
#include <memory>
#include <variant>
#include <vector>

namespace tk
{

enum coloption1 : unsigned { co1_autocolwidth = 1, co1_autoheaderwidth = 2 };
enum coloption : unsigned { co_readonly = 1 };
enum gridoption : unsigned { og_rowinserting = 1, og_rowdeleting = 2, og_autoappend = 4, og_autofirstrow = 8 };

// A text kept in the form it came in (the bytes of a field, say) and made into widget text only as far as it is
// asked for: the grid draws and measures no more than a text's first shownchars characters, so a field of
// hundreds of megabytes need not become widget text to be drawn. The whole text is made when it is read, copied
// or edited.
class tlazytext
{
public:
    virtual ~tlazytext() = default;
    // The first `count` UTF-16 code units of the text, fewer when it is shorter.
    virtual QString head(qsizetype count) const = 0;
    virtual QString whole() const = 0;
};

// The text of a cell or a caption: widget text, or a lazy text.
class tgridtext
{
public:
    tgridtext() = default;
    tgridtext(QString text)
        : m_text(std::move(text))
    {
    }
    tgridtext(std::shared_ptr<const tlazytext> lazy)
        : m_text(std::move(lazy))
    {
    }
    QString whole() const
    {
        const auto* text = std::get_if<QString>(&m_text);
        return text ? *text : std::get<lazytext>(m_text)->whole();
    }
    QString head(qsizetype count) const
    {
        const auto* text = std::get_if<QString>(&m_text);
        return text ? *text : std::get<lazytext>(m_text)->head(count);
    }

private:
    using lazytext = std::shared_ptr<const tlazytext>;
    // One of the two, so that a grid of a million captions holds no more than it must.
    std::variant<QString, lazytext> m_text;
};

// A list of captions with a count of its own; naming an entry outside it throws EListError.
class tcaptionlist
{
public:
    int count() const { return static_cast<int>(m_items.size()); }
    void setcount(int n); // appends empty entries or drops from the end
    QString operator[](int index) const; // the whole text
    const tgridtext& entry(int index) const;
    void set(int index, const QString& text) { set(index, tgridtext(text)); }
    void set(int index, tgridtext text);
    void append(const QString& text);
    void clear() { m_items.clear(); }
    // An empty entry before `index`, or none when the list ends before it; the entry at `index`, if there is one.
    void insertempty(int index);
    void remove(int index);

private:
    std::vector<tgridtext> m_items;
};

struct tfixrow {
    int height = 0; // 0: the grid's default
    tcaptionlist captions; // one per data column
    // One per fixed column, counted outward like the fixed columns: captionsfix[0] is over fixed column -1
    // (next to the data), captionsfix[1] over fixed column -2. tstringgrid::setfixcaption names them that way.
    tcaptionlist captionsfix;
};

struct tfixcol {
    int width = 0; // 0: the grid's default
    tcaptionlist captions; // one per data row
};

struct tdatacol {
    int width = 0;
    unsigned options = 0; // coloption
    unsigned options1 = 0; // coloption1
};

class tgridmodel;
class tgridview;

// A grid of text cells. Data rows 0..rowcount-1 and data columns 0..datacolcount-1; fixed rows and fixed
// columns are addressed by negative indexes counted outward from the data, -1 being the one next to it.
// Every index outside its list throws EListError "List index (%d) out of bounds".
//
// A cell keeps its whole text (or, as a lazy text, what makes it), but the view measures and draws no more than
// its first shownchars characters, and a column that sizes itself grows to maxautowidth at most: a field of
// hundreds of megabytes costs what its visible part costs. Rows hold only the cells that were written.
//
// Fixed rows stay at the top and fixed columns at the left while the data cells scroll beneath them, by pixels.
//
// The user edits rows as optionsgrid allows: og_rowinserting gives "Insert row" in the popup menu and
// Ctrl+Insert (a new empty row above the current one), og_rowdeleting "Delete row" and Ctrl+Delete,
// og_autoappend "Append row" and Down on the last row, og_autofirstrow a first row when the user enters the
// empty grid.
class tstringgrid : public twidget
{
    Q_OBJECT
public:
    explicit tstringgrid(QWidget* parent = nullptr);
    ~tstringgrid() override;

    static constexpr int shownchars = 1500;
    static constexpr int maxautowidth = 3000;

    int rowcount() const { return static_cast<int>(m_rows.size()); }
    void setrowcount(int n); // appends empty rows without colour state, or drops rows from the end
    // An empty row without colour state before row `index` (0..rowcount); the rows below move down with their
    // colour states and the texts of the fixed columns.
    void insertrow(int index);
    void deleterow(int index);
    // The data row of the cell the user is on, or -1.
    int currentrow() const;

    int datacolcount() const { return static_cast<int>(m_datacols.size()); }
    void setdatacolcount(int n);
    tdatacol& datacol(int col);
    void adddatacoloptions1(unsigned options1); // to every data column

    int fixrowcount() const { return static_cast<int>(m_fixrows.size()); }
    void setfixrowcount(int n);
    tfixrow& fixrow(int index); // -1 .. -fixrowcount

    int fixcolcount() const { return static_cast<int>(m_fixcols.size()); }
    void setfixcolcount(int n);
    tfixcol& fixcol(int index); // -1 .. -fixcolcount
    // The corner caption of fixed row `fixrow` over fixed column `fixcol` (both negative): its captionsfix entry.
    QString fixcaption(int fixrow, int fixcol);
    void setfixcaption(int fixrow, int fixcol, const QString& text);

    QString cell(int col, int row) const;
    void setcell(int col, int row, const QString& text);
    // The same with bytes that are UTF-16 already converted: avoids a copy on hot paths.
    void setcell(int col, int row, QString&& text);
    void setcell(int col, int row, tgridtext text);

    // Colour state of a row: -1 none, else an index into rowcolors.
    int rowcolorstate(int row) const;
    void setrowcolorstate(int row, int state);
    std::vector<QColor> rowcolors;

    int datarowheight = 0; // 0: the toolkit default
    unsigned optionsgrid = 0; // gridoption

    QTableView* view() const;
    // Redraws from the stored data; changes are batched until the event loop runs.
    void refresh();
    // The popup menu of the data cells for the current row: its entries are those that optionsgrid allows, and
    // choosing one does what it says. Empty when no row option is set.
    QMenu* popupmenu();

private:
    struct tcell {
        int col;
        tgridtext text;
    };
    // Cells in column order, only those written.
    struct row {
        std::vector<tcell> cells;
        int colorstate = -1;
        const tgridtext* find(int col) const;
        tgridtext& at(int col); // made when missing
    };
    void checkcol(int col) const;
    void checkrow(int row) const;
    void changed();
    void commitedit(); // before the rows or columns change under the user's open editor
    void sizeschanged(); // a typed cell: the columns are measured again, the view stays as it is
    void applysizes();

    // What the user's row commands do; each leaves the view on the row it names.
    friend class tgridview;
    void userinsertrow();
    void userappendrow();
    void userdeleterow();
    void userenteredempty();
    void gotorow(int row);

    friend class tgridmodel;
    std::vector<row> m_rows;
    std::vector<tdatacol> m_datacols;
    std::vector<tfixrow> m_fixrows; // [0] is fixed row -1
    std::vector<tfixcol> m_fixcols; // [0] is fixed column -1
    tgridview* m_view;
    tgridmodel* m_model;
    QMenu* m_menu = nullptr;
    bool m_refreshQueued = false;
    bool m_sizesQueued = false;
    unsigned m_newcoloptions1 = 0; // what adddatacoloptions1 gave, for columns added later
};

// A grid whose columns are edit widgets; here only integer columns and only data, never shown.
class twidgetgrid : public twidget
{
    Q_OBJECT
public:
    explicit twidgetgrid(QWidget* parent = nullptr);
    void addcolumn(tintegeredit* edit, int width);
    int rowcount() const { return m_rowcount; }
    void setrowcount(int n); // every column's data follows
    unsigned optionsgrid = 0;
    int fixrowcount = 1;

private:
    std::vector<tintegeredit*> m_columns;
    int m_rowcount = 0;
};

} // namespace tk
