#pragma once

#include "widgets.h"

#include <QColor>
#include <QString>
#include <QTableView>
#include <vector>

namespace tk
{

enum coloption1 : unsigned { co1_autocolwidth = 1, co1_autoheaderwidth = 2 };
enum coloption : unsigned { co_readonly = 1 };
enum gridoption : unsigned { og_rowinserting = 1, og_rowdeleting = 2, og_autoappend = 4, og_autofirstrow = 8 };

// A list of captions with a count of its own; naming an entry outside it throws EListError.
class tcaptionlist
{
public:
    int count() const { return static_cast<int>(m_items.size()); }
    void setcount(int n); // appends empty entries or drops from the end
    const QString& operator[](int index) const;
    void set(int index, const QString& text);
    void append(const QString& text);
    void clear() { m_items.clear(); }

private:
    std::vector<QString> m_items;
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

// A grid of text cells. Data rows 0..rowcount-1 and data columns 0..datacolcount-1; fixed rows and fixed
// columns are addressed by negative indexes counted outward from the data, -1 being the one next to it.
// Every index outside its list throws EListError "List index (%d) out of bounds".
class tstringgrid : public twidget
{
    Q_OBJECT
public:
    explicit tstringgrid(QWidget* parent = nullptr);
    ~tstringgrid() override;

    int rowcount() const { return static_cast<int>(m_rows.size()); }
    void setrowcount(int n); // appends empty rows without colour state, or drops rows from the end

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

    // Colour state of a row: -1 none, else an index into rowcolors.
    int rowcolorstate(int row) const;
    void setrowcolorstate(int row, int state);
    std::vector<QColor> rowcolors;

    int datarowheight = 0; // 0: the toolkit default
    unsigned optionsgrid = 0; // gridoption

    QTableView* view() const { return m_view; }
    // Redraws from the stored data; changes are batched until the event loop runs.
    void refresh();

private:
    struct row {
        std::vector<QString> cells;
        int colorstate = -1;
    };
    void checkcol(int col) const;
    void checkrow(int row) const;
    void changed();
    void applysizes();
    int measurecolumn(int col) const;

    friend class tgridmodel;
    std::vector<row> m_rows;
    std::vector<tdatacol> m_datacols;
    std::vector<tfixrow> m_fixrows; // [0] is fixed row -1
    std::vector<tfixcol> m_fixcols; // [0] is fixed column -1
    QTableView* m_view;
    tgridmodel* m_model;
    bool m_refreshQueued = false;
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
