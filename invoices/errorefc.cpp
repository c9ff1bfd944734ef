/*
 * Shows the rows of tmpfcerror, one invoice and one error text per line, in a read-only grid with
 * an export button beneath. The constructor sets up the query, binds the grid to it through a data
 * source and lays out the window, but reads nothing. The select runs when the window is shown, so
 * the rows reflect the table at that moment. The export takes the same grid.
 */
#include "invoices/errorefc.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/export/exportargrid.h"
#include "app/forms/textossql.h"
#include "app/widgets/datagrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace wexa;

const TextosPantalla TfrmErrorefc::Sql{{
    .unidad = QStringLiteral("UfrmErrorefc"),
    .clase = QStringLiteral("TfrmErrorefc"),
    .titulo = QStringLiteral("Errores Facturas"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qErrores"), QStringLiteral("select factura, error from tmpfcerror order by factura")}}}};

TfrmErrorefc::TfrmErrorefc(const EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmErrorefc"));
    setWindowTitle(QStringLiteral("Errores Facturas"));
    resize(760, 480);
    qErrores = new Dataset(&conexion(), this);
    qErrores->setObjectName(QStringLiteral("qErrores"));
    qErrores->setSql(Sql[QStringLiteral("qErrores")]);
    auto *ds = new DataSource(qErrores, this);
    auto *caja = new QVBoxLayout(contenido());
    cxGrid1 = new DataGrid(contenido());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(ds);
    cxGrid1->setReadOnly(true);
    cxGrid1->setColumns({{QStringLiteral("factura"), QStringLiteral("FACTURA"), 160},
                         {QStringLiteral("error"), QStringLiteral("ERROR"), 520}});
    caja->addWidget(cxGrid1, 1);
    auto *pie = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("Exportar archivo"), contenido());
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setAutoDefault(false);
    pie->addStretch();
    pie->addWidget(cxButton1);
    caja->addLayout(pie);
    alPulsar(cxButton1, [this] { ExportarGridConDialogo(cxGrid1, this); });
}

void TfrmErrorefc::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    accion([this] {
        // Closing before opening makes a window that is shown again read the table afresh. Qt also
        // sends a show event when a minimised window is restored.
        qErrores->close();
        qErrores->open();
    });
}
