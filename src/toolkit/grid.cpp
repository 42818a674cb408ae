#include "grid.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTimer>
#include <algorithm>

namespace tk
{

namespace
{

    const QColor fixedcolor(0xdc, 0xdc, 0xdc);
    constexpr int defaultcolwidth = 50;
    constexpr int cellpadding = 8;
    // Sizing a column to its widest text looks at this many rows at most, so that long files stay fast.
    constexpr int measuredrows = 1000;

} // namespace

void tcaptionlist::setcount(int n)
{
    m_items.resize(static_cast<std::size_t>(std::max(0, n)));
}

const QString& tcaptionlist::operator[](int index) const
{
    if (index < 0 || index >= count())
        throw EListError(index);
    return m_items[static_cast<std::size_t>(index)];
}

void tcaptionlist::set(int index, const QString& text)
{
    if (index < 0 || index >= count())
        throw EListError(index);
    m_items[static_cast<std::size_t>(index)] = text;
}

void tcaptionlist::append(const QString& text)
{
    m_items.push_back(text);
}

// Fixed rows and fixed columns are the outer rows and columns of the view, outermost first. The counts are
// taken at each reset, so that the grid may change between two resets without the view noticing.
class tgridmodel : public QAbstractTableModel
{
public:
    explicit tgridmodel(tstringgrid& grid)
        : QAbstractTableModel(&grid)
        , m_grid(grid)
    {
    }

    void reset()
    {
        beginResetModel();
        m_rows = m_grid.fixrowcount() + m_grid.rowcount();
        m_cols = m_grid.fixcolcount() + m_grid.datacolcount();
        m_fixrows = m_grid.fixrowcount();
        m_fixcols = m_grid.fixcolcount();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_cols; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int row = index.row() - m_fixrows;
        const int col = index.column() - m_fixcols;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return text(col, row);
        if (role == Qt::BackgroundRole) {
            if (row < 0 || col < 0)
                return fixedcolor;
            if (row < m_grid.rowcount()) {
                const int state = m_grid.m_rows[static_cast<std::size_t>(row)].colorstate;
                if (state >= 0 && state < static_cast<int>(m_grid.rowcolors.size())) {
                    const QColor& color = m_grid.rowcolors[static_cast<std::size_t>(state)];
                    if (color.isValid() && color.alpha() > 0)
                        return color;
                }
            }
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const int row = index.row() - m_fixrows;
        const int col = index.column() - m_fixcols;
        if (row < 0 || col < 0 || row >= m_grid.rowcount() || col >= m_grid.datacolcount())
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!(m_grid.m_datacols[static_cast<std::size_t>(col)].options & co_readonly))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const int row = index.row() - m_fixrows;
        const int col = index.column() - m_fixcols;
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        auto& cells = m_grid.m_rows[static_cast<std::size_t>(row)].cells;
        if (cells.size() <= static_cast<std::size_t>(col))
            cells.resize(static_cast<std::size_t>(col) + 1);
        cells[static_cast<std::size_t>(col)] = value.toString();
        emit dataChanged(index, index);
        return true;
    }

    int fixrows() const { return m_fixrows; }
    int fixcols() const { return m_fixcols; }

private:
    QString text(int col, int row) const
    {
        const tcaptionlist* list = nullptr;
        int item = 0;
        if (row < 0 && col < 0) {
            list = &m_grid.m_fixrows[static_cast<std::size_t>(-row - 1)].captionsfix;
            item = -col - 1;
        } else if (row < 0) {
            list = &m_grid.m_fixrows[static_cast<std::size_t>(-row - 1)].captions;
            item = col;
        } else if (col < 0) {
            list = &m_grid.m_fixcols[static_cast<std::size_t>(-col - 1)].captions;
            item = row;
        } else {
            if (row >= m_grid.rowcount())
                return {};
            const auto& cells = m_grid.m_rows[static_cast<std::size_t>(row)].cells;
            return static_cast<std::size_t>(col) < cells.size() ? cells[static_cast<std::size_t>(col)] : QString();
        }
        if ((row < 0 && -row > m_grid.fixrowcount()) || (col < 0 && -col > m_grid.fixcolcount()))
            return {};
        return item < list->count() ? (*list)[item] : QString();
    }

    tstringgrid& m_grid;
    int m_rows = 0;
    int m_cols = 0;
    int m_fixrows = 0;
    int m_fixcols = 0;
};

tstringgrid::tstringgrid(QWidget* parent)
    : twidget(parent)
    , m_view(new QTableView(this))
    , m_model(new tgridmodel(*this))
{
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->setWordWrap(false);
    m_view->setModel(m_model);
    m_view->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setinner(m_view);
    refresh();
}

tstringgrid::~tstringgrid() = default;

void tstringgrid::checkcol(int col) const
{
    if (col < 0 || col >= datacolcount())
        throw EListError(col);
}

void tstringgrid::checkrow(int row) const
{
    if (row < 0 || row >= rowcount())
        throw EListError(row);
}

// Many cells change in a row from program code; the view is rebuilt once, when the event loop comes back.
void tstringgrid::changed()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, &tstringgrid::refresh);
}

void tstringgrid::refresh()
{
    m_refreshQueued = false;
    m_model->reset();
    applysizes();
}

void tstringgrid::setrowcount(int n)
{
    m_rows.resize(static_cast<std::size_t>(std::max(0, n)));
    changed();
}

void tstringgrid::setdatacolcount(int n)
{
    const std::size_t count = static_cast<std::size_t>(std::max(0, n));
    if (count < m_datacols.size()) {
        for (row& r : m_rows)
            if (r.cells.size() > count)
                r.cells.resize(count);
    }
    const std::size_t old = m_datacols.size();
    m_datacols.resize(count);
    for (std::size_t i = old; i < count; ++i)
        m_datacols[i].options1 = m_newcoloptions1;
    changed();
}

tdatacol& tstringgrid::datacol(int col)
{
    checkcol(col);
    changed();
    return m_datacols[static_cast<std::size_t>(col)];
}

void tstringgrid::adddatacoloptions1(unsigned options1)
{
    m_newcoloptions1 |= options1;
    for (tdatacol& col : m_datacols)
        col.options1 |= options1;
    changed();
}

void tstringgrid::setfixrowcount(int n)
{
    m_fixrows.resize(static_cast<std::size_t>(std::max(0, n)));
    changed();
}

tfixrow& tstringgrid::fixrow(int index)
{
    if (index >= 0 || -index > fixrowcount())
        throw EListError(index);
    changed();
    return m_fixrows[static_cast<std::size_t>(-index - 1)];
}

void tstringgrid::setfixcolcount(int n)
{
    m_fixcols.resize(static_cast<std::size_t>(std::max(0, n)));
    changed();
}

tfixcol& tstringgrid::fixcol(int index)
{
    if (index >= 0 || -index > fixcolcount())
        throw EListError(index);
    changed();
    return m_fixcols[static_cast<std::size_t>(-index - 1)];
}

QString tstringgrid::fixcaption(int fixrowindex, int fixcolindex)
{
    return fixrow(fixrowindex).captionsfix[-fixcolindex - 1];
}

void tstringgrid::setfixcaption(int fixrowindex, int fixcolindex, const QString& text)
{
    fixrow(fixrowindex).captionsfix.set(-fixcolindex - 1, text);
}

QString tstringgrid::cell(int col, int row) const
{
    checkcol(col);
    checkrow(row);
    const auto& cells = m_rows[static_cast<std::size_t>(row)].cells;
    return static_cast<std::size_t>(col) < cells.size() ? cells[static_cast<std::size_t>(col)] : QString();
}

void tstringgrid::setcell(int col, int row, const QString& text)
{
    setcell(col, row, QString(text));
}

void tstringgrid::setcell(int col, int row, QString&& text)
{
    checkcol(col);
    checkrow(row);
    auto& cells = m_rows[static_cast<std::size_t>(row)].cells;
    if (cells.size() <= static_cast<std::size_t>(col))
        cells.resize(static_cast<std::size_t>(datacolcount()));
    cells[static_cast<std::size_t>(col)] = std::move(text);
    changed();
}

int tstringgrid::rowcolorstate(int row) const
{
    checkrow(row);
    return m_rows[static_cast<std::size_t>(row)].colorstate;
}

void tstringgrid::setrowcolorstate(int row, int state)
{
    checkrow(row);
    m_rows[static_cast<std::size_t>(row)].colorstate = state;
    changed();
}

int tstringgrid::measurecolumn(int col) const
{
    const tdatacol& column = m_datacols[static_cast<std::size_t>(col)];
    const QFontMetrics metrics(m_view->font());
    int widest = 0;
    const int rows = std::min(rowcount(), measuredrows);
    for (int r = 0; r < rows; ++r) {
        const auto& cells = m_rows[static_cast<std::size_t>(r)].cells;
        if (static_cast<std::size_t>(col) < cells.size())
            widest = std::max(widest, metrics.horizontalAdvance(cells[static_cast<std::size_t>(col)]));
    }
    if (column.options1 & co1_autoheaderwidth)
        for (const tfixrow& fixed : m_fixrows)
            if (col < fixed.captions.count())
                widest = std::max(widest, metrics.horizontalAdvance(fixed.captions[col]));
    return widest + cellpadding;
}

void tstringgrid::applysizes()
{
    QHeaderView* rows = m_view->verticalHeader();
    const int defaultheight = datarowheight > 0 ? datarowheight : QFontMetrics(m_view->font()).height() + 6;
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(defaultheight);
    const int fixrows = m_model->fixrows();
    for (int i = 0; i < fixrows; ++i) {
        const tfixrow& fixed = m_fixrows[static_cast<std::size_t>(fixrows - 1 - i)];
        rows->resizeSection(i, fixed.height > 0 ? fixed.height : defaultheight);
    }
    QHeaderView* cols = m_view->horizontalHeader();
    cols->setMinimumSectionSize(1);
    const int fixcols = m_model->fixcols();
    for (int i = 0; i < fixcols; ++i) {
        const tfixcol& fixed = m_fixcols[static_cast<std::size_t>(fixcols - 1 - i)];
        cols->resizeSection(i, fixed.width > 0 ? fixed.width : defaultcolwidth);
    }
    for (int c = 0; c < datacolcount(); ++c) {
        const tdatacol& column = m_datacols[static_cast<std::size_t>(c)];
        int width = column.width > 0 ? column.width : defaultcolwidth;
        if (column.options1 & co1_autocolwidth)
            width = measurecolumn(c);
        cols->resizeSection(fixcols + c, width);
    }
}

twidgetgrid::twidgetgrid(QWidget* parent)
    : twidget(parent)
{
}

void twidgetgrid::addcolumn(tintegeredit* edit, int width)
{
    m_columns.push_back(edit);
    edit->griddata().resize(static_cast<std::size_t>(m_rowcount), 0);
    edit->setbounds_cx(width);
}

void twidgetgrid::setrowcount(int n)
{
    m_rowcount = std::max(0, n);
    for (tintegeredit* column : m_columns)
        column->griddata().resize(static_cast<std::size_t>(m_rowcount), 0);
}

} // namespace tk
