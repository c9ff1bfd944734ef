/*
 * Defines three pivot reports over the view v_descarga, each made of SQL texts and a description
 * that places the view's columns in the areas of a cube. Each constructor calls its static
 * descripcionInforme, which looks its statements up in Sql by name, and passes the finished
 * description to the base form. The two reports by document share CuboPorDocumento and differ in
 * their statements and field lists; the waste report builds its own description and also hooks
 * into the run.
 */
#include "reports/cubosdescarga.h"

#include "app/widgets/pivotgrid.h"

using wexa::DescripcionInforme;
using wexa::PivotArea;
using wexa::PivotFieldLayout;

// The statement has no parameters, so it reads the whole view and not a period. A row passes when
// either quantity is above zero: waste 0 with shrinkage 2 is kept, 0 with 0 is not, and a null
// quantity never makes its side of the "or" true.
const wexa::TextosPantalla TfrmInformeCBA24DesperdicosMermas::Sql{{
    .unidad = QStringLiteral("InformeCBA24DesperdicosMermas"),
    .clase = QStringLiteral("TfrmInformeCBA24DesperdicosMermas"),
    .titulo = QStringLiteral("Cubo de desperdicios y mermas"),
    .base = QStringLiteral("InformeCBA24General"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_descarga"
                               " where \"Cantidad Desperdiciada\" > 0 or \"Cantidad Mermada\" > 0")}},
}};

// Reads Sql, which is built during static initialisation, so it must not be called from a static
// initialiser in another source file, where Sql may not exist yet.
DescripcionInforme TfrmInformeCBA24DesperdicosMermas::descripcionInforme()
{
    DescripcionInforme d;
    d.consulta = Sql[QStringLiteral("qInforme")];
    int i = 0;
    for (const char *f : {"Documento Importacion", "Codigo de Materia Prima", "Descripcion Materia Prima",
                          "Cantidad Importada", "Fraccion de Importacion"})
        d.camposCubo << PivotFieldLayout{QString::fromUtf8(f), PivotArea::Row, i++};
    d.camposCubo << PivotFieldLayout{QStringLiteral("Clave Documento de Salida"), PivotArea::Column, 0};
    d.camposCubo << PivotFieldLayout{QStringLiteral("Cantidad Desperdiciada"), PivotArea::Data, 0}
                 << PivotFieldLayout{QStringLiteral("Cantidad Mermada"), PivotArea::Data, 1};
    const struct {
        const char *campo;
        const char *titulo;
    } filtro[] = {{"Sec. Importacion", ""}, {"Unidad", ""}, {"Clave Pedimento", ""},
                  {"VAL_DOLAR", "Valor dolares desperdicio"}, {"VAL_PESOS", "Valor pesos desperdicio"},
                  {"NomProv", "Nombre Proveedor"}, {"proveedor", "Proveedor"}, {"Fecha de Pago", ""},
                  {"Pesodesperdicio", "Peso desperdicio"}};
    // Positions count within one area, so the counter starts again after the rows; without the
    // reset the nine filter fields would get 5 to 13 instead of 0 to 8.
    i = 0;
    for (const auto &f : filtro)
        d.camposCubo << PivotFieldLayout{QString::fromUtf8(f.campo), PivotArea::Filter, i++, true,
                                       QString::fromUtf8(f.titulo)};
    return d;
}

// descripcionInforme runs before the base form is constructed, which is allowed because it is
// static and uses no member of the object.
TfrmInformeCBA24DesperdicosMermas::TfrmInformeCBA24DesperdicosMermas(const wexa::EntornoPantalla &entorno,
                                                                     QWidget *owner)
    : TfrmInformeCBA24General(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeCBA24DesperdicosMermas"));
    setAntesDeEjecutar([this] { cxDBPivotGrid1->expandAll(); });
}

// Does not touch the grid itself: the groups open because Generar starts a run and the hook set in
// the constructor expands them first. Without that hook this would merely repeat the query.
void TfrmInformeCBA24DesperdicosMermas::ExpandirTodo()
{
    accion([this] { Generar(); });
}

namespace {

// A cube by period or by document: its two runs, its fields in rows, as data and waiting.
DescripcionInforme CuboPorDocumento(const QString &porFecha, const QString &porDocumento,
                                    std::initializer_list<const char *> filas,
                                    std::initializer_list<const char *> filtro)
{
    DescripcionInforme d;
    d.caja = QStringLiteral("Filtro por fechas");
    d.periodo = true;
    d.consulta = porFecha;
    wexa::CorridaInforme documento;
    documento.caja = QStringLiteral("Filtro por pedimento");
    // The name "documento" is the one both qDocumento statements use as :documento, so it can only
    // be renamed in all three places together.
    documento.filtros = {{QStringLiteral("edPedimento"), QStringLiteral("Pedimento:"), QStringLiteral("documento"),
                          wexa::FiltroInforme::Tipo::Texto, {}, {}, true}};
    documento.nombreBoton = QStringLiteral("btnPedimento");
    documento.consulta = porDocumento;
    d.corridas = {documento};
    // The counter restarts for each area. Each list entry adds a layout of its own, so a column
    // belongs in either `filas` or `filtro`, not in both.
    int i = 0;
    for (const char *f : filas)
        d.camposCubo << PivotFieldLayout{QString::fromUtf8(f), PivotArea::Row, i++};
    i = 0;
    for (const char *f : {"Cantidad Incorporada", "Cantidad Desperdiciada", "Cantidad Mermada"})
        d.camposCubo << PivotFieldLayout{QString::fromUtf8(f), PivotArea::Data, i++};
    i = 0;
    for (const char *f : filtro)
        d.camposCubo << PivotFieldLayout{QString::fromUtf8(f), PivotArea::Filter, i++};
    return d;
}

} // namespace

// The cast to date drops any time of day, so a row stamped 15:30 on the last day of the period
// still counts; rows without a payment date are left out. In qDocumento the cast to text gives
// ilike a text operand, and the ICU root collation makes its case folding independent of the
// database's locale, so É matches é.
const wexa::TextosPantalla TfrmInformeCBA24DescargaImportacion::Sql{{
    .unidad = QStringLiteral("InformeCBA24DescargaImportacion"),
    .clase = QStringLiteral("TfrmInformeCBA24DescargaImportacion"),
    .titulo = QStringLiteral("Cubo de descargas por importacion"),
    .base = QStringLiteral("InformeCBA24General"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qFechas"),
                QStringLiteral("select * from v_descarga where \"Fecha de Pago\"::date between :desde and :hasta"
                               " order by \"Fecha de Pago\"")},
               {QStringLiteral("qDocumento"),
                QStringLiteral("select * from v_descarga where \"Documento Importacion\"::text collate \"und-x-icu\" ilike :documento"
                               " order by \"Fecha de Pago\"")}},
}};

DescripcionInforme TfrmInformeCBA24DescargaImportacion::descripcionInforme()
{
    return CuboPorDocumento(Sql[QStringLiteral("qFechas")], Sql[QStringLiteral("qDocumento")],
                            {"Documento Importacion", "Codigo de Materia Prima", "Cantidad Importada", "Saldo", "Unidad",
                             "Documento de Salida", "Codigo del Producto"},
                            {"Cantidad de Salida", "Clave Pedimento", "Descarga Desperdicio",
                             "Descripcion Materia Prima", "Descripcion Producto", "Factura de Salida", "Fecha de Pago",
                             "Fecha de Salida", "Fecha Salida", "Fraccion de Importacion", "Fraccion de Salida",
                             "Pais Destino", "Salida Bloqueada", "Sec. Docuento Salida", "Sec. Importacion",
                             "Unidas de Salida", "Clave Documento de Salida"});
}

TfrmInformeCBA24DescargaImportacion::TfrmInformeCBA24DescargaImportacion(const wexa::EntornoPantalla &entorno,
                                                                         QWidget *owner)
    : TfrmInformeCBA24General(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeCBA24DescargaImportacion"));
}

// Both statements select by the outgoing side. A discharge whose import was paid in one year and
// which left in the next is found under the second year here, and under the first in the import
// cube. Rows without an exit date are missing from the period run but can still be found by
// document.
const wexa::TextosPantalla TfrmInformeCBA24DescargaExportacion::Sql{{
    .unidad = QStringLiteral("InformeCBA24DescargaExportacion"),
    .clase = QStringLiteral("TfrmInformeCBA24DescargaExportacion"),
    .titulo = QStringLiteral("Cubo de descargas por exportacion"),
    .base = QStringLiteral("InformeCBA24General"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qFechas"),
                QStringLiteral("select * from v_descarga where \"Fecha de Salida\"::date between :desde and :hasta"
                               " order by \"Fecha de Salida\"")},
               {QStringLiteral("qDocumento"),
                QStringLiteral("select * from v_descarga where \"Documento de Salida\"::text collate \"und-x-icu\" ilike :documento"
                               " order by \"Fecha de Salida\"")}},
}};

DescripcionInforme TfrmInformeCBA24DescargaExportacion::descripcionInforme()
{
    return CuboPorDocumento(Sql[QStringLiteral("qFechas")], Sql[QStringLiteral("qDocumento")],
                            {"Documento de Salida", "Sec. Docuento Salida", "Clave Documento de Salida",
                             "Codigo del Producto", "Cantidad de Salida", "Unidas de Salida", "Documento Importacion"},
                            {"Unidad", "Descripcion Materia Prima", "Codigo de Materia Prima", "Fraccion de Importacion",
                             "Clave Pedimento", "Fecha de Pago"});
}

TfrmInformeCBA24DescargaExportacion::TfrmInformeCBA24DescargaExportacion(const wexa::EntornoPantalla &entorno,
                                                                         QWidget *owner)
    : TfrmInformeCBA24General(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeCBA24DescargaExportacion"));
}
