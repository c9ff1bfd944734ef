/*
 * Turns a grid into a printable report and shows it in the print preview. Preview() has the
 * current link build the report from its grid at that moment, so later changes to the grid need a
 * new call; build() works on a copy of the link's settings and reads columns, rows and footer from
 * the grid.
 */
#include "app/widgets/componentprinter.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/printing/preview.h"
#include "app/widgets/datagrid.h"

#include <QHeaderView>

namespace wexa {

GridPrintLink::GridPrintLink(DataGrid *grid, QObject *parent) : QObject(parent), grid_(grid) {}

ReportDocument GridPrintLink::build() const
{
    GridPrintData data;
    GridPrintSettings s = settings;
    // Without a grid, because none was given or it has been deleted, the report is built from
    // empty data.
    if (!grid_)
        return BuildGridPrint(s, data);
    if (s.font.family().isEmpty() || s.font == QFont())
        s.font = grid_->tableView()->font();
    DatasetModel *model = grid_->model();
    // Every row, also those a grid that reads in blocks has not read yet.
    while (model->canFetchMore({}))
        model->fetchMore({});
    // Model column k is the k-th visible grid column (every visible field without columns).
    QList<const GridColumn *> ofModel;
    for (const GridColumn &c : grid_->columns())
        if (c.visible)
            ofModel << &c;
    QHeaderView *header = grid_->tableView()->horizontalHeader();
    QList<int> logical;
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        // Columns print in their order on screen: with sections standing as 2, 0, 1 and section 0
        // hidden, logical becomes {2, 1}, and printed column 1 reads model column 1.
        const int k = header->logicalIndex(visual);
        if (k < 0 || header->isSectionHidden(k))
            continue;
        if (k < ofModel.size() && ofModel.at(k)->kind == GridColumn::Kind::Button)
            continue;
        GridPrintColumn c;
        c.caption = model->headerData(k, Qt::Horizontal, Qt::DisplayRole).toString();
        c.width = grid_->tableView()->columnWidth(k);
        const Field *f = model->fieldAt(k);
        c.alignment = f ? (f->alignment() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
        // Must be decided before c is appended: without keyFields, the still empty list is what
        // marks the first printed column as key.
        c.key = keyFields.isEmpty() ? data.columns.isEmpty() : f && keyFields.contains(f->name(), Qt::CaseInsensitive);
        data.columns << c;
        logical << k;
    }
    data.rows = model->rowCount();
    // The text function may outlive the grid; the guarded pointer then yields empty text.
    QPointer<DataGrid> grid = grid_;
    data.text = [grid, logical](int row, int column) { return grid ? grid->cellText(row, logical.at(column)) : QString(); };
    if (grid_->isFooterVisible())
        for (int k : logical)
            data.footer << grid_->footerText(k);
    return BuildGridPrint(s, data);
}

ComponentPrinter::ComponentPrinter(QObject *parent) : QObject(parent) {}

GridPrintLink *ComponentPrinter::addLink(DataGrid *grid)
{
    auto *link = new GridPrintLink(grid, this);
    links_ << link;
    if (!current_)
        current_ = link;
    return link;
}

void ComponentPrinter::Preview(QWidget *parent)
{
    if (!current_)
        throw Error(QStringLiteral("No hay una tabla para imprimir."));
    const ReportDocument doc = current_->build();
    PreviewDocument(doc, current_->settings.documentTitle, parent);
}

} // namespace wexa
