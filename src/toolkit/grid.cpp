#include "grid.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>

namespace tk
{

namespace
{

    const QColor fixedcolor(0xdc, 0xdc, 0xdc);
    constexpr int defaultcolwidth = 50;
    constexpr int cellpadding = 8;
    // Sizing a column to its widest text looks at this many rows at most, so that long files stay fast.
    constexpr int measuredrows = 1000;
    // Past this sum of column widths the view's pixel positions would overflow; later columns take the default.
    constexpr long long widestgrid = 1LL << 30;

    // The part of a text that the view draws: a longer one is cut, and the cut is shown.
    QString shown(const tgridtext& entry)
    {
        QString text = entry.head(tstringgrid::shownchars + 1);
        if (text.size() <= tstringgrid::shownchars)
            return text;
        qsizetype n = tstringgrid::shownchars;
        if (text.at(n - 1).isHighSurrogate())
            --n;
        return text.left(n) + QChar(0x2026);
    }

    // Widths of texts in one font. Latin-1 text, the common case, is summed from the advances of its characters:
    // kerning and ligatures only narrow it when it is shaped, and a line of a million numbers is measured in
    // milliseconds instead of seconds. Other text is shaped, up to the part that is drawn.
    class textwidths
    {
    public:
        explicit textwidths(const QFont& font)
            : m_metrics(font)
            , m_fmetrics(font)
        {
            m_advance.fill(-1);
        }

        int width(const tgridtext& entry)
        {
            const QString text = entry.head(tstringgrid::shownchars + 1);
            if (text.isEmpty())
                return 0;
            const qsizetype n = std::min<qsizetype>(text.size(), tstringgrid::shownchars);
            qreal sum = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = text.at(i).unicode();
                // Control characters and everything past Latin-1 take the shaping road.
                if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c > 0xff)
                    return m_metrics.horizontalAdvance(shown(entry));
                qreal& advance = m_advance[c];
                if (advance < 0)
                    advance = m_fmetrics.horizontalAdvance(QChar(c));
                sum += advance;
            }
            return static_cast<int>(std::ceil(sum))
                + (n < text.size() ? m_metrics.horizontalAdvance(QChar(0x2026)) : 0);
        }

    private:
        QFontMetrics m_metrics;
        QFontMetricsF m_fmetrics;
        std::array<qreal, 256> m_advance {};
    };

} // namespace

void tcaptionlist::setcount(int n)
{
    m_items.resize(static_cast<std::size_t>(std::max(0, n)));
}

QString tcaptionlist::operator[](int index) const
{
    return entry(index).whole();
}

const tgridtext& tcaptionlist::entry(int index) const
{
    if (index < 0 || index >= count())
        throw EListError(index);
    return m_items[static_cast<std::size_t>(index)];
}

void tcaptionlist::set(int index, tgridtext text)
{
    if (index < 0 || index >= count())
        throw EListError(index);
    m_items[static_cast<std::size_t>(index)] = std::move(text);
}

void tcaptionlist::append(const QString& text)
{
    m_items.push_back(text);
}

void tcaptionlist::insertempty(int index)
{
    if (index >= 0 && index <= count())
        m_items.insert(m_items.begin() + index, tgridtext());
}

void tcaptionlist::remove(int index)
{
    if (index >= 0 && index < count())
        m_items.erase(m_items.begin() + index);
}

const tgridtext* tstringgrid::row::find(int col) const
{
    const auto it
        = std::lower_bound(cells.begin(), cells.end(), col, [](const tcell& cell, int c) { return cell.col < c; });
    return it != cells.end() && it->col == col ? &it->text : nullptr;
}

tgridtext& tstringgrid::row::at(int col)
{
    // Cells are mostly written left to right.
    if (cells.empty() || cells.back().col < col)
        return cells.emplace_back(tcell { col, tgridtext() }).text;
    const auto it
        = std::lower_bound(cells.begin(), cells.end(), col, [](const tcell& cell, int c) { return cell.col < c; });
    if (it != cells.end() && it->col == col)
        return it->text;
    return cells.insert(it, tcell { col, tgridtext() })->text;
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
        if (role == Qt::DisplayRole)
            return shown(text(col, row));
        if (role == Qt::EditRole)
            return text(col, row).whole();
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
        m_grid.m_rows[static_cast<std::size_t>(row)].at(col) = value.toString();
        emit dataChanged(index, index);
        m_grid.sizeschanged();
        return true;
    }

    int fixrows() const { return m_fixrows; }
    int fixcols() const { return m_fixcols; }

private:
    const tgridtext& text(int col, int row) const
    {
        static const tgridtext none;
        // The view may ask for rows and columns that the grid dropped since the last reset.
        if ((row < 0 && -row > m_grid.fixrowcount()) || (col < 0 && -col > m_grid.fixcolcount()))
            return none;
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
                return none;
            const tgridtext* cell = m_grid.m_rows[static_cast<std::size_t>(row)].find(col);
            return cell ? *cell : none;
        }
        return item < list->count() ? list->entry(item) : none;
    }

    tstringgrid& m_grid;
    int m_rows = 0;
    int m_cols = 0;
    int m_fixrows = 0;
    int m_fixcols = 0;
};

// The grid's keys, popup menu and entry. Ctrl+Insert is also a copy key on this platform, so the row keys are
// taken before the view's own handling sees them.
class tgridview : public QTableView
{
public:
    explicit tgridview(tstringgrid& grid)
        : QTableView(&grid)
        , m_grid(grid)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const unsigned options = m_grid.optionsgrid;
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier && event->key() == Qt::Key_Insert && (options & og_rowinserting)) {
            tevent::fire([&] { m_grid.userinsertrow(); });
            return;
        }
        if (mods == Qt::ControlModifier && event->key() == Qt::Key_Delete && (options & og_rowdeleting)) {
            tevent::fire([&] { m_grid.userdeleterow(); });
            return;
        }
        if (mods == Qt::NoModifier && event->key() == Qt::Key_Down && (options & og_autoappend) && m_grid.rowcount() > 0
            && m_grid.currentrow() == m_grid.rowcount() - 1) {
            tevent::fire([&] { m_grid.userappendrow(); });
            return;
        }
        // The copy takes the cell's whole text, not the part that is drawn.
        if (event->matches(QKeySequence::Copy) && currentIndex().isValid()) {
            QGuiApplication::clipboard()->setText(currentIndex().data(Qt::EditRole).toString());
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QTableView::focusInEvent(event);
        // Only the user's own entry: focus that Qt moves on its own (a page shown, a window activated) adds nothing.
        const Qt::FocusReason reason = event->reason();
        if ((m_grid.optionsgrid & og_autofirstrow) && m_grid.rowcount() == 0
            && (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason))
            tevent::fire([&] { m_grid.userenteredempty(); });
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const QModelIndex index = indexAt(event->pos());
        const int row = index.row() - m_grid.m_model->fixrows();
        if (index.isValid() && row >= 0 && row < m_grid.rowcount() && index.column() >= m_grid.m_model->fixcols())
            setCurrentIndex(index);
        QMenu* menu = m_grid.popupmenu();
        if (!menu->isEmpty())
            menu->exec(event->globalPos());
    }

private:
    tstringgrid& m_grid;
};

tstringgrid::tstringgrid(QWidget* parent)
    : twidget(parent)
    , m_view(new tgridview(*this))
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

QTableView* tstringgrid::view() const
{
    return m_view;
}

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

void tstringgrid::sizeschanged()
{
    if (m_sizesQueued)
        return;
    m_sizesQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_sizesQueued = false;
        applysizes();
    });
}

// The cell the user is on stays current across the rebuild, by its data row and column.
void tstringgrid::refresh()
{
    m_refreshQueued = false;
    const QModelIndex current = m_view->currentIndex();
    const int row = current.isValid() ? current.row() - m_model->fixrows() : 0;
    const int col = current.isValid() ? current.column() - m_model->fixcols() : 0;
    m_model->reset();
    applysizes();
    if (current.isValid()) {
        const QModelIndex again = m_model->index(row + m_model->fixrows(), col + m_model->fixcols());
        if (again.isValid())
            m_view->selectionModel()->setCurrentIndex(again, QItemSelectionModel::NoUpdate);
    }
}

void tstringgrid::setrowcount(int n)
{
    m_rows.resize(static_cast<std::size_t>(std::max(0, n)));
    changed();
}

void tstringgrid::insertrow(int index)
{
    if (index < 0 || index > rowcount())
        throw EListError(index);
    m_rows.insert(m_rows.begin() + index, row());
    for (tfixcol& fixed : m_fixcols)
        fixed.captions.insertempty(index);
    changed();
}

void tstringgrid::deleterow(int index)
{
    checkrow(index);
    m_rows.erase(m_rows.begin() + index);
    for (tfixcol& fixed : m_fixcols)
        fixed.captions.remove(index);
    changed();
}

int tstringgrid::currentrow() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return -1;
    const int r = current.row() - m_model->fixrows();
    return r >= 0 && r < rowcount() ? r : -1;
}

// The view is rebuilt at once, so that the row the command names can become the current one.
void tstringgrid::gotorow(int r)
{
    const QModelIndex current = m_view->currentIndex();
    int col = current.isValid() ? current.column() - m_model->fixcols() : 0;
    refresh();
    if (r < 0 || r >= rowcount() || datacolcount() == 0)
        return;
    col = std::clamp(col, 0, datacolcount() - 1);
    const QModelIndex index = m_model->index(r + m_model->fixrows(), col + m_model->fixcols());
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
}

void tstringgrid::userinsertrow()
{
    const int current = currentrow();
    if (current < 0 && rowcount() > 0)
        return;
    const int at = std::max(current, 0);
    insertrow(at);
    gotorow(at);
}

void tstringgrid::userappendrow()
{
    insertrow(rowcount());
    gotorow(rowcount() - 1);
}

void tstringgrid::userdeleterow()
{
    const int current = currentrow();
    if (current < 0)
        return;
    deleterow(current);
    gotorow(std::min(current, rowcount() - 1));
}

void tstringgrid::userenteredempty()
{
    if (rowcount() != 0)
        return;
    insertrow(0);
    gotorow(0);
}

QMenu* tstringgrid::popupmenu()
{
    if (!m_menu)
        m_menu = new QMenu(this);
    m_menu->clear();
    const auto entry = [this](const QString& text, bool enabled, void (tstringgrid::*command)()) {
        QAction* action = m_menu->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, command] { tevent::fire([&] { (this->*command)(); }); });
    };
    const bool onrow = currentrow() >= 0;
    if (optionsgrid & og_rowinserting)
        entry(QStringLiteral("Insert row"), onrow || rowcount() == 0, &tstringgrid::userinsertrow);
    if (optionsgrid & og_autoappend)
        entry(QStringLiteral("Append row"), true, &tstringgrid::userappendrow);
    if (optionsgrid & og_rowdeleting)
        entry(QStringLiteral("Delete row"), onrow, &tstringgrid::userdeleterow);
    return m_menu;
}

void tstringgrid::setdatacolcount(int n)
{
    const std::size_t count = static_cast<std::size_t>(std::max(0, n));
    if (count < m_datacols.size()) {
        for (row& r : m_rows) {
            const auto past = std::lower_bound(r.cells.begin(), r.cells.end(), static_cast<int>(count),
                [](const tcell& cell, int c) { return cell.col < c; });
            r.cells.erase(past, r.cells.end());
        }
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
    const tgridtext* text = m_rows[static_cast<std::size_t>(row)].find(col);
    return text ? text->whole() : QString();
}

void tstringgrid::setcell(int col, int row, const QString& text)
{
    setcell(col, row, QString(text));
}

void tstringgrid::setcell(int col, int row, QString&& text)
{
    checkcol(col);
    checkrow(row);
    m_rows[static_cast<std::size_t>(row)].at(col) = std::move(text);
    changed();
}

void tstringgrid::setcell(int col, int row, tgridtext text)
{
    checkcol(col);
    checkrow(row);
    m_rows[static_cast<std::size_t>(row)].at(col) = std::move(text);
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

// Every column in one pass over the cells written, then into the view with its updates held back: one column
// at a time, each resize would walk all the columns before it.
void tstringgrid::applysizes()
{
    m_sizesQueued = false;
    QHeaderView* rows = m_view->verticalHeader();
    const int defaultheight = datarowheight > 0 ? datarowheight : QFontMetrics(m_view->font()).height() + 6;
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(defaultheight);
    const int fixrows = std::min(m_model->fixrows(), fixrowcount());
    for (int i = 0; i < fixrows; ++i) {
        const tfixrow& fixed = m_fixrows[static_cast<std::size_t>(fixrows - 1 - i)];
        rows->resizeSection(i, fixed.height > 0 ? fixed.height : defaultheight);
    }

    // The model's counts, which the view follows, may lag the grid's until the next reset.
    const int fixcols = std::min(m_model->fixcols(), fixcolcount());
    const int datacols = std::min(m_model->columnCount(QModelIndex()) - m_model->fixcols(), datacolcount());
    std::vector<int> widths(static_cast<std::size_t>(std::max(0, fixcols + datacols)));
    for (int i = 0; i < fixcols; ++i) {
        const tfixcol& fixed = m_fixcols[static_cast<std::size_t>(fixcols - 1 - i)];
        widths[static_cast<std::size_t>(i)] = fixed.width > 0 ? fixed.width : defaultcolwidth;
    }
    // The widest text of each self-sizing column, its caption included: a column is never narrower than what
    // it is called.
    std::vector<int> widest(static_cast<std::size_t>(std::max(0, datacols)), -1);
    textwidths measure(m_view->font());
    bool any = false;
    for (int c = 0; c < datacols; ++c)
        if (m_datacols[static_cast<std::size_t>(c)].options1 & (co1_autocolwidth | co1_autoheaderwidth)) {
            widest[static_cast<std::size_t>(c)] = 0;
            any = true;
        }
    if (any) {
        const int measured = std::min(rowcount(), measuredrows);
        for (int r = 0; r < measured; ++r)
            for (const tcell& cell : m_rows[static_cast<std::size_t>(r)].cells) {
                if (cell.col >= datacols
                    || !(m_datacols[static_cast<std::size_t>(cell.col)].options1 & co1_autocolwidth))
                    continue;
                int& w = widest[static_cast<std::size_t>(cell.col)];
                w = std::max(w, measure.width(cell.text));
            }
        for (const tfixrow& fixed : m_fixrows) {
            const int n = std::min(fixed.captions.count(), datacols);
            for (int c = 0; c < n; ++c) {
                int& w = widest[static_cast<std::size_t>(c)];
                if (w >= 0)
                    w = std::max(w, measure.width(fixed.captions.entry(c)));
            }
        }
    }
    long long total = 0;
    for (int c = 0; c < datacols; ++c) {
        const tdatacol& column = m_datacols[static_cast<std::size_t>(c)];
        const int w = widest[static_cast<std::size_t>(c)];
        int width = column.width > 0 ? column.width : defaultcolwidth;
        if (w >= 0)
            width = std::min(w + cellpadding, maxautowidth);
        if (total + width > widestgrid)
            width = defaultcolwidth;
        total += width;
        widths[static_cast<std::size_t>(fixcols) + static_cast<std::size_t>(c)] = width;
    }

    QHeaderView* cols = m_view->horizontalHeader();
    cols->setMinimumSectionSize(1);
    const bool viewupdates = m_view->updatesEnabled();
    const bool headerupdates = cols->updatesEnabled();
    m_view->setUpdatesEnabled(false);
    cols->setUpdatesEnabled(false);
    const int sections = std::min(cols->count(), static_cast<int>(widths.size()));
    for (int i = 0; i < sections; ++i)
        if (cols->sectionSize(i) != widths[static_cast<std::size_t>(i)])
            cols->resizeSection(i, widths[static_cast<std::size_t>(i)]);
    cols->setUpdatesEnabled(headerupdates);
    m_view->setUpdatesEnabled(viewupdates);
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
