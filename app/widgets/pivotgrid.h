#pragma once

// The pivot grid: a pivot cube shown with its four areas of fields above a table of groups and
// sums. Fields move between the filter, row, column and data areas by drag and drop; a field's
// button offers the filter of its values; a group's caption expands or collapses it.

#include "app/data/datasource.h"
#include "app/data/pivot.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QMimeData;
class QTableView;
class QLayout;

class QVBoxLayout;

namespace wexa {

// What the table shows of a cube: the column-header lines on top, then one line per row item;
// row captions on the left, then one column per column item and data field.
class PivotTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };
    enum class Part { Header, Body };

    PivotTableModel(PivotCube &cube, Part part, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void rebuild();
    int headerLines() const { return headerLines_; }
    int captionColumns() const { return captionColumns_; }
    // The item whose caption a cell shows (axis, item), when the cell shows one.
    bool itemAt(const QModelIndex &index, PivotAxis &axis, PivotItem &item) const;
    // What a data cell holds: the exact sum, or null.
    QVariant valueAt(int bodyRow, int column) const;
    // Header cells merged over the columns of one group: (line, first column, width).
    struct Span {
        int line, column, width;
    };
    const QList<Span> &spans() const { return spans_; }

private:
    QString headerText(int line, int column) const;
    // Which header cells share one caption (equal texts for merged neighbours).
    QString groupOf(int line, int column) const;
    QString captionText(int line, int column) const;

    PivotCube &cube_;
    Part part_;
    QList<PivotItem> rows_, cols_;
    int depthRows_ = 0, depthCols_ = 0, fields_ = 0;
    int headerLines_ = 1, captionColumns_ = 1;
    QStringList dataNames_;
    QList<int> scales_;
    QList<Span> spans_;
};

// A button of one field in an area: dragged to move it, clicked to filter its values.
class PivotFieldButton : public QToolButton {
    Q_OBJECT
public:
    PivotFieldButton(const QString &field, const QString &caption, QWidget *parent);
    const QString &field() const { return field_; }
    // What a drag of this button carries.
    QMimeData *mimeData() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QString field_;
    QPoint pressed_;
};

// One of the four areas: its fields' buttons in order, and where a dropped field lands.
class PivotAreaBar : public QFrame {
    Q_OBJECT
public:
    PivotAreaBar(PivotArea area, const QString &title, QWidget *parent);
    PivotArea area() const { return area_; }
    void setFields(const QList<PivotFieldButton *> &buttons);
    QList<PivotFieldButton *> buttons() const { return buttons_; }

signals:
    void fieldDropped(const QString &field, wexa::PivotArea area, int position);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int positionAt(const QPoint &point) const;
    PivotArea area_;
    QLayout *layout_;
    QList<PivotFieldButton *> buttons_;
};

class PivotGrid : public QWidget {
    Q_OBJECT
public:
    explicit PivotGrid(QWidget *parent = nullptr);
    ~PivotGrid() override;

    PivotCube &cube() { return cube_; }
    // The rows come from the dataset behind the source, again whenever it opens.
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    // Reads the dataset's rows now (as the source's opening does).
    void reload();

    // "Expandir Todo".
    void expandAll();
    // Opens the filter of a field's values (the field button's click).
    void showFilter(const QString &field);

    PivotAreaBar *areaBar(PivotArea area) const;
    QTableView *headerView() const { return headerView_; }
    QTableView *bodyView() const { return bodyView_; }
    PivotTableModel *headerModel() const { return header_; }
    PivotTableModel *bodyModel() const { return body_; }

signals:
    // A failure the user should read (a sum too large, a dataset that cannot be read).
    void failed(const QString &message);

private:
    void buildAreaBars();
    QVBoxLayout *buildTables();
    void rebuild();
    void cellClicked(const QModelIndex &index);
    void syncWidths();

    PivotCube cube_;
    QPointer<DataSource> source_;
    std::vector<Subscription> links_;
    PivotAreaBar *bars_[4];
    QTableView *headerView_;
    QTableView *bodyView_;
    PivotTableModel *header_;
    PivotTableModel *body_;
    bool rebuilding_ = false;
};

} // namespace wexa
