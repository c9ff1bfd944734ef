#pragma once

#include "app/data/datasetmodel.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QWidget>

class QHelpEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QStackedWidget;
class QTreeView;

namespace wexa {

class GroupModel;

// One column of a data grid.
struct GridColumn {
    enum class Kind { Data, Button, Icon };
    enum class Footer { None, Sum, Count, Min, Max, Average };

    QString field;
    QString caption;            // empty: the field's display label
    int width = 0;              // pixels; 0: the view's default
    QString displayFormat;      // empty: the field's own
    bool readOnly = false;
    bool visible = true;
    Kind kind = Kind::Data;
    QString buttonText;         // a button column's caption on every row
    QHash<QString, QIcon> icons;   // an icon column: the icon of each value (as text)
    Footer footer = Footer::None;
    QString footerFormat;       // empty: the column's format ("#,##0.00" style); counts as integers
    // A pick list: the text shown for each stored value, in the order the drop-down offers them.
    QList<QPair<QVariant, QString>> pickList;
};

// A delegate's tooltip of a cell (`celda` as the delegate paints it): the whole text when the
// cell is too narrow for it, no tip when it shows it whole. Every grid and the pivot grid answer so.
bool TextoCortadoEnTip(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &celda);

// The table view of a grid: it shows a text in place of rows when there are none.
class GridTableView : public QTableView {
    Q_OBJECT
public:
    explicit GridTableView(QWidget *parent = nullptr);
    void setEmptyText(const QString &t) { emptyText_ = t; viewport()->update(); }
    const QString &emptyText() const { return emptyText_; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString emptyText_;
};

// The data grid over a dataset: captions, widths, formats, sorting by the column headers,
// a filter row whose texts become a condition with parameters on the server, footer
// summaries over the whole result, grouping by one column, button and icon columns,
// read-only and editable cells and an empty text. Large results are read in blocks as the
// user scrolls (give the dataset a fetch block).
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return model_.dataSource(); }
    Dataset *dataset() const { return model_.dataset(); }

    // Columns; without any, every visible field is shown as it is.
    int addColumn(const GridColumn &column);
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return columns_; }
    GridColumn &column(int index) { return columns_[index]; }
    int columnOf(const QString &field) const;   // visible column of the field, -1 if none
    void applyColumns();                        // after changing column(i)

    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }
    void setEmptyText(const QString &text);
    QString emptyText() const { return table_->emptyText(); }

    // The filter row: one text per visible column, applied shortly after typing stops.
    void setFilterRowVisible(bool on);
    bool isFilterRowVisible() const;
    void setFilterText(int column, const QString &text);   // as if typed (applied at once)
    QString filterText(int column) const;
    void clearFilter();
    void applyFilter();

    // The footer.
    void setFooterVisible(bool on);
    bool isFooterVisible() const;
    QString footerText(int column) const;
    void refreshFooter();

    // Grouping by one column (the whole result is read to group it); empty: no grouping.
    void setGroupField(const QString &field);
    const QString &groupField() const { return groupField_; }

    // The group-by box above the rows: a column header dropped on it groups the rows by that
    // column; while grouped it shows the column, whose button ungroups.
    void setGroupByBoxVisible(bool on);
    bool isGroupByBoxVisible() const;
    QWidget *groupByBox() const { return groupBox_; }
    QToolButton *groupByButton() const { return groupButton_; }

    // The quick customization of the columns: the header's context menu shows or hides each
    // column, moves the one under the pointer and, with the group-by box, groups by it.
    void setQuickCustomization(bool on);
    bool hasQuickCustomization() const { return quick_; }
    QMenu *quickMenu() const;   // the menu shown, while it is open
    void setColumnVisible(int column, bool visible);   // index in columns()
    void moveColumn(int from, int to);                  // indexes in columns()

    DatasetModel *model() { return &model_; }
    GridTableView *tableView() const { return table_; }
    QTreeView *groupView() const { return tree_; }
    // What a visible row or cell shows (used by exports of what the grid shows).
    QString cellText(int row, int column) const { return model_.displayText(row, column); }

signals:
    void buttonClicked(int column, int row);
    void filterApplied();
    void columnsCustomized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class GridDelegate;
    void buildGroupBox();
    void setUpViews();
    void connectHeaders();
    void connectModel();
    void rebuildOverlays();
    void placeOverlays();
    void syncCurrent();
    void currentFromView(const QModelIndex &index);
    void scheduleFooter();
    void showFooterFigure(int column, Dataset::SummaryKind kind, const QVariant &figure);
    const GridColumn *shownColumn(int viewColumn) const;
    void showQuickMenu(const QPoint &pos);
    void ensureColumns();
    // Widens the columns to their captions (in two lines at most) and to the values without
    // blanks of the rows from `firstRow` on (of the first ones read); never narrows one.
    void fitColumns(int firstRow);
    void updateGroupBox();
    bool headerEvent(QEvent *event);

    DatasetModel model_;
    QList<GridColumn> columns_;
    QList<int> shown_;             // index in columns_ of each model column
    GridTableView *table_;
    QTreeView *tree_;
    QStackedWidget *stack_;
    QWidget *filterRow_;
    QWidget *footerRow_;
    QList<QLineEdit *> filterEdits_;
    QList<QLabel *> footerLabels_;
    GroupModel *groups_ = nullptr;
    QString groupField_;
    QWidget *groupBox_;
    QLabel *groupHint_;
    QToolButton *groupButton_;
    QPointer<QMenu> menu_;
    bool quick_ = false;
    QPoint dragStart_;
    int dragSection_ = -1;
    QTimer filterTimer_;
    QTimer footerTimer_;
    int footerRun_ = 0;   // a figure of an earlier run of the footer arrives too late
    bool readOnly_ = false;
    bool syncing_ = false;
    bool removing_ = false;
    bool dying_ = false;
    QString appliedFilter_;
    std::vector<Subscription> links_;
};

} // namespace wexa
