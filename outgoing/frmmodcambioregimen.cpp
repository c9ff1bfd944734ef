/*
 * Builds the editor of the change-of-regime documents from the pieces it inherits from
 * EditorPedimentoSalida. The constructor hands the base its SQL texts and options, fills the three
 * header columns, adds the tabs, declares checks and grid columns, and opens the data last. What
 * remains are three overrides: one adjusts the header's discharge mark from the destination chosen
 * on the "Aplicar a" tab, the others supply the first control and the line dialog.
 */
#include "outgoing/frmmodcambioregimen.h"

#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "outgoing/detailexport.h"
#include "app/forms/textossql.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>

namespace wexa {

// TextosFamilia receives the operation type, the line query and the query of the other party,
// which here is proveedores. The line query lists its columns one by one, so a column added to the
// grid below or to the line dialog has to be added there too. Ordering by clave and then
// psalidakey keeps lines with the same clave in a fixed order.
const TextosPantalla TfrmModCambioRegimen::Sql{{
    .unidad = QStringLiteral("frmModCambioRegimen"),
    .clase = QStringLiteral("TfrmModCambioRegimen"),
    .titulo = QStringLiteral("Cambio de Regimen"),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = EditorPedimentoSalida::TextosFamilia(
        {QStringLiteral("Cambio de Regimen")},
        // Only what the line dialog edits: the line's block mark, user and moment stay as stored.
        QStringLiteral("select psalidakey, salidalink, partida, factura, fecha, corte, clave, descripcion, fraccion, nico,"
                       " cantidad, unidad, val_pesos, val_dolares, valorme, valoraduanacr, cantidadt, unidadt, paisd,"
                       " paisc, montoigi, fpigi, montoiva, fpiva, tasacc, montocc, fpcc, multa, cove, seguros, fletes,"
                       " embalajes, otros, incoterm, permiso, obdesc, almacenkey, observaciones, valormou, valmanoobra"
                       " from psalidas where salidalink = :SalidaKey order by clave, psalidakey"),
        QStringLiteral("select clave, nombre from proveedores order by clave"))}};

// With estampa off, a save does not write USUARIO and fechaModificacion. tipoCambioUno keeps its
// default of false, so a missing exchange rate is not turned into 1 here. The quick-add dialog in
// altaParte is the supplier one, to match the proveedores list and the "Proveedor:" caption.
TfrmModCambioRegimen::TfrmModCambioRegimen(const EntornoPantalla &entorno, QWidget *owner)
    : EditorPedimentoSalida(entorno, Sql,
                            {.opciones = {.tipoNuevo = QStringLiteral("Cambio de Regimen"), .estampa = false},
                             .nombre = QStringLiteral("frmModCambioRegimen"),
                             .titulo = QStringLiteral("Cambio de Regimen"),
                             .periodos = QStringLiteral("Cambio de Regimen."),
                             .altaParte = QStringLiteral("TAltaRapidaProveedorfrm"),
                             .busquedas = BusquedasPedimento},
                            owner)
{
    // Kept in a member because primerControl() returns it later.
    primero_ = lista("Tipo_operacion", {QStringLiteral("Cambio de Regimen")}, true);
    poner(0, QStringLiteral("Tipo de Operacion:"), primero_);
    poner(0, QStringLiteral("Aduana"),
          lista("Aduana", OtrasAduanas({QStringLiteral("303"), QStringLiteral("840")}, {QStringLiteral("051")})));
    ponerAgente(0, QStringLiteral("Patente:"));
    cbClavePedimento = lista("Cve_pedimento", {QStringLiteral("F4"), QStringLiteral("F5")});
    poner(0, QStringLiteral("Clave Pedimento:"), cbClavePedimento);
    cbTransfiere = lista("Transfiere", {QStringLiteral("Maquiladora"), QStringLiteral("PITEX"), QStringLiteral("ECEX")}, true);
    lblTransfiere = poner(0, QStringLiteral("Transfiere:"), cbTransfiere);
    // Only the keys V1 and V2 transfer, and neither is offered here.
    cbTransfiere->hide();
    // The caption is a widget of its own and would stay on screen alone if only the box were
    // hidden.
    lblTransfiere->hide();

    poner(1, QStringLiteral("Documento:"), texto("Documento", 20));
    poner(1, QStringLiteral("Fecha Pago:"), fecha("Fecha"));
    ponerParte(1, QStringLiteral("Proveedor:"));
    poner(1, QStringLiteral("Pais Destino:"), lista("Pais", Paises()));
    poner(1, QStringLiteral("Pais comprador"), lista("Origen", Paises()));

    ponerFactor(2, QStringLiteral("F. Moneda Ext.:"));
    poner(2, QStringLiteral("T.C.:"), numero("tc"));
    poner(2, QStringLiteral("D.T.A.:"), lista("dta", {QStringLiteral("0.0000")}, true));
    ponerAlmacen(2, QStringLiteral("Division / Almacen Salida:"));
    cerrarEncabezado({botonDescargos(QStringLiteral("Imprimir Descargos"))});

    QGridLayout *montos = pagina(QStringLiteral("Montos"));
    // Each pair is a caption and its field. The captions go through fromLatin1, so they have to
    // stay plain ASCII; an accented letter in UTF-8 source would come out as two wrong characters.
    for (const auto &[titulo, campo] : {std::pair{"Prevalidacion:", "prev"}, std::pair{"IVA PRE:", "IVA_PRE"},
                                        std::pair{"CNT:", "CNT"}, std::pair{"Multas:", "MULTAS"},
                                        std::pair{"Recargos:", "RECARGOS"}, std::pair{"IVA:", "IVA"},
                                        std::pair{"IGIE:", "IGIE"}})
        enPagina(montos, QString::fromLatin1(titulo), numero(campo));
    paginaRectificaciones();
    enPagina(pagina(QStringLiteral("Observaciones")), QStringLiteral("Observaciones:"), memo("Observaciones", 178));
    // Both values offered here make antesDeVerificar() set Descarga to NO.
    enPagina(pagina(QStringLiteral("Aplicar a")), QStringLiteral("Aplica a:"),
             lista("TipoDescarga", {QStringLiteral("DESP"), QStringLiteral("CTMAPAA")}, true));
    QGridLayout *extras = pagina(QStringLiteral("Extras"));
    enPagina(extras, QStringLiteral("Fecha entrada:"), fecha("FechadePresentacion"));
    ponerComplementos(extras);

    verificacionesComunes();

    columnasBuscarPedimento("Division / Almacen");
    columnasPartidas({columna("partida", "Partida"), columna("Factura", "Factura"), columna("Fecha", "Fecha", "dd/mm/yyyy"),
                      columna("corte", "Lote"), columna("Clave", "Clave"), columna("Descripcion", "Descripcion"),
                      columna("Fraccion", "Fraccion"), columna("NICO", "NICO"), suma("Cantidad", "Cantidad"),
                      columna("Unidad", "Unidad"), suma("Val_pesos", "Valor pesos"),
                      suma("Val_dolares", "Valor dólares"), suma("ValorME", "Valor ME")});
    // Stays last, so that the data arrive when controls, checks and columns are all declared.
    abrir();
}

void TfrmModCambioRegimen::antesDeVerificar(Dataset &ds)
{
    // Documents discharged to a special destination are left out of the batch discharge.
    const QString tipo = ds.field(QStringLiteral("TipoDescarga")).asString().trimmed().toUpper();
    // The value was trimmed and put in capitals above, so a stored " desp " counts as DESP and
    // sets Descarga to NO. Any other value, an empty one included, leaves Descarga as it was.
    if (tipo == QLatin1String("CTMAPAA") || tipo == QLatin1String("DESP"))
        ds.field(QStringLiteral("Descarga")).setValue(QStringLiteral("NO"));
}

QWidget *TfrmModCambioRegimen::primerControl()
{
    return primero_;
}

DialogoPartida *TfrmModCambioRegimen::crearDialogoPartida()
{
    // The dialog works on DataSource2, the editor's own line source, so it edits the line that is
    // current in the grid and needs no key passed to it.
    return new TDetailExport2(entorno(), DataSource2, this);
}

} // namespace wexa
