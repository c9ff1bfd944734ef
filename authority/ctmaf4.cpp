/*
 * Screen that links CTMA transfers to their regularisations and shows the outcome in two grids,
 * one for the history of applied transfers and one for those still pending. The work is done in
 * the database: Aplicar runs the linking procedure, while VerInformes runs the procedure that
 * fills the history and then reopens both datasets. The two buttons are independent, so what
 * Aplicar changed is seen in the grids only after VerInformes. Everything runs on the screen's own
 * connection, which matters because the history rows are picked by database session.
 */
#include "authority/ctmaf4.h"
#include "app/forms/piezas.h"

#include "app/data/connection.h"
#include "app/export/exportargrid.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/rejillas.h"

#include <QPushButton>
#include <QTabWidget>

// Texts are looked up by these keys, so a renamed key must change at its uses too. In qPendientes
// the pending balance is the quantity used less the sum of its descdirctma rows, taken as 0 when
// there are none: 100 used with 60 regularised leaves 40 and is listed, while 99.9995 regularised
// leaves 0.0005, under the 0.001 limit, and is not. The coalesce around the import's key keeps
// imports whose key is null, which a bare comparison with 'A1' would drop.
const wexa::TextosPantalla TfrmDESCCTMAF4::Sql{{
    .unidad = QStringLiteral("DescargasCTMAF4"),
    .clase = QStringLiteral("TfrmDESCCTMAF4"),
    .titulo = QStringLiteral("Informe F4 CTMA"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("LIGACTMA"), QStringLiteral("call dbo.ligactma()")},
        {QStringLiteral("LLENAHISTORIA"), QStringLiteral("call dbo.llenahistoriadescargosf4ctma()")},
        {QStringLiteral("qHistoria"),
         QStringLiteral("select tipocolumna, documento, fecha, anexo, clavepedimento, saldoctma, utilizado, regularizado,"
                        " material, importacion, fraccion, partida, umc, documentoregularizacion, cantidadregularizada"
                        " from historiaf4ctma where sesion = pg_backend_pid()"
                        " order by fecha, descargakey, tipocolumna collate \"C\", historiaf4ctmakey")},
        // A CTM A transfer of an import of key A1 is linked but never pending.
        {QStringLiteral("qPendientes"),
         QStringLiteral("select * from (select btrim(s.documento) as documento, s.fecha, btrim(ps.anexo) as anexo,"
                        " s.cve_pedimento, round(d.cantutil - coalesce(l.cantidad, 0), 4) as saldoctma, d.cantutil,"
                        " coalesce(l.cantidad, 0) as regularizado, p.clave, i.numero_ped as importacion, d.descargakey"
                        " from descarga d join salidas s on s.salidakey = d.salidalink"
                        " join psalidas ps on ps.psalidakey = d.psalidalink"
                        " join partidas p on p.partidakey = d.pentradalink"
                        " join importaciones i on i.ipedimentokey = p.importacionlink"
                        " left join lateral (select sum(x.cantidad) as cantidad from descdirctma x"
                        " where x.descargakey = d.descargakey) l on true"
                        " where s.cve_pedimento = 'CT' and btrim(ps.anexo) = 'A'"
                        " and coalesce(i.cve_pedimento, '') <> 'A1') t"
                        " where t.saldoctma > 0.001 order by t.fecha, t.documento collate \"C\", t.descargakey")},
    }}};

namespace {

using wexa::piezas::Comando;
using wexa::piezas::Declarar;
using wexa::piezas::Exportar;
using wexa::piezas::Lista;
using wexa::piezas::PaginaLista;

// The transfers applied with the regularisations of each.
QList<wexa::GridColumn> columnasHistoria()
{
    // The first text of each pair is a column name of the qHistoria query, so the two must change
    // together; the second is the heading.
    return {{QStringLiteral("tipocolumna"), QStringLiteral("Tipo Columna")},
            {QStringLiteral("documento"), QStringLiteral("Documento")},
            {QStringLiteral("fecha"), QStringLiteral("Fecha")},
            {QStringLiteral("anexo"), QStringLiteral("Anexo")},
            {QStringLiteral("clavepedimento"), QStringLiteral("Clave Pedimento")},
            {QStringLiteral("saldoctma"), QStringLiteral("Saldo CTMA")},
            {QStringLiteral("utilizado"), QStringLiteral("Utilizado")},
            {QStringLiteral("regularizado"), QStringLiteral("Regularizado")},
            {QStringLiteral("material"), QStringLiteral("Material")},
            {QStringLiteral("importacion"), QStringLiteral("Importacion")},
            {QStringLiteral("fraccion"), QStringLiteral("Fraccion")},
            {QStringLiteral("partida"), QStringLiteral("Partida")},
            {QStringLiteral("umc"), QStringLiteral("UMC")},
            {QStringLiteral("documentoregularizacion"), QStringLiteral("Documento Regularizacion")},
            {QStringLiteral("cantidadregularizada"), QStringLiteral("Cantidad Regularizada")}};
}

} // namespace

TfrmDESCCTMAF4::TfrmDESCCTMAF4(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qHistoria(&conexion(), this), qPendientes(&conexion(), this),
      dsHistoria(&qHistoria, this), dsPendientes(&qPendientes, this)
{
    setObjectName(QStringLiteral("frmDESCCTMAF4"));
    setWindowTitle(QStringLiteral("Informe F4 CTMA"));
    // The names tie each dataset to its query in Sql; VerInformes later opens both without setting
    // a text.
    Declarar(Sql, {{&qHistoria, "qHistoria"}, {&qPendientes, "qPendientes"}});
    using namespace wexa::formas;
    // Building the form fills the grid and button pointers passed by address, which VerInformes
    // relies on. No dataset is opened here.
    Forma(*this).construir(contenido(), Pila{.piezas = {
        Etiqueta{.texto = "Informe F4 CTMA", .nombre = "Label1", .letra = Letra::Titulo},
        Paginas{.nombre = "cxPageControl1", .guardar = &cxPageControl1, .paginas = {
            PaginaLista("F4 APLICADOS",
                        {Comando("APLICAR ", "btnAplicar", &btnAplicar, [this] { Aplicar(); }),
                         Comando("Ver Informes", "btnVerInformes", &btnVerInformes, [this] { VerInformes(); }),
                         Comando("Exportar", "btnExportarHistoria", &btnExportarHistoria, Exportar(this, cxGrid1))},
                        Lista("cxGrid1", &cxGrid1, &dsHistoria, columnasHistoria())),
            PaginaLista("Pendientes de regularizar",
                        {Comando("Exportar", "btnExportarPendientes", &btnExportarPendientes, Exportar(this, cxGrid2))},
                        Lista("cxGrid2", &cxGrid2, &dsPendientes))},
            .estirar = 1}}});
}

// Leaves the open datasets as they are, so the grids go on showing the earlier rows. The closing
// message is reached only if execSql does not throw.
void TfrmDESCCTMAF4::Aplicar()
{
    wexa::Dataset paso(&conexion());
    paso.setSql(Sql[QStringLiteral("LIGACTMA")]);
    paso.execSql();
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}

void TfrmDESCCTMAF4::VerInformes()
{
    // The history is this connection's own rows.
    wexa::Dataset paso(&conexion());
    // Must run before qHistoria opens, and on the same connection: the query keeps only rows whose
    // sesion equals pg_backend_pid(), so rows written through another connection would not appear.
    paso.setSql(Sql[QStringLiteral("LLENAHISTORIA")]);
    paso.execSql();
    // Closing first makes the queries run again, so a second press shows the new rows and not
    // those already loaded.
    for (wexa::Dataset *q : {&qHistoria, &qPendientes}) {
        q->close();
        q->open();
    }
    // Done after the reopening because the widths are measured on the loaded contents.
    for (wexa::DataGrid *g : {cxGrid1, cxGrid2})
        g->tableView()->resizeColumnsToContents();
    MostrarMensaje(QStringLiteral("Reporte generado"));
}
