#pragma once

// A screen's component printer and its grid print links: the printout of a grid as it shows
// (visible columns in their order, every row, the footer) under the link's report title, shown
// in the modal print preview from which the user prints.

#include "app/printing/gridprint.h"
#include "app/widgets/datagrid.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace wexa {

class GridPrintLink : public QObject {
    Q_OBJECT
public:
    GridPrintLink(DataGrid *grid, QObject *parent);
    DataGrid *grid() const { return grid_; }
    GridPrintSettings settings;
    // The fields that name a row (declaration, line), repeated on every page when the columns go
    // on over further pages; none given: the first column printed.
    QStringList keyFields;
    // The printout of the grid as it is now.
    ReportDocument build() const;

private:
    QPointer<DataGrid> grid_;
};

class ComponentPrinter : public QObject {
    Q_OBJECT
public:
    explicit ComponentPrinter(QObject *parent);
    // A link for the grid; the first one added is the current one.
    GridPrintLink *addLink(DataGrid *grid);
    const QList<GridPrintLink *> &links() const { return links_; }
    GridPrintLink *currentLink() const { return current_; }
    void setCurrentLink(GridPrintLink *link) { current_ = link; }
    // The modal print preview of the current link.
    void Preview(QWidget *parent = nullptr);

private:
    QList<GridPrintLink *> links_;
    GridPrintLink *current_ = nullptr;
};

} // namespace wexa
