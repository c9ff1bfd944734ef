#pragma once

#include "app/data/datasource.h"

#include <QChartView>
#include <QPointer>

class QMenu;
class QToolButton;

namespace wexa {

// A chart of a dataset on Qt Charts: one category field along the axis and one series per
// value field (bars, lines or a pie, one ring per series when several are shown). A series may
// be present but hidden. It redraws when the dataset is read again or its records change. Its
// tool box, when shown, lets the user change the diagram and show or hide each series.
class ChartView : public QChartView {
    Q_OBJECT
public:
    enum class Kind { Bars, Lines, Pie };

    explicit ChartView(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setKind(Kind k);
    Kind kind() const { return kind_; }
    void setCategoryField(const QString &field);
    void addValueField(const QString &field, const QString &caption = {}, bool visible = true);
    void clearValueFields();
    void setSeriesVisible(int index, bool visible);
    bool isSeriesVisible(int index) const { return index >= 0 && index < visible_.size() && visible_.at(index); }
    void setTitle(const QString &title);
    // Where the legend stands; kept when the chart redraws.
    void setLegendAlignment(Qt::Alignment alignment);
    void rebuild();

    // The tool box: a button in the chart's top left corner whose menu ("Barras", "Lineas",
    // "Pastel" and one check per series) changes what the chart draws.
    void setToolBoxVisible(bool on);
    QToolButton *toolBox() const { return toolBox_; }

    // What the chart holds now: the categories and, per series (hidden ones too), its values.
    QStringList categories() const { return categories_; }
    QList<QList<double>> seriesValues() const { return values_; }
    QStringList seriesNames() const;
    // The names of the series it draws, in order.
    QStringList visibleSeriesNames() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<DataSource> source_;
    Kind kind_ = Kind::Bars;
    QString categoryField_;
    QList<QPair<QString, QString>> valueFields_;
    QList<bool> visible_;
    QToolButton *toolBox_ = nullptr;
    QMenu *toolMenu_ = nullptr;
    void fillToolMenu();
    QString title_;
    Qt::Alignment legendAlignment_ = Qt::AlignTop;
    QStringList categories_;
    QList<QList<double>> values_;
    std::vector<Subscription> links_;
};

} // namespace wexa
