/*
 * Shows a dataset's records as a flat table or as a tree grouped by one column, with filter boxes,
 * a footer of figures and a group-by box. One DatasetModel feeds the table directly and the tree
 * through GroupModel; a GridDelegate on each view paints and edits cells from the column
 * definitions. Column changes go through applyColumns(), whose model reset comes back to set
 * widths and overlays. The current record travels both ways, syncCurrent() from dataset to view
 * and currentFromView() back, with flags that stop one from setting off the other.
 */
#include "app/widgets/datagrid.h"

#include "app/data/filtercondition.h"
#include "app/data/format.h"
#include "app/widgets/messages.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyleOptionHeaderV2>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace wexa {

namespace {

// Marks a drag as a grid column. The data under this format is the field name in UTF-8, written in
// headerEvent() and read back in dropEvent().
const QString kMimeColumna = QStringLiteral("application/x-wexa-columna");

// The group-by box: it takes a column header dragged from its own grid.
class CajaAgrupar : public QFrame {
public:
    // The box holds the grid as a plain widget, just to compare it with the source of a drag, and
    // reports a drop through the callback. It changes nothing in the grid by itself.
    CajaAgrupar(QWidget *grid, std::function<void(const QString &)> agrupar)
        : QFrame(grid), grid_(grid), agrupar_(std::move(agrupar))
    {
        setAcceptDrops(true);
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    // The format alone would also match a column of another grid, so the grid stored as a property
    // on the mime data must be the box's own one as well.
    bool propia(const QMimeData *m) const
    {
        return m && m->hasFormat(kMimeColumna)
               && m->property("wexa_grid").value<QObject *>() == static_cast<QObject *>(grid_);
    }
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (propia(e->mimeData()))
            e->acceptProposedAction();
    }
    // Qt asks again while the drag moves over the box, so the test of dragEnterEvent() is repeated
    // here; an event that is not accepted refuses the drop.
    void dragMoveEvent(QDragMoveEvent *e) override
    {
        if (propia(e->mimeData()))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent *e) override
    {
        if (!propia(e->mimeData()))
            return;
        e->acceptProposedAction();
        agrupar_(QString::fromUtf8(e->mimeData()->data(kMimeColumna)));
    }

private:
    QWidget *grid_;
    std::function<void(const QString &)> agrupar_;
};

// Trims blanks at the end only: "A  " becomes "A", while " A" keeps its blank and stays a
// different value. A text of blanks alone becomes empty.
QString sinBlancosFinales(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Grouping: the rows of the grid's model under one row per value of the group column.

class GroupModel : public QAbstractItemModel {
public:
    GroupModel(DatasetModel *source, QObject *parent) : QAbstractItemModel(parent), source_(source)
    {
        // groups_ and groupOf_ hold source row numbers, which go stale when rows come, go or
        // change order, so these signals rebuild the groups instead of patching them.
        connect(source, &QAbstractItemModel::modelReset, this, &GroupModel::rebuild);
        connect(source, &QAbstractItemModel::layoutChanged, this, &GroupModel::rebuild);
        connect(source, &QAbstractItemModel::rowsInserted, this, &GroupModel::rebuild);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &GroupModel::rebuild);
        connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
            // A change of the grouped value moves the row to another group.
            if (column_ >= a.column() && column_ <= b.column()) {
                rebuild();
                return;
            }
            // Neighbouring source rows may lie in different groups, so a changed range cannot be
            // passed on as one range; each row is translated and announced by itself.
            for (int r = a.row(); r <= b.row(); ++r) {
                const QModelIndex i = indexOfSource(r);
                if (i.isValid())
                    emit dataChanged(i.siblingAtColumn(a.column()), i.siblingAtColumn(b.column()));
            }
        });
    }

    // A column of -1, or one past the source's last, leaves the model without groups and so the
    // tree without rows.
    void setGroupColumn(int column)
    {
        column_ = column;
        rebuild();
    }

    // Builds the grouping in two directions: groups_ lists the source rows of each group, and
    // groupOf_ gives the group of a source row. The work stands inside a model reset because the
    // indexes a view got before no longer point to the same rows.
    void rebuild()
    {
        beginResetModel();
        groups_.clear();
        groupOf_.clear();
        if (column_ >= 0 && column_ < source_->columnCount()) {
            // The whole result is needed to group it.
            while (source_->canFetchMore({}))
                source_->fetchMore({});
            const int n = source_->rowCount();
            QVector<int> order(n);
            for (int i = 0; i < n; ++i)
                order[i] = i;
            // The raw value is the sort key, not the text shown, so that numbers and dates sort by
            // value: 9 comes before 10, which as texts would stand the other way round.
            auto key = [this](int r) { return source_->index(r, column_).data(DatasetModel::ValueRole); };
            // Nulls go first, texts compare by the locale without regard to case, and other values
            // by their own order. Values where neither is less count as equal, and the stable sort
            // then keeps those rows in the dataset's order.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const QVariant x = key(a), y = key(b);
                if (x.isNull() != y.isNull())
                    return x.isNull();
                if (x.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString)
                    return QString::localeAwareCompare(x.toString().toLower(), y.toString().toLower()) < 0;
                return QVariant::compare(x, y) == QPartialOrdering::Less;
            });
            groupOf_.resize(n);
            // A new group starts where the displayed text changes along the sorted order. With the
            // source rows "B", "A", "C", "B" the order is 1, 0, 3, 2; the groups become A {1}, B
            // {0, 3} and C {2}, and groupOf_ becomes {1, 0, 2, 1}.
            for (int r : order) {
                const QString text = source_->displayText(r, column_);
                if (groups_.isEmpty() || groups_.last().text != text)
                    groups_.append({text, {}});
                groupOf_[r] = int(groups_.size()) - 1;
                groups_.last().rows << r;
            }
        }
        endResetModel();
    }

    // Gives the column 0 index of a source row inside its group. In the example of rebuild(),
    // source row 3 is in group 1 at position 1, so the index has row 1 and internal id 2. A row
    // that is not grouped gives an invalid index.
    QModelIndex indexOfSource(int sourceRow) const
    {
        if (sourceRow < 0 || sourceRow >= groupOf_.size())
            return {};
        const int g = groupOf_.at(sourceRow);
        return createIndex(int(groups_.at(g).rows.indexOf(sourceRow)), 0, quintptr(g + 1));
    }

    // The way back from indexOfSource(): id 2 and row 1 lead to group 1, whose second entry is
    // source row 3. Group rows and invalid indexes give -1, which must be checked before it is
    // used as a record number.
    int sourceRow(const QModelIndex &index) const
    {
        if (!index.isValid() || index.internalId() == 0)
            return -1;
        return groups_.at(int(index.internalId() - 1)).rows.at(index.row());
    }

    // The internal id tells the two levels apart: 0 is a group row, and g + 1 is a record inside
    // group g. The one added keeps records of group 0 from looking like group rows.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (!parent.isValid())
            return row >= 0 && row < groups_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
        if (parent.internalId() != 0)
            return {};
        const auto &g = groups_.at(parent.row());
        return row >= 0 && row < g.rows.size() ? createIndex(row, column, quintptr(parent.row() + 1)) : QModelIndex();
    }

    // A record's id minus one is the row of its group. The parent is given in column 0, the only
    // column under which rowCount() reports children.
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (!parent.isValid())
            return int(groups_.size());
        // Records have no children, and by Qt's convention for trees a group has them under its
        // first column only.
        if (parent.internalId() != 0 || parent.column() != 0)
            return 0;
        return int(groups_.at(parent.row()).rows.size());
    }

    // The same columns as the source, so that a view column means the same field in the table and
    // in the tree.
    int columnCount(const QModelIndex & = {}) const override { return source_->columnCount(); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // A group row has text in its first column only, made of the caption of the group column,
        // the group's text and its number of rows, such as "Estado : Abierto (3)". Other roles and
        // columns stay empty.
        if (index.internalId() == 0) {
            if (role == Qt::DisplayRole && index.column() == 0) {
                const auto &g = groups_.at(index.row());
                const QString caption = source_->headerData(column_, Qt::Horizontal).toString();
                return QStringLiteral("%1 : %2 (%3)").arg(caption, g.text.isEmpty() ? QStringLiteral("(vacio)") : g.text)
                    .arg(g.rows.size());
            }
            return {};
        }
        return source_->index(sourceRow(index), index.column()).data(role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Enabled, so that it can be opened and closed, but neither selectable nor editable, since
        // it stands for no single record.
        if (index.internalId() == 0)
            return Qt::ItemIsEnabled;
        return source_->flags(source_->index(sourceRow(index), index.column()));
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.internalId() == 0)
            return false;
        // The edit goes to the source model. If it changes the grouped column, the source's
        // dataChanged comes back to the constructor's handler and the rows are grouped again.
        return source_->setData(source_->index(sourceRow(index), index.column()), value, role);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return source_->headerData(section, o, role);
    }

private:
    struct Group {
        QString text;
        QVector<int> rows;
    };
    DatasetModel *source_;
    int column_ = -1;
    QVector<Group> groups_;
    QVector<int> groupOf_;
};

// Expects an option already filled with the cell's text and font. It answers true in both cases,
// so the view takes the tooltip event as handled.
bool TextoCortadoEnTip(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &celda)
{
    // The style and its metrics must come from the widget that paints the cell, or the room
    // measured here would differ from the room the text really gets.
    const QWidget *vista = celda.widget ? celda.widget : view;
    const QStyle *estilo = vista->style();
    const int margen = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 1;
    // The style leaves a margin on both sides of the text. With a text rectangle of 100 pixels and
    // a focus margin of 2, margen is 3 and 94 pixels remain; a line of 95 shows the tip. For a
    // text of several lines the longest one decides.
    const int ancho = estilo->subElementRect(QStyle::SE_ItemViewItemText, &celda, vista).width() - 2 * margen;
    int largo = 0;
    for (const QString &linea : celda.text.split(QLatin1Char('\n')))
        largo = std::max(largo, celda.fontMetrics.horizontalAdvance(linea));
    if (celda.text.trimmed().isEmpty() || largo <= ancho) {
        // Hides a tip still open from the cell the mouse has just left, which would otherwise stay
        // over a cell that needs none.
        QToolTip::hideText();
        return true;
    }
    // With the cell's rectangle given, Qt takes the tip away when the mouse leaves the cell.
    QToolTip::showText(event->globalPos(), celda.text, view->viewport(), celda.rect);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Button and icon columns.

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(DataGrid *grid, bool grouped) : QStyledItemDelegate(grid), grid_(grid), grouped_(grouped) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Null when the grid shows the dataset's fields without columns of its own; such cells get
        // the standard painting.
        const GridColumn *c = grid_->shownColumn(index.column());
        // Id 0 means a group row in GroupModel only, so grouped_ must be tested first; in the
        // plain table the id tells nothing of the kind.
        const bool groupRow = grouped_ && index.internalId() == 0;
        if (c && !groupRow && c->kind == GridColumn::Kind::Button) {
            QStyleOptionButton b;
            b.rect = option.rect.adjusted(1, 1, -1, -1);
            b.text = c->buttonText;
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            QApplication::style()->drawControl(QStyle::CE_PushButton, &b, p);
            return;
        }
        if (c && !groupRow && c->kind == GridColumn::Kind::Icon) {
            // The cell's background and selection without its value's text.
            QStyleOptionViewItem fondo = option;
            // Fills in selection, font and background as for a normal cell. The text it also sets
            // is removed next, so that the style draws the cell's ground alone.
            initStyleOption(&fondo, index);
            fondo.text.clear();
            fondo.features &= ~QStyleOptionViewItem::HasDisplay;
            const QWidget *vista = option.widget;
            (vista ? vista->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &fondo, p, vista);
            // A value without an entry in the column's icons gives a null icon, and the cell keeps
            // just its background.
            const QIcon icon = c->icons.value(index.data(DatasetModel::ValueRole).toString());
            if (!icon.isNull()) {
                // The icon leaves a pixel above and below and is at most 16 pixels high: a cell of
                // 20 gives 16, a cell of 14 gives 12.
                const int s = qMin(option.rect.height() - 2, 16);
                const QRect r(option.rect.center().x() - s / 2, option.rect.center().y() - s / 2, s, s);
                icon.paint(p, r);
            }
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
    }

    // Pick-list columns show the text of their value and edit it with a drop-down.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const GridColumn *c = grid_->shownColumn(index.column());
        const QVariant v = index.data(DatasetModel::ValueRole);
        // An empty value shows no entry, even where a typed null reads as "0".
        if (c && !c->pickList.isEmpty() && !(grouped_ && index.internalId() == 0) && !v.isNull()) {
            // char(n) values come padded with blanks; the list's values do not.
            const QString valor = sinBlancosFinales(v.toString());
            // Both sides are compared without their blanks at the end, so a stored "A   " finds
            // the entry "A". A value that is not in the list keeps its own text.
            for (const auto &p : c->pickList)
                if (sinBlancosFinales(p.first.toString()) == valor)
                    option->text = p.second;
        }
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GridColumn *c = grid_->shownColumn(index.column());
        if (!c || c->pickList.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        // Each entry carries its value as item data beside the text shown; setEditorData() and
        // setModelData() work on that value and not on the text.
        for (const auto &p : c->pickList)
            combo->addItem(p.second, p.first);
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const QVariant v = index.data(DatasetModel::ValueRole);
            const QString valor = sinBlancosFinales(v.toString());
            // Stays -1 for a null or an unknown value, so the drop-down opens with nothing chosen
            // instead of offering its first entry as if it were the record's value.
            int elegido = -1;
            for (int i = 0; i < combo->count() && elegido < 0 && !v.isNull(); ++i)
                if (sinBlancosFinales(combo->itemData(i).toString()) == valor)
                    elegido = i;
            combo->setCurrentIndex(elegido);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // Writes the chosen entry's value, not its text. In the tree, model is the GroupModel,
            // which passes the value on to the source row.
            model->setData(index, combo->currentData(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const GridColumn *c = grid_->shownColumn(index.column());
        // Painted buttons are no widgets, so the click is taken here from the mouse events of the
        // cell. It counts on release and only if the mouse is still within the cell.
        if (c && c->kind == GridColumn::Kind::Button && event->type() == QEvent::MouseButtonRelease
            && !(grouped_ && index.internalId() == 0)) {
            const auto *me = static_cast<QMouseEvent *>(event);
            if (option.rect.contains(me->position().toPoint())) {
                // Listeners get the row of the dataset's model. In the tree, index.row() would be
                // the position inside the group, so it is translated; the cast holds because the
                // grouped delegate serves the tree alone, whose model is a GroupModel.
                const int row = grouped_ ? static_cast<GroupModel *>(model)->sourceRow(index) : index.row();
                grid_->buttonClicked(index.column(), row);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    // A cell too narrow for its text shows the whole text on hover, so a long description is
    // read without widening its column; a cell that shows its text whole shows no tip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const GridColumn *c = grid_->shownColumn(index.column());
        // Cells whose model gives its own tip, and button or icon columns, keep the standard
        // behaviour.
        if (event->type() != QEvent::ToolTip || index.data(Qt::ToolTipRole).isValid()
            || (c && c->kind != GridColumn::Kind::Data))
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem celda = option;
        // The option handed in by the view does not carry the cell's text yet. This fills it in,
        // pick-list texts included, so the width is measured on what is painted.
        initStyleOption(&celda, index);
        return TextoCortadoEnTip(event, view, celda);
    }

private:
    DataGrid *grid_;
    bool grouped_;
};

// ---------------------------------------------------------------------------------------------
// Column captions: a caption wider than its column breaks between its words onto a second line
// (the header grows by a line); one that does not fit in two lines (a column narrowed by hand)
// ends in an ellipsis on its second line, starting at the column's left edge, and the whole
// caption shows on hover. A column is never made narrower than its caption needs in two lines.

namespace {

class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // As the table view's own header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    // The font for measuring captions and for painting broken or shortened ones, so that widths
    // worked out from it hold when the text is drawn. A font given by the model for the section
    // wins over the header's own.
    QFont captionFont(int logical) const
    {
        QFont f = this->font();
        if (model())
            if (const QVariant v = model()->headerData(logical, orientation(), Qt::FontRole); v.canConvert<QFont>())
                f = v.value<QFont>();
        f.setBold(true);
        return f;
    }

    // The caption as painted in its section: one line, or two broken between words, the second
    // elided when even two do not hold it. `fits` says whether it shows whole.
    QString caption(int logical, bool *fits, QFont *font = nullptr) const
    {
        const QString text = model() ? model()->headerData(logical, orientation(), Qt::DisplayRole).toString() : QString();
        const QFont f = captionFont(logical);
        if (font)
            *font = f;
        const QFontMetrics fm(f);
        const int room = roomOf(logical);
        *fits = true;
        if (fm.horizontalAdvance(text) <= room)
            return text;
        // The first line takes as many words as it holds.
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // With a room of 80 and the widths "Numero" 45, "de" 15, "declaracion" 70 and a blank 4,
        // "Numero de" takes 64 and the third word would make 138. So the first line is "Numero de"
        // and the second, with 70, fits whole.
        int taken = 0;
        QString first;
        while (taken < words.size()) {
            const QString next = first.isEmpty() ? words.at(taken) : first + QLatin1Char(' ') + words.at(taken);
            if (fm.horizontalAdvance(next) > room)
                break;
            first = next;
            ++taken;
        }
        // Not even the first word fits, so breaking would not help: the caption stays on one line
        // and is shortened. A very narrow section can give a negative room, hence the lower bound
        // of 0.
        if (taken == 0) {
            *fits = false;
            return fm.elidedText(text, Qt::ElideRight, std::max(0, room));
        }
        const QString second = words.mid(taken).join(QLatin1Char(' '));
        *fits = fm.horizontalAdvance(second) <= room;
        return first + QLatin1Char('\n') + (*fits ? second : fm.elidedText(second, Qt::ElideRight, std::max(0, room)));
    }

    // The narrowest section that shows the caption whole in at most two lines.
    int captionWidth(int logical) const
    {
        const QString text = model() ? model()->headerData(logical, orientation(), Qt::DisplayRole).toString() : QString();
        const QFontMetrics fm(captionFont(logical));
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Tries each break between two words and keeps the one whose wider line is narrowest. With
        // the widths used in caption(), one line needs 138, a break after the first word 89 and
        // after the second 70, so 70 wins. A single word can only count whole.
        int best = fm.horizontalAdvance(text);
        for (int i = 1; i < words.size(); ++i)
            best = std::min(best, std::max(fm.horizontalAdvance(words.mid(0, i).join(QLatin1Char(' '))),
                                           fm.horizontalAdvance(words.mid(i).join(QLatin1Char(' ')))));
        // Section size less room is what margins and sort mark take, whatever the present width.
        // With a header margin of 4 that is 10, so 70 becomes 80; a sort mark of 10 adds 14 more.
        return best + sectionSize(logical) - roomOf(logical);
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        for (int i = 0; i < count(); ++i) {
            bool fits = true;
            // One caption on two lines is enough to make the whole header a line higher, so the
            // search ends at the first one. Hidden sections do not count.
            if (!isSectionHidden(i) && caption(i, &fits).contains(QLatin1Char('\n'))) {
                s.setHeight(s.height() + QFontMetrics(captionFont(i)).lineSpacing());
                break;
            }
        }
        return s;
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        bool fits = true;
        QFont f;
        const QString shown = caption(logical, &fits, &f);
        // Captions that fit on one line are left to Qt's own painting; only broken or shortened
        // ones are drawn below with the prepared text.
        if ((fits && !shown.contains(QLatin1Char('\n'))) || !rect.isValid()) {
            QHeaderView::paintSection(p, rect, logical);
            return;
        }
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, logical);
        opt.rect = rect;
        opt.text = shown;
        // A shortened caption starts at the left so that its beginning can be read; one that shows
        // whole in two lines is centred.
        opt.textAlignment = (fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
        p->save();
        p->setFont(f);
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        p->restore();
    }

    bool viewportEvent(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            const int logical = logicalIndexAt(help->pos());
            bool fits = true;
            if (logical >= 0) {
                // Called just for fits: a tip appears only over a shortened caption, and the text
                // shown is the model's whole one, not the painted one.
                caption(logical, &fits);
                if (!fits) {
                    QToolTip::showText(help->globalPos(),
                                       model()->headerData(logical, orientation(), Qt::DisplayRole).toString(), this);
                    return true;
                }
            }
        }
        return QHeaderView::viewportEvent(e);
    }

private:
    // The width left for the caption after the margins and, in the sorted section, the sort mark.
    // It may be negative, and it shrinks when the user sorts by the column, so a caption can break
    // then.
    int roomOf(int logical) const
    {
        int room = sectionSize(logical) - 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) - 2;
        if (isSortIndicatorShown() && sortIndicatorSection() == logical)
            room -= style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this) + 4;
        return room;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

GridTableView::GridTableView(QWidget *parent) : QTableView(parent)
{
    // fitColumns() casts the table's header to GridHeader, so this header must not be replaced by
    // another class.
    setHorizontalHeader(new GridHeader(this));
}

void GridTableView::paintEvent(QPaintEvent *e)
{
    // The rows are painted first, and the message goes over the finished viewport. It appears only
    // for a model without rows and a text that is not empty.
    QTableView::paintEvent(e);
    if (model() && model()->rowCount() == 0 && !emptyText_.isEmpty()) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(4, 8, -4, -4), Qt::AlignHCenter | Qt::AlignTop, emptyText_);
    }
}

// ---------------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    table_ = new GridTableView(this);
    tree_ = new QTreeView(this);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(table_);
    stack_->addWidget(tree_);
    filterRow_ = new QWidget(this);
    footerRow_ = new QWidget(this);
    filterRow_->hide();
    footerRow_->hide();
    // The group box, the views and the rows around them must exist before the layout takes them
    // and before the connections below use them.
    buildGroupBox();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(groupBox_);
    layout->addWidget(filterRow_);
    layout->addWidget(stack_, 1);
    layout->addWidget(footerRow_);

    // While rows go away (a cancelled insert among them) the view moves its current row by
    // itself: no move of the user's, so it must not post the record being removed. Connected
    // before the view's own handlers, so the flag is up when they run.
    connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { removing_ = true; });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { removing_ = false; });
    setUpViews();
    connectHeaders();
    updateGroupBox();
    connectModel();
}

// The box above the rows where a column's caption is dropped to group by it.
void DataGrid::buildGroupBox()
{
    // A drop takes the same way as the menu and the button: it ends in setGroupField(), which also
    // updates this box.
    groupBox_ = new CajaAgrupar(this, [this](const QString &field) { setGroupField(field); });
    groupBox_->setObjectName(QStringLiteral("cajaAgrupar"));
    auto *caja = new QHBoxLayout(groupBox_);
    caja->setContentsMargins(6, 4, 6, 4);
    groupHint_ = new QLabel(QStringLiteral("Arrastre aquí el encabezado de una columna para agrupar por esa columna"), groupBox_);
    groupHint_->setEnabled(false);
    groupButton_ = new QToolButton(groupBox_);
    groupButton_->setObjectName(QStringLiteral("quitarAgrupacion"));
    groupButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    groupButton_->setToolTip(QStringLiteral("Quitar agrupación"));
    connect(groupButton_, &QToolButton::clicked, this, [this] { setGroupField({}); });
    caja->addWidget(groupButton_);
    caja->addWidget(groupHint_, 1);
    groupBox_->hide();
}

// The table of rows and the tree of groups on the one model, following the current row.
void DataGrid::setUpViews()
{
    table_->setModel(&model_);
    table_->setItemDelegate(new GridDelegate(this, false));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Turning sorting on sorts at once by the section the header marks. With the mark set to -1
    // beforehand, no column is chosen at the start.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    table_->setEmptyText(QStringLiteral("Sin registros para mostrar"));
    tree_->setItemDelegate(new GridDelegate(this, true));
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setUniformRowHeights(true);

    // setModel() gives the view a new selection model, so this connection has to come after it;
    // the tree gets its own in setGroupField(), once it has a model.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { currentFromView(cur); });
    // The filter sees the views' own resize and show events, which move the sections without a
    // signal of the headers being certain.
    table_->installEventFilter(this);
    tree_->installEventFilter(this);
}

// The filter and footer rows follow the columns; a right click on a caption opens the quick menu.
void DataGrid::connectHeaders()
{
    // The filter boxes and footer labels are separate widgets, not part of the header, so each
    // move, resize or scroll of the sections has to be followed by placing them again.
    for (QHeaderView *h : {table_->horizontalHeader(), tree_->header()}) {
        connect(h, &QHeaderView::sectionResized, this, &DataGrid::placeOverlays);
        connect(h, &QHeaderView::sectionMoved, this, &DataGrid::placeOverlays);
        connect(h, &QHeaderView::geometriesChanged, this, &DataGrid::placeOverlays);
    }
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::placeOverlays);
    connect(tree_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::placeOverlays);
    for (QHeaderView *h : {table_->horizontalHeader(), tree_->header()}) {
        h->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position comes in the header's coordinates; showQuickMenu() expects the grid's.
        connect(h, &QWidget::customContextMenuRequested, this, [this, h](const QPoint &pos) {
            if (quick_)
                showQuickMenu(h->mapTo(this, pos));
        });
        // In a scrolling widget the mouse events arrive at the viewport and not at the header
        // itself, so headerEvent() can only see them from here.
        h->viewport()->installEventFilter(this);
    }
}

// What follows a change of the rows: the overlays, the columns' widths, the footer's sums.
void DataGrid::connectModel()
{
    // Each key typed starts the 400 ms anew, so the dataset is filtered once after a pause in
    // typing rather than once per letter.
    filterTimer_.setSingleShot(true);
    filterTimer_.setInterval(400);
    connect(&filterTimer_, &QTimer::timeout, this, &DataGrid::applyFilter);
    footerTimer_.setSingleShot(true);
    // An interval of 0 waits for the event loop: many changes in one go, such as a hundred
    // inserted rows, start the same timer and lead to a single count of the footer.
    footerTimer_.setInterval(0);
    connect(&footerTimer_, &QTimer::timeout, this, &DataGrid::refreshFooter);

    connect(&model_, &DatasetModel::failed, this, [](const QString &m) { showErrorMessage(m); });
    // The model's reset may bring other columns, so the overlays and widths are done again before
    // the footer is asked for and the current row is set.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        rebuildOverlays();
        applyColumns();
        scheduleFooter();
        syncCurrent();
    });
    for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&model_, sig, this, &DataGrid::scheduleFooter);
    // Only the new rows are measured, as the earlier ones already had their say in the widths.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) { fitColumns(first); });
    connect(&model_, &QAbstractItemModel::dataChanged, this, &DataGrid::scheduleFooter);
}

DataGrid::~DataGrid()
{
    // The views die after this object's lists of overlays; their last signals find nothing.
    dying_ = true;
    filterEdits_.clear();
    footerLabels_.clear();
    // The views go first, while the models they show still live.
    delete stack_;
    // Deleted by hand because Qt would delete it as a child only after model_, a member it reads
    // from, is gone. Without grouping the pointer is null and nothing happens.
    delete groups_;
}

void DataGrid::setDataSource(DataSource *source)
{
    // Emptied first, so that links_ holds the subscription to the present source and none to the
    // one before. A null source leaves the grid without any.
    links_.clear();
    model_.setDataSource(source);
    if (source)
        links_.push_back(source->currentChanged.subscribe([this](int) { syncCurrent(); }));
    syncCurrent();
}

// The number returned is the place in columns_, hidden columns included. It is what
// setColumnVisible() and moveColumn() take, and it differs from the view's column once a column
// before it is hidden.
int DataGrid::addColumn(const GridColumn &column)
{
    columns_ << column;
    applyColumns();
    return int(columns_.size()) - 1;
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    columns_ = columns;
    applyColumns();
}

int DataGrid::columnOf(const QString &field) const
{
    return model_.columnOf(field);
}

// Translates a view column to its definition through shown_. With columns A, B hidden and C,
// shown_ is {0, 2} and view column 1 gives C. Null means out of range or a field shown without a
// definition. The pointer goes into columns_ and does not survive a change of that list.
const GridColumn *DataGrid::shownColumn(int viewColumn) const
{
    if (viewColumn < 0 || viewColumn >= shown_.size() || shown_.at(viewColumn) < 0)
        return nullptr;
    return &columns_.at(shown_.at(viewColumn));
}

void DataGrid::applyColumns()
{
    QList<ModelColumn> mc;
    QList<int> shown;
    for (int i = 0; i < columns_.size(); ++i) {
        const GridColumn &c = columns_.at(i);
        if (!c.visible)
            continue;
        // Button and icon columns are read-only in the model whatever their own setting, and a
        // read-only grid makes all its columns so.
        mc << ModelColumn{c.field, c.caption, c.displayFormat,
                          readOnly_ || c.readOnly || c.kind != GridColumn::Kind::Data};
        shown << i;
    }
    // The model is reset only when something it shows has changed. This comparison is also what
    // ends the round trip, since the reset calls this method again.
    const bool changed = shown != shown_ || [&] {
        const auto &cur = model_.columns();
        if (cur.size() != mc.size())
            return true;
        for (int i = 0; i < mc.size(); ++i)
            if (cur.at(i).field != mc.at(i).field || cur.at(i).caption != mc.at(i).caption
                || cur.at(i).displayFormat != mc.at(i).displayFormat || cur.at(i).readOnly != mc.at(i).readOnly)
                return true;
        return false;
    }();
    if (changed) {
        shown_ = shown;
        model_.setColumns(mc);   // resets, which comes back here with nothing changed
        return;
    }
    if (columns_.isEmpty()) {
        // Every visible field: the model's own columns.
        shown_.clear();
        // The -1 entries keep shown_ as long as the model has columns, while shownColumn() still
        // answers null for them.
        for (int i = 0; i < model_.columnCount(); ++i)
            shown_ << -1;
    }
    for (int i = 0; i < shown_.size(); ++i) {
        const GridColumn *c = shownColumn(i);
        // A width of 0 or less means none was given, and the section keeps the size it has;
        // without a definition the field's own display width serves.
        int w = c ? c->width : 0;
        if (!c)
            if (Field *f = model_.fieldAt(i))
                w = f->displayWidth();
        if (w > 0) {
            table_->horizontalHeader()->resizeSection(i, w);
            tree_->header()->resizeSection(i, w);
        }
    }
    // Comes after the given widths and can only enlarge them: with a width of 60 and a caption
    // that needs 85, the column ends at 85.
    fitColumns(0);
    if (readOnly_)
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rebuildOverlays();
}

void DataGrid::fitColumns(int firstRow)
{
    // The rows it looks at: the first ones read, so that a large result costs nothing more.
    constexpr int kFilas = 100;
    // A code wider than this is rare; a column wider than this would hide the others.
    constexpr int kAnchoMaximo = 260;
    auto *header = static_cast<GridHeader *>(table_->horizontalHeader());
    const QFontMetrics fm(table_->font());
    const int margen = 2 * table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 8;
    // Rows from the hundredth on are not looked at, so rows read later by scrolling no longer
    // change the widths.
    const int ultima = std::min(model_.rowCount(), kFilas);
    for (int i = 0; i < model_.columnCount(); ++i) {
        // Captions are measured only when the work starts at row 0. For rows added further down w
        // starts at 0, so they widen a column only if their own values need it.
        int w = firstRow == 0 ? header->captionWidth(i) : 0;
        const GridColumn *c = shownColumn(i);
        if (c && c->kind == GridColumn::Kind::Button)
            w = std::max(w, fm.horizontalAdvance(c->buttonText) + 2 * margen);
        else if (!c || c->kind == GridColumn::Kind::Data)
            // A value without blanks (a declaration number, a code, a date, an amount) is shown
            // whole; a text of words may end in an ellipsis.
            for (int r = firstRow; r < ultima; ++r) {
                const QString t = model_.displayText(r, i).trimmed();
                // The value plus margins may ask for at most 260 pixels: a code that needs 300
                // with its margins gets 260, while a caption that is wider still gets its full
                // width.
                if (!t.contains(QLatin1Char(' ')))
                    w = std::max(w, std::min(kAnchoMaximo, fm.horizontalAdvance(t) + margen));
            }
        // Only ever widens, so a width the user has enlarged is kept. The tree follows with the
        // same size.
        if (w > header->sectionSize(i)) {
            header->resizeSection(i, w);
            tree_->header()->resizeSection(i, w);
        }
    }
}

void DataGrid::setReadOnly(bool on)
{
    readOnly_ = on;
    // Turning read-only off has to restore the triggers here, since applyColumns() only takes them
    // away. The call to it below then gives the model the new read-only mark of each column.
    table_->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);
    applyColumns();
}

void DataGrid::setEmptyText(const QString &text)
{
    table_->setEmptyText(text);
}

// ---------------------------------------------------------------------------------------------
// Filter row and footer, laid over the header's sections.

void DataGrid::rebuildOverlays()
{
    const int n = model_.columnCount();
    QStringList texts;
    // The boxes are made anew when the number of columns changes, and the typed texts return by
    // position. A box past the old ones gets an empty text from value().
    for (QLineEdit *e : filterEdits_)
        texts << e->text();
    if (filterEdits_.size() != n) {
        qDeleteAll(filterEdits_);
        filterEdits_.clear();
        for (int i = 0; i < n; ++i) {
            auto *e = new QLineEdit(filterRow_);
            e->setClearButtonEnabled(true);
            e->setText(texts.value(i));
            // textEdited comes only from the user's typing, not from setText(), so filling boxes
            // from code does not start the timer. Enter filters at once.
            connect(e, &QLineEdit::textEdited, this, [this] { filterTimer_.start(); });
            connect(e, &QLineEdit::returnPressed, this, &DataGrid::applyFilter);
            filterEdits_ << e;
        }
    }
    for (int i = 0; i < n; ++i) {
        const GridColumn *c = shownColumn(i);
        // Button and icon columns and calculated fields cannot be filtered on the server.
        Field *f = model_.fieldAt(i);
        const bool filterable = (!c || c->kind == GridColumn::Kind::Data) && (!f || f->kind() == FieldKind::Data);
        // The state is set on each call, as the same number of boxes may now stand over other
        // columns. applyFilter() skips the disabled ones even if they still hold text.
        filterEdits_.at(i)->setEnabled(filterable);
    }
    if (footerLabels_.size() != n) {
        qDeleteAll(footerLabels_);
        footerLabels_.clear();
        for (int i = 0; i < n; ++i) {
            auto *l = new QLabel(footerRow_);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFrameShape(QFrame::StyledPanel);
            footerLabels_ << l;
        }
    }
    // A line edit made just to be measured gives the height in the present style, which both rows
    // share so that they look alike.
    const int h = QLineEdit().sizeHint().height();
    filterRow_->setFixedHeight(h);
    footerRow_->setFixedHeight(h);
    placeOverlays();
}

void DataGrid::placeOverlays()
{
    // Headers still send signals while the views are being deleted, when they can no longer be
    // asked for positions.
    if (dying_)
        return;
    const bool grouped = stack_->currentWidget() == tree_;
    QHeaderView *header = grouped ? tree_->header() : table_->horizontalHeader();
    // Section positions count from the header's viewport, while the boxes are placed in the grid.
    // With a frame of 1, row headers 30 wide and a section at 100, the box goes to 131; scrolled
    // by 40, to 91.
    const int offset = (grouped ? tree_->frameWidth() : table_->frameWidth() + table_->verticalHeader()->width());
    for (int i = 0; i < filterEdits_.size(); ++i) {
        const bool hidden = header->isSectionHidden(i) || i >= header->count();
        const int x = offset + header->sectionViewportPosition(i);
        const int w = header->sectionSize(i);
        filterEdits_.at(i)->setGeometry(x, 0, w, filterRow_->height());
        filterEdits_.at(i)->setVisible(!hidden && w > 0);
        if (i < footerLabels_.size()) {
            footerLabels_.at(i)->setGeometry(x, 0, w, footerRow_->height());
            footerLabels_.at(i)->setVisible(!hidden && w > 0);
        }
    }
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (dying_)
        return false;
    // A filter runs before the widget has handled the event, so the header still has its old
    // measures. The call is put off until the event loop comes round again.
    if ((watched == table_ || watched == tree_) && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &DataGrid::placeOverlays);
    if ((watched == table_->horizontalHeader()->viewport() || watched == tree_->header()->viewport()) && headerEvent(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

// A header dragged from its middle (not from an edge, which resizes it) towards the group-by box.
bool DataGrid::headerEvent(QEvent *event)
{
    const QEvent::Type t = event->type();
    // Without a visible box there is nowhere to drop a column, so the header keeps its mouse
    // events to itself.
    if ((t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
        || groupBox_->isHidden())
        return false;
    QHeaderView *h = stack_->currentWidget() == tree_ ? tree_->header() : table_->horizontalHeader();
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = me->position().toPoint();
        const int s = h->logicalIndexAt(p);
        const int x = p.x() - h->sectionViewportPosition(s);
        // Only a left press more than 4 pixels from both edges can begin a drag: in a section 100
        // wide, from 5 to 95. The press is still passed on, so a plain click sorts as usual.
        dragSection_ = me->button() == Qt::LeftButton && s >= 0 && x > 4 && x < h->sectionSize(s) - 4 ? s : -1;
        dragStart_ = p;
        return false;
    }
    if (event->type() == QEvent::MouseMove && dragSection_ >= 0) {
        const auto *me = static_cast<QMouseEvent *>(event);
        // The button was let go where no release event reached the header, so the drag that was
        // waiting is dropped.
        if (!(me->buttons() & Qt::LeftButton)) {
            dragSection_ = -1;
            return false;
        }
        // Below the system's drag distance this is still a click with an unsteady hand, and the
        // header goes on handling it.
        if ((me->position().toPoint() - dragStart_).manhattanLength() < QApplication::startDragDistance())
            return false;
        const GridColumn *c = shownColumn(dragSection_);
        Field *f = model_.fieldAt(dragSection_);
        // The field's name comes from the column's definition or, without one, from the dataset. A
        // column with no field cannot be grouped by and starts no drag.
        const QString field = c ? c->field : f ? f->name() : QString();
        dragSection_ = -1;
        if (field.isEmpty())
            return false;
        auto *datos = new QMimeData;
        datos->setData(kMimeColumna, field.toUtf8());
        // CajaAgrupar::propia() compares this pointer to tell its own grid's columns from those of
        // other grids. It is a property and not data, as it means something only inside this
        // program.
        datos->setProperty("wexa_grid", QVariant::fromValue<QObject *>(this));
        auto *arrastre = new QDrag(h);
        arrastre->setMimeData(datos);
        // Returns only once the drag has ended, so a drop has already set the grouping by then.
        // dragSection_ was cleared before, so mouse moves in between cannot start a second drag.
        arrastre->exec(Qt::MoveAction);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        dragSection_ = -1;
    return false;
}

void DataGrid::setGroupByBoxVisible(bool on)
{
    groupBox_->setVisible(on);
    updateGroupBox();
}

bool DataGrid::isGroupByBoxVisible() const
{
    // isHidden() tells what was asked for the box itself, so the answer is right even before the
    // window is on screen, when isVisible() would still be false.
    return !groupBox_->isHidden();
}

void DataGrid::updateGroupBox()
{
    const int i = groupField_.isEmpty() ? -1 : model_.columnOf(groupField_);
    QString titulo = groupField_;
    // The button shows the column's caption when the model has the field, otherwise the field's
    // name. Button and hint take turns: one while grouped, the other while not.
    if (i >= 0)
        titulo = model_.headerData(i, Qt::Horizontal).toString();
    groupButton_->setText(titulo + QStringLiteral("  ✕"));
    groupButton_->setVisible(!groupField_.isEmpty());
    groupHint_->setVisible(groupField_.isEmpty());
}

QMenu *DataGrid::quickMenu() const
{
    // Null when no menu is open: the menu deletes itself on closing and the guarded pointer
    // notices.
    return menu_.data();
}

void DataGrid::setQuickCustomization(bool on)
{
    quick_ = on;
}

// Without columns of its own the grid shows every visible field: they become its columns, so
// that one of them can be hidden or moved.
void DataGrid::ensureColumns()
{
    if (!columns_.isEmpty())
        return;
    QList<GridColumn> todas;
    for (int i = 0; i < model_.columnCount(); ++i)
        if (Field *f = model_.fieldAt(i)) {
            GridColumn c;
            c.field = f->name();
            // Takes over the present width, so that turning the fields into columns does not
            // change how the grid looks.
            c.width = table_->horizontalHeader()->sectionSize(i);
            todas << c;
        }
    columns_ = todas;
    applyColumns();
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    ensureColumns();
    if (column < 0 || column >= columns_.size() || columns_.at(column).visible == visible)
        return;
    // The last column shown stays.
    if (!visible && std::count_if(columns_.begin(), columns_.end(), [](const GridColumn &c) { return c.visible; }) <= 1)
        return;
    // The grouping is taken off while the column is still in the model; a grid cannot stay grouped
    // by a column it no longer shows.
    if (!visible && columns_.at(column).field.compare(groupField_, Qt::CaseInsensitive) == 0)
        setGroupField({});
    columns_[column].visible = visible;
    applyColumns();
    emit columnsCustomized();
}

// Both numbers are places in columns_, hidden columns included, and to is the place after the
// move: A, B, C, D with from 0 and to 2 becomes B, C, A, D.
void DataGrid::moveColumn(int from, int to)
{
    ensureColumns();
    if (from < 0 || from >= columns_.size() || to < 0 || to >= columns_.size() || from == to)
        return;
    columns_.move(from, to);
    applyColumns();
    emit columnsCustomized();
}

void DataGrid::showQuickMenu(const QPoint &pos)
{
    // Fields shown without definitions have no place in columns_ to act on, so they become columns
    // before the clicked section is looked up.
    ensureColumns();
    QHeaderView *h = stack_->currentWidget() == tree_ ? tree_->header() : table_->horizontalHeader();
    const int seccion = h->logicalIndexAt(h->mapFrom(this, pos));
    // From here on the menu works with the place in columns_ and not with the section, -1 when the
    // click fell outside the captions.
    const int actual = seccion >= 0 && seccion < shown_.size() ? shown_.at(seccion) : -1;
    if (menu_)
        menu_->close();
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("menuColumnas"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = m;
    if (isGroupByBoxVisible()) {
        if (actual >= 0 && columns_.at(actual).kind == GridColumn::Kind::Data) {
            const QString field = columns_.at(actual).field;
            m->addAction(QStringLiteral("Agrupar por esta columna"), this, [this, field] { setGroupField(field); });
        }
        if (!groupField_.isEmpty())
            m->addAction(QStringLiteral("Quitar agrupación"), this, [this] { setGroupField({}); });
        m->addSeparator();
    }
    if (actual >= 0) {
        // The neighbours shown on each side, skipping the hidden columns between.
        int izquierda = actual - 1, derecha = actual + 1;
        // With A, B hidden and C clicked, actual is 2 and izquierda ends at 0, so the move gives
        // C, A, B and C is seen to change places with A. Moving by one would only pass the hidden
        // B and show no effect.
        while (izquierda >= 0 && !columns_.at(izquierda).visible)
            --izquierda;
        while (derecha < columns_.size() && !columns_.at(derecha).visible)
            ++derecha;
        // The places are copied into the action because popup() returns at once and the choice
        // comes after this method has ended.
        QAction *a = m->addAction(QStringLiteral("Mover a la izquierda"), this,
                                  [this, actual, izquierda] { moveColumn(actual, izquierda); });
        a->setEnabled(izquierda >= 0);
        a = m->addAction(QStringLiteral("Mover a la derecha"), this, [this, actual, derecha] { moveColumn(actual, derecha); });
        a->setEnabled(derecha < columns_.size());
        m->addSeparator();
    }
    const int visibles = int(std::count_if(columns_.begin(), columns_.end(), [](const GridColumn &c) { return c.visible; }));
    for (int i = 0; i < columns_.size(); ++i) {
        const GridColumn &c = columns_.at(i);
        QString titulo = c.caption;
        // The name falls back in steps: the column's caption, the label of the dataset's field
        // and, failing both, the field's name.
        if (titulo.isEmpty() && dataset())
            if (Field *f = dataset()->findField(c.field))
                titulo = f->displayLabel();
        if (titulo.isEmpty())
            titulo = c.field;
        QAction *a = m->addAction(titulo);
        a->setCheckable(true);
        // Checked before the signal is connected; the other way round, building the menu would
        // itself call setColumnVisible().
        a->setChecked(c.visible);
        // The entry of the last visible column is disabled, matching the refusal in
        // setColumnVisible().
        a->setEnabled(!(c.visible && visibles <= 1));
        connect(a, &QAction::toggled, this, [this, i](bool on) { setColumnVisible(i, on); });
    }
    m->popup(mapToGlobal(pos));
}

void DataGrid::setFilterRowVisible(bool on)
{
    // While the row is hidden its boxes may lag behind the columns, so they are placed again when
    // it changes.
    filterRow_->setVisible(on);
    placeOverlays();
}

bool DataGrid::isFilterRowVisible() const
{
    return !filterRow_->isHidden();
}

void DataGrid::setFilterText(int column, const QString &text)
{
    if (column < 0 || column >= filterEdits_.size())
        return;
    // Setting the text from code does not start the typing timer, so the filter is applied
    // directly. The column counts as shown in the view, not as placed in columns_.
    filterEdits_.at(column)->setText(text);
    applyFilter();
}

QString DataGrid::filterText(int column) const
{
    return column >= 0 && column < filterEdits_.size() ? filterEdits_.at(column)->text() : QString();
}

void DataGrid::clearFilter()
{
    // All boxes are emptied first and the filter is applied once, rather than after each box.
    for (QLineEdit *e : filterEdits_)
        e->clear();
    applyFilter();
}

void DataGrid::applyFilter()
{
    // Enter or a call from code may come while the typing timer runs; stopping it keeps the same
    // filter from being applied a second time.
    filterTimer_.stop();
    Dataset *ds = dataset();
    if (!ds)
        return;
    QList<FilterEntry> entries;
    QList<QPair<int, QString>> local;
    for (int i = 0; i < filterEdits_.size(); ++i) {
        Field *f = model_.fieldAt(i);
        const QString text = filterEdits_.at(i)->text();
        // Columns without a field, boxes with nothing but blanks and disabled boxes take no part
        // in the filter.
        if (!f || text.trimmed().isEmpty() || !filterEdits_.at(i)->isEnabled())
            continue;
        entries << FilterEntry{f->name(), f->type(), text};
        local << qMakePair(f->index(), text.trimmed());
    }
    runGuarded([&] {
        if (ds->sql().isEmpty()) {
            // A table without a statement: the same texts as plain "contains" over what is shown.
            if (local.isEmpty()) {
                ds->setFiltered(false);
            } else {
                // The list is captured by value because the dataset keeps the function after this
                // method ends. A record must match every box: with "ab" and "12" typed, "Cable"
                // and "X123" pass, while "Cable" and "X13" do not.
                ds->setFilter([local](Dataset &d) {
                    for (const auto &e : local)
                        if (!d.field(e.first).displayText().contains(e.second, Qt::CaseInsensitive))
                            return false;
                    return true;
                });
                ds->setFiltered(true);
            }
        } else {
            const FilterCondition c = buildFilterCondition(entries);
            // Done also when no box has text, so that the condition built from empty entries takes
            // the place of the one before.
            ds->setFilterCondition(c.sql, c.params);
        }
        // Reached only when nothing above has thrown, so listeners hear of filters that were
        // really set.
        emit filterApplied();
    });
}

void DataGrid::setFooterVisible(bool on)
{
    // The row has to be shown before scheduleFooter() is called, which does nothing for a hidden
    // footer.
    footerRow_->setVisible(on);
    placeOverlays();
    scheduleFooter();
}

bool DataGrid::isFooterVisible() const
{
    return !footerRow_->isHidden();
}

QString DataGrid::footerText(int column) const
{
    return column >= 0 && column < footerLabels_.size() ? footerLabels_.at(column)->text() : QString();
}

void DataGrid::scheduleFooter()
{
    // Starting a running timer only restarts it, so this can be called for every changed row at
    // little cost.
    if (!footerRow_->isHidden())
        footerTimer_.start();
}

void DataGrid::refreshFooter()
{
    footerTimer_.stop();
    // Numbers this round, which makes answers still on their way from earlier rounds out of date.
    ++footerRun_;
    Dataset *ds = dataset();
    // The columns with a figure, and the kind each asks for.
    QList<int> columns;
    QList<Dataset::SummaryRequest> asked;
    for (int i = 0; i < footerLabels_.size(); ++i) {
        footerLabels_.at(i)->clear();
        const GridColumn *c = shownColumn(i);
        Field *f = model_.fieldAt(i);
        // Only a column with a definition, a field and a chosen figure is asked for, and only of
        // an open dataset that can be read more than forward. The other labels stay blank.
        if (!c || !f || c->footer == GridColumn::Footer::None || !ds || !ds->isActive() || ds->isForwardOnly())
            continue;
        const Dataset::SummaryKind kind = c->footer == GridColumn::Footer::Sum     ? Dataset::SummaryKind::Sum
                                          : c->footer == GridColumn::Footer::Count ? Dataset::SummaryKind::Count
                                          : c->footer == GridColumn::Footer::Min   ? Dataset::SummaryKind::Min
                                          : c->footer == GridColumn::Footer::Max   ? Dataset::SummaryKind::Max
                                                                                   : Dataset::SummaryKind::Average;
        columns << i;
        asked << Dataset::SummaryRequest{kind, f->name()};
    }
    if (asked.isEmpty())
        return;
    // A result read on a session of its own and not held whole: the server figures the footer
    // there while the user already scrolls the first rows.
    if (ds->ownSession() && !ds->isAllFetched()) {
        // If run 5 is waiting for the server and a new filter starts run 6, the answer to run 5
        // finds another number and is dropped instead of overwriting newer figures.
        const int run = footerRun_;
        QPointer<DataGrid> self(this);
        runGuarded([&] {
            ds->summariesLater(asked, [self, run, columns, asked](const QVariantList &figures, const QString &error) {
                // The answer may come after the grid has been deleted, hence the guarded pointer,
                // which has to be tested before footerRun_ is read.
                if (!self || self->footerRun_ != run)
                    return;
                if (!error.isEmpty()) {
                    showErrorMessage(error);
                    return;
                }
                // Figures come in the order asked, so k joins column, kind and value. Should the
                // list be shorter, value() gives a null and not an access past its end.
                for (int k = 0; k < columns.size(); ++k)
                    self->showFooterFigure(columns[k], asked[k].kind, figures.value(k));
            });
        });
        return;
    }
    for (int k = 0; k < columns.size(); ++k) {
        QVariant v;
        // Each figure is guarded by itself: one that fails leaves its own label blank and the rest
        // are still shown.
        if (runGuarded([&] { v = ds->summary(asked[k].kind, asked[k].field); }))
            showFooterFigure(columns[k], asked[k].kind, v);
    }
}

void DataGrid::showFooterFigure(int column, Dataset::SummaryKind kind, const QVariant &v)
{
    const GridColumn *c = shownColumn(column);
    Field *f = model_.fieldAt(column);
    // Checked again because a figure can arrive later than the request, when the columns may have
    // changed.
    if (!c || !f || column >= footerLabels_.size())
        return;
    QString text;
    // A count always shows a number, 0 for a null value; other figures leave the label blank when
    // null, as a sum over nothing might be.
    if (kind == Dataset::SummaryKind::Count) {
        text = c->footerFormat.isEmpty() ? QString::number(v.toLongLong()) : formatNumber(v, c->footerFormat);
    } else if (!v.isNull()) {
        // The footer's own format goes first, then the column's, then the field's; only a number
        // with none of them gets one of the masks below. Values that are not numbers, such as the
        // latest date, are written by the field itself.
        QString mask = c->footerFormat;
        if (mask.isEmpty())
            mask = c->displayFormat.isEmpty() ? f->displayFormat() : c->displayFormat;
        if (f->isNumber())
            text = formatNumber(v, mask.isEmpty() ? (f->isInteger() ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00"))
                                                  : mask);
        else
            text = f->format(v);
    }
    footerLabels_.at(column)->setText(text);
}

// ---------------------------------------------------------------------------------------------
// Grouping and the current record

void DataGrid::setGroupField(const QString &field)
{
    groupField_ = field;
    updateGroupBox();
    if (field.isEmpty()) {
        // The table becomes the current view first, since placeOverlays() and syncCurrent() go by
        // the view on show.
        stack_->setCurrentWidget(table_);
        if (groups_) {
            // The tree lets go of the model before it is deleted.
            tree_->setModel(nullptr);
            delete groups_;
            groups_ = nullptr;
        }
        placeOverlays();
        syncCurrent();
        return;
    }
    if (!groups_) {
        groups_ = new GroupModel(&model_, this);
        tree_->setModel(groups_);
        // The tree's selection model is made by setModel(), so this has to be connected anew each
        // time a GroupModel is created.
        connect(tree_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &cur) { currentFromView(cur); });
        // Connected after setModel(), so the tree has dealt with the reset before this runs. A
        // reset closes the groups and loses the current row, and both are put back here.
        connect(groups_, &QAbstractItemModel::modelReset, this, [this] {
            tree_->expandAll();
            syncCurrent();
        });
    }
    groups_->setGroupColumn(model_.columnOf(field));
    // The widths are copied on each grouping, as the tree's sections may not have followed what
    // the user did in the table.
    for (int i = 0; i < model_.columnCount(); ++i)
        tree_->header()->resizeSection(i, table_->horizontalHeader()->sectionSize(i));
    stack_->setCurrentWidget(tree_);
    placeOverlays();
    syncCurrent();
}

void DataGrid::syncCurrent()
{
    Dataset *ds = dataset();
    if (!ds || syncing_ || dying_)
        return;
    // Setting the current index makes the view report a new row; with the flag up,
    // currentFromView() ignores it and the dataset is not moved in return.
    syncing_ = true;
    const int row = ds->isActive() ? ds->recNo() : -1;
    if (stack_->currentWidget() == tree_ && groups_) {
        // A closed dataset gives row -1 and so an invalid index, and the tree is left as it is.
        const QModelIndex i = groups_->indexOfSource(row);
        if (i.isValid()) {
            tree_->setCurrentIndex(i.siblingAtColumn(qMax(0, tree_->currentIndex().column())));
            tree_->scrollTo(i);
        }
    } else if (row >= 0 && row < model_.rowCount()) {
        // Keeps the column the user was in, so a change of record does not jump to the first one;
        // without a current cell, -1 becomes 0. A row the model has not read yet is left alone.
        const int col = qMax(0, table_->currentIndex().column());
        table_->setCurrentIndex(model_.index(row, col));
    }
    syncing_ = false;
}

void DataGrid::currentFromView(const QModelIndex &index)
{
    Dataset *ds = dataset();
    // While records come and go the view shifts its current row by itself; that is not the
    // user moving to another record (which would post or drop the one being inserted).
    if (syncing_ || removing_ || model_.isChangingRows() || !ds || !ds->isActive() || !index.isValid())
        return;
    if (dying_)
        return;
    // The tree's row is a position inside its group and has to be translated to the dataset's
    // record. A group row gives -1 and moves nothing.
    const int row = stack_->currentWidget() == tree_ && groups_ ? groups_->sourceRow(index) : index.row();
    // Moving to another column of the same record must not call setRecNo(), which would post its
    // edits.
    if (row < 0 || row == ds->recNo())
        return;
    // Leaving a record posts it; a refused post keeps the user on it.
    if (!runGuarded([&] { ds->setRecNo(row); }) || ds->recNo() != row)
        QTimer::singleShot(0, this, &DataGrid::syncCurrent);
}

} // namespace wexa
