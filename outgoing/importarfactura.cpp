/*
 * Moves the lines of a chosen invoice into the export whose key is in salidakey, then deletes the
 * invoice's header. leerFacturas fills the combo box, elegir notes the chosen key, verPartidas
 * opens that invoice's lines and importar works on the lines that are open. The state of qPartidas
 * ties the steps together: closed or empty, there is nothing to import. The opener sets salidakey
 * before the import is run.
 */
#include "outgoing/importarfactura.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/data/transaction.h"
#include "app/widgets/datagrid.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/messages.h"
#include "outgoing/editorsalidas.h"
#include "app/forms/textossql.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wexa {

// qFacturas joins the lines, so an invoice without lines is left out, and distinct folds the
// repeats: three lines give one row, not three. PostgreSQL wants the sort columns of a select
// distinct in its select list, which is why fecha is read too. The three qRelink texts share
// :salidalink and :psalidakey, so importar can feed them one set of values.
const TextosPantalla TImportarFacturaFrm::Sql{{
    .unidad = QStringLiteral("ImportarFacturaFrm"),
    .clase = QStringLiteral("TImportarFacturaFrm"),
    .titulo = QStringLiteral("Importar Facturas"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qFacturas"),
         QStringLiteral("select distinct s.salidakey, s.documento, s.fecha from salidas s"
                        " join psalidas p on p.salidalink = s.salidakey"
                        " where s.tipo_operacion = 'Factura' order by s.fecha, s.salidakey")},
        {QStringLiteral("qPartidas"), QStringLiteral("select * from psalidas where salidalink = :salidakey order by psalidakey")},
        {QStringLiteral("qBloqueado"), QStringLiteral("select dbo.salida_bloqueada(:salidakey) as bloqueado")},
        {QStringLiteral("qRelinkPartida"),
         QStringLiteral("update psalidas set salidalink = :salidalink where psalidakey = :psalidakey")},
        {QStringLiteral("qRelinkDescarga"),
         QStringLiteral("update descarga set salidalink = :salidalink where psalidalink = :psalidakey")},
        {QStringLiteral("qRelinkDirigido"),
         QStringLiteral("update dirigido set salidakey = :salidalink where psalidakey = :psalidakey")},
        {QStringLiteral("qBorrarFactura"), QStringLiteral("delete from salidas where salidakey = :salidakey")},
    }}};

TImportarFacturaFrm::TImportarFacturaFrm(const EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("ImportarFacturaFrm"));
    setWindowTitle(QStringLiteral("Importar Facturas"));
    resize(900, 500);
    auto *marco = new QVBoxLayout(contenido());
    auto *grupoFactura = new QGroupBox(QStringLiteral("Factura"), contenido());
    auto *hf = new QHBoxLayout(grupoFactura);
    hf->addWidget(new QLabel(QStringLiteral("Seleccione una factura:"), grupoFactura));
    cbFactura = new QComboBox(grupoFactura);
    cbFactura->setObjectName(QStringLiteral("cbFactura"));
    cbFactura->setMinimumWidth(220);
    hf->addWidget(cbFactura);
    btnVerPartidas = new QPushButton(QStringLiteral("Ver Partidas"), grupoFactura);
    hf->addWidget(btnVerPartidas);
    hf->addStretch();
    marco->addWidget(grupoFactura);

    qFacturas = new Dataset(&conexion(), this);
    qFacturas->setObjectName(QStringLiteral("qFacturas"));
    qFacturas->setSql(Sql[QStringLiteral("qFacturas")]);
    qPartidas = new Dataset(&conexion(), this);
    qPartidas->setObjectName(QStringLiteral("qPartidas"));
    qPartidas->setSql(Sql[QStringLiteral("qPartidas")]);
    dsPartidas_ = new DataSource(qPartidas, this);

    auto *grupoDetalle = new QGroupBox(QStringLiteral("Detalle de la Factura"), contenido());
    auto *vd = new QVBoxLayout(grupoDetalle);
    gridPartidas = new DataGrid(grupoDetalle);
    gridPartidas->setObjectName(QStringLiteral("gridPartidas"));
    gridPartidas->setDataSource(dsPartidas_);
    gridPartidas->setReadOnly(true);
    QList<GridColumn> columnas;
    for (const char *c : {"Factura", "Fecha", "Fraccion", "Descripcion", "Cantidad", "Unidad", "Val_pesos",
                          "Val_dolares", "Clave", "valorcomercial", "valoragregado"})
        columnas << GridColumn{QString::fromLatin1(c), QString::fromLatin1(c)};
    // The index counts on Fecha being second in the list above.
    columnas[1].displayFormat = QStringLiteral("dd/mm/yyyy");
    gridPartidas->setColumns(columnas);
    gridPartidas->setMinimumSize(400, 200);
    gridPartidas->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    vd->addWidget(gridPartidas);
    marco->addWidget(grupoDetalle, 1);
    btnImportar = new QPushButton(QStringLiteral("Importar"), contenido());
    marco->addWidget(btnImportar, 0, Qt::AlignCenter);

    // activated is emitted for a choice by the user, not for a change made in code, so the clear()
    // and setCurrentIndex(-1) of leerFacturas don't come back through elegir.
    connect(cbFactura, &QComboBox::activated, this, [this](int i) { accion([&] { elegir(i); }); });
    alPulsar(btnVerPartidas, [this] { verPartidas(); });
    alPulsar(btnImportar, [this] { importar(); });
    accion([this] { leerFacturas(); });
}

void TImportarFacturaFrm::leerFacturas()
{
    // The open lines and the noted key belong to the list about to be replaced, so they go first.
    qPartidas->close();
    elegida_ = QVariant();
    qFacturas->close();
    qFacturas->open();
    cbFactura->clear();
    for (qFacturas->first(); !qFacturas->eof(); qFacturas->next())
        cbFactura->addItem(qFacturas->field(QStringLiteral("documento")).asString().trimmed(),
                           qFacturas->field(QStringLiteral("salidakey")).value());
    // The first item added to an empty combo box becomes the current one; -1 undoes that, so the
    // box agrees with the cleared elegida_.
    cbFactura->setCurrentIndex(-1);
}

void TImportarFacturaFrm::elegir(int indice)
{
    elegida_ = indice >= 0 ? cbFactura->itemData(indice) : QVariant();
    qPartidas->close();
}

void TImportarFacturaFrm::verPartidas()
{
    qPartidas->close();
    // With no invoice chosen the key is null, which equals no salidalink in SQL, so the grid opens
    // without lines.
    qPartidas->setParam(QStringLiteral("salidakey"), elegida_);
    qPartidas->open();
}

void TImportarFacturaFrm::importar()
{
    if (!qPartidas->isActive() || qPartidas->isEmpty())
        return;
    auto ejecutar = [this](const QString &nombre, const QVariantHash &valores) {
        return execNamed(conexion().db(), Sql[nombre], valores);
    };
    // The key is the one the open lines were read with, so the header deleted below is the one
    // whose lines are moved.
    const QVariant factura = qPartidas->param(QStringLiteral("salidakey"));
    Transaction tx(conexion().db());
    // Both documents change, one gaining lines and the other disappearing, so a block on either
    // stops the import before the first update.
    for (const QVariant &documento : {QVariant(salidakey), factura}) {
        const PgResult b = ejecutar(QStringLiteral("qBloqueado"), {{QStringLiteral("salidakey"), documento}});
        if (!b.rows.isEmpty() && b.rows.first().value(0).toBool())
            throw Error(EditorSalidas::TextoBloqueado);
    }
    // A line keeps its psalidakey and changes its parent. Its descarga and dirigido rows are found
    // by that key, and the document key they hold as well has to follow.
    for (qPartidas->first(); !qPartidas->eof(); qPartidas->next()) {
        const QVariantHash v{{QStringLiteral("salidalink"), salidakey},
                             {QStringLiteral("psalidakey"), qPartidas->field(QStringLiteral("psalidakey")).value()}};
        ejecutar(QStringLiteral("qRelinkPartida"), v);
        ejecutar(QStringLiteral("qRelinkDescarga"), v);
        ejecutar(QStringLiteral("qRelinkDirigido"), v);
    }
    // The header goes last, when the lines read above no longer point to it.
    ejecutar(QStringLiteral("qBorrarFactura"), {{QStringLiteral("salidakey"), factura}});
    tx.commit();
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
    // This also closes qPartidas, so another press of the button ends at the first check.
    leerFacturas();
}

} // namespace wexa
