/*
 * Shows a pivot cube as a header table of column members above a body table of row members and
 * sums, with four bars between which field buttons are dragged. Drops, clicks on captions and
 * filter choices act on the cube, not on the tables; when the cube signals a change, a queued
 * PivotGrid::rebuild() refreshes it, remakes the buttons and resets both models. The models keep
 * copies of the cube's items, so they are rebuilt after the refresh. The body's scrolling and
 * column widths are passed on to the header to keep the columns aligned.
 */
#include "app/widgets/pivotgrid.h"

#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/format.h"
#include "app/widgets/datagrid.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace wexa {

namespace {

// The bars accept only drags that carry this format; its content is the field's name in UTF-8.
const char *const FieldMime = "application/x-wexa-pivot-field";

// "#,##0.00" for a sum of two decimals.
QString maskFor(int scale)
{
    // A scale of 3 gives "#,##0.000"; zero or less gives no decimal part.
    return scale <= 0 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + QString(scale, QLatin1Char('0'));
}

const QColor HeaderColour(0xEE, 0xF1, 0xF5);

// Lays its items out left to right, going on to a new line when one is full, so that an area
// with many fields grows down instead of widening the screen.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent) : QLayout(parent) {}
    ~FlowLayout() override
    {
        // The layout owns its items, though not the widgets in them. takeAt(0) answers null once
        // the list is empty, which ends the loop.
        while (QLayoutItem *i = takeAt(0))
            delete i;
    }
    void addItem(QLayoutItem *item) override { items_.append(item); }
    void insertWidget(int index, QWidget *w)
    {
        // Gives the widget the layout's parent widget as its own. The index is then clamped, so
        // one past the end appends.
        addChildWidget(w);
        items_.insert(std::clamp<qsizetype>(index, 0, items_.size()), new QWidgetItem(w));
        invalidate();
    }
    int count() const override { return static_cast<int>(items_.size()); }
    // An index out of range yields null, which is how callers of QLayout detect the end.
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A trial run of the same placement, without moving anything, so that the height asked for
    // agrees with what setGeometry() later does.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        // The largest single item decides, so a bar may be narrowed until it holds one button per
        // line.
        QSize s;
        for (const QLayoutItem *i : items_)
            s = s.expandedTo(i->minimumSize());
        const QMargins m = contentsMargins();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // Places the items, or only measures when apply is false, and returns the height used, margins
    // included. With margins and spacing of 4 and a width of 200, the line ends at 196: a 100 wide
    // item goes to x 4, the next would start at 108, and at 90 wide it would reach 198, so it
    // moves to a new line.
    int place(const QRect &rect, bool apply) const
    {
        const QMargins m = contentsMargins();
        const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        int x = area.x(), y = area.y(), line = 0;
        for (QLayoutItem *i : items_) {
            const QSize hint = i->sizeHint();
            // right() is one less than the real edge of a QRect, hence the 1. The test on line
            // keeps an item wider than the area on the line it starts instead of breaking before
            // it.
            if (x + hint.width() > area.right() + 1 && line > 0) {
                x = area.x();
                y += line + spacing();
                line = 0;
            }
            if (apply)
                i->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            line = std::max(line, hint.height());
        }
        return y + line - rect.y() + m.bottom();
    }

    QList<QLayoutItem *> items_;
};
const QColor TotalColour(0xF6, 0xF7, 0xF9);

// A caption or sum too long for its cell shows whole on hover, as in the data grids.
class DelegadoCubo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // The option handed in describes the view and the cell's place; initStyleOption() adds
        // this cell's text and font, which the test for cut text needs.
        QStyleOptionViewItem celda = option;
        initStyleOption(&celda, index);
        return TextoCortadoEnTip(event, view, celda);
    }
};

} // namespace

// ---- the table's model ----

PivotTableModel::PivotTableModel(PivotCube &cube, Part part, QObject *parent)
    : QAbstractTableModel(parent), cube_(cube), part_(part)
{
}

// Takes a new copy of the cube's items and derives the table's shape from it. The cube has to be
// refreshed beforehand, and the reset makes attached views drop their old indexes.
void PivotTableModel::rebuild()
{
    beginResetModel();
    rows_ = cube_.items(PivotAxis::Rows);
    cols_ = cube_.items(PivotAxis::Columns);
    depthRows_ = cube_.depth(PivotAxis::Rows);
    depthCols_ = cube_.depth(PivotAxis::Columns);
    dataNames_ = cube_.dataFields();
    // Kept at 1 or more even without data fields, because the column arithmetic divides by it.
    fields_ = std::max<int>(1, static_cast<int>(dataNames_.size()));
    // A line for the data fields is added when there are several, or when no column field would
    // give a line. Two column fields with one data field make 2 lines, with two data fields 3; no
    // column field and one data field make 1.
    headerLines_ = std::max(1, depthCols_ + (dataNames_.size() > 1 || depthCols_ == 0 ? 1 : 0));
    captionColumns_ = std::max(1, depthRows_);
    scales_.clear();
    // Each field's sums at the scale of its grand total (every cell shares the column's scale).
    const PivotItem grandRow = rows_.isEmpty() ? PivotItem{} : rows_.last();
    // The last item of an axis serves as its grand total; an axis without items uses a default
    // one.
    const PivotItem grandCol = cols_.isEmpty() ? PivotItem{} : cols_.last();
    for (int k = 0; k < dataNames_.size(); ++k) {
        const auto v = cube_.value(grandRow, grandCol, k);
        scales_ << (v ? v->scale() : 0);
    }
    spans_.clear();
    if (part_ == Part::Header) {
        // A group's caption over the columns of its members, line by line; an item's caption
        // over its data fields.
        for (int line = 0; line < headerLines_; ++line) {
            const int end = columnCount();
            // Joins neighbouring columns with equal ids. If columns 1 to 4 have the ids a0, a0, a0
            // and t0, the first three give a span starting at 1 with width 3, and the fourth is
            // left alone.
            for (int start = captionColumns_; start < end;) {
                int stop = start + 1;
                const QString id = groupOf(line, start);
                while (stop < end && groupOf(line, stop) == id)
                    ++stop;
                // A single cell needs no span, and blank stretches stay separate cells.
                if (stop - start > 1 && !headerText(line, start).isEmpty())
                    spans_.append({line, start, stop - start});
                start = stop;
            }
        }
    }
    endResetModel();
}

int PivotTableModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows; columnCount() follows the
    // same rule.
    if (parent.isValid())
        return 0;
    return part_ == Part::Header ? headerLines_ : static_cast<int>(rows_.size());
}

int PivotTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Two caption columns, five column items and two data fields make 2 + 5 * 2 = 12 columns.
    return captionColumns_ + static_cast<int>(cols_.size()) * fields_;
}

// Gives the key by which rebuild() merges header cells on one line. The first letter keeps the
// kinds apart: "c" is unique to a column and so does not merge, "g" joins the grand total, "i"
// joins the data fields under one item, "t" a group's total and "a" the members under one
// ancestor. A group's total therefore gets its own caption beside that of its members.
QString PivotTableModel::groupOf(int line, int column) const
{
    const int item = (column - captionColumns_) / fields_;
    // Tested before cols_ is read, because a caption column can give a negative item.
    if (column < captionColumns_ || item >= cols_.size())
        return QStringLiteral("c%1").arg(column);
    const PivotItem &c = cols_[item];
    const int level = line + 1;
    if (line >= depthCols_)
        return QStringLiteral("c%1").arg(column); // the data fields' own captions
    if (c.level == 0)
        return QStringLiteral("g");
    if (level > c.level)
        return QStringLiteral("i%1").arg(item);
    if (c.total && c.level == level)
        return QStringLiteral("t%1").arg(c.entry);
    // ancestor() is not const while the model's reading methods are, hence the cast here and in
    // the methods below.
    return QStringLiteral("a%1").arg(const_cast<PivotCube &>(cube_).ancestor(PivotAxis::Columns, c, level).entry);
}

QString PivotTableModel::headerText(int line, int column) const
{
    if (column < captionColumns_) {
        // The row fields' captions above their columns, on the last header line.
        if (line == headerLines_ - 1 && column < depthRows_) {
            const QStringList rows = cube_.fieldsIn(PivotArea::Row);
            return column < rows.size() ? cube_.caption(rows[column]) : QString();
        }
        return {};
    }
    // With 2 caption columns and 2 data fields, column 5 gives item (5 - 2) / 2 = 1 and field 3 %
    // 2 = 1: the second data field of the second item.
    const int item = (column - captionColumns_) / fields_;
    const int field = (column - captionColumns_) % fields_;
    if (item >= cols_.size())
        return {};
    const PivotItem &c = cols_[item];
    if (line >= depthCols_) // the data fields' line
        return field < dataNames_.size() ? cube_.caption(dataNames_[field]) : QString();
    const int level = line + 1;
    // The grand total has no members to name, so its caption stands on the first line and the
    // others stay blank.
    if (c.level == 0)
        return level == 1 ? QStringLiteral("Total general") : QString();
    if (level > c.level)
        return {};
    PivotCube &cube = const_cast<PivotCube &>(cube_);
    QString t = cube.itemText(PivotAxis::Columns, c, level);
    // A minus marks a group that is open above this item, a plus a group that is closed. With
    // three column fields, an item of level 2 that is no total shows a minus on the first line and
    // a plus on the second; the innermost level and totals get no plus.
    if (level < c.level)
        t.prepend(QStringLiteral("− "));
    else if (!c.total && level < depthCols_)
        t.prepend(QStringLiteral("+ "));
    return t;
}

QString PivotTableModel::captionText(int line, int column) const
{
    if (line >= rows_.size())
        return {};
    const PivotItem &r = rows_[line];
    const int level = column + 1;
    PivotCube &cube = const_cast<PivotCube &>(cube_);
    if (r.level == 0)
        return level == 1 ? QStringLiteral("Total general") : QString();
    // A group's row has nothing to show in the columns of deeper fields.
    if (level > r.level)
        return {};
    if (level < r.level) {
        // An outer group's caption, on its first line only.
        const int group = cube.ancestor(PivotAxis::Rows, r, level).entry;
        // Comparing with the row just above is enough, because the members of a group stand
        // together. The caption is left out only if that row reaches this level, is not the total
        // of this level and has the same ancestor; the first row of the table has nothing above it
        // and shows its caption.
        if (line > 0) {
            const PivotItem &prev = rows_[line - 1];
            if (prev.level >= level && !(prev.total && prev.level == level)
                && cube.ancestor(PivotAxis::Rows, prev, level).entry == group)
                return {};
        }
        return QStringLiteral("− ") + cube.itemText(PivotAxis::Rows, r, level);
    }
    QString t = cube.itemText(PivotAxis::Rows, r, level);
    // The same mark as in the header: a closed group that has further row fields below it.
    if (!r.total && level < depthRows_)
        t.prepend(QStringLiteral("+ "));
    return t;
}

QVariant PivotTableModel::valueAt(int bodyRow, int column) const
{
    if (bodyRow < 0 || bodyRow >= rows_.size() || column < captionColumns_)
        return {};
    const int item = (column - captionColumns_) / fields_;
    const int field = (column - captionColumns_) % fields_;
    // dataNames_ is tested separately because fields_ is 1 even when there is no data field to ask
    // for.
    if (item >= cols_.size() || dataNames_.isEmpty())
        return {};
    const auto v = const_cast<PivotCube &>(cube_).value(rows_[bodyRow], cols_[item], field);
    // A combination without a value gives an empty variant, so its cell is blank instead of
    // showing zero.
    return v ? QVariant::fromValue(*v) : QVariant();
}

// Finds the member behind a caption cell. The axis and item are meant to be used only when the
// answer is true, as axis may be set before a later test fails.
bool PivotTableModel::itemAt(const QModelIndex &index, PivotAxis &axis, PivotItem &item) const
{
    if (!index.isValid())
        return false;
    PivotCube &cube = const_cast<PivotCube &>(cube_);
    PivotItem at;
    int level = 0;
    if (part_ == Part::Header) {
        const int i = (index.column() - captionColumns_) / fields_;
        // The data fields' line lies at depthCols_ and below; its captions name fields, not
        // members, so they are excluded.
        if (index.column() < captionColumns_ || index.row() >= depthCols_ || i >= cols_.size())
            return false;
        at = cols_[i];
        level = index.row() + 1;
        axis = PivotAxis::Columns;
    } else {
        if (index.column() >= captionColumns_ || index.row() >= rows_.size())
            return false;
        at = rows_[index.row()];
        level = index.column() + 1;
        axis = PivotAxis::Rows;
    }
    // The grand total and the blank cells beneath a group's caption stand for no member.
    if (at.level == 0 || at.level < level)
        return false;
    // A cell in an outer column means the outer group: for a row item of level 3, a click in the
    // first column resolves to its ancestor of level 1.
    item = cube.ancestor(axis, at, level);
    return true;
}

QVariant PivotTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    const bool header = part_ == Part::Header;
    const bool caption = header || column < captionColumns_;
    // A body cell counts as total if its row is a total or, for figures, if its column is one;
    // level 0 is the grand total. The column item is checked against the size of cols_ before it
    // is read.
    const bool total = !header && row < rows_.size()
        && (rows_[row].total || rows_[row].level == 0
            || (column >= captionColumns_ && (column - captionColumns_) / fields_ < cols_.size()
                && (cols_[(column - captionColumns_) / fields_].total || cols_[(column - captionColumns_) / fields_].level == 0)));
    switch (role) {
    case Qt::DisplayRole:
        if (header)
            return headerText(row, column);
        if (column < captionColumns_)
            return captionText(row, column);
        // The scale belongs to the data field, so the figures of one field show the same number of
        // decimals.
        if (const QVariant v = valueAt(row, column); !v.isNull()) {
            const int field = (column - captionColumns_) % fields_;
            return formatNumber(v.value<Decimal>(), maskFor(scales_.value(field)));
        }
        return {};
    case Qt::TextAlignmentRole:
        return caption ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Captions keep the header colour even on total rows; the total colour is for figures.
        if (caption)
            return HeaderColour;
        return total ? QVariant(TotalColour) : QVariant();
    case Qt::FontRole:
        // A total row's caption is bold too, since total takes the row into account in any column.
        if (header || total) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case ItemRole: {
        PivotAxis axis;
        PivotItem item;
        if (!itemAt(index, axis, item))
            return {};
        // cellClicked() reads these four values by position and checks their number, so both
        // places have to change together.
        return QVariantList{static_cast<int>(axis), item.level, item.entry, item.total};
    }
    default:
        return {};
    }
}

// ---- field buttons and areas ----

PivotFieldButton::PivotFieldButton(const QString &field, const QString &caption, QWidget *parent)
    : QToolButton(parent), field_(field)
{
    setText(caption);
    setObjectName(QStringLiteral("campo_") + field);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setCursor(Qt::OpenHandCursor);
}

QMimeData *PivotFieldButton::mimeData() const
{
    // Ownership goes to the caller; mouseMoveEvent() passes the object to QDrag, which takes it
    // over.
    auto *m = new QMimeData;
    m->setData(QString::fromLatin1(FieldMime), field_.toUtf8());
    return m;
}

void PivotFieldButton::mousePressEvent(QMouseEvent *event)
{
    // Kept so that mouseMoveEvent() can measure how far the pointer has moved since the press.
    pressed_ = event->position().toPoint();
    QToolButton::mousePressEvent(event);
}

void PivotFieldButton::mouseMoveEvent(QMouseEvent *event)
{
    // Below the system's drag distance the movement is still part of a click, which opens the
    // field's filter.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance()) {
        QToolButton::mouseMoveEvent(event);
        return;
    }
    // The drag takes the mouse release, so the button would otherwise stay drawn as pressed.
    setDown(false);
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeData());
    drag->setPixmap(grab());
    // Returns when the drag ends; by then the target bar has handled the drop in dropEvent().
    drag->exec(Qt::MoveAction);
}

PivotAreaBar::PivotAreaBar(PivotArea area, const QString &title, QWidget *parent) : QFrame(parent), area_(area)
{
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    layout_ = new FlowLayout(this);
    layout_->setContentsMargins(4, 2, 4, 2);
    layout_->setSpacing(4);
    auto *label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("titulo"));
    QFont f = label->font();
    f.setItalic(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #667"));
    // The title takes index 0 of the layout, which is why setFields() inserts buttons from index
    // 1.
    layout_->addWidget(label);
}

// Replaces the bar's buttons and becomes the parent of the new ones.
void PivotAreaBar::setFields(const QList<PivotFieldButton *> &buttons)
{
    // Later: the button being dragged is still handling its mouse event.
    for (PivotFieldButton *b : std::as_const(buttons_)) {
        // The old buttons live on until the event loop deletes them. Hiding them and clearing
        // their names keeps them out of sight and out of searches by name, where the new buttons
        // use the same names.
        b->hide();
        b->setObjectName(QString());
        layout_->removeWidget(b);
        b->deleteLater();
    }
    buttons_ = buttons;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setParent(this);
        // insertWidget() belongs to FlowLayout, not QLayout; the constructor made layout_ of that
        // type, so the cast holds.
        static_cast<FlowLayout *>(layout_)->insertWidget(1 + i, buttons_[i]);
        // Changing the parent hides a widget, so it has to be shown again.
        buttons_[i]->show();
    }
}

void PivotAreaBar::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends no move or drop to a widget that has not accepted the enter event, so drags of
    // other content end here.
    if (event->mimeData()->hasFormat(QString::fromLatin1(FieldMime)))
        event->acceptProposedAction();
}

void PivotAreaBar::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(FieldMime)))
        event->acceptProposedAction();
}

int PivotAreaBar::positionAt(const QPoint &point) const
{
    int position = 0;
    for (const PivotFieldButton *b : buttons_) {
        // Counts the buttons whose centre is not to the right of the point: with centres at 30, 90
        // and 150, a drop at 100 gives 2, between the second and the third.
        if (point.x() < b->geometry().center().x())
            break;
        ++position;
    }
    return position;
}

void PivotAreaBar::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(FieldMime)))
        return;
    const QString field = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(FieldMime)));
    // For buttons A, B and C with A dropped after C, positionAt() gives 3 and the loop lowers it
    // to 2, A's index once it has been taken out.
    int position = positionAt(event->position().toPoint());
    // A button moved further along its own area leaves its old place first.
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->field() == field && i < position)
            --position;
    event->acceptProposedAction();
    emit fieldDropped(field, area_, position);
}

// ---- the grid ----

PivotGrid::PivotGrid(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // The bars have to exist before they are placed in the grid, and the tables before the
    // connections below use them.
    buildAreaBars();
    grid->addWidget(bars_[static_cast<int>(PivotArea::Filter)], 0, 0, 1, 2);
    grid->addWidget(bars_[static_cast<int>(PivotArea::Data)], 1, 0);
    grid->addWidget(bars_[static_cast<int>(PivotArea::Column)], 1, 1);
    grid->addWidget(bars_[static_cast<int>(PivotArea::Row)], 2, 0, 1, 2);
    grid->addLayout(buildTables(), 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    // The header has no visible scroll bar of its own and follows the body's.
    connect(bodyView_->horizontalScrollBar(), &QScrollBar::valueChanged, headerView_->horizontalScrollBar(),
            &QScrollBar::setValue);
    // A width the user drags in the body is copied to the same column of the header.
    connect(bodyView_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { headerView_->setColumnWidth(section, size); });
    connect(headerView_, &QTableView::clicked, this, &PivotGrid::cellClicked);
    connect(bodyView_, &QTableView::clicked, this, &PivotGrid::cellClicked);
    // Queued, so that the drop or click handler that changed the cube finishes before the buttons
    // and items are replaced.
    connect(&cube_, &PivotCube::changed, this, &PivotGrid::rebuild, Qt::QueuedConnection);
    // Called directly to give the tables and bars their empty state before data arrives.
    rebuild();
}

// The four areas a field's button is dragged between.
void PivotGrid::buildAreaBars()
{
    const struct {
        PivotArea area;
        const char *title;
        const char *name;
    } areas[] = {{PivotArea::Filter, "Filtro", "areaFiltro"},
                 {PivotArea::Data, "Datos", "areaDatos"},
                 {PivotArea::Column, "Columnas", "areaColumnas"},
                 {PivotArea::Row, "Filas", "areaFilas"}};
    for (const auto &a : areas) {
        auto *bar = new PivotAreaBar(a.area, QString::fromUtf8(a.title), this);
        bar->setObjectName(QString::fromLatin1(a.name));
        // Stored by the number of the area, which is how areaBar() and rebuild() find it.
        bars_[static_cast<int>(a.area)] = bar;
        connect(bar, &PivotAreaBar::fieldDropped, this, [this](const QString &field, PivotArea area, int position) {
            // The handler runs inside Qt's event delivery, which exceptions must not cross, so a
            // refused move is reported through failed.
            try {
                cube_.moveField(field, area, position);
            } catch (const Error &e) {
                emit failed(e.mensaje());
            }
        });
    }
}

// The column members' header above the body of row members and figures.
QVBoxLayout *PivotGrid::buildTables()
{
    // Both models read the same cube and differ only in the part they show, which gives them the
    // same columns.
    header_ = new PivotTableModel(cube_, PivotTableModel::Part::Header, this);
    body_ = new PivotTableModel(cube_, PivotTableModel::Part::Body, this);
    headerView_ = new QTableView(this);
    bodyView_ = new QTableView(this);
    headerView_->setObjectName(QStringLiteral("encabezadoCubo"));
    bodyView_->setObjectName(QStringLiteral("cuerpoCubo"));
    for (QTableView *v : {headerView_, bodyView_}) {
        v->horizontalHeader()->hide();
        v->verticalHeader()->hide();
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setWordWrap(false);
        v->setItemDelegate(new DelegadoCubo(v));
        // One fixed line height; rebuild() multiplies the header's by its number of lines.
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    }
    headerView_->setModel(header_);
    bodyView_->setModel(body_);
    headerView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    headerView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is fixed because rebuild() sets it to fit the header lines exactly, leaving the
    // remaining space to the body.
    headerView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *tables = new QVBoxLayout;
    tables->setSpacing(0);
    tables->addWidget(headerView_);
    tables->addWidget(bodyView_, 1);
    return tables;
}

PivotGrid::~PivotGrid() = default;

PivotAreaBar *PivotGrid::areaBar(PivotArea area) const
{
    return bars_[static_cast<int>(area)];
}

void PivotGrid::setDataSource(DataSource *source)
{
    links_.clear();
    source_ = source;
    if (source) {
        // Only opening, closing or replacing the dataset reloads the cube. Moving to another
        // record or editing one does not by itself reload the figures.
        links_.push_back(source->activeChanged.subscribe([this](bool) { reload(); }));
        links_.push_back(source->datasetReplaced.subscribe([this] { reload(); }));
    }
    reload();
}

void PivotGrid::reload()
{
    try {
        Dataset *ds = source_ ? source_->dataset() : nullptr;
        if (ds && ds->isActive())
            cube_.load(*ds);
        else
            cube_.clear();
    } catch (const Error &e) {
        // Whatever was loaded before the error is dropped, so no partial sums are shown.
        cube_.clear();
        emit failed(e.mensaje());
    }
}

void PivotGrid::expandAll()
{
    cube_.expandAll();
}

void PivotGrid::rebuild()
{
    // A call that arrives while a rebuild is running is dropped.
    if (rebuilding_)
        return;
    rebuilding_ = true;
    try {
        cube_.refresh();
    } catch (const Error &e) {
        // A result that cannot be computed shows nothing rather than something wrong.
        rebuilding_ = false;
        // The flag is already lowered here, so a rebuild that clear() may lead to is not turned
        // away.
        cube_.clear();
        emit failed(e.mensaje());
        return;
    }
    // The areas' buttons, in order.
    for (PivotArea area : {PivotArea::Filter, PivotArea::Row, PivotArea::Column, PivotArea::Data}) {
        QList<PivotFieldButton *> buttons;
        for (const QString &f : cube_.fieldsIn(area)) {
            QString text = cube_.caption(f);
            // The star tells the user that the field has a filter on it.
            if (cube_.isFiltered(f))
                text += QStringLiteral(" *");
            auto *b = new PivotFieldButton(f, text, this);
            // The name is captured by copy, because f refers to a list that is gone when the
            // button is clicked.
            connect(b, &QToolButton::clicked, this, [this, f] { showFilter(f); });
            buttons << b;
        }
        bars_[static_cast<int>(area)]->setFields(buttons);
    }
    // Comes after cube_.refresh(), so the models copy the new items; the spans and widths below
    // depend on the rebuilt models.
    header_->rebuild();
    body_->rebuild();
    // Spans belong to the view, so those of the earlier layout are removed before the new ones are
    // set.
    headerView_->clearSpans();
    for (const PivotTableModel::Span &s : header_->spans())
        headerView_->setSpan(s.line, s.column, 1, s.width);
    // Three header lines of 20 pixels make 3 * 20 + 2 = 62.
    headerView_->setFixedHeight(header_->rowCount() * headerView_->verticalHeader()->defaultSectionSize() + 2);
    syncWidths();
    rebuilding_ = false;
}

void PivotGrid::syncWidths()
{
    // The body goes first: its resizing is copied to the header by the sectionResized connection,
    // and would overwrite the header's own measure if that had been taken before.
    bodyView_->resizeColumnsToContents();
    headerView_->resizeColumnsToContents();
    for (int c = 0; c < body_->columnCount(); ++c) {
        // Both tables get the larger width, held between 60 and 320: 45 and 130 give 130, 30 and
        // 40 give 60, and 500 is cut to 320.
        const int w = std::max({bodyView_->columnWidth(c), headerView_->columnWidth(c), 60});
        bodyView_->setColumnWidth(c, std::min(w, 320));
        headerView_->setColumnWidth(c, std::min(w, 320));
    }
}

void PivotGrid::cellClicked(const QModelIndex &index)
{
    // Cells without a member answer with an empty variant, so clicks on figures or blanks stop at
    // the size test.
    const QVariantList item = index.data(PivotTableModel::ItemRole).toList();
    if (item.size() != 4)
        return;
    const auto axis = static_cast<PivotAxis>(item[0].toInt());
    const PivotItem it{item[1].toInt(), item[2].toInt(), item[3].toBool()};
    // The innermost level has nothing to open: with a depth of 3, only levels 1 and 2 are toggled.
    if (it.level < 1 || it.level >= cube_.depth(axis))
        return;
    cube_.toggle(axis, it);
}

void PivotGrid::showFilter(const QString &field)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("filtroCubo"));
    dialog.setWindowTitle(cube_.caption(field));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("valores"));
    const QVariantList members = cube_.members(field);
    const QVariantList excluded = cube_.excluded(field);
    // The list items are added in the order of members, and the loop at the end relies on it to
    // pair them by index.
    for (const QVariant &m : members) {
        const QString text = cube_.memberText(m);
        auto *i = new QListWidgetItem(text.isEmpty() ? QStringLiteral("(Vacío)") : text, list);
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        // An excluded value matches by text and by being null, because a null and an empty text
        // both read "(Vacío)" and must stay separate choices.
        bool out = false;
        for (const QVariant &e : excluded)
            if (cube_.memberText(e) == text && e.isNull() == m.isNull())
                out = true;
        i->setCheckState(out ? Qt::Unchecked : Qt::Checked);
    }
    layout->addWidget(list);
    auto *all = new QPushButton(QStringLiteral("(Todos)"), &dialog);
    all->setObjectName(QStringLiteral("todos"));
    // Only ticks the boxes; the filter changes when the dialog is accepted.
    connect(all, &QPushButton::clicked, list, [list] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
    });
    layout->addWidget(all);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Closing or cancelling the dialog leaves the filter as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QVariantList out;
    // Collects the original values and not the shown texts, so "(Vacío)" goes back as the null or
    // empty value it stood for.
    for (int i = 0; i < list->count() && i < members.size(); ++i)
        if (list->item(i)->checkState() != Qt::Checked)
            out << members[i];
    // Passes the full list of unticked members, not the differences; it is empty when everything
    // is ticked.
    cube_.setExcluded(field, out);
}

} // namespace wexa
