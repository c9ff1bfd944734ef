/*
 * Gives the outgoing screens column fitting, a search pattern and row locking with a limited wait.
 */
#include "outgoing/comun.h"

#include "app/data/error.h"
#include "app/data/sqltext.h"
#include "app/widgets/datagrid.h"

#include <QHeaderView>

namespace wexa::salidas {

void AjustarColumnas(DataGrid *grid)
{
    QTableView *t = grid->tableView();
    t->resizeColumnsToContents();
    // A grid 900 wide caps columns at 300; one 240 wide still allows 120, not 80.
    const int tope = qMax(120, grid->width() / 3);
    for (int c = 0; c < t->model()->columnCount(); ++c)
        if (t->columnWidth(c) > tope)
            t->setColumnWidth(c, tope);
    // Buttons keep the width they were given: their text is no cell content.
    int visible = 0;
    // The view's index advances on visible columns only, so hidden ones must not be counted.
    for (const GridColumn &c : grid->columns()) {
        if (!c.visible)
            continue;
        if (c.kind == GridColumn::Kind::Button && c.width > 0)
            t->setColumnWidth(visible, c.width);
        ++visible;
    }
}

QString PatronContiene(const QString &texto)
{
    QString t = texto;
    // Backslashes go first, or those added for % and _ would be doubled: 5%_a becomes %5\%\_a%.
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

PgResult BloquearFilas(const QSqlDatabase &db, const QString &sql, const QVariantHash &valores, const QString &ocupada)
{
    // The true limits the setting to the current transaction.
    execParams(db, QStringLiteral("select set_config('lock_timeout', '5s', true)"), {});
    try {
        return execNamed(db, sql, valores);
    } catch (const Error &e) {
        // 55P03 is PostgreSQL's code for a lock not obtained; other errors pass through unchanged.
        if (e.codigo() == QLatin1String("55P03"))
            throw Error(ocupada);
        throw;
    }
}

} // namespace wexa::salidas
