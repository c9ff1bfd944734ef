/*
 * Configures DialogoHistoria for the history of incoming declarations by handing it two SQL texts,
 * the titles and the columns; the class adds no behaviour of its own. The "historia" procedure
 * takes the document number, and "qInforme" then reads the rows marked with the current backend's
 * process id. Running the two on different connections would therefore miss the rows just written.
 */
#include "discharges/reportedescargasimportaciones.h"

#include "app/forms/textossql.h"

namespace wexa {

// historiadescargakey is the only sort key, so the listing depends on the order in which the
// procedure numbers its rows.
const TextosPantalla TReporteDescargasImportaciones::Sql{{
    .unidad = QStringLiteral("ReporteDescargasImportaciones"),
    .clase = QStringLiteral("TReporteDescargasImportaciones"),
    .titulo = QStringLiteral("Reporte Descargas Importaciones"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("historia"), QStringLiteral("call dbo.historiadescargasp(:documento)")},
        {QStringLiteral("qInforme"),
         QStringLiteral("select * from historiadescarga where sesion = pg_backend_pid() order by historiadescargakey")},
    }}};

namespace {

QList<GridColumn> columnas()
{
    auto c = [](const char *campo, const char *titulo = nullptr, const char *formato = nullptr) {
        return DialogoHistoria::columna(campo, titulo, formato);
    };
    // The width is set while TipoColumna is the only column, since last() would mean another one
    // after the appends below.
    QList<GridColumn> l{c("TipoColumna")};
    l.last().width = 190;
    // The query selects every field, so this list decides which ones are named for the grid and in
    // what order; a new field of historiadescarga needs an entry here. A title is given where the
    // heading differs from the field, as INCORPORADOT does with "Incorporado en UMT". Two titles
    // hold accented letters, so the file's encoding matters.
    l << c("PedimentoEntrada") << c("FechaEntrada", nullptr, "dd/mm/yyyy") << c("ClavePedimentoEntrada")
      << c("Partida") << c("fraccion") << c("NoParte") << c("PaisOrigenImportacion") << c("ValorComercialImportacion")
      << c("ValorAduanalImportacion") << c("Descripcion") << c("Cantidad") << c("Unidad") << c("saldo") << c("origen")
      << c("Incorporado") << c("INCORPORADOT", "Incorporado en UMT") << c("UMT") << c("Desperdiciado") << c("Mermado")
      << c("NumeroPedimento") << c("FechaSalida", nullptr, "dd/mm/yyyy") << c("TipoOperacion")
      << c("ClavePedimentoExpo", "ClavePedimentoExportación") << c("PartidaExportacion") << c("FraccionExportacion")
      << c("CodigoSalida") << c("descripcionsalida", "Descripcion Salida") << c("CantidadExportada")
      << c("ValorComercialExportacion") << c("PaisDestinoExportacion") << c("Factura")
      << c("FechaFactura", nullptr, "dd/mm/yyyy") << c("PedimentoES") << c("ClavePedimentoES") << c("NumeroParteES")
      << c("componente", "Componente") << c("mes", "Mes") << c("anio", "Año") << c("lote", "Lote")
      << c("fechaES", "Fecha ES");
    return l;
}

} // namespace

TReporteDescargasImportaciones::TReporteDescargasImportaciones(const EntornoPantalla &entorno, QWidget *owner)
    : DialogoHistoria(entorno, Sql, QStringLiteral("ReporteDescargasImportaciones"),
                      QStringLiteral("Reporte Descargas Importaciones"), columnas(), owner)
{
}

} // namespace wexa
