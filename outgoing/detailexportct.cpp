#include "outgoing/detailexportct.h"

#include "app/widgets/dbcontrols.h"
#include "app/forms/dialogopartida.h"

#include <QGridLayout>
#include <QPushButton>

namespace wexa {

TDetailExportCT::TDetailExportCT(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExportCT"));
    setWindowTitle(QStringLiteral("Detalle de la Constancia"));
    QGridLayout *g = grupo(QString(), 0);

    edClave = enlazar(new DBEdit, QStringLiteral("Clave"));
    btnF2 = new QPushButton(QStringLiteral("(F2)"));
    btnF2->setObjectName(QStringLiteral("btnF2"));
    alPulsar(btnF2, [this] { buscarProducto(false); });
    fila(g, QStringLiteral("Clave"), edClave, btnF2);
    buscarAlTeclear(edClave);
    auto *descripcion = enlazar(new DBEdit, QStringLiteral("Descripcion"));
    descripcion->setReadOnly(true);
    fila(g, QStringLiteral("Descripcion"), descripcion);
    fila(g, QStringLiteral("Fraccion"), enlazar(new DBEdit, QStringLiteral("Fraccion")));
    edCantidad = enlazar(new DBNumericEdit, QStringLiteral("Cantidad"));
    teclasUnidad(edCantidad, QStringLiteral("YL"));
    fila(g, QStringLiteral("Cantidad"), edCantidad);
    auto *unidad = enlazar(new DBComboBox, QStringLiteral("Unidad"));
    unidad->addItems(DialogoPartida::Unidades.mid(0, 19));
    unidad->setReadOnly(true);
    fila(g, QStringLiteral("Unidad"), unidad);
    cbAnexo = enlazar(new DBComboBox, QStringLiteral("Anexo"));
    cbAnexo->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("C1"),
                       QStringLiteral("C2"), QStringLiteral("C3")});
    fila(g, QStringLiteral("Anexo"), cbAnexo);
    chkBloqueado = enlazar(new DBCheckBox, QStringLiteral("bloqueado"));
    chkBloqueado->setText(QStringLiteral("Bloquear descarga"));
    chkBloqueado->setValues(1, 0);
    fila(g, QString(), chkBloqueado);
    fila(g, QStringLiteral("Pediemnto exportacion "), enlazar(new DBEdit, QStringLiteral("pedimentoexportacionctm")));
    fila(g, QStringLiteral("Fecha pago exportacion "), enlazar(new DBDateEdit, QStringLiteral("FECHAEXPCTM")));

    lote(1, false);
    QGridLayout *acciones = grupo(QStringLiteral("Acciones"), 1);
    btnNuevoProducto = new QPushButton(QStringLiteral("Nuevo producto"));
    btnBuscarProducto = new QPushButton(QStringLiteral("Buscar producto"));
    alPulsar(btnNuevoProducto, [this] { nuevoProducto(false); });
    alPulsar(btnBuscarProducto, [this] { buscarEnCatalogo(); });
    fila(acciones, QString(), btnNuevoProducto);
    fila(acciones, QString(), btnBuscarProducto);

    requerir(QStringLiteral("Fraccion"), QStringLiteral("Fraccion, "));
    requerir(QStringLiteral("Clave"), QStringLiteral("Clave, "));
    requerir(QStringLiteral("Descripcion"), QStringLiteral("Descripcion, "));
    requerir(QStringLiteral("Cantidad"), QStringLiteral("Cantidad, "));
}

} // namespace wexa
