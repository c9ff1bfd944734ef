/*
 * Shows the result of a load's error query in a grid, with an optional button that reads it and
 * another that exports it to an Excel workbook. The constructor sets the SQL text but runs
 * nothing: the query opens in verErrores(), called by the button, by the owner or by an export of
 * a list not yet read.
 */
#include "app/forms/errores.h"

#include "app/data/connection.h"
#include "app/export/exportargrid.h"
#include "app/forms/formacatalogo.h"
#include "app/widgets/rejillas.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace wexa::catalogos {

ListaErroresCarga::ListaErroresCarga(Pantalla &pantalla, const CargaCatalogo &carga, const QString &textoVer,
                                     const QString &textoExportar, QWidget *parent)
    : QWidget(parent), qErrores(&pantalla.conexion()), dsErrores(&qErrores)
{
    qErrores.setSql(carga.errores);
    Grid = Rejilla(this, QStringLiteral("GridErrores"), &dsErrores, Columnas(carga.columnasErrores));
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);

    auto *v = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    // An empty textoVer leaves Ver null; the list is then read by the owner calling verErrores()
    // or by the first export.
    if (!textoVer.isEmpty()) {
        Ver = new QPushButton(textoVer, this);
        Ver->setObjectName(QStringLiteral("VerErrores"));
        Ver->setFlat(true);
        pantalla.alPulsar(Ver, [this] { verErrores(); });
        fila->addWidget(Ver);
    }
    Exportar = new QPushButton(textoExportar, this);
    Exportar->setObjectName(QStringLiteral("ExportarErrores"));
    Exportar->setFlat(true);
    pantalla.alPulsar(Exportar, [this] { exportarErrores(); });
    fila->addWidget(Exportar);
    fila->addStretch(1);
    v->addLayout(fila);
    v->addWidget(Grid, 1);
}

void ListaErroresCarga::verErrores()
{
    // Closing first makes open() run the query again, so a later load's errors replace those on
    // show.
    qErrores.close();
    qErrores.open();
    AjustarColumnas(Grid);
}

void ListaErroresCarga::exportarErrores()
{
    if (!qErrores.isActive())
        verErrores();
    ExportarGridConDialogo(SaveDialog1, Grid);
}

} // namespace wexa::catalogos
