/*
 * Flattens a pivot grid's cube into a plain table and writes it as a workbook. The checks and the
 * company header come first, then the expanded row and column items are taken once and drive all
 * that follows. Title lines, column formats and body lines share one column order, caption columns
 * first and then one cell per data field within each column item, so a change to one of those
 * loops must be made in the others.
 */
#include "app/export/exportarcubo.h"

#include "app/data/error.h"
#include "app/data/pivot.h"
#include "app/export/exportarconsulta.h"
#include "app/export/formularios.h"
#include "app/export/libroexcel.h"
#include "app/widgets/pivotgrid.h"

namespace wexa {

QString ExportarCuboExcel(const QString &archivo, PivotGrid *cubo)
{
    if (!cubo)
        throw Error(QStringLiteral("No hay un cubo para exportar."));
    const QStringList encabezado = EncabezadoReporte(cubo);
    if (encabezado.isEmpty())
        throw Error(QStringLiteral("Conectese a la empresa antes de exportar el cubo a Excel."));
    const QString destino = TWexaLibroExcel::ConExtensionXlsx(archivo);

    PivotCube &cube = cubo->cube();
    const QList<PivotItem> rows = cube.expandedItems(PivotAxis::Rows);
    const QList<PivotItem> cols = cube.expandedItems(PivotAxis::Columns);
    const int depthRows = cube.depth(PivotAxis::Rows), depthCols = cube.depth(PivotAxis::Columns);
    const QStringList data = cube.dataFields();
    // At least one cell per column item, even without data fields; the f < data.size() tests below
    // then keep data[f] in range.
    const int fields = std::max<int>(1, static_cast<int>(data.size()));
    const int captionColumns = std::max(1, depthRows);
    const QStringList rowFields = cube.fieldsIn(PivotArea::Row);

    // Title lines: one per column field, then the data fields' captions when there are several
    // (or no column field); the row fields' captions on the last one.
    const int lines = std::max(1, depthCols + (data.size() > 1 || depthCols == 0 ? 1 : 0));
    // Two column fields and three data fields give three lines, the last for the data captions;
    // two column fields and one data field give two.
    QList<QVariantList> titles(lines);
    for (int line = 0; line < lines; ++line) {
        QVariantList &t = titles[line];
        for (int c = 0; c < captionColumns; ++c)
            t << (line == lines - 1 && c < rowFields.size() ? cube.caption(rowFields[c]) : QString());
        for (const PivotItem &c : cols)
            for (int f = 0; f < fields; ++f) {
                if (line >= depthCols)
                    t << (f < data.size() ? cube.caption(data[f]) : QString());
                else if (c.level == 0)
                    t << (line == 0 ? QStringLiteral("Total general") : QString());
                else
                    t << (line + 1 <= c.level ? cube.itemText(PivotAxis::Columns, c, line + 1) : QString());
            }
    }
    QStringList first;
    for (const QVariant &v : titles.first())
        first << v.toString();

    // Each field's sums at the scale of its grand total, as the grid shows them.
    QList<FormatoColumna> formatos(captionColumns);
    for (int c = 0; c < cols.size(); ++c)
        for (int f = 0; f < fields; ++f) {
            // The last row and column items stand for the grand total; the emptiness tests guard
            // last(). A total of scale 2 gives "#,##0.00", no total or scale 0 gives "#,##0".
            const auto total = f < data.size() && !rows.isEmpty() && !cols.isEmpty() ? cube.value(rows.last(), cols.last(), f)
                                                                                      : std::nullopt;
            const int escala = total ? total->scale() : 0;
            formatos << FormatoDeCampo(FieldType::Numeric, escala > 0 ? QStringLiteral("#,##0.") + QString(escala, QLatin1Char('0'))
                                                                      : QStringLiteral("#,##0"));
        }
    TWexaLibroExcel libro(destino, first, encabezado, formatos);
    for (int line = 1; line < lines; ++line)
        libro.Agregar(titles[line]);
    // A row's member at a level: a number as a number (a quantity or a line number the rows are
    // grouped by), anything else, and a subtotal's caption, as the grid writes it.
    const auto miembro = [&](const PivotItem &r, int l) -> QVariant {
        if (r.level == 0)
            return l == 1 ? QStringLiteral("Total general") : QString();
        if (l > r.level)
            return QString();
        // A subtotal of level 2 still gives its level 1 member by value; its own level takes the
        // caption text.
        if (!(r.total && l == r.level)) {
            const QVariant v = cube.memberValue(PivotAxis::Rows, r, l);
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::Double:
                return v;
            default:
                if (v.metaType() == QMetaType::fromType<Decimal>())
                    return v;
            }
        }
        return cube.itemText(PivotAxis::Rows, r, l);
    };
    for (const PivotItem &r : rows) {
        QVariantList out;
        for (int l = 1; l <= captionColumns; ++l)
            out << miembro(r, l);
        for (const PivotItem &c : cols)
            for (int f = 0; f < fields; ++f) {
                const auto v = f < data.size() ? cube.value(r, c, f) : std::nullopt;
                // A combination without a value stays an empty cell, not a zero.
                out << (v ? QVariant::fromValue(*v) : QVariant());
            }
        libro.Agregar(out);
    }
    libro.Guardar();
    return destino;
}

} // namespace wexa
