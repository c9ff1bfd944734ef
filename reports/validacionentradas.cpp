/*
 * Compares, material by material, the quantities in the import lines with those received in the
 * warehouse over a period, and loads new warehouse entries from a workbook. comprobar() gives one
 * period to three queries, one per tab, and ends on the comparison. cargarEntradas() empties a
 * staging table, lets the wizard fill it, stamps the rows and has a procedure take them over.
 * Staged rows are told apart by the process number of the database connection, so every step of a
 * load has to use that same connection.
 */
#include "reports/validacionentradas.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "app/forms/piezas.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/rejillas.h"
#include "app/widgets/dbcontrols.h"
#include "app/wizard/asistentecargadlg.h"
#include "app/forms/informebase.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>

namespace {

// The columns of the import lines that the first tab lists, in the view's order.
const char *const kColumnasImportacion[] = {
    "Aduana", "Patente", "Documento", "Fecha de pago", "Tipo de operacion", "Codigo de proveedor",
    "Clave de Pedimento", "Nombre Proveedor", "RFC/TAX ID", "tc", "IVA", "DTA", "Prevalidacion", "Numero de parte",
    "Descripcion mercancia", "Fraccion Arancelaria", "Cantidad importada comercial", "Unidad de medida comercial",
    "Valor en aduana", "Valor en dolares", "Pais Origen", "Tasa IGI", "Saldo en Unidad Comercial",
    "Cantidad en Unidad Tarifa", "Valor comercial", "Monto IGI", "Monto IVA", "Tasa Cuota Compensatoria",
    "Monto Cuota Compensatoria", "Tasa IVA", "Secuencia del pedimento", "Forma de pago IGI", "Forma de pago IVA",
    "Forma de pago CC", "Categoria", "Unidad de medida tarifa", "Numero de Factura", "Fecha de Factura",
    "Pais Vendedor", "DESCARGA", "PedimentoOriginal", "Lote", "Complemento 1", "Complemento 2", "Complemento 3",
    "COVE", "CNT", "pu", "Saldo en pesos valorcomercial", "Saldo en pesos de IVA", "partidakey", "ipedimentokey",
    "Usuario Modifico", "Fecha Modificacion"};

// Turns the table into a select list such as "Aduana", "Patente". The quotes are required:
// PostgreSQL folds unquoted names to lower case, and many of these hold spaces or a slash. Names
// are not escaped, so none may contain a double quote.
QString columnasImportacion()
{
    QStringList l;
    for (const char *c : kColumnasImportacion)
        l << QLatin1Char('"') + QString::fromUtf8(c) + QLatin1Char('"');
    return l.join(QStringLiteral(", "));
}

} // namespace

// Handles the one period that the shared function is not asked for and passes the rest on. The
// caller may use desde and hasta only when the result is true.
bool PeriodoValidacionEntradas(const QString &texto, const QDate &hoy, QDate &desde, QDate &hasta)
{
    if (texto == QStringLiteral("5 AÑOS")) {
        // Both ends belong to the period: on 15 June 2024 it runs from 15 June 2019 to 15 June
        // 2024. From 29 February, addYears() falls back to the 28th when the target year is not a
        // leap year.
        desde = hoy.addYears(-5);
        hasta = hoy;
        return true;
    }
    return wexa::PeriodoPredefinido(texto, hoy, desde, hasta);
}

using wexa::piezas::Comando;
using wexa::piezas::Declarar;
using wexa::piezas::Fecha;
using wexa::piezas::Lista;
using wexa::piezas::ListaLibre;

// The casts to date drop the time of day, so rows from the last afternoon of the period still
// count. In qComprobacion a material imported as 100 and 50 and received as 120 shows 150, 120 and
// a difference of -30; negative means less received than imported. One with no receipts shows 0 in
// the warehouse column. Rows without a material code on both sides stay on separate lines, as null
// never equals null in the join. vaciar, sellar and InsetaEntradas all pick rows by
// pg_backend_pid().
const wexa::TextosPantalla TfrmValidacionAlmacenEntradas::Sql{{
    .unidad = QStringLiteral("ValidacionAlmacenEntradas"),
    .clase = QStringLiteral("TfrmValidacionAlmacenEntradas"),
    .titulo = QStringLiteral("Validacion de entradas de almacen"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qImportaciones"),
         QStringLiteral("select ") + columnasImportacion()
             + QStringLiteral(" from v_importaciones where \"Fecha de pago\"::date between :desde and :hasta"
                              " order by \"Fecha de pago\", \"Documento\", \"Secuencia del pedimento\"")},
        {QStringLiteral("qEntradas"),
         QStringLiteral("select facturacompra, fechafactura, codigomaterial, cveproveedor, cantidad, umc, archivo, usuario"
                        " from entradasalmacen where fechafactura::date between :desde and :hasta"
                        " order by fechafactura, entradakey")},
        // Both sides of the join multiply each other, and a material on one side only drops out.
        // Each side is summed on its own before the join, so neither is counted once per row of
        // the other, and a material found on one side only still shows.
        {QStringLiteral("qComprobacion"),
         QStringLiteral("with importado as (select \"Numero de parte\" as clave, sum(\"Cantidad importada comercial\") as cantidad"
                        "   from v_importaciones where \"Fecha de pago\"::date between :desde and :hasta"
                        "  group by \"Numero de parte\"),"
                        " recibido as (select codigomaterial as clave, sum(cantidad) as cantidad from entradasalmacen"
                        "   where fechafactura::date between :desde and :hasta group by codigomaterial)"
                        " select coalesce(i.clave, e.clave) as \"Numero de parte\","
                        " coalesce(i.cantidad, 0) as \"Cantidad Importada\", coalesce(e.cantidad, 0) as \"Cantidad Almacen\","
                        " coalesce(e.cantidad, 0) - coalesce(i.cantidad, 0) as \"Diferencia Almacen\""
                        " from importado i full outer join recibido e on i.clave = e.clave"
                        " order by coalesce(i.clave, e.clave)")},
        {QStringLiteral("vaciar"), QStringLiteral("delete from entradasalmacentemp where sesion = pg_backend_pid()")},
        {QStringLiteral("sellar"),
         QStringLiteral("update entradasalmacentemp set archivo = :archivo, usuario = :usuario"
                        " where sesion = pg_backend_pid()")},
        {QStringLiteral("InsetaEntradas"), QStringLiteral("call insetaentradas(pg_backend_pid())")},
    },
    .modulos = {QStringLiteral("AsistenteCarga")}}};

// Each data source is tied to its own dataset, and Declarar() pairs each dataset with its key in
// Sql, so the names given there must match the table above.
TfrmValidacionAlmacenEntradas::TfrmValidacionAlmacenEntradas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qImportaciones(&conexion()), qEntradas(&conexion()), qComprobacion(&conexion()),
      dsImportaciones(&qImportaciones), dsEntradas(&qEntradas), dsComprobacion(&qComprobacion)
{
    setObjectName(QStringLiteral("frmValidacionAlmacenEntradas"));
    setWindowTitle(QStringLiteral("Validacion de entradas de almacen"));
    Declarar(Sql, {{&qImportaciones, "qImportaciones"}, {&qEntradas, "qEntradas"}, {&qComprobacion, "qComprobacion"}});

    using namespace wexa::formas;
    // The form is described as nested pieces, and the addresses passed along, such as &cxGrid1,
    // receive the widgets as they are built. The members are therefore usable only after this
    // call. The order of the three pages matters to comprobar(), which selects one by number.
    Forma(*this).construir(contenido(), Pila{.piezas = {
        Etiqueta{.texto = "Validacion de entradas de almacen", .nombre = "Label1", .letra = Letra::Titulo},
        Grupo{.titulo = "Filtros:", .nombre = "Panel2", .piezas = {Fila{.piezas = {
            Propio{.widget = cbFechas = ListaLibre("cbFechas", {"HOY", "ESTE MES", "ESTE AÑO", "EL AÑO PASADO", "5 AÑOS"})},
            Fecha("Desde:", "desde", desde, 0), Fecha("Hasta:", "hasta", hasta, 0),
            Comando("Comprobar", "cxButton1", &cxButton1, [this] { comprobar(); }), Espacio{.estirar = 1}}}}},
        Paginas{.nombre = "cxPageControl1", .guardar = &cxPageControl1, .paginas = {
            {.titulo = "Importaciones", .piezas = {Lista("cxGrid1", &cxGrid1, &dsImportaciones)}},
            {.titulo = "Entradas de almacen", .piezas = {Pila{.nombre = "cxTabSheet2", .piezas = {
                Boton{.texto = "Cargar entradas", .nombre = "cxButton2", .guardar = &cxButton2,
                      .alPulsar = [this] { cargarEntradas(); }, .alinear = Qt::AlignLeft},
                Lista("cxGrid2", &cxGrid2, &dsEntradas,
                      {{QStringLiteral("facturacompra"), QStringLiteral("Factura de compra")},
                       {QStringLiteral("fechafactura"), QStringLiteral("Fecha factura")},
                       {QStringLiteral("codigomaterial"), QStringLiteral("Codigo Material")},
                       {QStringLiteral("cveproveedor"), QStringLiteral("Cve Proveedor")},
                       {QStringLiteral("cantidad"), QStringLiteral("cantidad")},
                       {QStringLiteral("umc"), QStringLiteral("UMC")},
                       {QStringLiteral("archivo"), QStringLiteral("archivo")},
                       {QStringLiteral("usuario"), QStringLiteral("usuario")}})}}}},
            {.titulo = "Comprobacion Inventario", .piezas = {Lista("cxGrid3", &cxGrid3, &dsComprobacion)}}},
            .estirar = 1}}});
    declararPeriodo(desde, hasta);
    // Connected once desde and hasta exist, because the handler writes to both. Choosing a period
    // only fills the dates; the queries wait for the Comprobar button.
    connect(cbFechas, &QComboBox::currentTextChanged, this, [this] { aplicarPeriodo(); });
}

void TfrmValidacionAlmacenEntradas::aplicarPeriodo()
{
    QDate a, b;
    // A text that names no period leaves the dates as they were. The results go to local variables
    // first, so the editors are touched only on success.
    if (!PeriodoValidacionEntradas(cbFechas->currentText(), QDate::currentDate(), a, b))
        return;
    desde->setDate(a);
    hasta->setDate(b);
}

void TfrmValidacionAlmacenEntradas::comprobar()
{
    // An empty date is passed as an empty QVariant and not as an invalid date. Compared with null,
    // between is true for no row.
    const QVariant a = desde->isNull() ? QVariant() : QVariant(desde->date());
    const QVariant b = hasta->isNull() ? QVariant() : QVariant(hasta->date());
    // The three queries share the same two parameters, so the totals compared are those of the
    // rows listed on the other two tabs.
    for (wexa::Dataset *q : {&qImportaciones, &qEntradas, &qComprobacion}) {
        q->close();
        q->setParam(QStringLiteral("desde"), a);
        q->setParam(QStringLiteral("hasta"), b);
        q->open();
    }
    // Done after the queries are open, since the widths are taken from the contents.
    for (wexa::DataGrid *g : {cxGrid1, cxGrid2, cxGrid3})
        g->tableView()->resizeColumnsToContents();
    // Pages count from zero, so 2 is Comprobacion Inventario.
    cxPageControl1->setCurrentIndex(2);
}

// The steps depend on their order: empty the staging rows, let the wizard load, stamp, insert,
// commit, and refresh the list. An error in any statement is thrown and skips the rest.
void TfrmValidacionAlmacenEntradas::cargarEntradas()
{
    // The same connection serves the statements and the wizard. On another one pg_backend_pid()
    // would differ, and the loaded rows would not be found.
    QSqlDatabase db = conexion().db();
    auto ejecutar = [&db](const QString &sql, const QVariantMap &valores = {}) {
        QSqlQuery q(db);
        // A call cannot be prepared by the driver: it goes as it stands, having no values.
        bool hecho;
        // Whether there are values decides the path: vaciar and InsetaEntradas go directly, sellar
        // is prepared. Keys are given without the colon, which is added when binding.
        if (valores.isEmpty()) {
            hecho = q.exec(sql);
        } else {
            q.prepare(sql);
            for (auto it = valores.begin(); it != valores.end(); ++it)
                q.bindValue(QLatin1Char(':') + it.key(), it.value());
            hecho = q.exec();
        }
        if (!hecho)
            throw wexa::Error::deSql(q.lastError());
    };
    // Leftovers of an earlier load on this connection would otherwise be stamped and inserted
    // together with the new ones.
    ejecutar(Sql[QStringLiteral("vaciar")]);
    QString archivo;
    {
        // The wizard lives only in this block. Its file name is copied out before it is destroyed.
        TAsistenteCarga asistente(this, db);
        asistente.TableItems1.TableName = QStringLiteral("EntradasAlmacenTemp");
        // The list is replaced whole by columns the user need not map. archivo and usuario are
        // among them because sellar fills them after the load.
        asistente.NoObligatorios->clear();
        asistente.NoObligatorios->addItems({QStringLiteral("entradaKeyTemp"), QStringLiteral("archivo"),
                                            QStringLiteral("usuario"), QStringLiteral("sesion")});
        asistente.tabla = QStringLiteral("EntradasAlmacenTemp");
        MostrarModal(&asistente);
        archivo = asistente.nucleo().archivo;
    }
    // The wizard leaves the workbook it read with the data module, as every load does.
    dm().archivoAsistente = archivo;
    // Stamping and inserting form one unit: commit() is reached only if both succeed. It opens
    // after the wizard has closed, so no transaction of this method is held while the user works.
    wexa::Transaction tx(db);
    // Only the file name is stored, without its folder: /cargas/enero.xlsx becomes enero.xlsx.
    ejecutar(Sql[QStringLiteral("sellar")],
             {{QStringLiteral("archivo"), QFileInfo(dm().archivoAsistente).fileName()},
              {QStringLiteral("usuario"), dm().usuario}});
    ejecutar(Sql[QStringLiteral("InsetaEntradas")]);
    tx.commit();
    qEntradas.close();
    // The list is read again only with a full period; otherwise it stays closed until comprobar()
    // runs. Only qEntradas is refreshed here, so the comparison keeps the figures of the last
    // comprobar().
    if (!desde->isNull() && !hasta->isNull()) {
        qEntradas.setParam(QStringLiteral("desde"), desde->date());
        qEntradas.setParam(QStringLiteral("hasta"), hasta->date());
        qEntradas.open();
    }
}
