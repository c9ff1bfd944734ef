/*
 * Gives DialogoHistoria what sets this report apart: two SQL texts, its titles and its column
 * list. The base class holds all the behaviour, so changes here are changes of data. The
 * "historia" call writes rows for one session and "qInforme" reads back the rows whose sesion is
 * the current backend's process id, so both must run on the same database connection, the call
 * first.
 */
#include "discharges/informedescargos1.h"

#include "app/forms/informebase.h"
#include "app/forms/textossql.h"

namespace wexa {

// PostgreSQL sorts nulls last in ascending order, so `nulls first` is what puts a row without
// fechaentrada ahead of the dated rows of its psalidakey. historiadescargaskey settles ties
// between rows of the same entry date.
const TextosPantalla TfrmInformeDescargos1::Sql{{
    .unidad = QStringLiteral("frmInformeDescargos1"),
    .clase = QStringLiteral("TfrmInformeDescargos1"),
    .titulo = QStringLiteral("Reporte de descarga"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // The dates 0 to 0: a number replaces them by the last ten years and the next one.
        {QStringLiteral("historia"),
         QStringLiteral("call dbo.proc_historiadescargasalida('1899-12-30', '1899-12-30', '', '', :documento)")},
        {QStringLiteral("qInforme"),
         QStringLiteral("select * from historiadescargasalida where sesion = pg_backend_pid()"
                        " order by fechasalida, salida, psalidakey, fechaentrada nulls first, historiadescargaskey")},
    }}};

namespace {

QList<GridColumn> columnas()
{
    // Title and format stay null unless given, so most columns below need only their field name.
    auto c = [](const char *campo, const char *titulo = nullptr, const char *formato = nullptr) {
        return DialogoHistoria::columna(campo, titulo, formato);
    };
    // A quantity, an amount.
    auto q = [&](const char *campo) { return c(campo, nullptr, FormatoCantidad); };
    // The list starts with this one column so that last() still means TipoColumna when its width
    // is set; the rest must be appended afterwards.
    QList<GridColumn> l{c("TipoColumna")};
    l.last().width = 150;
    l << c("TipoOperacion") << c("PedimentoSalida") << c("FechaSalida", nullptr, "dd/mm/yyyy")
      << c("ClavePedimentoSalida") << c("Apartado") << c("CodigoProducto") << c("DescripcionSalida")
      << c("PartidaSalida") << c("FraccionSalida") << q("CantidadSalida") << c("FacturaExportacion", "Factura Salida")
      << c("FechaFacturaExportacion", "Fecha Factura Salida") << c("destino", "Destino") << q("Incorporado")
      << q("Desperdiciado") << q("Mermado") << c("UMCEntrada", "Unidad") << q("TotalDescargado")
      << c("VALORDELADESCARGA", "Valor de la descarga", FormatoImporte) << q("FALTO") << c("NumeroPedimentoEntrada")
      << c("FechaEntrada", nullptr, "dd/mm/yyyy") << c("ClavePedimentoEntrada") << c("CodigoEntrada")
      << c("DescripcionEntrada") << q("CantidadImportada") << c("FacturaImportacion")
      << c("FechaFacturaImportacion", nullptr, "dd/mm/yyyy") << c("Salida") << c("lote");
    return l;
}

} // namespace

TfrmInformeDescargos1::TfrmInformeDescargos1(const EntornoPantalla &entorno, QWidget *owner)
    : DialogoHistoria(entorno, Sql, QStringLiteral("frmInformeDescargos1"), QStringLiteral("Reporte de descarga"),
                      columnas(), owner)
{
}

} // namespace wexa
