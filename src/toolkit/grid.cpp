#include "grid.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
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

    // The part of a text that the view draws: a longer one is cut, and the cut is shown. `head` is the text's
    // first shownchars + 1 characters at least.
    QString shown(QString head)
    {
        if (head.size() <= tstringgrid::shownchars)
            return head;
        qsizetype n = tstringgrid::shownchars;
        if (head.at(n - 1).isHighSurrogate())
            --n;
        return head.left(n) + QChar(0x2026);
    }

    QString shown(const tgridtext& entry)
    {
        return shown(entry.head(tstringgrid::shownchars + 1));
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
                    return m_metrics.horizontalAdvance(shown(text));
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

// The editor that the view has open, so that a row command can commit it before the rows move under it: Qt
// closes an editor without committing it when its model is reset.
class tcelldelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }

    QWidget* editor() const { return m_editor; }

private:
    mutable QPointer<QWidget> m_editor;
};

// The fixed rows (with the corner cells) or the fixed columns, painted where they stand whatever the scroll
// bars say, over the data cells that scroll beneath. The mouse goes through to the view below, whose indexAt
// knows what stands where.
class tfrozenband : public QWidget
{
public:
    enum kind { rows, cols };

    tfrozenband(tgridview& view, kind k);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    tgridview& m_view;
    kind m_kind;
};

// The grid's keys, popup menu and entry. Ctrl+Insert is also a copy key on this platform, so the row keys are
// taken before the view's own handling sees them.
//
// Fixed rows and columns stay in the model as its outer rows and columns, so that an index, a copy or a
// screen reader names them as before; the view scrolls by pixels, and the two frozen bands draw them at their
// place.
class tgridview : public QTableView
{
public:
    explicit tgridview(tstringgrid& grid)
        : QTableView(&grid)
        , m_grid(grid)
        , m_delegate(new tcelldelegate(this))
        , m_rowband(new tfrozenband(*this, tfrozenband::rows))
        , m_colband(new tfrozenband(*this, tfrozenband::cols))
    {
        setItemDelegate(m_delegate);
    }

    void setgridmodel(tgridmodel* model)
    {
        m_model = model;
        setModel(model);
    }

    // What the user typed into the open editor goes into its cell, and the editor closes.
    void commitedit()
    {
        QWidget* editor = m_delegate->editor();
        if (state() != QAbstractItemView::EditingState || !editor)
            return;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

    // The height of the fixed rows and the width of the fixed columns, as the view lays them out.
    int frozenheight() const
    {
        int h = 0;
        for (int r = 0; r < fixrows(); ++r)
            h += rowHeight(r);
        return h;
    }

    int frozenwidth() const
    {
        int w = 0;
        for (int c = 0; c < fixcols(); ++c)
            w += columnWidth(c);
        return w;
    }

    QModelIndex indexAt(const QPoint& point) const override
    {
        const int fixedrow = frozensection(verticalHeader(), fixrows(), point.y());
        const int fixedcol = frozensection(horizontalHeader(), fixcols(), point.x());
        if (fixedrow < 0 && fixedcol < 0)
            return QTableView::indexAt(point);
        const int row = fixedrow >= 0 ? fixedrow : rowAt(point.y());
        const int col = fixedcol >= 0 ? fixedcol : columnAt(point.x());
        return model()->index(row, col);
    }

    QRect visualRect(const QModelIndex& index) const override
    {
        QRect rect = QTableView::visualRect(index);
        if (!index.isValid() || rect.isNull())
            return rect;
        if (index.row() < fixrows())
            rect.moveTop(verticalHeader()->sectionPosition(index.row()));
        if (index.column() < fixcols())
            rect.moveLeft(horizontalHeader()->sectionPosition(index.column()));
        return rect;
    }

    // A fixed cell never scrolls the view along its frozen side; a data cell comes out from under the bands.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        const int h = horizontalScrollBar()->value();
        const int v = verticalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        if (!index.isValid())
            return;
        if (index.row() < fixrows())
            verticalScrollBar()->setValue(v);
        if (index.column() < fixcols())
            horizontalScrollBar()->setValue(h);
        clearofbands(index);
    }

    // Draws the cells that a band covers, in the band, at their frozen place.
    void paintband(tfrozenband& band, tfrozenband::kind kind, const QRect& dirty);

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
        updatebands();
        // Only the user's own entry: focus that Qt moves on its own (a page shown, a window activated) adds nothing.
        const Qt::FocusReason reason = event->reason();
        if ((m_grid.optionsgrid & og_autofirstrow) && m_grid.rowcount() == 0
            && (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason))
            tevent::fire([&] { m_grid.userenteredempty(); });
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QTableView::focusOutEvent(event);
        updatebands();
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const QModelIndex index = indexAt(event->pos());
        const int row = index.row() - fixrows();
        if (index.isValid() && row >= 0 && row < m_grid.rowcount() && index.column() >= fixcols())
            setCurrentIndex(index);
        QMenu* menu = m_grid.popupmenu();
        if (!menu->isEmpty())
            menu->exec(event->globalPos());
    }

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        const bool editing = QTableView::edit(index, trigger, event);
        if (editing)
            clearofbands(index);
        return editing;
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        placebands();
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        updatebands();
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTableView::currentChanged(current, previous);
        updatebands();
    }

    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override
    {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        updatebands();
    }

private:
    friend class tstringgrid;

    // Until the grid's model is set, the view has no fixed rows or columns.
    int fixrows() const { return m_model ? m_model->fixrows() : 0; }
    int fixcols() const { return m_model ? m_model->fixcols() : 0; }

    // The fixed section that stands at `position` of the viewport, or -1: fixed sections never move.
    static int frozensection(const QHeaderView* header, int fixed, int position)
    {
        for (int i = 0; i < std::min(fixed, header->count()); ++i) {
            const int start = header->sectionPosition(i);
            if (position >= start && position < start + header->sectionSize(i))
                return i;
        }
        return -1;
    }

    // Scrolls a data cell out from under the fixed rows above it and the fixed columns left of it.
    void clearofbands(const QModelIndex& index)
    {
        if (index.row() >= fixrows()) {
            const int top = rowViewportPosition(index.row());
            const int frozen = frozenheight();
            if (top < frozen)
                verticalScrollBar()->setValue(verticalScrollBar()->value() - (frozen - top));
        }
        if (index.column() >= fixcols()) {
            const int left = columnViewportPosition(index.column());
            const int frozen = frozenwidth();
            if (left < frozen)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (frozen - left));
        }
    }

    void placebands()
    {
        const QRect port = viewport()->geometry();
        const int height = std::min(frozenheight(), port.height());
        const int width = std::min(frozenwidth(), port.width());
        m_rowband->setGeometry(port.x(), port.y(), port.width(), height);
        m_rowband->setVisible(height > 0);
        m_colband->setGeometry(port.x(), port.y() + height, width, port.height() - height);
        m_colband->setVisible(width > 0 && port.height() > height);
        m_rowband->raise();
        m_colband->raise();
        updatebands();
    }

    void updatebands()
    {
        m_rowband->update();
        m_colband->update();
    }

    tstringgrid& m_grid;
    const tgridmodel* m_model = nullptr;
    tcelldelegate* m_delegate;
    tfrozenband* m_rowband;
    tfrozenband* m_colband;
};

tfrozenband::tfrozenband(tgridview& view, kind k)
    : QWidget(&view)
    , m_view(view)
    , m_kind(k)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void tfrozenband::paintEvent(QPaintEvent* event)
{
    m_view.paintband(*this, m_kind, event->rect());
}

// The cells as the view itself draws them (its delegate, row colours, grid lines), in viewport coordinates:
// a fixed row keeps its y and a fixed column its x, the other side follows the scroll bars.
void tgridview::paintband(tfrozenband& band, tfrozenband::kind kind, const QRect& dirty)
{
    QPainter painter(&band);
    painter.fillRect(dirty, viewport()->palette().brush(viewport()->backgroundRole()));
    const QPoint origin = band.geometry().topLeft() - viewport()->geometry().topLeft();
    painter.translate(-origin);
    const QRect area = dirty.translated(origin);

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int gridhint = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    const QPen gridpen(QColor::fromRgba(static_cast<QRgb>(gridhint)), 0, gridStyle());
    const int grid = showGrid() ? 1 : 0;
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const QHeaderView* rowheader = verticalHeader();
    const QHeaderView* colheader = horizontalHeader();

    const auto cell = [&](int row, int col) {
        const int x = col < fixcols() ? colheader->sectionPosition(col) : columnViewportPosition(col);
        const int y = row < fixrows() ? rowheader->sectionPosition(row) : rowViewportPosition(row);
        const QRect rect(x, y, columnWidth(col), rowHeight(row));
        if (!rect.intersects(area))
            return;
        const QModelIndex index = model()->index(row, col);
        QStyleOptionViewItem opt = option;
        opt.rect = rect.adjusted(0, 0, -grid, -grid);
        if (selectionModel() && selectionModel()->isSelected(index))
            opt.state |= QStyle::State_Selected;
        if (index == current && focused)
            opt.state |= QStyle::State_HasFocus;
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, &painter, this);
        itemDelegateForIndex(index)->paint(&painter, opt, index);
        if (grid) {
            painter.save();
            painter.setPen(gridpen);
            painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
            painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
            painter.restore();
        }
    };
    // The sections that the scroll bars bring into the part of the viewport that `area` covers.
    const auto scrolled = [](const QHeaderView* header, int fixed, int from, int to, auto&& each) {
        int first = header->logicalIndexAt(std::max(from, 0));
        int last = header->logicalIndexAt(std::max(to, 0));
        if (first < 0)
            return;
        if (last < 0)
            last = header->count() - 1;
        for (int i = std::max(first, fixed); i <= last; ++i)
            each(i);
    };

    if (kind == tfrozenband::rows) {
        // Data columns first, kept out of the corner; then the corner cells over them.
        painter.save();
        painter.setClipRect(
            QRect(frozenwidth(), area.top(), std::max(0, area.right() - frozenwidth() + 1), area.height()));
        scrolled(colheader, fixcols(), std::max(area.left(), frozenwidth()), area.right(), [&](int col) {
            for (int row = 0; row < fixrows(); ++row)
                cell(row, col);
        });
        painter.restore();
        for (int row = 0; row < fixrows(); ++row)
            for (int col = 0; col < fixcols(); ++col)
                cell(row, col);
    } else {
        scrolled(rowheader, fixrows(), area.top(), area.bottom(), [&](int row) {
            for (int col = 0; col < fixcols(); ++col)
                cell(row, col);
        });
    }
}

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
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setgridmodel(m_model);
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

void tstringgrid::commitedit()
{
    m_view->commitedit();
}

// The cell the user is on stays current across the rebuild, by its data row and column; what the user was
// typing reaches its cell first.
void tstringgrid::refresh()
{
    m_refreshQueued = false;
    commitedit();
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
    commitedit();
    m_rows.resize(static_cast<std::size_t>(std::max(0, n)));
    changed();
}

void tstringgrid::insertrow(int index)
{
    if (index < 0 || index > rowcount())
        throw EListError(index);
    commitedit();
    m_rows.insert(m_rows.begin() + index, row());
    for (tfixcol& fixed : m_fixcols)
        fixed.captions.insertempty(index);
    changed();
}

void tstringgrid::deleterow(int index)
{
    checkrow(index);
    commitedit();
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
    commitedit();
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
    commitedit();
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
    commitedit();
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
    setcell(col, row, tgridtext(std::move(text)));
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
    textwidths measure(m_view->font());
    // A fixed column without a width of its own fits every text it holds, its corner captions included: line
    // numbers grow down the column, so all of them are measured, not the first rows only.
    for (int i = 0; i < fixcols; ++i) {
        const std::size_t k = static_cast<std::size_t>(fixcols - 1 - i);
        const tfixcol& fixed = m_fixcols[k];
        int width = fixed.width;
        if (width <= 0) {
            int w = 0;
            for (int r = 0; r < fixed.captions.count(); ++r)
                w = std::max(w, measure.width(fixed.captions.entry(r)));
            for (const tfixrow& fixedrow : m_fixrows)
                if (static_cast<int>(k) < fixedrow.captionsfix.count())
                    w = std::max(w, measure.width(fixedrow.captionsfix.entry(static_cast<int>(k))));
            width = std::clamp(w + cellpadding, defaultcolwidth, maxautowidth);
        }
        widths[static_cast<std::size_t>(i)] = width;
    }
    // The widest text of each self-sizing column, its caption included: a column is never narrower than what
    // it is called.
    std::vector<int> widest(static_cast<std::size_t>(std::max(0, datacols)), -1);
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
    m_view->placebands();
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
