/*
 * Takes a tariff quantity, an item number and a unit, and writes them to the matching lines of one
 * export. The constructor builds the controls and wires the button; the caller fills the hidden
 * Documento before OK is pressed, and prorratear() then reads all four inputs. The block check and
 * the two updates share one transaction, and the dialog closes only once that has been committed.
 */
#include "outgoing/prorrateo.h"

#include "app/data/connection.h"
#include "app/data/decimal.h"
#include "app/data/error.h"
#include "app/data/numeros.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/data/transaction.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/messages.h"
#include "outgoing/editorsalidas.h"
#include "app/forms/textossql.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wexa {

// qCantidadT gives each line its share of the item's summed cantidad: lines of 30 and 70, with 50
// to spread, get 15 and 35. It reads cantidad and writes cantidadt, so running it again replaces
// the earlier spread instead of compounding it. qBloqueado answers false for a document number
// that does not exist, and the updates then match no line.
const TextosPantalla TProrrateo::Sql{{
    .unidad = QStringLiteral("Prorrateo"),
    .clase = QStringLiteral("TProrrateo"),
    .titulo = QStringLiteral("Prorratear Exportaciones"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qBloqueado"),
         QStringLiteral("select exists (select 1 from salidas s where s.documento = :documento"
                        " and dbo.salida_bloqueada(s.salidakey)) as bloqueado")},
        {QStringLiteral("qCantidadT"),
         QStringLiteral("update psalidas set cantidadt = (cantidad / (select sum(cantidad) from psalidas ps2"
                        " where ps2.salidalink = psalidas.salidalink and ps2.partida = :partida)) * :CantidadT"
                        " where psalidas.salidalink = (select salidakey from salidas where documento = :documento)"
                        " and psalidas.partida = :partida")},
        {QStringLiteral("qUnidadT"),
         QStringLiteral("update psalidas set unidadt = :UnidadT"
                        " where psalidas.salidalink = (select salidakey from salidas where documento = :documento)"
                        " and psalidas.partida = :partida")},
    }}};

TProrrateo::TProrrateo(const EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("Prorrateo"));
    setWindowTitle(QStringLiteral("Prorratear Exportaciones"));
    auto *marco = new QVBoxLayout(contenido());
    auto *forma = new QFormLayout;
    CantidadT = new QLineEdit(contenido());
    CantidadT->setObjectName(QStringLiteral("CantidadT"));
    // prorratear() refuses zero, so this starting value has to be replaced before OK can write
    // anything.
    CantidadT->setText(QStringLiteral("0"));
    forma->addRow(QStringLiteral("Cantidad tarifa a prorratear"), CantidadT);
    Partida = new QSpinBox(contenido());
    Partida->setObjectName(QStringLiteral("Partida"));
    Partida->setRange(0, 999999);
    forma->addRow(QStringLiteral("Partida:"), Partida);
    Unidad = new QLineEdit(QStringLiteral("KG"), contenido());
    Unidad->setObjectName(QStringLiteral("Unidad"));
    forma->addRow(QStringLiteral("Unidad:"), Unidad);
    marco->addLayout(forma);
    Documento = new QLineEdit(contenido());
    Documento->setObjectName(QStringLiteral("Documento"));
    Documento->hide();
    OK = new QPushButton(QStringLiteral("OK"), contenido());
    OK->setObjectName(QStringLiteral("OK"));
    marco->addWidget(OK, 0, Qt::AlignCenter);
    alPulsar(OK, [this] { prorratear(); });
}

void TProrrateo::prorratear()
{
    // Text that is not a number gives an empty optional, and zero or less is refused too; the
    // return comes before the transaction, so the dialog stays open with nothing written.
    const std::optional<Decimal> cantidad = NumeroDeTexto(CantidadT->text());
    if (!cantidad || cantidad->signum() <= 0) {
        MostrarMensaje(QStringLiteral("Existe un error en las cantidades"));
        return;
    }
    auto ejecutar = [this](const QString &nombre, const QVariantHash &valores) {
        return execNamed(conexion().db(), Sql[nombre], valores);
    };
    // One map serves the three statements, though none of them uses every value.
    const QVariantHash valores{{QStringLiteral("documento"), Documento->text()},
                               {QStringLiteral("partida"), Partida->value()},
                               {QStringLiteral("cantidadt"), QVariant::fromValue(*cantidad)},
                               {QStringLiteral("unidadt"), Unidad->text()}};
    Transaction tx(conexion().db());
    const PgResult b = ejecutar(QStringLiteral("qBloqueado"), valores);
    // Throwing here skips both updates, the commit and accept().
    if (!b.rows.isEmpty() && b.rows.first().value(0).toBool())
        throw Error(EditorSalidas::TextoBloqueado);
    ejecutar(QStringLiteral("qCantidadT"), valores);
    ejecutar(QStringLiteral("qUnidadT"), valores);
    tx.commit();
    accept();
}

} // namespace wexa
