/*
 * Draws dataset records as cards and keeps the view's current card and the dataset's cursor on the
 * same row, in both directions. A card chosen in the view sets recNo; a cursor moved elsewhere
 * arrives through the source's currentChanged at sync(), which makes that card current. syncing_
 * breaks the loop between the two. The delegate sizes and paints the cards from the columns of the
 * view's model.
 */
#include "app/widgets/cardview.h"

#include "app/widgets/messages.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace wexa {

namespace {

class CardDelegate : public QStyledItemDelegate {
public:
    CardDelegate(CardView *view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // One line for each column, or one when there are none. The 12 pixels are 3 outside and 3
        // inside the border, above and below: 4 columns at 16 pixels give 4 * 16 + 12 = 76.
        const int lines = qMax(1, view_->datasetModel()->columnCount());
        return QSize(view_->cardWidth(), lines * option.fontMetrics.height() + 12);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const QRect r = option.rect.adjusted(3, 3, -3, -3);
        const bool selected = option.state & QStyle::State_Selected;
        p->setPen(option.palette.color(QPalette::Mid));
        p->setBrush(selected ? option.palette.color(QPalette::Highlight).lighter(170) : option.palette.color(QPalette::Base));
        p->drawRoundedRect(r, 4, 4);
        p->setPen(option.palette.color(QPalette::Text));
        const int lh = option.fontMetrics.height();
        int y = r.top() + 3;
        const QStringList lines = view_->cardLines(index.row());
        for (const QString &line : lines) {
            p->drawText(QRect(r.left() + 6, y, r.width() - 12, lh), Qt::AlignLeft | Qt::AlignVCenter,
                        option.fontMetrics.elidedText(line, Qt::ElideRight, r.width() - 12));
            y += lh;
        }
        p->restore();
    }

private:
    CardView *view_;
};

} // namespace

CardView::CardView(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // Holds because the cards all have one line per column, so the size of one serves for the
    // rest.
    setUniformItemSizes(true);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new CardDelegate(this));
    // setModel() makes the selection model, so the connection to its currentChanged must come
    // after this line.
    setModel(&model_);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &cur) {
        Dataset *ds = model_.dataset();
        if (syncing_ || !ds || !cur.isValid() || cur.row() == ds->recNo())
            return;
        runGuarded([&] { ds->setRecNo(cur.row()); });
    });
    // A reset leaves the view without a current card; this puts it back on the dataset's row.
    connect(&model_, &QAbstractItemModel::modelReset, this, &CardView::sync);
    connect(&model_, &DatasetModel::failed, this, [](const QString &m) { showErrorMessage(m); });
}

void CardView::setDataSource(DataSource *source)
{
    model_.setDataSource(source);
    current_ = source ? source->currentChanged.subscribe([this](int) { sync(); }) : Subscription();
    sync();
}

void CardView::setCardWidth(int w)
{
    cardWidth_ = w;
    doItemsLayout();
}

QStringList CardView::cardLines(int row) const
{
    QStringList out;
    // Trailing blanks (a char(n) column's padding) would only push the text off the card.
    for (int c = 0; c < model_.columnCount(); ++c) {
        QString valor = model_.displayText(row, c);
        while (valor.endsWith(QLatin1Char(' ')))
            valor.chop(1);
        out << model_.headerData(c, Qt::Horizontal).toString() + QStringLiteral(": ") + valor;
    }
    return out;
}

void CardView::sync()
{
    Dataset *ds = model_.dataset();
    if (!ds || syncing_)
        return;
    syncing_ = true;
    const int row = ds->isActive() ? ds->recNo() : -1;
    // A row beyond those the model holds has no card yet, so the current one stays until a later
    // call.
    if (row >= 0 && row < model_.rowCount())
        setCurrentIndex(model_.index(row, 0));
    syncing_ = false;
}

} // namespace wexa
