/*
 * Builds a single-grid load form that starts empty: the query text, the clearing statement, the
 * table and the load action come from a descendant, which must set the text before abrirDatos() or
 * limpiar() runs.
 */
#include "authority/cargagen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wexa::autoridad {

TfrmCargaGen::TfrmCargaGen(const EntornoPantalla &entorno, const QString &nombreCarga, QWidget *owner)
    : PantallaCarga(entorno, QStringLiteral("INTERFACE DE CARGA:"), owner)
{
    setObjectName(QStringLiteral("frmCargaGen"));
    lblInterface = lblTitulo;
    lblCarga = new QLabel(nombreCarga, panelSuperior);
    lblCarga->setObjectName(QStringLiteral("lblCarga"));
    lblCarga->setFont(lblTitulo->font());
    filaTitulo()->addWidget(lblCarga);
    filaTitulo()->addStretch(1);
    setWindowTitle(nombreCarga);
    btnCargar = boton(QStringLiteral("cargar archivo"), "btnCargar", {});
    btnLimpiar = boton(QStringLiteral("Limpiar"), "btnLimpiar", [this] { limpiar(); });
    // The text stays empty until the descendant calls setSql, so this constructor opens nothing.
    Qdata = consulta(QString(), "Qdata");
    dsData = new DataSource(Qdata, this);
    Grid = rejilla(dsData, contenido(), "Grid");
    cuerpo()->addWidget(Grid, 1);
}

void TfrmCargaGen::abrirDatos()
{
    reabrir(*Qdata, Grid);
}

void TfrmCargaGen::limpiar()
{
    vaciar(tablaCarga, {qDelete});
    abrirDatos();
}

} // namespace wexa::autoridad
