// The first-in first-out batch discharge: which incoming lines a need consumes, in which order,
// with which quantities and values, and what the run leaves in trace, balances and queue.
#include "tests/discharges/empresa.h"

#include "app/data/error.h"

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// The rows come out in descargakey order, so an expected text checks the order of consumption as
// well as the amounts. Columns are joined with "|" and rows with a line break. tipoitem is BO when
// the material itself was consumed and AL when an alternative stood in for it; originalitem names
// the material of the structure in both cases.
const QString kDescargas = QStringLiteral(
    "select p.pnumero_ped, d.cantutil, d.desperdicio, d.merma, d.valor_pesos, d.valor_dolares, d.cantutilt,"
    "       d.tipoitem, d.originalitem"
    "  from descarga d join partidas p on p.partidakey = d.pentradalink order by d.descargakey");
// One row per explained need, however many incoming lines covered it: needed, discharged and
// missing quantity. A need split over two incoming lines still gives a single trace row.
const QString kTrazo = QStringLiteral(
    "select producto, cantidad, descargo, falto, padre, observacion from trazo order by trazokey");

} // namespace

// Two lines of the material imported on the 1st and the 5th; the need is taken from the oldest
// first. The second line's unit value (100 / 7) and tariff factor (10 / 7) are rounded to 4
// places before they multiply.
TEST(Peps, ConsumesTheOldestLinesFirst)
{
    // necesidad is the outgoing quantity as decimal text, so that values such as 17.0008 reach the
    // database without passing through a double. The other three are the expected texts of the
    // discharge rows, the trace and the balances after the run.
    struct Caso {
        const char *necesidad;
        const char *descargas;
        const char *trazo;
        const char *saldos;
    };
    // For a need of 15, P-1 gives its 10 and P-5 the other 5. P-5's unit value is 100 / 7 =
    // 14.2857, so 5 x 14.2857 = 71.4285 pesos, and at 20 pesos per dollar 3.5714 dollars. Its
    // tariff factor is 10 / 7 = 1.4286, so 5 x 1.4286 = 7.1430. Using up all 7 therefore shows
    // 99.9999 and 10.0002, not the line's own 100 and 10.
    const Caso casos[] = {
        {"15",
         "P-1|10.0000|0.0000|0.0000|100.0000|5.0000|10.0000|BO|MAT-1\n"
         "P-5|5.0000|0.0000|0.0000|71.4285|3.5714|7.1430|BO|MAT-1",
         "MAT-1|15|15|0|EST|BO", "0.0000|2.0000"},
        {"20",
         "P-1|10.0000|0.0000|0.0000|100.0000|5.0000|10.0000|BO|MAT-1\n"
         "P-5|7.0000|0.0000|0.0000|99.9999|5.0000|10.0002|BO|MAT-1",
         "MAT-1|20|17|3|EST|BO", "0.0000|0.0000"},
        // 0.0008 left over after the last line counts as no shortfall.
        {"17.0008",
         "P-1|10.0000|0.0000|0.0000|100.0000|5.0000|10.0000|BO|MAT-1\n"
         "P-5|7.0000|0.0000|0.0000|99.9999|5.0000|10.0002|BO|MAT-1",
         "MAT-1|17.0008|17|0|EST|BO", "0.0000|0.0000"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.necesidad);
        // Built inside the loop because the expected texts hold only the rows of their own case;
        // rows or balances kept from the previous case would break them.
        TestDatabase t;
        Empresa e(t);
        e.material(QStringLiteral("MAT-1"));
        const qint64 pt = e.producto(QStringLiteral("PT-1"));
        // The structure starts before the outgoing date and asks for 1 of MAT-1 per PT-1, so the
        // need of material equals the outgoing quantity of the case.
        e.lineaEstructura(e.estructura(pt, QStringLiteral("2023-01-01")), pt, QStringLiteral("MAT-1"),
                          QStringLiteral("1"));
        // Entered in the opposite order, so that only the dates can put them right.
        e.partida(e.importacion(QStringLiteral("P-5"), QStringLiteral("2024-01-05")), QStringLiteral("MAT-1"),
                  QStringLiteral("7"), QStringLiteral("100"), QStringLiteral("10"));
        // The code is written in lower case on purpose: the line must still match the MAT-1 of the
        // structure and, being the oldest, be consumed first.
        e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("mat-1"),
                  QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("10"));
        e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1"),
                  QString::fromLatin1(c.necesidad));

        e.descargar(QStringLiteral("2024-02-01"));

        EXPECT_EQ(e.filas(kDescargas), QString::fromLatin1(c.descargas));
        EXPECT_EQ(e.filas(kTrazo), QString::fromLatin1(c.trazo));
        // Ordered by the import date copied onto the lines, so P-1's balance comes first although
        // P-5 was entered before it. With a need of 15, P-5 keeps 7 - 5 = 2.
        EXPECT_EQ(e.filas(QStringLiteral("select string_agg(saldo::text, '|' order by pfechaimpo) from partidas")),
                  QString::fromLatin1(c.saldos));
        // The run leaves its state in settings; this text shows that it got to its end and did not
        // merely write some rows before stopping.
        EXPECT_EQ(e.valor(QStringLiteral("select value from settings where settings = 'ESTADO_DESCARGA_'")).toString(),
                  QStringLiteral("PROCESO FINALIZADO"));
    }
}

// A need of 10 split 8 incorporated, 1 waste and 1 shrinkage keeps that split on every line it
// takes from, values and tariff quantities included.
TEST(Peps, SplitsEveryConsumptionLikeTheNeed)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    // Per unit of PT-1: 0.8 incorporated, 0.1 waste and 0.1 shrinkage. The 10 units sent out thus
    // need 8 + 1 + 1 = 10 in total.
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2023-01-01")), pt, QStringLiteral("MAT-1"),
                      QStringLiteral("0.8"), QStringLiteral("0.1"), QStringLiteral("0.1"));
    // P-1 has only 5, half of the need, which forces a second line to be used. Its unit value is
    // 50 / 5 = 10 and its tariff factor 10 / 5 = 2.
    e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
              QStringLiteral("5"), QStringLiteral("50"), QStringLiteral("10"));
    // The unit value is 400 / 20 = 20, double that of P-1, while the tariff factor is again 40 /
    // 20 = 2. The two discharge rows must therefore differ in their values and agree in their
    // tariff quantities.
    e.partida(e.importacion(QStringLiteral("P-2"), QStringLiteral("2024-01-02")), QStringLiteral("MAT-1"),
              QStringLiteral("20"), QStringLiteral("400"), QStringLiteral("40"));
    e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1"),
              QStringLiteral("10"));

    e.descargar(QStringLiteral("2024-02-01"));

    // Each line covers 5 of the 10, so each row holds half of the split: 4, 0.5 and 0.5. At unit
    // value 10 that is 40, 5 and 5 pesos; at 20 it is 80, 10 and 10. Both rows carry linea 1
    // because they serve the same explosion line.
    EXPECT_EQ(e.filas(QStringLiteral(
                  "select cantutil, desperdicio, merma, valor_pesos, val_desperdicio, val_merma, cantutilt,"
                  "       desperdiciot, mermat, linea, orden, tasa, impuestos_causados from descarga order by descargakey")),
              QStringLiteral("4.0000|0.5000|0.5000|40.0000|5.0000|5.0000|8.0000|1.0000|1.0000|1|1|0|0\n"
                             "4.0000|0.5000|0.5000|80.0000|10.0000|10.0000|8.0000|1.0000|1.0000|1|1|0|0"));
    EXPECT_EQ(e.filas(kTrazo), QStringLiteral("MAT-1|10|10|0|EST|BO"));
    // The balance goes down by the whole consumption, waste and shrinkage included: 5 - 5 = 0 and
    // 20 - 5 = 15.
    EXPECT_EQ(e.filas(QStringLiteral("select saldo from partidas order by partidakey")),
              QStringLiteral("0.0000\n15.0000"));
}

// Only a line imported on or before the outgoing date, not expired on it, of a declaration that
// may be discharged, is consumed; the import date is the original one when there is one.
TEST(Peps, NeverConsumesALineOutsideItsWindow)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-1"),
                      QStringLiteral("1"));
    const QString mat = QStringLiteral("MAT-1");
    // Imported ten days after the outgoing date, so it fails only the rule on the import date.
    e.partida(e.importacion(QStringLiteral("DESPUES"), QStringLiteral("2024-01-20")), mat,
              QStringLiteral("10"), QStringLiteral("10"));
    // It expires on 2023-12-01, eighteen months after its import and before the outgoing date. As
    // the oldest by declared date after ORIGINAL's, it would be taken early if expiry were
    // ignored.
    e.partida(e.importacion(QStringLiteral("VENCIDA"), QStringLiteral("2022-06-01")), mat,
              QStringLiteral("10"), QStringLiteral("10"));
    // Its dates are inside the window; only the declaration's "NO" keeps it out.
    e.partida(e.importacion(QStringLiteral("NO"), QStringLiteral("2024-01-02"), 20, QStringLiteral("NO")), mat,
              QStringLiteral("10"), QStringLiteral("10"));
    // The last argument, which the other lines leave out, ends in a line with no expiry date, with
    // discharge flag NO and order -1, although its declaration is like the others.
    e.partida(e.importacion(QStringLiteral("SINCAT"), QStringLiteral("2024-01-03")), mat, QStringLiteral("10"),
              QStringLiteral("10"), {}, {}, QStringLiteral("X"));
    const qint64 original = e.importacion(QStringLiteral("ORIGINAL"), QStringLiteral("2024-01-04"));
    // The declared date of 2024-01-04 would put this line inside the window and ahead of BUENA.
    // The original date moves its import back to 2021, and with it its expiry to 2022-07-04,
    // before the outgoing date.
    e.exec(QStringLiteral("update importaciones set fechaoriginal = '2021-01-04' where ipedimentokey = ?"), {original});
    e.partida(original, mat, QStringLiteral("10"), QStringLiteral("10"));
    e.partida(e.importacion(QStringLiteral("BUENA"), QStringLiteral("2024-01-08")), mat, QStringLiteral("10"),
              QStringLiteral("10"));
    // The need of 15 is more than BUENA's 10, so the run has a reason to go on looking. Any
    // quantity taken from a line outside the window would make the shortfall smaller than 5.
    e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1"),
              QStringLiteral("15"));

    // Besides discharging, the run stamps the incoming lines with dates, flag and order. The order
    // follows the import date: ORIGINAL 1, VENCIDA 2, BUENA 3, DESPUES 4. A line that is expired
    // or too late for this outgoing document still gets its number, so a positive order alone does
    // not mean that it may be consumed.
    e.descargar(QStringLiteral("2024-02-01"));

    EXPECT_EQ(e.filas(QStringLiteral("select p.pnumero_ped, d.cantutil from descarga d"
                                     " join partidas p on p.partidakey = d.pentradalink")),
              QStringLiteral("BUENA|10.0000"));
    EXPECT_EQ(e.filas(kTrazo), QStringLiteral("MAT-1|15|10|5|EST|BO"));
    // The discharge order numbers only the lines with an expiry whose declaration is not "NO".
    EXPECT_EQ(e.filas(QStringLiteral("select pnumero_ped, ordendescarga, pdescarga, pfechaimpo::date::text,"
                                     " pfechavence::date::text from partidas order by partidakey")),
              QStringLiteral("DESPUES|4|SI|2024-01-20|2025-07-20\n"
                             "VENCIDA|2|SI|2022-06-01|2023-12-01\n"
                             "NO|-1|NO|2024-01-02|2025-07-02\n"
                             "SINCAT|-1|NO|2024-01-03|null\n"
                             "ORIGINAL|1|SI|2021-01-04|2022-07-04\n"
                             "BUENA|3|SI|2024-01-08|2025-07-08"));
}

// A line whose declaration link was emptied keeps what an earlier run copied onto it (number,
// dates, discharge flag), yet names no declaration: the run, the need procedure and the manual
// discharge leave it alone, and no discharge row ever lacks its declaration.
TEST(Peps, NeverConsumesALineWithoutDeclaration)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    const qint64 bom = e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-1"),
                                         QStringLiteral("1"));
    // It is older than P-5, so it would be consumed first wherever the missing link went
    // unnoticed.
    const qint64 suelta = e.partida(e.importacion(QStringLiteral("SUELTA"), QStringLiteral("2024-01-01")),
                                    QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("10"));
    e.partida(e.importacion(QStringLiteral("P-5"), QStringLiteral("2024-01-05")), QStringLiteral("MAT-1"),
              QStringLiteral("10"), QStringLiteral("10"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    const qint64 ps = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("15"));
    // A run with nothing queued copies the declaration onto its lines; then the link goes.
    e.descargar(QStringLiteral("2020-01-01"));
    // This must come after the run above: the line then still carries the copied number, flag and
    // order while its link is empty.
    e.exec(QStringLiteral("update partidas set importacionlink = null where partidakey = ?"), {suelta});
    // Without these leftovers the checks below would pass for the wrong reason, since a line with
    // no flag or order would be skipped anyway.
    ASSERT_EQ(e.filas(QStringLiteral("select pnumero_ped, pdescarga, ordendescarga from partidas where partidakey = %1")
                          .arg(suelta)),
              QStringLiteral("SUELTA|SI|1"));

    // A direct need of 4 with no waste or shrinkage. P-5 alone covers it, so the returned
    // shortfall is 0, and the discharge row shows that SUELTA was passed over.
    EXPECT_EQ(e.valor(QStringLiteral("call dbo.saldos('MAT-1', 4, 0, 0, %1, %2, null, '2024-01-10', 1, %3, null)")
                          .arg(s).arg(ps).arg(bom)).toString(),
              QStringLiteral("0"));
    EXPECT_EQ(e.filas(kDescargas), QStringLiteral("P-5|4.0000|0.0000|0.0000|4.0000|0.2000|4.0000|BO|MAT-1"));
    try {
        // ADD_FAILURE records the failure if the call returns normally, since a silent success
        // would otherwise go unnoticed. Only wexa::Error is caught here; the message is then
        // checked so that a refusal for another reason does not count.
        e.valor(QStringLiteral("select dbo.descarga_manual(%1, %2, %3, 1, 0, 0)").arg(suelta).arg(s).arg(ps));
        ADD_FAILURE() << "no fue rechazada";
    } catch (const wexa::Error &error) {
        EXPECT_TRUE(error.mensaje().contains(QStringLiteral("La partida no pertenece a ningún pedimento")))
            << error.mensaje().toStdString();
    }

    e.descargar(QStringLiteral("2024-02-01"));
    // The full run starts again from unused balances: the row of 4 from the direct call is gone
    // and P-5 gives all of its 10. Had those 4 stayed, only 6 would be left. The need of 15 then
    // lacks 5.
    EXPECT_EQ(e.filas(kDescargas), QStringLiteral("P-5|10.0000|0.0000|0.0000|10.0000|0.5000|10.0000|BO|MAT-1"));
    EXPECT_EQ(e.filas(kTrazo), QStringLiteral("MAT-1|15|10|5|EST|BO"));
    // kDescargas joins through the incoming line, so it would not reveal a row with an empty
    // declaration link; hence the separate count.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga where entradalink is null")).toInt(), 0);
    // Nothing of the declaration it no longer names is left on it.
    EXPECT_EQ(e.filas(QStringLiteral("select pnumero_ped, ptc, pdescarga, pfechaimpo, pfechavence, ordendescarga, saldo"
                                     "  from partidas where partidakey = %1").arg(suelta)),
              QStringLiteral("null|null|NO|null|null|-1|10.0000"));
}

// The queue: documents discharged "SI", of no special discharge type, dated (by their discharge
// date when they have one) strictly before the cut-off, lines with a quantity, not blocked.
TEST(Peps, QueuesOnlyTheLinesBeforeTheCutOff)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt, QStringLiteral("MAT-1"),
                      QStringLiteral("1"));
    // The balance of 1000 is far above the few units sent out, so a line without a discharge row
    // can only have been left out of the queue, not run short.
    e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
              QStringLiteral("1000"), QStringLiteral("1000"));
    const QString pt1 = QStringLiteral("PT-1");
    const QString uno = QStringLiteral("1");
    // Dated exactly at the cut-off, which is itself excluded.
    e.psalida(e.salida(QStringLiteral("EN-HASTA"), QStringLiteral("2024-03-01")), pt1, uno);
    // One minute before the cut-off day begins: the time of day must not push it out.
    e.psalida(e.salida(QStringLiteral("DIA-ANTES"), QStringLiteral("2024-02-29 23:59")), pt1, uno);
    const qint64 tarde = e.salida(QStringLiteral("DESCARGA-TARDE"), QStringLiteral("2024-02-01"));
    // The discharge date takes the place of the document date in the cut-off test, so this
    // February document is left out.
    e.exec(QStringLiteral("update salidas set fechadescarga = '2024-03-05' where salidakey = ?"), {tarde});
    e.psalida(tarde, pt1, uno);
    const qint64 temprano = e.salida(QStringLiteral("DESCARGA-TEMPRANA"), QStringLiteral("2024-03-10"));
    // The opposite case: the document is dated after the cut-off but its discharge date lets it
    // in. Its place in the queue still follows the document date, 10 March, so it comes third,
    // behind DIA-ANTES.
    e.exec(QStringLiteral("update salidas set fechadescarga = '2024-02-20' where salidakey = ?"), {temprano});
    e.psalida(temprano, pt1, uno);
    e.psalida(e.salida(QStringLiteral("NO"), QStringLiteral("2024-02-01"), QStringLiteral("NO")), pt1, uno);
    // A null discharge flag, unlike the "NO" above, must also keep the document out: only "SI"
    // lets it in.
    e.psalida(e.salida(QStringLiteral("VACIA"), QStringLiteral("2024-02-01"), QVariant()), pt1, uno);
    e.psalida(e.salida(QStringLiteral("DESP"), QStringLiteral("2024-02-01"), QStringLiteral("SI"),
                       QStringLiteral("DESP")), pt1, uno);
    // A type made only of blanks counts as no special type, so this document is queued, and first
    // because of its date.
    const qint64 blanco = e.salida(QStringLiteral("TIPO-BLANCO"), QStringLiteral("2024-02-02"), QStringLiteral("SI"),
                                   QStringLiteral("  "));
    e.psalida(blanco, pt1, uno);
    const qint64 lineas = e.salida(QStringLiteral("LINEAS"), QStringLiteral("2024-02-03"));
    // The document itself qualifies; its two lines fail one by one, this one for its zero quantity
    // and the next for being blocked.
    e.psalida(lineas, pt1, QStringLiteral("0"));
    e.psalida(lineas, pt1, uno, 1);

    e.descargar(QStringLiteral("2024-03-01"));

    EXPECT_EQ(e.filas(QStringLiteral(
                  "select rtrim(s.documento), ps.ordendescarga, ps.fechadescarga::date::text,"
                  "       (select count(*) from descarga d where d.psalidalink = ps.psalidakey)"
                  "  from psalidas ps join salidas s on s.salidakey = ps.salidalink"
                  " where ps.ordendescarga > 0 order by ps.ordendescarga")),
              QStringLiteral("TIPO-BLANCO|1|2024-02-02|1\n"
                             "DIA-ANTES|2|2024-02-29|1\n"
                             "DESCARGA-TEMPRANA|3|2024-03-10|1"));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga")).toInt(), 3);
    // At the end the current record equals the total. Both are 4 while three discharge rows exist,
    // so these counters must not be read as the number of lines discharged.
    EXPECT_EQ(e.filas(QStringLiteral("select value from settings where settings in"
                                     " ('TOTAL_REGISTROS_DESCARGA_', 'REGISTRO_ACTUAL_DESCARGA_') order by settings")),
              QStringLiteral("4\n4"));
    EXPECT_EQ(e.valor(QStringLiteral("select tipodescarga from salidas where documento = 'TIPO-BLANCO'")).toString(),
              QString());
    // A null and an empty text both compare equal to QString(), so this second check is what shows
    // that the blanks ended as an empty text and not as null.
    EXPECT_FALSE(e.valor(QStringLiteral("select tipodescarga from salidas where documento = 'TIPO-BLANCO'")).isNull());
}

// An alternative of the same unit imported earlier than the material goes first; one of another
// unit is never consumed; an alternative row without code is dropped.
TEST(Peps, ConsumesAlternativesOfTheSameUnitOnly)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    e.material(QStringLiteral("ALT-KG"));
    e.material(QStringLiteral("ALT-PZA"), QStringLiteral("PZA"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    const qint64 linea = e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt,
                                           QStringLiteral("MAT-1"), QStringLiteral("1"));
    // Alternatives hang from one line of the structure, not from the material in general. The
    // third one below has a blank code and must not survive the run, which leaves the 2 rows
    // counted at the end.
    e.alternativo(pt, linea, QStringLiteral("ALT-KG"));
    e.alternativo(pt, linea, QStringLiteral("ALT-PZA"));
    e.alternativo(pt, linea, QStringLiteral(" "));
    // The oldest line, with enough for the whole need of 5: if the unit were not compared it would
    // cover everything by itself.
    e.partida(e.importacion(QStringLiteral("P-PZA"), QStringLiteral("2024-01-01")), QStringLiteral("ALT-PZA"),
              QStringLiteral("10"), QStringLiteral("10"));
    e.partida(e.importacion(QStringLiteral("P-ALT"), QStringLiteral("2024-01-02")), QStringLiteral("ALT-KG"),
              QStringLiteral("3"), QStringLiteral("3"));
    e.partida(e.importacion(QStringLiteral("P-MAT"), QStringLiteral("2024-01-05")), QStringLiteral("MAT-1"),
              QStringLiteral("10"), QStringLiteral("10"));
    e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1"),
              QStringLiteral("5"));

    e.descargar(QStringLiteral("2024-02-01"));

    // P-ALT gives its 3 first because it was imported earlier, and P-MAT the remaining 2. The
    // dollars are 3 / 20 = 0.15 and 2 / 20 = 0.10.
    EXPECT_EQ(e.filas(kDescargas),
              QStringLiteral("P-ALT|3.0000|0.0000|0.0000|3.0000|0.1500|3.0000|AL|MAT-1\n"
                             "P-MAT|2.0000|0.0000|0.0000|2.0000|0.1000|2.0000|BO|MAT-1"));
    EXPECT_EQ(e.filas(kTrazo), QStringLiteral("MAT-1|5|5|0|EST|BO"));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from alternativo")).toInt(), 2);
}

// The bill of materials in force on the outgoing date is the one with the latest start.
TEST(Peps, ExplodesTheStructureInForceOnTheOutgoingDate)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-ENE"));
    e.material(QStringLiteral("MAT-JUN"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    const qint64 enero = e.estructura(pt, QStringLiteral("2024-01-01"));
    const qint64 junio = e.estructura(pt, QStringLiteral("2024-06-01"));
    // The two structures differ in material and in quantity, so the trace tells which one was
    // used: January gives 3 x 2 = 6 of MAT-ENE, June would give 3 of MAT-JUN.
    e.lineaEstructura(enero, pt, QStringLiteral("MAT-ENE"), QStringLiteral("2"));
    e.lineaEstructura(junio, pt, QStringLiteral("MAT-JUN"), QStringLiteral("1"));
    e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2023-12-01")), QStringLiteral("MAT-ENE"),
              QStringLiteral("100"), QStringLiteral("100"));
    e.partida(e.importacion(QStringLiteral("P-2"), QStringLiteral("2023-12-01")), QStringLiteral("MAT-JUN"),
              QStringLiteral("100"), QStringLiteral("100"));
    const qint64 marzo = e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-03-15")),
                                   QStringLiteral("PT-1"), QStringLiteral("3"));

    e.descargar(QStringLiteral("2024-12-31"));

    // The run writes the structure it chose on the outgoing line, so the choice can be checked
    // apart from the quantities.
    EXPECT_EQ(e.valor(QStringLiteral("select estructurakey from psalidas where psalidakey = %1").arg(marzo)).toLongLong(),
              enero);
    EXPECT_EQ(e.filas(kTrazo), QStringLiteral("MAT-ENE|6|6|0|EST|BO"));
    // The lookup ignores case. The next two calls fix its edges: the start day already belongs to
    // the new structure, and a date before the first start gives -1.
    EXPECT_EQ(e.valor(QStringLiteral("select dbo.getproductstruct('pt-1', '2024-03-15')")).toLongLong(), enero);
    EXPECT_EQ(e.valor(QStringLiteral("select dbo.getproductstruct('PT-1', '2024-06-01')")).toLongLong(), junio);
    EXPECT_EQ(e.valor(QStringLiteral("select dbo.getproductstruct('PT-1', '2023-12-31')")).toLongLong(), -1);
}

// Lines of a bill of materials are explained in descending order of their key, each with its own
// explosion number, and the numbers rise through the whole run.
TEST(Peps, NumbersTheExplosionLinesThroughTheRun)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-A"));
    e.material(QStringLiteral("MAT-B"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    const qint64 est = e.estructura(pt, QStringLiteral("2020-01-01"));
    const qint64 a = e.lineaEstructura(est, pt, QStringLiteral("MAT-A"), QStringLiteral("1"));
    const qint64 b = e.lineaEstructura(est, pt, QStringLiteral("MAT-B"), QStringLiteral("1"));
    // Only MAT-A has an incoming line. MAT-B's needs stay fully uncovered, and they must still be
    // traced and take a number.
    e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-A"),
              QStringLiteral("100"), QStringLiteral("100"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"));
    e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("2"));

    e.descargar(QStringLiteral("2024-02-01"));

    // MAT-B was added last and has the higher key, so it comes first in each explosion. The first
    // outgoing line takes numbers 1 and 2, the second 3 and 4. An uncovered need has an empty
    // observation. Each arg call fills both places of its marker.
    EXPECT_EQ(e.filas(QStringLiteral("select producto, linea, prodmatkey, descargo, falto, observacion"
                                     "  from trazo order by trazokey")),
              QStringLiteral("MAT-B|1|%1|0|1|\nMAT-A|2|%2|1|0|BO\nMAT-B|3|%1|0|2|\nMAT-A|4|%2|2|0|BO")
                  .arg(b).arg(a));
}

// The need procedure on its own: what it could not cover comes back as the shortfall.
TEST(Peps, NeedProcedureReturnsTheShortfall)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    const qint64 linea = e.lineaEstructura(e.estructura(pt, QStringLiteral("2020-01-01")), pt,
                                           QStringLiteral("MAT-1"), QStringLiteral("1"));
    e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
              QStringLiteral("10"), QStringLiteral("10"));
    const qint64 s = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    const qint64 ps = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("12"));
    // A run with nothing queued prepares the incoming lines.
    e.descargar(QStringLiteral("2020-01-01"));

    // The need is 9.0000004 + 2 + 1 = 12.0000004 against a balance of 10. The shortfall comes back
    // with six decimals, so the tiny excess vanishes and 2.000000 is left.
    EXPECT_EQ(e.valor(QStringLiteral("call dbo.saldos('MAT-1', 9.0000004, 2, 1, %1, %2, null, '2024-01-10', 7, %3, null)")
                          .arg(s).arg(ps).arg(linea)).toString(),
              QStringLiteral("2.000000"));
    // The 10 available are shared in the proportion 9 : 2 : 1 of the need: 10 x 9 / 12 = 7.5, 10 x
    // 2 / 12 = 1.6667 and 10 x 1 / 12 = 0.8333. The explosion number 7 and the structure line's
    // key are stored as they were passed in.
    EXPECT_EQ(e.filas(QStringLiteral("select cantutil, desperdicio, merma, linea, promkey from descarga")),
              QStringLiteral("7.5000|1.6667|0.8333|7|%1").arg(linea));
    EXPECT_EQ(e.filas(QStringLiteral("select cantidad, descargo, falto, linea from trazo where padre = 'EST'")),
              QStringLiteral("12|10|2|7"));
}

// Codes that arrive with a trailing blank (on the incoming line, in the bill of materials, on the
// outgoing line and in the catalogues) are stored without it, so the run still finds the
// structure and the incoming line.
TEST(Peps, CodesWithATrailingBlankStillMatch)
{
    TestDatabase t;
    Empresa e(t);
    e.material(QStringLiteral("MAT-1 "));
    const qint64 pt = e.producto(QStringLiteral("PT-1  "));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2023-01-01")), pt, QStringLiteral("MAT-1 "),
                      QStringLiteral("2"));
    e.partida(e.importacion(QStringLiteral("P-1 "), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1  "),
              QStringLiteral("10"), QStringLiteral("100"));
    e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1 "),
              QStringLiteral("3"));
    e.descargar(QStringLiteral("2024-02-01"));
    // 3 units x 2 per unit = 6, at 100 / 10 = 10 pesos each. The declaration number has lost its
    // trailing blank too.
    EXPECT_EQ(e.filas(kDescargas), QStringLiteral("P-1|6.0000|0.0000|0.0000|60.0000|3.0000|6.0000|BO|MAT-1"));
    EXPECT_EQ(e.filas(kTrazo), QStringLiteral("MAT-1|6|6|0|EST|BO"));
    // The tables are joined without a condition, which gives one row only because each holds a
    // single row here. Putting the codes between bars in one text makes a leftover blank visible.
    EXPECT_EQ(e.filas(QStringLiteral("select pa.clave || '|' || pm.cve_material || '|' || p.cve_producto || '|' || ps.clave"
                                     "  from partidas pa, productomaterial pm, productos p, psalidas ps")),
              QStringLiteral("MAT-1|MAT-1|PT-1|PT-1"));
}

// Bill-of-materials keys are bigint like every key, also in the flat copy the run explodes from.
TEST(Peps, BillOfMaterialsKeysBeyondThirtyTwoBits)
{
    TestDatabase t;
    Empresa e(t);
    // Seeds the key counter, so it must run before the structure line is created. 4000000000 is
    // above 2147483647, the largest signed 32-bit value.
    e.exec(QStringLiteral("insert into generadores (tabla, consecutivo) values ('productomaterial', 4000000000)"));
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    const qint64 linea = e.lineaEstructura(e.estructura(pt, QStringLiteral("2023-01-01")), pt, QStringLiteral("MAT-1"),
                                           QStringLiteral("1"));
    // Makes sure the seed took effect; with a small key the checks below would prove nothing about
    // the width of the columns.
    ASSERT_GT(linea, 4000000000LL);
    e.partida(e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01")), QStringLiteral("MAT-1"),
              QStringLiteral("10"), QStringLiteral("100"));
    e.psalida(e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10")), QStringLiteral("PT-1"), QStringLiteral("4"));
    e.descargar(QStringLiteral("2024-02-01"));
    // The key must arrive whole in the discharge row, and the next check looks for it in the flat
    // copy, so a narrower column at either step would show.
    EXPECT_EQ(e.filas(QStringLiteral("select promkey, cantutil from descarga")), QStringLiteral("%1|4.0000").arg(linea));
    EXPECT_EQ(e.filas(QStringLiteral("select linea from estructurasml")), QString::number(linea));
}
