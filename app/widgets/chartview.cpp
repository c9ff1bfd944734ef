/*
 * Draws a dataset as bars, lines or a pie, with one series for each visible value field and one
 * category for each record. Changes of data, kind, fields or visibility end in rebuild(), which
 * reads all the rows again and puts a new QChart in place of the current one. For that reason
 * whatever must outlast a chart, such as its title and legend side, is kept in members.
 * valueFields_, visible_ and values_ share one index per series.
 */
#include "app/widgets/chartview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QToolButton>
#include <QValueAxis>

namespace wexa {

// The base makes the first chart; rebuild() replaces it (and frees the one it replaces).
ChartView::ChartView(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
}

void ChartView::setDataSource(DataSource *source)
{
    // The subscriptions to the former source go before the new ones are added. Cursor moves are
    // not subscribed, as they change nothing drawn.
    links_.clear();
    source_ = source;
    if (source) {
        links_.push_back(source->rowsReset.subscribe([this] { rebuild(); }));
        links_.push_back(source->datasetReplaced.subscribe([this] { rebuild(); }));
        links_.push_back(source->rowChanged.subscribe([this](int) { rebuild(); }));
        links_.push_back(source->rowRemoved.subscribe([this](int) { rebuild(); }));
        links_.push_back(source->rowsFetched.subscribe([this](int, int) { rebuild(); }));
    }
    rebuild();
}

void ChartView::setKind(Kind k)
{
    kind_ = k;
    rebuild();
}

void ChartView::setCategoryField(const QString &field)
{
    categoryField_ = field;
    rebuild();
}

void ChartView::addValueField(const QString &field, const QString &caption, bool visible)
{
    // Both lists grow together, so that visible_.at(i) speaks for field i. Each call rebuilds, so
    // adding three fields builds the chart three times.
    valueFields_ << qMakePair(field, caption);
    visible_ << visible;
    rebuild();
}

void ChartView::clearValueFields()
{
    valueFields_.clear();
    visible_.clear();
    rebuild();
}

void ChartView::setSeriesVisible(int index, bool visible)
{
    // An index outside the list, or a state already set, costs no rebuild.
    if (index < 0 || index >= visible_.size() || visible_.at(index) == visible)
        return;
    visible_[index] = visible;
    rebuild();
}

void ChartView::setToolBoxVisible(bool on)
{
    if (on && !toolBox_) {
        toolBox_ = new QToolButton(this);
        toolBox_->setObjectName(QStringLiteral("toolBox"));
        toolBox_->setText(QStringLiteral("Diagrama"));
        toolBox_->setPopupMode(QToolButton::InstantPopup);
        toolMenu_ = new QMenu(toolBox_);
        toolBox_->setMenu(toolMenu_);
        // Filled at each opening, so the ticks and series follow changes made through the setters.
        connect(toolMenu_, &QMenu::aboutToShow, this, &ChartView::fillToolMenu);
        toolBox_->adjustSize();
        toolBox_->move(4, 4);
    }
    if (toolBox_) {
        toolBox_->setVisible(on);
        toolBox_->raise();
    }
}

// The diagrams, then the series, each as it stands now.
void ChartView::fillToolMenu()
{
    toolMenu_->clear();
    const std::pair<Kind, const char *> tipos[] = {{Kind::Bars, "Barras"}, {Kind::Lines, "Lineas"}, {Kind::Pie, "Pastel"}};
    for (const auto &[k, texto] : tipos) {
        QAction *a = toolMenu_->addAction(QString::fromUtf8(texto));
        a->setCheckable(true);
        a->setChecked(kind_ == k);
        const Kind elegido = k;
        connect(a, &QAction::triggered, this, [this, elegido] { setKind(elegido); });
    }
    toolMenu_->addSeparator();
    const QStringList names = seriesNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = toolMenu_->addAction(names.at(i));
        a->setCheckable(true);
        a->setChecked(visible_.at(i));
        connect(a, &QAction::triggered, this, [this, i](bool on) { setSeriesVisible(i, on); });
    }
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    if (toolBox_)
        toolBox_->raise();
}

void ChartView::setTitle(const QString &title)
{
    // Stored for the next rebuild() and applied to the present chart, which makes a rebuild
    // unnecessary.
    title_ = title;
    chart()->setTitle(title);
}

void ChartView::setLegendAlignment(Qt::Alignment alignment)
{
    legendAlignment_ = alignment;
    chart()->legend()->setAlignment(alignment);
}

QStringList ChartView::seriesNames() const
{
    QStringList out;
    Dataset *ds = source_ ? source_->dataset() : nullptr;
    for (const auto &v : valueFields_) {
        // The given caption wins, then the field's label, then the bare field name when there is
        // no dataset or no such field.
        QString name = v.second;
        if (name.isEmpty()) {
            const Field *f = ds ? ds->findField(v.first) : nullptr;
            name = f ? f->displayLabel() : v.first;
        }
        out << name;
    }
    return out;
}

QStringList ChartView::visibleSeriesNames() const
{
    const QStringList names = seriesNames();
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        if (visible_.at(i))
            out << names.at(i);
    return out;
}

void ChartView::rebuild()
{
    auto *c = new QChart();
    c->setTitle(title_);
    c->legend()->setAlignment(legendAlignment_);
    categories_.clear();
    values_.clear();
    Dataset *ds = source_ ? source_->dataset() : nullptr;
    const Field *cat = ds && ds->isActive() ? ds->findField(categoryField_) : nullptr;
    // If a condition fails, the chart stays empty but for its title. A forward-only dataset is
    // left out because rows are read by number, once for the categories and once more for each
    // series.
    if (ds && ds->isActive() && !ds->isForwardOnly() && cat && !valueFields_.isEmpty()) {
        // A field the dataset lacks stays in the list as null and plots as 0.0, which keeps the
        // positions equal to those of valueFields_.
        QList<const Field *> vf;
        for (const auto &v : valueFields_)
            vf << ds->findField(v.first);
        for (int r = 0; r < ds->recordCount(); ++r)
            categories_ << cat->format(ds->valueAt(r, cat->index()));
        for (const Field *f : vf) {
            QList<double> vals;
            for (int r = 0; r < ds->recordCount(); ++r)
                vals << (f ? ds->valueAt(r, f->index()).toDouble() : 0.0);
            values_ << vals;
        }
        const QStringList names = seriesNames();
        // Positions of the visible series: with visible_ at true, false, true it holds 0 and 2.
        QList<int> shown;
        for (int s = 0; s < values_.size(); ++s)
            if (visible_.at(s))
                shown << s;
        if (kind_ == Kind::Pie && shown.size() == 1) {
            auto *pie = new QPieSeries();
            for (int r = 0; r < categories_.size(); ++r)
                pie->append(categories_.at(r), values_.at(shown.first()).at(r));
            c->addSeries(pie);
        } else if (kind_ == Kind::Pie) {
            // One ring per series, the first outside; the rings take the outer ring's colours
            // and only it is in the legend.
            QPieSeries *outer = nullptr;
            for (int i = 0; i < shown.size(); ++i) {
                auto *pie = new QPieSeries();
                pie->setName(names.at(shown.at(i)));
                // Two series give a step of 0.35: the first ring runs from 0.9 in to 0.55, the
                // second from 0.55 to 0.2. The innermost hole is 0.2 whatever the number of rings.
                const double step = 0.7 / double(shown.size());
                pie->setPieSize(0.9 - step * i);
                pie->setHoleSize(0.9 - step * (i + 1));
                for (int r = 0; r < categories_.size(); ++r)
                    pie->append(categories_.at(r), values_.at(shown.at(i)).at(r));
                // Added before brushes and markers are touched: the chart's theme colours the
                // slices and the legend makes its markers at this point.
                c->addSeries(pie);
                if (!outer) {
                    outer = pie;
                    continue;
                }
                for (int r = 0; r < pie->count(); ++r)
                    pie->slices().at(r)->setBrush(outer->slices().at(r)->brush());
                for (QLegendMarker *m : c->legend()->markers(pie))
                    m->setVisible(false);
            }
        } else if (kind_ == Kind::Bars) {
            auto *bars = new QBarSeries();
            for (int s : shown) {
                auto *set = new QBarSet(names.at(s));
                for (double v : values_.at(s))
                    *set << v;
                bars->append(set);
            }
            c->addSeries(bars);
            auto *x = new QBarCategoryAxis();
            x->append(categories_);
            // An axis must belong to the chart before a series is attached to it.
            c->addAxis(x, Qt::AlignBottom);
            bars->attachAxis(x);
            auto *y = new QValueAxis();
            c->addAxis(y, Qt::AlignLeft);
            bars->attachAxis(y);
        } else {
            auto *x = new QBarCategoryAxis();
            x->append(categories_);
            c->addAxis(x, Qt::AlignBottom);
            auto *y = new QValueAxis();
            c->addAxis(y, Qt::AlignLeft);
            for (int s : shown) {
                auto *line = new QLineSeries();
                line->setName(names.at(s));
                // The row number is the x value, and the category axis puts its labels at 0, 1, 2
                // and so on: row 2 falls on the third category.
                for (int r = 0; r < values_.at(s).size(); ++r)
                    line->append(r, values_.at(s).at(r));
                c->addSeries(line);
                line->attachAxis(x);
                line->attachAxis(y);
            }
        }
    }
    QChart *old = chart();
    // setChart() hands the former chart back to the caller, so it is deleted here, after the view
    // has let go of it.
    setChart(c);
    delete old;
}

} // namespace wexa
