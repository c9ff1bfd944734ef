/*
 * Lays out the item line of a national purchase as a smaller set of fields than the fixed-asset
 * line has. Only the commercial value gets a box and a calculator; the dollar and customs values
 * and the duty rate have no box here but are still checked as required. All the work is done in
 * the constructor, which combines field builders of DialogoImportacion with fields described in
 * place. Opening the lists and setting the focus are left to the base class.
 */
#include "incoming/detailimportcn.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QPushButton>

namespace wexa {

using partidas::Calculo;
using partidas::Campo;
using partidas::Control;

const TextosPantalla TDetailImportCN::Sql{{
    .unidad = QStringLiteral("DetailImportCN"),
    .clase = QStringLiteral("TDetailImportCN"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoImportacion"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {},
}};

// camposValores and camposContribuciones are not used here, so nothing in this constructor fills
// members such as edDolares, edAduana or edArancel. Shared code must not count on them for this
// dialog.
TDetailImportCN::TDetailImportCN(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoImportacion(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailImportCN"));
    // A copy is trimmed, so the shared Unidades list stays whole for the other dialogs. Both unit
    // lists below use the trimmed one.
    QStringList unidades = Unidades;
    unidades.removeAll(QStringLiteral("CAJA"));
    unidades.removeAll(QStringLiteral("BOTELLA"));
    // One calculation serves two triggers: leaving the commercial value box and pressing its "="
    // button. Keeping it in one place makes both give the same result.
    const auto calculo = [](ValoresPartida &l, const Tasas &t) { return CalcularDesdeComercialNacional(l, t); };
    auto numero = [](const char *columna, const char *titulo) {
        return Campo{.columna = QString::fromLatin1(columna), .titulo = QString::fromLatin1(titulo), .control = Control::Numero};
    };

    // The false given to camposClave and to campoAccionesArticulo must agree: this dialog has no
    // NICO box.
    construir({
        {.titulo = QStringLiteral("Partidas"), .columna = 0,
         .campos = camposClave(false) + camposCantidades(QStringLiteral("Cantidad Tarifa"), QStringLiteral("Unidad"), unidades)},
        {.titulo = {}, .columna = 1,
         .campos = {{.columna = QStringLiteral("Val_comercial"), .titulo = QStringLiteral("Valor Comercial."),
                     .control = Control::Numero, .alSalir = [this, calculo] { calcular(calculo); },
                     .calculo = Calculo{"btnComercial", "=", calculo, &btnComercial},
                     .requerido = QStringLiteral("Valor comercial, "), .orden = 7, .tomar = partidas::guardar(edComercial)},
                    campoPais(QStringLiteral("Origen"), QStringLiteral("Pais de Origen")),
                    campoProveedor(),
                    campoTasaIva(),
                    numero("Montoiva", "Monto iva"),
                    numero("Fpiva", "Fp iva"),
                    campoCategoria()}},
        {.titulo = QStringLiteral("Datos de Apoyo."), .columna = 2,
         .campos = {{.columna = QStringLiteral("lote"), .titulo = QStringLiteral("Lote:")},
                    {.columna = QStringLiteral("Factura"), .titulo = QStringLiteral("Factura:")},
                    {.columna = QStringLiteral("pident"), .titulo = QStringLiteral("Identificador:")},
                    campoAlmacen(),
                    {.columna = QStringLiteral("FechaFactura"), .titulo = QStringLiteral("Fecha Factura:"),
                     .control = Control::Fecha, .requerido = QStringLiteral("FechaFactura, "), .orden = 10, .soloNulo = true}}},
        {.titulo = QStringLiteral("Observaciones"), .columna = 2,
         .campos = {{.columna = QStringLiteral("Observaciones"), .control = Control::Memo}}},
        {.titulo = QStringLiteral("Acciones"), .columna = 2, .campos = {campoAccionesArticulo(false)}},
    });
    // The values the commercial value's calculator fills are required as on an import line.
    requerirOculto(QStringLiteral("Val_dolares"), QStringLiteral("Valor dolares, "), 6);
    // The numbers 6, 8 and 9 fit around the 7 of the commercial value, so the checks keep the same
    // order as on an import line.
    requerirOculto(QStringLiteral("Val_aduanal"), QStringLiteral("Valor aduanal, "), 8);
    requerirOculto(QStringLiteral("Arancel"), QStringLiteral("Arancel, "), 9);
    requerirMarcados();
}

} // namespace wexa
