#pragma once

#include "app/data/datasource.h"

#include <QChartView>
#include <QPointer>

namespace wexa {

// A chart of a dataset on Qt Charts: one category field along the axis and one series per
// value field (bars, lines or, for the first value field alone, a pie). It redraws when the
// dataset is read again or its records change.
class ChartView : public QChartView {
    Q_OBJECT
public:
    enum class Kind { Bars, Lines, Pie };

    explicit ChartView(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setKind(Kind k);
    Kind kind() const { return kind_; }
    void setCategoryField(const QString &field);
    void addValueField(const QString &field, const QString &caption = {});
    void clearValueFields();
    void setTitle(const QString &title);
    void rebuild();

    // What the chart shows now: the categories and, per series, its values.
    QStringList categories() const { return categories_; }
    QList<QList<double>> seriesValues() const { return values_; }
    QStringList seriesNames() const;

private:
    QPointer<DataSource> source_;
    Kind kind_ = Kind::Bars;
    QString categoryField_;
    QList<QPair<QString, QString>> valueFields_;
    QString title_;
    QStringList categories_;
    QList<QList<double>> values_;
    std::vector<Subscription> links_;
};

} // namespace wexa
