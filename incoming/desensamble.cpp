/*
 * Lets the user tick lines of an import and has the database dismantle each ticked one. Every show
 * reloads the lines into a plain table widget, which holds the ticks and the line keys; nothing is
 * written until Aceptar. That step calls a database function line by line within one transaction,
 * sorts the lines by the result code, reports them and closes the dialog with a code that tells
 * whether anything was dismantled.
 */
#include "incoming/desensamble.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/transaction.h"
#include "app/widgets/messages.h"
#include "app/forms/textossql.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wexa {

// The procedure is called through a select, so its result code comes back as a column that aceptar
// can read.
const TextosPantalla TFrmdetalledesensamble::Sql{{
    .unidad = QStringLiteral("Frmdetalledesensamble"),
    .clase = QStringLiteral("TFrmdetalledesensamble"),
    .titulo = QStringLiteral("Detalle desensamble"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qPartidas"),
         QStringLiteral("select partidakey, clave, descripcion, cantidad, val_comercial as valor from partidas"
                        " where importacionlink = :ipedimentokey order by clave, partidakey")},
        {QStringLiteral("MSStoredProc1"), QStringLiteral("select dbo.sp_desensamble(:material, :pkey) as resultado")},
    }}};

namespace {
// The order must match the header labels set in the constructor, since these values serve as
// column indexes.
enum Columna { Check, Clave, Descripcion, Valor, Cantidad };
}

TFrmdetalledesensamble::TFrmdetalledesensamble(const EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("Frmdetalledesensamble"));
    setWindowTitle(QStringLiteral("Detalle desensamble"));
    resize(760, 480);
    auto *marco = new QVBoxLayout(contenido());
    auto *arriba = new QHBoxLayout;
    btnSeleccionar = new QPushButton(QStringLiteral("Seleccionar todo"), contenido());
    btnSeleccionar->setObjectName(QStringLiteral("btnSeleccionar"));
    btnQuitar = new QPushButton(QStringLiteral("Quitar seleccion"), contenido());
    btnQuitar->setObjectName(QStringLiteral("btnQuitar"));
    arriba->addWidget(btnSeleccionar);
    arriba->addWidget(btnQuitar);
    arriba->addStretch();
    marco->addLayout(arriba);

    // The table starts with no rows and five columns, one for each value of Columna; cargar adds
    // the rows.
    VirtualTable1 = new QTableWidget(0, 5, contenido());
    VirtualTable1->setObjectName(QStringLiteral("VirtualTable1"));
    VirtualTable1->setHorizontalHeaderLabels(
        {QStringLiteral("CHECK"), QStringLiteral("CLAVE"), QStringLiteral("DESCRIPCION"), QStringLiteral("VALOR"),
         QStringLiteral("CANTIDAD")});
    VirtualTable1->horizontalHeader()->setSectionResizeMode(Descripcion, QHeaderView::Stretch);
    VirtualTable1->verticalHeader()->hide();
    VirtualTable1->setSelectionBehavior(QAbstractItemView::SelectRows);
    marco->addWidget(VirtualTable1, 1);

    auto *abajo = new QHBoxLayout;
    abajo->addStretch();
    btnAceptar = new QPushButton(QStringLiteral("Aceptar"), contenido());
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), contenido());
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    abajo->addWidget(btnAceptar);
    abajo->addWidget(btnCancelar);
    marco->addLayout(abajo);

    qPartidas = new Dataset(&conexion(), this);
    qPartidas->setObjectName(QStringLiteral("qPartidas"));
    qPartidas->setSql(Sql[QStringLiteral("qPartidas")]);

    alPulsar(btnSeleccionar, [this] { marcarTodo(true); });
    alPulsar(btnQuitar, [this] { marcarTodo(false); });
    alPulsar(btnAceptar, [this] { aceptar(); });
    // Cancelling closes with 2, the code aceptar also uses when no line was dismantled.
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(2); });
}

// Runs on every show, so a dialog shown again starts from fresh lines with all ticks cleared.
void TFrmdetalledesensamble::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    accion([this] { cargar(); });
}

// Copies the query into the table, one row per line. Ikey must be set before the dialog is shown;
// a value that cannot be converted to a number becomes 0.
void TFrmdetalledesensamble::cargar()
{
    VirtualTable1->setRowCount(0);
    qPartidas->close();
    qPartidas->setParam(QStringLiteral("ipedimentokey"), Ikey.toLongLong());
    qPartidas->open();
    auto celda = [](const QString &texto, bool numero) {
        auto *i = new QTableWidgetItem(texto);
        // Leaving out the editable flag keeps the texts read-only. This matters for CLAVE, which
        // aceptar reads back from the cell as a parameter.
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (numero)
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return i;
    };
    for (qPartidas->first(); !qPartidas->eof(); qPartidas->next()) {
        const int r = VirtualTable1->rowCount();
        VirtualTable1->insertRow(r);
        auto *marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        marca->setCheckState(Qt::Unchecked);
        // The line's key travels with the tick cell, so aceptar needs neither a hidden column nor
        // the dataset's position to identify the line.
        marca->setData(Qt::UserRole, qPartidas->field(QStringLiteral("partidakey")).asLargeInt());
        VirtualTable1->setItem(r, Check, marca);
        VirtualTable1->setItem(r, Clave, celda(qPartidas->field(QStringLiteral("clave")).asString().trimmed(), false));
        VirtualTable1->setItem(r, Descripcion, celda(qPartidas->field(QStringLiteral("descripcion")).asString(), false));
        VirtualTable1->setItem(r, Valor, celda(qPartidas->field(QStringLiteral("valor")).displayText(), true));
        VirtualTable1->setItem(r, Cantidad, celda(qPartidas->field(QStringLiteral("cantidad")).displayText(), true));
    }
    VirtualTable1->resizeColumnsToContents();
}

// Relies on cargar having put an item in the Check column of every row.
void TFrmdetalledesensamble::marcarTodo(bool marcar)
{
    for (int r = 0; r < VirtualTable1->rowCount(); ++r)
        VirtualTable1->item(r, Check)->setCheckState(marcar ? Qt::Checked : Qt::Unchecked);
}

// Calls the procedure for each ticked row and groups the answers. A line that cannot be dismantled
// does not stop the others: its key goes into a list for the final message. Only an exception
// leaves the block before the commit, and then no message appears and the dialog is not closed
// here.
void TFrmdetalledesensamble::aceptar()
{
    QStringList descargadas, sinEstructura;
    int desarmadas = 0;
    {
        Transaction tx(conexion().db());
        Dataset sp(&conexion());
        sp.setSql(Sql[QStringLiteral("MSStoredProc1")]);
        for (int r = 0; r < VirtualTable1->rowCount(); ++r) {
            if (VirtualTable1->item(r, Check)->checkState() != Qt::Checked)
                continue;
            const QString clave = VirtualTable1->item(r, Clave)->text();
            // The one dataset serves all rows; closing it makes the next open run the query with
            // the new parameters.
            sp.close();
            sp.setParam(QStringLiteral("material"), clave);
            sp.setParam(QStringLiteral("pkey"), VirtualTable1->item(r, Check)->data(Qt::UserRole).toLongLong());
            sp.open();
            // Result 0 counts as dismantled, 1 as a line with discharges, and any other value as
            // one without a structure in force. With results 0, 1 and 2 for three ticked lines,
            // desarmadas is 1 and each list holds one key.
            switch (sp.field(QStringLiteral("resultado")).asInt()) {
            case 0:
                ++desarmadas;
                break;
            case 1:
                descargadas << clave;
                break;
            default:
                sinEstructura << clave;
            }
        }
        sp.close();
        tx.commit();
    }
    // With nothing ticked both lists are empty, so the message is just that no line was
    // dismantled.
    QString texto = desarmadas > 0 ? QStringLiteral("Proceso terminado")
                                   : QStringLiteral("No se desensamblo ninguna partida");
    if (!descargadas.isEmpty())
        texto += QStringLiteral("\nPartidas con descargas, no se desensamblaron: ") + descargadas.join(QStringLiteral(", "));
    if (!sinEstructura.isEmpty())
        texto += QStringLiteral("\nPartidas sin estructura de desensamble vigente: ") +
                 sinEstructura.join(QStringLiteral(", "));
    showErrorMessage(texto);
    // One dismantled line is enough for 1, which lets the caller tell a changed import from an
    // unchanged one.
    done(desarmadas > 0 ? 1 : 2);
}

} // namespace wexa
