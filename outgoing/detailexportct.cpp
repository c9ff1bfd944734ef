/*
 * Lays out the line dialog of a transfer certificate, all of it in the constructor. Field
 * descriptions, some shared through DialogoSalida and some its own, are gathered in one list that
 * construir places in column 0; the batch group and the buttons go in column 1. The lookup, search
 * and quick add are inherited, and requerirMarcados runs once the groups are in place.
 */
#include "outgoing/detailexportct.h"

#include "app/widgets/dbcontrols.h"
#include "app/forms/dialogopartida.h"

#include <QGridLayout>
#include <QPushButton>

namespace wexa {

using partidas::Campo;
using partidas::Control;

TDetailExportCT::TDetailExportCT(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExportCT"));
    setWindowTitle(QStringLiteral("Detalle de la Constancia"));
    Campo cantidad = campoCantidad(edCantidad);
    // Set before the list is built, because the list takes a copy of cantidad.
    cantidad.teclas = QStringLiteral("YL");
    QList<Campo> campos{campoClaveProducto(false, &btnF2)};
    // back() is the key box only while the list holds that single entry, so this must come before
    // the other fields are appended.
    campos.back().tomar = partidas::guardar(edClave);
    // The empty caption leaves the NICO box out, in step with the lookups here, which pass false
    // for conNico. The unit list offers the first 19 entries of Unidades.
    campos << camposDescripcion({}) << cantidad << campoUnidad(DialogoPartida::Unidades.mid(0, 19))
           << Campo{.columna = QStringLiteral("Anexo"), .titulo = QStringLiteral("Anexo"), .control = Control::Lista,
                    .valores = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("C1"),
                                QStringLiteral("C2"), QStringLiteral("C3")},
                    .tomar = partidas::guardar(cbAnexo)}
           << Campo{.columna = QStringLiteral("bloqueado"), .control = Control::Casilla,
                    .texto = QStringLiteral("Bloquear descarga"), .tomar = partidas::guardar(chkBloqueado)}
           << Campo{.columna = QStringLiteral("pedimentoexportacionctm"), .titulo = QStringLiteral("Pediemnto exportacion ")}
           << Campo{.columna = QStringLiteral("FECHAEXPCTM"), .titulo = QStringLiteral("Fecha pago exportacion "),
                    .control = Control::Fecha};
    construir({{.titulo = {}, .columna = 0, .campos = campos}});

    lote(1, false);
    btnNuevoProducto = new QPushButton(QStringLiteral("Nuevo producto"));
    btnBuscarProducto = new QPushButton(QStringLiteral("Buscar producto"));
    alPulsar(btnNuevoProducto, [this] { nuevoProducto(false); });
    alPulsar(btnBuscarProducto, [this] { buscarEnCatalogo(); });
    construir({{.titulo = QStringLiteral("Acciones"), .columna = 1,
                .campos = {campoBoton(btnNuevoProducto), campoBoton(btnBuscarProducto)}}});
    requerirMarcados();
}

} // namespace wexa
