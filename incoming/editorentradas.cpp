/*
 * Fills in, stamps and balances the records of an import-type document, as overrides of the
 * general document editor. The constructor hands the screen's options to the base class as a
 * family, remembered values and delete steps. A new line then draws its defaults from the current
 * header in Table1 and from what was remembered of the previous line. On the way to the database
 * the header and the line get their stamps, and the line also gets a balance computed with SQL on
 * the editor's own connection.
 */
#include "incoming/editorentradas.h"

#include "app/data/error.h"
#include "app/data/sqltext.h"
#include "app/forms/dialogopartida.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QDateTime>
#include <QSqlQuery>

namespace wexa {

EditorEntradas::EditorEntradas(const EntornoPantalla &entorno, const TextosPantalla &sql, const Opciones &opciones,
                               QWidget *owner)
    : EditorDocumento(entorno,
                      [&] {
                          // Runs while the base class is being built, before opciones_ exists, so
                          // it must read the constructor's parameter and not the member. An empty
                          // textoDuplicado keeps the family's own text.
                          FamiliaDocumento f = FamiliaDocumento::entradas();
                          if (!opciones.textoDuplicado.isEmpty())
                              f.textoDuplicado = opciones.textoDuplicado;
                          return f;
                      }(),
                      sql, owner),
      opciones_(opciones)
{
    // A newly opened screen remembers 0, empty texts and the date 0.
    QHash<QString, QVariant> iniciales{
        {QStringLiteral("Cantotala"), 0}, {QStringLiteral("Cantotalb"), 0}, {QStringLiteral("Cantotalc"), 0},
        {QStringLiteral("FacInc"), 0},    {QStringLiteral("Fraccion"), QString()}};
    if (opciones_.recuerdaFactura) {
        iniciales.insert(QStringLiteral("Factura"), QString());
        // Nested on purpose: the invoice date is carried over only together with the invoice
        // number, so recuerdaFechaFactura has no effect when recuerdaFactura is off.
        if (opciones_.recuerdaFechaFactura)
            iniciales.insert(QStringLiteral("FechaFactura"), DialogoPartida::fechaCero());
    }
    declararRecordados(iniciales, QStringLiteral("Cantotala"));
    declararBorrado(Table1, opciones_.borradoEncabezado);
    declararBorrado(lineas, opciones_.borradoPartida);
}

void EditorEntradas::valoresPartida(Dataset &l)
{
    // Numbered in its declaration, so that two lines of one material stay apart.
    l.field(QStringLiteral("partida")).setValue(siguientePartida(l));
    l.field(QStringLiteral("isprosec")).setValue(false);
    l.field(QStringLiteral("Proveedor")).setValue(Table1->field(QStringLiteral("CveProveedor")).value());
    l.field(QStringLiteral("Categoria")).setValue(opciones_.categoria);
    for (const char *c : {"Montoigi", "Montoiva", "MontoCCompen", "Arancel"})
        l.field(QString::fromLatin1(c)).setValue(0);
    l.field(QStringLiteral("ALMACENKEY")).setValue(Table1->field(QStringLiteral("almacenkey")).value());
    const Field &iva = Table1->field(QStringLiteral("FactorIva"));
    l.field(QStringLiteral("Tasaiva")).setValue(iva.isNull() ? QVariant(0) : iva.value());
    // The incrementables factor: the header's when it is 1 or more, else the last line's, else 1.
    const Field &inc = Table1->field(QStringLiteral("FactorInc"));
    const Decimal fi = [&] {
        const QVariant v = recordado(QStringLiteral("FacInc"));
        return v.isNull() ? Decimal() : v.value<Decimal>();
    }();
    // With 1.15 in the header the line gets 1.15, whatever was remembered. With 0.5 or null in the
    // header and 1.2 remembered it gets 1.2, and with nothing remembered it gets 1. A null
    // remembered value was turned into zero above, so the isZero test covers both.
    if (!inc.isNull() && inc.asDecimal() >= Decimal(1))
        l.field(QStringLiteral("FacInc")).setValue(inc.value());
    else if (!fi.isZero())
        l.field(QStringLiteral("FacInc")).setValue(QVariant::fromValue(fi));
    else
        l.field(QStringLiteral("FacInc")).setValue(1);
}

void EditorEntradas::antesDeGuardarEncabezado(Dataset &ds)
{
    // With estampa off, both columns keep whatever the record already holds.
    if (!opciones_.estampa)
        return;
    ds.field(QStringLiteral("USUARIO")).setValue(usuario());
    ds.field(QStringLiteral("FECHAMODIFICACION")).setValue(QDateTime::currentDateTime());
}

void EditorEntradas::antesDeGuardarPartida(Dataset &l)
{
    if (!opciones_.estampa)
        return;
    l.field(QStringLiteral("usuario")).setValue(usuario());
    l.field(QStringLiteral("FECHAMODIFICACION")).setValue(QDateTime::currentDateTime());
}

void EditorEntradas::alAplicarPartida(Dataset &l, UpdateKind)
{
    // The balance: the quantity less what the discharges consumed at this moment, read inside
    // the transaction that writes the line.
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    const ParsedSql p = parseSql(texto(QStringLiteral("qTotaldescargado")));
    if (!q.prepare(p.text))
        throw Error::deSql(q.lastError());
    // The values are bound by position, so the line's key is added once for each place where the
    // parameter occurs in the text.
    for (int i = 0; i < p.occurrences.size(); ++i)
        q.addBindValue(l.field(familia().clavePartida).value());
    if (!q.exec())
        throw Error::deSql(q.lastError());
    // No row or a null total counts as nothing consumed, so a line of 100 with 30 discharged is
    // left with Saldo 70, and one without discharges with 100.
    const Decimal consumido = q.next() && !q.value(0).isNull() ? Decimal::fromString(q.value(0).toString()) : Decimal();
    const Field &cantidad = l.field(QStringLiteral("Cantidad"));
    // An unknown quantity gives an unknown balance: Saldo becomes null rather than minus the
    // consumed total.
    if (cantidad.isNull())
        l.field(QStringLiteral("Saldo")).clear();
    else
        l.field(QStringLiteral("Saldo")).setValue(QVariant::fromValue(cantidad.asDecimal() - consumido));
}

void EditorEntradas::prepararDialogo(DialogoPartida &d)
{
    // The dialog receives the header's factor as it stands, without the 1-or-more test that
    // valoresPartida applies to FacInc.
    d.FactAd = Table1->field(QStringLiteral("FactorInc")).asDecimal();
    d.tomaFactorDelEncabezado = true;
}

} // namespace wexa
