// Directed discharges against a named declaration, and the linking of waste to the waste
// documents.
#include "tests/discharges/empresa.h"

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// Ordering by descargakey gives the rows in the order they were written, so a comparison with this
// query also checks which import line was consumed first. The import date stands in for the
// generated key, which lets a case name its expected rows as fixed text.
const QString kDescargas = QStringLiteral(
    "select i.fecha::date::text, d.cantutil, d.desperdicio, d.merma, d.valor_pesos, d.valor_dolares, d.tasa,"
    "       d.impuestos_causados, d.val_desperdicio, d.val_merma, d.cantutilt, d.desperdiciot, d.mermat,"
    "       d.linea, d.tipoitem, d.originalitem"
    "  from descarga d join importaciones i on i.ipedimentokey = d.entradalink order by d.descargakey");
// One row per need handled: cantidad is what was asked for, descargo what was found and falto what
// is missing. In the results below padre reads DIR for a need that came from a directed row and
// EST for one that came from the bill of materials.
const QString kTrazo = QStringLiteral(
    "select producto, cantidad, linea, descargo, falto, padre from trazo order by trazokey");

// A product whose bill of materials would take the material first in, first out.
qint64 productoConEstructura(Empresa &e, const QString &material)
{
    // Each product unit asks for one unit of the material, from a structure dated well before the
    // exports used here. Callers ignore the returned key, because export lines name the product by
    // its part number.
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, material, QStringLiteral("1"));
    return pt;
}

} // namespace

// The need is taken from the named declaration's lines of that part number, oldest declaration
// first; what they cannot cover is the shortfall, unless it is under 0.01.
TEST(Dirigidos, ConsumeTheNamedDeclarationOnly)
{
    // The first three numbers go into the directed row and add up to the need. The strings are the
    // expected results: the rows of kDescargas, the single row of kTrazo, and the four import
    // balances joined in the order the lines were entered.
    struct Caso {
        const char *nombre;
        double incorporado, desperdicio, merma;
        const char *descargas;
        const char *trazo;
        const char *saldos;
    };
    // In "dividida" the need is 6 + 1.5 + 1.5 = 9. The older line gives its 6, split in the same
    // proportion: 6 * 6/9 = 4 used, 1 waste, 1 loss. The newer line gives the other 3 as 2, 0.5
    // and 0.5, and keeps 1 of its 4. The older line costs 60 / 6 = 10 pesos a unit, so its 4 are
    // worth 40 pesos, 2 dollars at a rate of 20, with 2 of tax at 5 percent. The linea column is 0
    // on a row that leaves need open and null on the one that completes it.
    const Caso casos[] = {
        {"parcial", 5, 0, 0,
         "2024-01-01|5.0000|0.0000|0.0000|50.0000|2.5000|5|2.5|0.0000|0.0000|10.0000|0.0000|0.0000|null|DI|MAT-D",
         "MAT-D|5|null|5|0|DIR", "4.0000|1.0000|100.0000|10.0000"},
        {"dividida", 6, 1.5, 1.5,
         "2024-01-01|4.0000|1.0000|1.0000|40.0000|2.0000|5|2|10.0000|10.0000|8.0000|2.0000|2.0000|0|DI|MAT-D\n"
         "2024-01-05|2.0000|0.5000|0.5000|40.0000|2.0000|5|2|10.0000|10.0000|2.0000|0.5000|0.5000|null|DI|MAT-D",
         "MAT-D|9|null|9|0|DIR", "1.0000|0.0000|100.0000|10.0000"},
        {"faltante", 20.005, 0, 0,
         "2024-01-01|6.0000|0.0000|0.0000|60.0000|3.0000|5|3|0.0000|0.0000|12.0000|0.0000|0.0000|0|DI|MAT-D\n"
         "2024-01-05|4.0000|0.0000|0.0000|80.0000|4.0000|5|4|0.0000|0.0000|4.0000|0.0000|0.0000|0|DI|MAT-D",
         "MAT-D|20.005|null|10|10.005|DIR", "0.0000|0.0000|100.0000|10.0000"},
        {"casi", 10.005, 0, 0,
         "2024-01-01|6.0000|0.0000|0.0000|60.0000|3.0000|5|3|0.0000|0.0000|12.0000|0.0000|0.0000|0|DI|MAT-D\n"
         "2024-01-05|4.0000|0.0000|0.0000|80.0000|4.0000|5|4|0.0000|0.0000|4.0000|0.0000|0.0000|0|DI|MAT-D",
         "MAT-D|10.005|null|10|0|DIR", "0.0000|0.0000|100.0000|10.0000"},
    };
    // The last two cases differ in the shortfall: 20.005 - 10 leaves 10.005, which is recorded,
    // while 10.005 - 10 leaves 0.005, which is under the limit and is recorded as 0. Both still
    // have linea 0 on their last row, since the need was not met exactly.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case gets a new database, because a run changes the balances and the next case
        // counts on full ones.
        TestDatabase t;
        Empresa e(t);
        e.material(QStringLiteral("MAT-D"));
        productoConEstructura(e, QStringLiteral("MAT-D"));
        const QString numero = QStringLiteral("24-DIR");
        // The newer declaration is entered first, so its line has the lower key. Consuming by key
        // instead of by date would take this line first and fail the test. It costs 20 pesos a
        // unit against 10 for the older one, which shows in the values.
        e.partida(e.importacion(numero, QStringLiteral("2024-01-05")), QStringLiteral("MAT-D"), QStringLiteral("4"),
                  QStringLiteral("80"), QStringLiteral("4"));
        // The last argument is the quantity behind cantutilt, desperdiciot and mermat: 12 for 6
        // units, so 5 units used give 10.0000 there. On the newer line it is 4 for 4 and the two
        // quantities agree.
        e.partida(e.importacion(numero, QStringLiteral("2024-01-01")), QStringLiteral("MAT-D"), QStringLiteral("6"),
                  QStringLiteral("60"), QStringLiteral("12"));
        // Older than both named declarations and large enough for any case, so first in, first out
        // would start here. Its balance must stay at 100.
        e.partida(e.importacion(QStringLiteral("OTRA"), QStringLiteral("2023-06-01")), QStringLiteral("MAT-D"),
                  QStringLiteral("100"), QStringLiteral("100"));
        // Same declaration number and an older date, but another part number: its balance of 10
        // must stay whole even when the need falls short.
        e.partida(e.importacion(numero, QStringLiteral("2023-12-01")), QStringLiteral("MAT-Z"), QStringLiteral("10"),
                  QStringLiteral("10"));
        // Dated after the cut-off: a directed line is discharged whatever its date.
        const qint64 s = e.salida(QStringLiteral("E-DIR"), QStringLiteral("2024-06-01"));
        // Through the bill of materials this line would ask for 1 of MAT-D. The single DIR row
        // expected in the trace shows that the directed row replaces that need and does not add to
        // it.
        const qint64 ps = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"));
        // The number is written in lower case while the declarations carry 24-DIR, so the match
        // has to ignore case.
        e.dirigido(s, ps, QStringLiteral("24-dir"), QStringLiteral("MAT-D"), c.incorporado, c.desperdicio, c.merma);

        e.descargar(QStringLiteral("2024-02-01"));

        EXPECT_EQ(e.filas(kDescargas), QString::fromLatin1(c.descargas));
        EXPECT_EQ(e.filas(kTrazo), QString::fromLatin1(c.trazo));
        // Ordering by partidakey lists the balances as entered: newer declaration, older
        // declaration, OTRA, MAT-Z. For "parcial" that is 4, 6 - 5 = 1, 100 and 10.
        EXPECT_EQ(e.filas(QStringLiteral("select string_agg(saldo::text, '|' order by partidakey) "
                                         "from partidas")),
                  QString::fromLatin1(c.saldos));
        EXPECT_EQ(e.valor(QStringLiteral("select ordendescarga from psalidas")).toInt(), 0);
    }
}

// A directed row that names an invoice takes only lines of that invoice; one that names none
// takes lines of any invoice, lines without one included. Lines of 0.01 or less are never taken.
TEST(Dirigidos, FollowTheInvoiceAndSkipSmallBalances)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-D"));
    // All four import lines belong to one declaration and one part number, so the invoice and the
    // balance are what tells them apart.
    const qint64 imp = e.importacion(QStringLiteral("24-FAC"), QStringLiteral("2024-01-01"));
    const qint64 f1 = e.partida(imp, QStringLiteral("MAT-D"), QStringLiteral("4"), QStringLiteral("4"), {},
                                QStringLiteral("F1"));
    const qint64 f2 = e.partida(imp, QStringLiteral("MAT-D"), QStringLiteral("4"), QStringLiteral("4"), {},
                                QStringLiteral("F2"));
    const qint64 sinFactura = e.partida(imp, QStringLiteral("MAT-D"), QStringLiteral("4"), QStringLiteral("4"));
    const qint64 centavo = e.partida(imp, QStringLiteral("MAT-D"), QStringLiteral("10"), QStringLiteral("10"), {},
                                     QStringLiteral("F1"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    // 9.99 of the last line is held by a blocked line, which leaves it 0.01.
    const qint64 bloqueada = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"), 1);
    // The row is inserted by hand before the run. Being tied to a blocked line, it survives the
    // run's clearing and still counts against the import line: 10 - 9.99 = 0.01.
    e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,"
                          " desperdicio, merma) values (?, ?, ?, ?, 9.99, 0, 0)"), {imp, centavo, s, bloqueada});
    const qint64 conFactura = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"));
    // Asks for 6 from invoice F2, which has a single line of 4. The remaining 2 become a shortfall
    // although F1 and the line without invoice still have stock.
    e.dirigido(s, conFactura, QStringLiteral("24-FAC"), QStringLiteral("MAT-D"), 6, 0, 0, QStringLiteral("F2"));
    const qint64 s2 = e.salida(QStringLiteral("E-2"), QStringLiteral("2024-01-11"));
    const qint64 cualquiera = e.psalida(s2, QStringLiteral("PT-1"), QStringLiteral("1"));
    // Asks for 12 from any invoice. F2 is already used up by the export of the day before, so 4
    // come from F1 and 4 from the line without invoice, leaving 4 short.
    e.dirigido(s2, cualquiera, QStringLiteral("24-FAC"), QStringLiteral("MAT-D"), 12);

    e.descargar(QStringLiteral("2024-02-01"));

    // The hand-made row is left out, so what remains is the work of the run. No row names the line
    // with 0.01, even though both needs ended short.
    EXPECT_EQ(e.filas(QStringLiteral("select psalidalink, pentradalink, cantutil from descarga"
                                     " where psalidalink <> %1 order by descargakey").arg(bloqueada)),
              QStringLiteral("%1|%2|4.0000\n%3|%4|4.0000\n%3|%5|4.0000")
                  .arg(conFactura).arg(f2).arg(cualquiera).arg(f1).arg(sinFactura));
    EXPECT_EQ(e.filas(QStringLiteral("select psalidakey, cantidad, descargo, falto from trazo"
                                     " where padre = 'DIR' order by trazokey")),
              QStringLiteral("%1|6|4|2\n%2|12|8|4").arg(conFactura).arg(cualquiera));
    // The 0.01 ends as a stored balance of 0 without a discharge row taking it, so balances this
    // small are dropped when they are written.
    EXPECT_EQ(e.filas(QStringLiteral("select saldo from partidas where partidakey = %1").arg(centavo)),
              QStringLiteral("0.0000"));
}

// Neither a directed row without quantities nor a declaration without exchange rate stops the
// run: the first discharges nothing and leaves a trace of 0, the second has no dollar value.
TEST(Dirigidos, ZeroQuantitiesAndRatesDoNotStopTheRun)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    productoConEstructura(e, QStringLiteral("MAT-1"));
    // The last argument is the exchange rate. With 0 the dollar value would be a division by zero,
    // which PostgreSQL raises as an error that would end the run.
    e.partida(e.importacion(QStringLiteral("TC-CERO"), QStringLiteral("2024-01-01"), 0), QStringLiteral("MAT-1"),
              QStringLiteral("10"), QStringLiteral("100"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    const qint64 vacia = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"));
    e.dirigido(s, vacia, QStringLiteral("TC-CERO"), QStringLiteral("MAT-1"), 0, 0, 0);
    const qint64 dirigida = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"));
    e.dirigido(s, dirigida, QStringLiteral("TC-CERO"), QStringLiteral("MAT-1"), 2);
    // This line has no directed row, so it goes through the bill of materials and meets the same
    // zero rate on the first in, first out path.
    const qint64 peps = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("3"));

    e.descargar(QStringLiteral("2024-02-01"));

    // Both paths price the goods at 100 / 10 = 10 pesos a unit and leave the dollars null. The
    // directed row (DI) is written before the one from the bill of materials (BO).
    EXPECT_EQ(e.filas(QStringLiteral("select psalidalink, cantutil, valor_pesos, valor_dolares, tipoitem"
                                     "  from descarga order by descargakey")),
              QStringLiteral("%1|2.0000|20.0000|null|DI\n%2|3.0000|30.0000|null|BO").arg(dirigida).arg(peps));
    // The line with zero quantities has a DIR trace and no EST one: having a directed row is
    // enough to keep a line out of the bill of materials, whatever its quantities.
    EXPECT_EQ(e.filas(QStringLiteral("select psalidakey, cantidad, descargo, falto, padre from trazo order by trazokey")),
              QStringLiteral("%1|0|0|0|DIR\n%2|2|2|0|DIR\n%3|3|3|0|EST").arg(vacia).arg(dirigida).arg(peps));
    // The final state must be the one without errors; a run that logged some ends with a longer
    // text in this row.
    EXPECT_EQ(e.valor(QStringLiteral("select value from settings where settings = 'ESTADO_DESCARGA_'")).toString(),
              QStringLiteral("PROCESO FINALIZADO"));
}

// The directed discharge on its own clears what every run wrote for the unblocked lines, keeps
// the blocked ones, and sets the balances from what remains.
TEST(Dirigidos, DirectedRunAloneClearsTheUnblockedLines)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    productoConEstructura(e, QStringLiteral("MAT-1"));
    e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
              QStringLiteral("10"), QStringLiteral("10"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    const qint64 bloqueada = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("2"));
    const qint64 libre = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("3"));
    e.descargar(QStringLiteral("2024-02-01"));
    // The line is blocked after the full run, so that it already owns a discharge row and a trace
    // for the next call to preserve.
    e.exec(QStringLiteral("update psalidas set bloqueado = 1 where psalidakey = ?"), {bloqueada});
    Q_UNUSED(libre);

    // No directed rows exist here, so this call has nothing to discharge and what it clears can be
    // seen on its own.
    e.call(QStringLiteral("call dbo.descargatodosdirigidos()"));

    EXPECT_EQ(e.filas(QStringLiteral("select psalidalink, cantutil from descarga")),
              QStringLiteral("%1|2.0000").arg(bloqueada));
    EXPECT_EQ(e.filas(QStringLiteral("select psalidakey, padre from trazo")), QStringLiteral("%1|EST").arg(bloqueada));
    // The full run had left 10 - 2 - 3 = 5. Once the free line's row is gone, the balance is
    // worked out again as 10 - 2 = 8.
    EXPECT_EQ(e.valor(QStringLiteral("select saldo from partidas")).toString(), QStringLiteral("8.0000"));
}

// Waste is covered by the waste documents of its declaration and part number, oldest first, on
// both sides; what they cannot cover stays open on the discharge row.
TEST(Desperdicio, LinksWasteToTheWasteDocumentsOldestFirst)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-W"));
    e.material(QStringLiteral("MAT-X"));
    const qint64 pt = e.producto(QStringLiteral("PT-W"));
    const qint64 est = e.estructura(pt, QStringLiteral("2020-01-01"));
    // The last argument is the waste per product unit, so 2 units of PT-W leave 1 of MAT-W as
    // waste. MAT-X leaves 0.25 a unit and has no waste document, so its waste must stay open in
    // full.
    e.lineaEstructura(est, pt, QStringLiteral("MAT-W"), QStringLiteral("1"), QStringLiteral("0"),
                      QStringLiteral("0.5"));
    e.lineaEstructura(est, pt, QStringLiteral("MAT-X"), QStringLiteral("1"), QStringLiteral("0"),
                      QStringLiteral("0.25"));
    e.partida(e.importacion(QStringLiteral("24-W"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-W"),
              QStringLiteral("100"), QStringLiteral("100"));
    e.partida(e.importacion(QStringLiteral("24-X"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-X"),
              QStringLiteral("100"), QStringLiteral("100"));
    // Exports with waste; the H1 one and the one with waste of only 0.001 are never linked.
    const qint64 h1 = e.psalida(e.salida(QStringLiteral("E-H1"), QStringLiteral("2024-01-15"), QStringLiteral("SI"), {},
                                         QStringLiteral("H1")), QStringLiteral("PT-W"), QStringLiteral("2"));
    const qint64 pp = e.producto(QStringLiteral("PT-POCO"));
    // At 20 units this makes 20 * 0.00005 = 0.001 of waste, which is stored on the discharge row
    // but is too small to be linked.
    e.lineaEstructura(e.estructura(pp, QStringLiteral("2020-01-01")), pp, QStringLiteral("MAT-W"),
                      QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0.00005"));
    const qint64 poco = e.psalida(e.salida(QStringLiteral("E-POCO"), QStringLiteral("2024-01-16")),
                                  QStringLiteral("PT-POCO"), QStringLiteral("20"));
    const qint64 e1 = e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-02-01")), QStringLiteral("PT-W"),
                                QStringLiteral("2"));
    const qint64 e2 = e.psalida(e.salida(QStringLiteral("E-2"), QStringLiteral("2024-02-02")), QStringLiteral("PT-W"),
                                QStringLiteral("4"));
    // Two waste documents, entered newest first.
    const qint64 d2 = e.salida(QStringLiteral("A3-2"), QStringLiteral("2024-03-02"), QStringLiteral("SI"),
                               QStringLiteral("DESP"), QStringLiteral("A3"));
    // This row gets a lower key than w1 although its document is a day later, so linking by key
    // instead of by date would give a different result.
    const qint64 w2 = e.dirigido(d2, e.psalida(d2, QStringLiteral("MAT-W"), QStringLiteral("1")),
                                 QStringLiteral("24-W"), QStringLiteral("MAT-W"), 1);
    const qint64 d1 = e.salida(QStringLiteral("F4-1"), QStringLiteral("2024-03-01"), QStringLiteral("SI"),
                               QStringLiteral("DESP"), QStringLiteral("F4"));
    const qint64 w1 = e.dirigido(d1, e.psalida(d1, QStringLiteral("MAT-W"), QStringLiteral("1.5")),
                                 QStringLiteral("24-W"), QStringLiteral("MAT-W"), 1.5);

    e.descargar(QStringLiteral("2024-04-01"));

    // The waste documents hold 1.5 + 1 = 2.5 of MAT-W. E-1 needs 1 and is covered; E-2 needs 2,
    // gets the remaining 1.5 and keeps 0.5 open. The H1 export is older than both, so if it were
    // linked it would take its share first.
    EXPECT_EQ(e.filas(QStringLiteral("select psalidalink, originalitem, desperdicio, saldodesperdicio from descarga"
                                     " where desperdicio > 0 order by psalidalink, originalitem")),
              QStringLiteral("%1|MAT-W|1.0000|1.0000\n%1|MAT-X|0.5000|0.5000\n"
                             "%2|MAT-W|0.0010|0.0010\n"
                             "%3|MAT-W|1.0000|0.0000\n%3|MAT-X|0.5000|0.5000\n"
                             "%4|MAT-W|2.0000|0.5000\n%4|MAT-X|1.0000|1.0000")
                  .arg(h1).arg(poco).arg(e1).arg(e2));
    // The older document w1 gives 1 to E-1 and its last 0.5 to E-2, and w2 then gives its 1 to
    // E-2. One waste row can serve several discharges, and one discharge can draw on several waste
    // rows.
    EXPECT_EQ(e.filas(QStringLiteral("select l.dirigidokey, d.psalidalink, l.cantidad from descdirdesperdicios l"
                                     " join descarga d on d.descargakey = l.descargakey order by l.descdirdesperdicios")),
              QStringLiteral("%1|%2|1.0000\n%1|%3|0.5000\n%4|%3|1.0000").arg(w1).arg(e1).arg(e2).arg(w2));
    EXPECT_EQ(e.filas(QStringLiteral("select dirigidokey, saldo from dirigido order by dirigidokey")),
              QStringLiteral("%1|0.0000\n%2|0.0000").arg(w2).arg(w1));
    // The waste documents themselves are neither directed nor first in, first out.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga where salidalink in (%1, %2)").arg(d1).arg(d2))
                  .toInt(), 0);

    // A second run links the same way from scratch.
    e.descargar(QStringLiteral("2024-04-01"));
    // The count stays at 3 links and 2.5 in all. Links kept from the first run would double them,
    // and waste balances not restored would leave nothing to link.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) || '|' || sum(cantidad) from descdirdesperdicios")).toString(),
              QStringLiteral("3|2.5000"));
}

// An export without customs key is no waste document: its waste is linked like any other.
TEST(Desperdicio, AnExportWithoutCustomsKeyIsLinkedToo)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-W"));
    const qint64 pt = e.producto(QStringLiteral("PT-W"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-W"), QStringLiteral("1"),
                      QStringLiteral("0"), QStringLiteral("0.5"));
    e.partida(e.importacion(QStringLiteral("24-W"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-W"),
              QStringLiteral("100"), QStringLiteral("100"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-02-01"));
    // In SQL a comparison with null is neither true nor false, so a filter that excludes certain
    // customs keys would silently drop this export unless it handles null.
    e.exec(QStringLiteral("update salidas set cve_pedimento = null where salidakey = ?"), {s});
    e.psalida(s, QStringLiteral("PT-W"), QStringLiteral("2"));
    const qint64 d = e.salida(QStringLiteral("F4-1"), QStringLiteral("2024-03-01"), QStringLiteral("SI"),
                              QStringLiteral("DESP"), QStringLiteral("F4"));
    const qint64 w = e.dirigido(d, e.psalida(d, QStringLiteral("MAT-W"), QStringLiteral("1.5")), QStringLiteral("24-W"),
                                QStringLiteral("MAT-W"), 1.5);

    e.descargar(QStringLiteral("2024-04-01"));

    // The waste is 2 * 0.5 = 1, and the document's 1.5 covers it completely, so nothing stays open
    // on the discharge row.
    EXPECT_EQ(e.filas(QStringLiteral("select desperdicio, saldodesperdicio from descarga where salidalink = %1").arg(s)),
              QStringLiteral("1.0000|0.0000"));
    EXPECT_EQ(e.filas(QStringLiteral("select dirigidokey, cantidad from descdirdesperdicios")),
              QStringLiteral("%1|1.0000").arg(w));
    // The null key must not drop the export from descarga_desperdicio either, where its one
    // discharge row is expected.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga_desperdicio where salidalink = %1").arg(s)).toInt(), 1);
}
