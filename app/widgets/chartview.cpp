#include "app/widgets/chartview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QPieSeries>
#include <QValueAxis>

namespace wexa {

ChartView::ChartView(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setChart(new QChart());
}

void ChartView::setDataSource(DataSource *source)
{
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

void ChartView::addValueField(const QString &field, const QString &caption)
{
    valueFields_ << qMakePair(field, caption);
    rebuild();
}

void ChartView::clearValueFields()
{
    valueFields_.clear();
    rebuild();
}

void ChartView::setTitle(const QString &title)
{
    title_ = title;
    chart()->setTitle(title);
}

QStringList ChartView::seriesNames() const
{
    QStringList out;
    Dataset *ds = source_ ? source_->dataset() : nullptr;
    for (const auto &v : valueFields_) {
        QString name = v.second;
        if (name.isEmpty()) {
            const Field *f = ds ? ds->findField(v.first) : nullptr;
            name = f ? f->displayLabel() : v.first;
        }
        out << name;
    }
    return out;
}

void ChartView::rebuild()
{
    auto *c = new QChart();
    c->setTitle(title_);
    categories_.clear();
    values_.clear();
    Dataset *ds = source_ ? source_->dataset() : nullptr;
    const Field *cat = ds && ds->isActive() ? ds->findField(categoryField_) : nullptr;
    if (ds && ds->isActive() && !ds->isForwardOnly() && cat && !valueFields_.isEmpty()) {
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
        if (kind_ == Kind::Pie) {
            auto *pie = new QPieSeries();
            for (int r = 0; r < categories_.size(); ++r)
                pie->append(categories_.at(r), values_.first().at(r));
            c->addSeries(pie);
        } else if (kind_ == Kind::Bars) {
            auto *bars = new QBarSeries();
            for (int s = 0; s < values_.size(); ++s) {
                auto *set = new QBarSet(names.at(s));
                for (double v : values_.at(s))
                    *set << v;
                bars->append(set);
            }
            c->addSeries(bars);
            auto *x = new QBarCategoryAxis();
            x->append(categories_);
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
            for (int s = 0; s < values_.size(); ++s) {
                auto *line = new QLineSeries();
                line->setName(names.at(s));
                for (int r = 0; r < values_.at(s).size(); ++r)
                    line->append(r, values_.at(s).at(r));
                c->addSeries(line);
                line->attachAxis(x);
                line->attachAxis(y);
            }
        }
    }
    QChart *old = chart();
    setChart(c);
    delete old;
}

} // namespace wexa
