#pragma once

// The pivot cube: rows of a result held by column, grouped by the values of the fields placed
// in the row and column areas and summed over the fields placed in the data area, with the
// subtotals of every group and the grand totals, in exact decimals. No widgets: the pivot grid
// shows it, the workbook export writes it, the tests and benchmarks drive it alone.
//
// Columns are dictionary-encoded (each distinct value once, each row a small integer code) and
// groups are integer keys made of the members' ranks, so rearranging a million rows is a few
// passes over arrays of integers. The arrangement (areas, order, filters, what is expanded) is
// kept by field name and member value, so it survives the data being loaded again.

#include "app/data/decimal.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace wexa {

class Dataset;

enum class PivotArea { Filter, Row, Column, Data };
enum class PivotAxis { Rows, Columns };

// A field as a screen declares it: its starting area and place there, and whether it is shown.
struct PivotFieldLayout {
    QString name;
    PivotArea area = PivotArea::Filter;
    int position = -1; // within its area; -1: after the others
    bool visible = true;
    QString caption;   // empty: the data's own title for the column
};

// One line of an axis: a member of the field at `level` (1 = outermost), or the grand total
// (level 0). `total` marks the subtotal line that follows an expanded group's members.
struct PivotItem {
    int level = 0;
    int entry = 0;
    bool total = false;
};

class PivotCube : public QObject {
    Q_OBJECT
public:
    explicit PivotCube(QObject *parent = nullptr);
    ~PivotCube() override;

    // ---- fields and their arrangement ----
    void declareField(const PivotFieldLayout &campo);
    // Every field: the declared ones and the columns of the data, in that order.
    QStringList fieldNames() const;
    bool hasField(const QString &field) const;
    QString caption(const QString &field) const;
    PivotArea area(const QString &field) const;
    bool isVisible(const QString &field) const;
    // The visible fields of an area, in their order.
    QStringList fieldsIn(PivotArea area) const;
    // Moves a field to an area, at `position` among that area's fields (-1: last).
    void moveField(const QString &field, PivotArea area, int position = -1);

    // ---- the data ----
    // Loading replaces the rows and keeps the arrangement; until endLoad the cube shows nothing new.
    void beginLoad(const QStringList &names, const QStringList &captions = {});
    void addRow(std::span<const QVariant> values);
    void addRow(const QVariantList &values) { addRow(std::span<const QVariant>(values.constData(), values.size())); }
    void endLoad();
    // Every record of a dataset (read whole unless it is forward only); visible fields only.
    void load(Dataset &dataset);
    void clear();
    qint64 rowCount() const;

    // ---- members, filters and groups ----
    // The distinct values of a field in display order; an empty value (null or blank) first.
    QVariantList members(const QString &field);
    QString memberText(const QVariant &value) const;
    // Members a field's filter leaves out; rows with any left-out value count nowhere.
    void setExcluded(const QString &field, const QVariantList &values);
    QVariantList excluded(const QString &field) const;
    bool isFiltered(const QString &field) const;

    // Whether the group of a member (path: its value and its outer fields' values, outermost
    // first) shows its inner members. Groups start expanded.
    bool isExpanded(const QString &field, const QVariantList &path) const;
    void setExpanded(const QString &field, const QVariantList &path, bool expanded);
    // Every group of a field at once.
    void setFieldExpanded(const QString &field, bool expanded);
    // Every group of every field ("Expandir Todo").
    void expandAll();

    // ---- the result, computed when first asked after a change ----
    // The lines of an axis as shown (collapsed groups as one line), or with every group expanded.
    const QList<PivotItem> &items(PivotAxis axis);
    QList<PivotItem> expandedItems(PivotAxis axis);
    int depth(PivotAxis axis);  // number of fields on the axis
    QStringList dataFields();   // fieldsIn(Data) as the result sums them
    // The member of an item at its level (and its ancestors' by level), its caption, its path.
    QVariant memberValue(PivotAxis axis, const PivotItem &item, int level);
    QString itemText(PivotAxis axis, const PivotItem &item, int level);
    QVariantList path(PivotAxis axis, const PivotItem &item);
    // The group at `level` (1..item.level) that an item lies in, as an item of its own.
    PivotItem ancestor(PivotAxis axis, const PivotItem &item, int level);
    bool itemExpanded(PivotAxis axis, const PivotItem &item);
    // Expands or collapses an item's group.
    void toggle(PivotAxis axis, const PivotItem &item);
    // The sum of a data field over the rows of a row item and a column item; none when no
    // row there has a value.
    std::optional<Decimal> value(const PivotItem &row, const PivotItem &column, int dataField);

    // Computes the result now (the benchmark's "rearrangement").
    void refresh();

signals:
    // The arrangement or the data changed: the result is computed anew when next asked.
    void changed();

private:
    struct Field;
    struct Result;
    struct Axis;
    struct Cells;

    Field *find(const QString &field) const;
    Field &fieldOf(const QString &field);
    int columnOf(const QString &field) const;
    void renumber(PivotArea area);
    void invalidate();
    Result &result();
    void placeFields(Result &r);
    void selectRows(Result &r);
    QString groupKey(const Field &field, const QVariantList &path) const;
    QString canonical(const QVariant &value) const;

    std::vector<std::unique_ptr<Field>> fields_;
    struct Column;
    std::vector<std::unique_ptr<Column>> columns_;
    std::vector<std::unique_ptr<Column>> loading_;
    QStringList loadingCaptions_;
    qint64 rows_ = 0;
    qint64 loadingRows_ = 0;
    std::unique_ptr<Result> result_;
};

} // namespace wexa
