// The discharge history, trace and analysis procedures and the discharge report views over the
// hand-worked plant of planta.h: every number as worked out there, the same at a second run,
// and each connection's runs apart from another's.
#include "tests/reports/planta.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using wexa::test::Planta;
using wexa::test::TestDatabase;

namespace {

// The rows of a query on another connection, as Empresa::filas gives them.
QString filasEn(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    // With the PostgreSQL driver this hands numeric columns over as text rather than doubles, so
    // 12.5000 keeps its trailing zeros and the comparisons cover the scale as well as the value.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // The failure is recorded but the function goes on: next() then finds nothing and the result
    // is an empty string, the same as for a statement without rows, such as a call.
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    QStringList filas;
    while (q.next()) {
        QStringList c;
        // Nulls are written out as the word null, which keeps them apart from empty text; an empty
        // column leaves nothing between its two bars.
        for (int i = 0; i < q.record().count(); ++i)
            c << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
        filas << c.join(QLatin1Char('|'));
    }
    // No newline follows the last row, so expected texts must not end in one.
    return filas.join(QLatin1Char('\n'));
}

// Shared by the tests of historiadescargasf and historiadescargasp. The filter on pg_backend_pid()
// means it must run on the same connection that called the procedure; on another one it finds that
// connection's rows or none. Ordering by the key checks the sequence in which the procedure
// numbered its rows.
const QString HistoriaEntradas = QStringLiteral(
    "select historiadescargakey, tipocolumna, noparte, numeropedimento, saldo, cantidaddescargadae,"
    " valorcomercialdescargado, desperdiciado from historiadescarga where sesion = pg_backend_pid()"
    " order by historiadescargakey");

} // namespace

// Runs historiadescargasf with several filters, then historiadescargasp, and reads each result
// from the same table. Each call has to replace what the connection's previous call left there, so
// the checks after a call see that call's rows and no others.
TEST(HistoriaDescargas, ByEntriesOfAPeriodWithTheirRunningBalancesAndWaste)
{
    // The plant is built over the database, so the database is declared first and, by the reverse
    // order of destruction, goes away last.
    TestDatabase t;
    Planta p(t);
    // The import row shows the balance left at the end, and the rows under it walk down to it:
    // MAT-A starts at 100, so 87.5, 75, 55, 25, 20 and 15. Waste adds up as 2 + 2 + 3.2 + 4.8 +
    // 0.8 + 0.8 = 13.6; W-1 regularises 2 + 2 + 1 = 5, and the pending figure is regularised less
    // produced, 5 - 13.6 = -8.6. MAT-X has no discharges, yet still gets its three total rows, at
    // 0.
    const QString esperado = QStringLiteral(
        "1|PEDIMENTO IMPORTACION|MAT-A|null|15|null|null|null\n"
        "2|DESCARGA|null|E-1|87.5|12.5000|125.0000|2\n"
        "3|DESCARGA|null|E-1|75|12.5000|125.0000|2\n"
        // E-2 before E-3 of the same day, although E-3's keys come first.
        "4|DESCARGA|null|E-2|55|20.0000|200.0000|3.2\n"
        "5|DESCARGA|null|E-3|25|30.0000|300.0000|4.8\n"
        "6|DESCARGA|null|E-4|20|5.0000|50.0000|0.8\n"
        "7|DESCARGA|null|F-1|15|5.0000|50.0000|0.8\n"
        "8|Total Desperdicio|null|null|null|null|null|13.6\n"
        "9|Descarga Desperdicio|null|W-1|null|null|null|2\n"
        "10|Descarga Desperdicio|null|W-1|null|null|null|2\n"
        "11|Descarga Desperdicio|null|W-1|null|null|null|1\n"
        "12|Total Desperdicio Regularizado|null|null|null|null|null|5\n"
        "13|Pendiente por Regularizar|null|null|null|null|null|-8.6\n"
        "14|PEDIMENTO IMPORTACION|MAT-B|null|43.5|null|null|null\n"
        "15|DESCARGA|null|E-4|43.5|6.5000|65.0000|1\n"
        "16|Total Desperdicio|null|null|null|null|null|1\n"
        "17|Descarga Desperdicio|null|W-2|null|null|null|1\n"
        "18|Total Desperdicio Regularizado|null|null|null|null|null|1\n"
        "19|Pendiente por Regularizar|null|null|null|null|null|0\n"
        "20|PEDIMENTO IMPORTACION|MAT-X|null|1|null|null|null\n"
        "21|Total Desperdicio|null|null|null|null|null|0\n"
        "22|Total Desperdicio Regularizado|null|null|null|null|null|0\n"
        "23|Pendiente por Regularizar|null|null|null|null|null|0");
    // The second pass fails if a run adds to the earlier rows instead of replacing them, or if its
    // keys do not start again from 1.
    for (int corrida = 1; corrida <= 2; ++corrida) {
        SCOPED_TRACE(corrida);
        p.e.call(QStringLiteral("call dbo.historiadescargasf('2024-01-01', '2024-12-31', '')"));
        EXPECT_EQ(p.e.filas(HistoriaEntradas), esperado);
    }
    // The details of the period's history: the line's unit value and tariff item with its NICO,
    // the export side of each discharge.
    EXPECT_EQ(p.e.filas(QStringLiteral(
                  "select unidad, pu, fraccion, cantidadt, unidadt, facturaimpo, aduana, patente, fechaentrada::date,"
                  " fechapagoi::date from historiadescarga where sesion = pg_backend_pid() and historiadescargakey = 1")),
              QStringLiteral("KGM|10.00000|85444999 01|200.0000|KG|FAC-100|470|3210|2024-01-09|2024-01-10"));
    // Key 4 is the E-2 row of the list above, so this depends on the rows of the last call still
    // being there. Its commercial value is that of the whole exit line, 8 pieces at 100 = 800, not
    // the 200 of the material discharged.
    EXPECT_EQ(p.e.filas(QStringLiteral(
                  "select codigosalida, componente, descripcionsalida, aduanae, patentee, claveumce, pue, valorcomerciale,"
                  " clavepaisde, valoragregadoe, fraccionexportacion from historiadescarga"
                  " where sesion = pg_backend_pid() and historiadescargakey = 4")),
              QStringLiteral("PT-1|MAT-A|Arnes PT-1|470|3210|PZA|100.00000|800.0000|USA|56.0000|85443001 99"));

    // A code and a period choose the lines.
    p.e.call(QStringLiteral("call dbo.historiadescargasf('2024-01-10', '2024-01-10', 'mat-b')"));
    // The code is found although it was passed in lower case. The one-day period picks the import
    // by its payment date, 2024-01-10 (its entry date is 2024-01-09), and does not limit the
    // exits: the E-4 discharge of March is still listed. The keys start from 1 for the shorter
    // list.
    EXPECT_EQ(p.e.filas(QStringLiteral("select historiadescargakey, tipocolumna, noparte from historiadescarga"
                                       " where sesion = pg_backend_pid() order by 1")),
              QStringLiteral("1|PEDIMENTO IMPORTACION|MAT-B\n2|DESCARGA|null\n3|Total Desperdicio|null\n"
                             "4|Descarga Desperdicio|null\n5|Total Desperdicio Regularizado|null\n"
                             "6|Pendiente por Regularizar|null"));
    p.e.call(QStringLiteral("call dbo.historiadescargasf('2024-01-11', '2024-12-31', '')"));
    // A period beginning the day after the payment selects nothing, and the rows of the call
    // before must be gone as well, so the result is empty.
    EXPECT_EQ(p.e.filas(HistoriaEntradas), QString());

    // The declaration's own history walks the same rows, without the period's details.
    p.e.call(QStringLiteral("call dbo.historiadescargasp('4000001')"));
    // A copy, because replace() changes the string it is called on and the expected text is const.
    QString sinDetalle = esperado;
    // Only the discharged quantity and its commercial value turn to null; keys, balances and waste
    // stay equal to those of historiadescargasf. Each pattern holds the quantity and value
    // together with their bars, so the balance and waste columns beside them cannot be hit.
    EXPECT_EQ(p.e.filas(HistoriaEntradas), sinDetalle.replace(QStringLiteral("|12.5000|125.0000|"),
                                                            QStringLiteral("|null|null|"))
                                               .replace(QStringLiteral("|20.0000|200.0000|"), QStringLiteral("|null|null|"))
                                               .replace(QStringLiteral("|30.0000|300.0000|"), QStringLiteral("|null|null|"))
                                               .replace(QStringLiteral("|5.0000|50.0000|"), QStringLiteral("|null|null|"))
                                               .replace(QStringLiteral("|6.5000|65.0000|"), QStringLiteral("|null|null|")));
}

// Covers historiadescargas, which takes no filter, and checks that its row order and running
// balances do not depend on how the discharge table happens to be stored.
TEST(HistoriaDescargas, TheWholeHistoryInAFixedOrder)
{
    TestDatabase t;
    Planta p(t);
    // Incorporated, wasted and lost quantities are read beside the balance, so each step of the
    // balance can be checked against its parts.
    const QString sql = QStringLiteral(
        "select historiadescargakey, tipocolumna, pedimentoes, numeropartees, componente, saldo, incorporado,"
        " desperdiciado, mermado, fechaentrada::date, fechasalida::date, mes, anio from historiadescarga"
        " where sesion = pg_backend_pid() order by historiadescargakey");
    // Each balance falls by the sum of the three quantities: for E-1, 10 + 2 + 0.5 = 12.5 takes
    // 100 to 87.5, and for E-4 on MAT-B, 5 + 1 + 0.5 = 6.5 leaves 43.5. Month and year come from
    // the entry date on import rows and from the exit date on discharge rows. There are no waste
    // totals here, and the entry date is 2024-01-10 where historiadescargasf gives 2024-01-09.
    const QString esperado = QStringLiteral(
        "1|PEDIMENTO IMPORTACION|24 47 3210 4000001|MAT-A|MAT-A|15|null|null|null|2024-01-10|null|1|2024\n"
        "2|DESCARGA|E-1|PT-1|MAT-A|87.5|10|2|0.5|null|2024-02-01|2|2024\n"
        "3|DESCARGA|E-1|PT-1|MAT-A|75|10|2|0.5|null|2024-02-01|2|2024\n"
        "4|DESCARGA|E-2|PT-1|MAT-A|55|16|3.2|0.8|null|2024-02-15|2|2024\n"
        "5|DESCARGA|E-3|PT-1|MAT-A|25|24|4.8|1.2|null|2024-02-15|2|2024\n"
        "6|DESCARGA|E-4|PT-1|MAT-A|20|4|0.8|0.2|null|2024-03-10|3|2024\n"
        "7|DESCARGA|F-1|PT-1|MAT-A|15|4|0.8|0.2|null|2024-03-20|3|2024\n"
        "8|PEDIMENTO IMPORTACION|24 47 3210 4000001|MAT-B|MAT-B|43.5|null|null|null|2024-01-10|null|1|2024\n"
        "9|DESCARGA|E-4|PT-9|MAT-B|43.5|5|1|0.5|null|2024-03-10|3|2024\n"
        "10|PEDIMENTO IMPORTACION|24 47 3210 4000001|MAT-X|MAT-X|1|null|null|null|2024-01-10|null|1|2024");
    p.e.call(QStringLiteral("call dbo.historiadescargas()"));
    EXPECT_EQ(p.e.filas(sql), esperado);
    // Whatever the order in which the discharge rows were written: written again backwards.
    p.e.call(QStringLiteral("create temporary table copia as select * from descarga; delete from descarga;"
                            " alter table copia drop column descargakey;"
                            " insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,"
                            " desperdicio, merma) select entradalink, pentradalink, salidalink, psalidalink, cantutil,"
                            " desperdicio, merma from copia order by salidalink desc, psalidalink desc"));
    // The rows were put back without their descargakey, so they have new keys, given from the last
    // exit line to the first. The same text is expected again, which guards against settling
    // same-day ties, such as E-2 and E-3, by that key or by storage order.
    p.e.call(QStringLiteral("call dbo.historiadescargas()"));
    EXPECT_EQ(p.e.filas(sql), esperado);
}

// Checks the two exit procedures against one set of expected rows, built by the lambdas below with
// the few differences between them as a flag, and then the filters of the plain one.
TEST(HistoriaDescargas, ByExitsWithAndWithoutTheShortfalls)
{
    TestDatabase t;
    Planta p(t);
    // The procedure numbers exit rows ahead of their discharges, so ordering by key alone would
    // not put each discharge under its line. SALIDA and FALTANTE rows have no import declaration,
    // and nulls first lifts them above the discharges of the same line; historiadescargaskey
    // settles what is still equal.
    const QString sql = QStringLiteral(
        "select tipocolumna, tipooperacion, salida, partidasalida, codigoproducto, fraccionsalida, cantidadsalida,"
        " incorporado, desperdiciado, mermado, totaldescargado, valordeladescarga, valorcomercialdeladescarga,"
        " valordescargaigi, codigoentrada, falto, descripcionentrada from historiadescargasalida"
        " where sesion = pg_backend_pid()"
        " order by fechasalida, salida, psalidakey, numeropedimentoentrada nulls first, fechaentrada nulls first,"
        " historiadescargaskey");
    // Builds an exit row: seven filled columns, then ten nulls for the discharge side. The
    // shortfall procedure gives the tariff item without its NICO suffix, hence the flag.
    auto salida = [&](const char *doc, const char *tipo, qint64 linea, const char *producto, const char *cantidad,
                      bool faltantes) {
        // The type comes before the document in the row, the reverse of the parameter order. The
        // line number needs its own arg() because the overload with several arguments takes
        // strings only; each call fills the lowest markers still open.
        return QStringLiteral("SALIDA|%1|%2|%3|%4|%5|%6|null|null|null|null|null|null|null|null|null|null")
            .arg(QString::fromLatin1(tipo), QString::fromLatin1(doc)).arg(linea)
            .arg(QString::fromLatin1(producto), faltantes ? QStringLiteral("85443001") : QStringLiteral("85443001 99"),
                 QString::fromLatin1(cantidad));
    };
    // Builds a discharge row. cantidades carries four columns already joined by bars
    // (incorporated, wasted, lost, total) and valores three, so the bars inside them must match
    // the query's columns.
    auto descarga = [&](const char *doc, qint64 linea, const char *producto, const char *material,
                        const char *cantidades, const char *valores, bool faltantes) {
        // Only MAT-A and MAT-B are discharged in these rows; a further material would need its own
        // description here.
        const QString descripcion = QString::fromLatin1(material) == QLatin1String("MAT-A") ? QStringLiteral("Cable rojo")
                                                                                            : QStringLiteral("Conector");
        // The shortfall procedure leaves the product code and the three values null on discharge
        // rows, while the quantities stay the same.
        return QStringLiteral("Importacion|DESCARGA|%1|%2|%3|null|null|%4|%5|%6|%7")
            .arg(QString::fromLatin1(doc)).arg(linea)
            .arg(faltantes ? QStringLiteral("null") : QString::fromLatin1(producto), QString::fromLatin1(cantidades),
                 faltantes ? QStringLiteral("null|null|null") : QString::fromLatin1(valores),
                 QString::fromLatin1(material), QStringLiteral("null|") + descripcion);
    };
    for (bool faltantes : {false, true}) {
        SCOPED_TRACE(faltantes);
        // The first three quantities add up to the fourth, and the values follow from it: for
        // 12.5, 12.5 x 12 = 150, 12.5 x 10 = 125 and 12.5 x 0.6 = 7.5. The second lines of E-2 and
        // E-3 have an exit row and no discharge under it.
        const QStringList filas{
            salida("E-1", "Retorno", p.e1a, "PT-1", "5.0000", faltantes),
            descarga("E-1", p.e1a, "PT-1", "MAT-A", "10.0000|2.0000|0.5000|12.5000", "150.0000|125.0000|7.5000", faltantes),
            salida("E-1", "Retorno", p.e1b, "PT-1", "5.0000", faltantes),
            descarga("E-1", p.e1b, "PT-1", "MAT-A", "10.0000|2.0000|0.5000|12.5000", "150.0000|125.0000|7.5000", faltantes),
            salida("E-2", "Retorno", p.e2a, "PT-1", "8.0000", faltantes),
            descarga("E-2", p.e2a, "PT-1", "MAT-A", "16.0000|3.2000|0.8000|20.0000", "240.0000|200.0000|12.0000", faltantes),
            salida("E-2", "Retorno", p.e2b, "PT-1", "4.0000", faltantes),
            salida("E-3", "Retorno", p.e3a, "PT-1", "12.0000", faltantes),
            descarga("E-3", p.e3a, "PT-1", "MAT-A", "24.0000|4.8000|1.2000|30.0000", "360.0000|300.0000|18.0000", faltantes),
            salida("E-3", "Retorno", p.e3b, "PT-2", "3.0000", faltantes),
        };
        // Kept apart from the rows above so that the shortfall row can go between them, right
        // after the E-3 line it belongs to.
        QStringList resto{
            salida("E-4", "Retorno", p.e4a, "PT-9", "1.0000", faltantes),
            // The directed line's incoming line has no duty amount.
            descarga("E-4", p.e4a, "PT-9", "MAT-B", "5.0000|1.0000|0.5000|6.5000", "78.0000|65.0000|null", faltantes),
            salida("E-4", "Retorno", p.e4b, "PT-1", "2.0000", faltantes),
            descarga("E-4", p.e4b, "PT-1", "MAT-A", "4.0000|0.8000|0.2000|5.0000", "60.0000|50.0000|3.0000", faltantes),
            salida("F-1", "Factura", p.f1a, "PT-1", "2.0000", faltantes),
            descarga("F-1", p.f1a, "PT-1", "MAT-A", "4.0000|0.8000|0.2000|5.0000", "60.0000|50.0000|3.0000", faltantes),
        };
        // Three pieces of PT-2 lack 3 of MAT-C, which has no import to draw on. The undischarged
        // second line of E-2 gets no such row.
        const QString faltante = QStringLiteral("FALTANTE|null|E-3|%1|null|null|null|null|null|null|null|null|null|null|"
                                                "MAT-C|3.0000|Material MAT-C").arg(p.e3b);
        const QString esperado = (filas + (faltantes ? QStringList{faltante} : QStringList{}) + resto).join('\n');
        const QString procedimiento = faltantes ? QStringLiteral("proc_historiadescargasalidafaltantes")
                                                : QStringLiteral("proc_historiadescargasalida");
        // As with the entry history, a repeated call must replace the connection's rows, not
        // double them.
        for (int corrida = 1; corrida <= 2; ++corrida) {
            SCOPED_TRACE(corrida);
            p.e.call(QStringLiteral("call dbo.%1('2024-01-01', '2024-12-31', '', '', '')").arg(procedimiento));
            EXPECT_EQ(p.e.filas(sql), esperado);
        }
    }

    // A document number replaces the period; the texts are "contains" searches.
    const QString resumen = QStringLiteral("select tipocolumna, salida, codigoproducto from historiadescargasalida"
                                           " where sesion = pg_backend_pid() order by historiadescargaskey");
    // The arguments are the two dates, then product code, exit type and document number. '-3'
    // finds E-3 with no dates given, and 'fa' finds the type Factura whatever its case. With
    // neither dates nor document nothing is selected, and '%' is taken as a literal character, not
    // as a wildcard, so it matches no document.
    const struct {
        const char *llamada;
        const char *filas;
    } casos[] = {
        {"null, null, '', '', '-3'", "SALIDA|E-3|PT-1\nSALIDA|E-3|PT-2\nImportacion|E-3|PT-1"},
        {"'2024-01-01', '2024-12-31', '', 'fa', ''", "SALIDA|F-1|PT-1\nImportacion|F-1|PT-1"},
        {"'2024-02-15', '2024-02-15', 'PT-2', '', ''", "SALIDA|E-3|PT-2"},
        {"null, null, '', '', ''", ""},
        {"'2024-01-01', '2024-12-31', '', '', '%'", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.llamada);
        p.e.call(QStringLiteral("call dbo.proc_historiadescargasalida(%1)").arg(QString::fromLatin1(c.llamada)));
        // Ordered by key alone, which shows the numbering itself: both exit rows of E-3 come
        // before its discharge.
        EXPECT_EQ(p.e.filas(resumen), QString::fromLatin1(c.filas));
    }
}

// Checks trazo_report, which works out consumption from the exits and the product structures and
// keeps two balances: saldo, which may go negative, and saldo2, which may not.
TEST(TrazoReport, TheRunningBalanceOfAMaterial)
{
    TestDatabase t;
    Planta p(t);
    // The marker takes the material code; arg() returns a new string, so the same template serves
    // for each material.
    const QString sql = QStringLiteral(
        "select linea, tipo, documento, salida, descripcion, unidad, fecha::date, importado, exportado, orden, saldo,"
        " saldo2 from analisis_materiales where sesion = pg_backend_pid() and clave = '%1' order by linea");
    // Blocked lines, documents with a directed row and waste documents consume nothing here; two
    // equal lines of one document both do; so does the invoice after the discharge's date.
    const QString esperado = QStringLiteral(
        "1|IM|24 47 3210 4000001||Cable rojo|KG|2024-01-10|100.0000|0.00000|1.0|100.0000|100.0000\n"
        "2|AA||E-1|PT-1  |  Arnes PT-1|KG|2024-02-01|0.0000|12.50000|2.0|87.5000|87.5000\n"
        "3|AA||E-1|PT-1  |  Arnes PT-1|KG|2024-02-01|0.0000|12.50000|2.0|75.0000|75.0000\n"
        "4|AA||E-2|PT-1  |  Arnes PT-1|KG|2024-02-15|0.0000|20.00000|2.0|55.0000|55.0000\n"
        "5|AA||E-3|PT-1  |  Arnes PT-1|KG|2024-02-15|0.0000|30.00000|2.0|25.0000|25.0000\n"
        "6|AA||F-1|PT-1  |  Arnes PT-1|KG|2024-03-20|0.0000|5.00000|2.0|20.0000|20.0000\n"
        "7|AA||F-2|PT-1  |  Arnes PT-1|KG|2024-06-01|0.0000|2.50000|2.0|17.5000|17.5000");
    // The trace ends at 17.5 where the discharge history ends at 15. From 25 it skips the 5 of
    // E-4, a document with a directed row, takes the 5 of F-1 and then 2.5 for F-2, which the
    // history does not list.
    for (int corrida = 1; corrida <= 2; ++corrida) {
        SCOPED_TRACE(corrida);
        p.e.call(QStringLiteral("call dbo.trazo_report('MAT-A')"));
        EXPECT_EQ(p.e.filas(sql.arg(QStringLiteral("MAT-A"))), esperado);
    }

    // Consumed but never imported: the balance goes below 0, the real balance stays at 0.
    p.e.call(QStringLiteral("call dbo.trazo_report('MAT-C')"));
    // With no import row the balance starts from 0: 0 - 3 = -3, while saldo2 is held at 0.
    EXPECT_EQ(p.e.filas(sql.arg(QStringLiteral("MAT-C"))),
              QStringLiteral("1|AA||E-3|PT-2  |  Arnes PT-2|KG|2024-02-15|0.0000|3.00000|2.0|-3.0000|0.0000"));

    // The real balance starts again from 0 after it fell below it.
    const qint64 pt = p.e.producto(QStringLiteral("PT-D"));
    p.e.material(QStringLiteral("MAT-D"));
    // The three quantities add up to 1 per piece, so the pieces exported below equal the material
    // consumed. The structure dates from before both exits.
    p.e.lineaEstructura(p.e.estructura(pt, QStringLiteral("2024-01-01")), pt, QStringLiteral("MAT-D"),
                        QStringLiteral("0.5"), QStringLiteral("0.25"), QStringLiteral("0.25"));
    // Imports and exits alternate by day from 2024-07-01 to 2024-07-04, since the two balances
    // part only when an import follows a shortage.
    p.e.partida(p.e.importacion(QStringLiteral("D-1"), QStringLiteral("2024-07-01")), QStringLiteral("MAT-D"),
                QStringLiteral("10"), QStringLiteral("10"));
    p.e.psalida(p.e.salida(QStringLiteral("X-1"), QStringLiteral("2024-07-02")), QStringLiteral("PT-D"),
                QStringLiteral("15"));
    p.e.partida(p.e.importacion(QStringLiteral("D-2"), QStringLiteral("2024-07-03")), QStringLiteral("MAT-D"),
                QStringLiteral("10"), QStringLiteral("10"));
    p.e.psalida(p.e.salida(QStringLiteral("X-2"), QStringLiteral("2024-07-04")), QStringLiteral("PT-D"),
                QStringLiteral("3"));
    p.e.call(QStringLiteral("call dbo.trazo_report('MAT-D')"));
    // After the exit of 15, saldo is 10 - 15 = -5 and saldo2 is 0. The import of 10 takes them to
    // 5 and 10, and the exit of 3 to 2 and 7. The query has no filter on the material, so it also
    // shows that the rows of the earlier runs for MAT-A and MAT-C are gone.
    EXPECT_EQ(p.e.filas(QStringLiteral("select linea, tipo, saldo, saldo2 from analisis_materiales"
                                       " where sesion = pg_backend_pid() order by linea")),
              QStringLiteral("1|IM|10.0000|10.0000\n2|AA|-5.0000|0.0000\n3|IM|5.0000|10.0000\n4|AA|2.0000|7.0000"));
}

// Two connections run the same reports at once with other filters: each reads its own rows, and
// the rows of a connection that is gone are cleared by the next run.
TEST(HistoriaDescargas, EachConnectionKeepsItsOwnRuns)
{
    TestDatabase t;
    Planta p(t);
    // A second session on the same database has its own backend pid, the value that tells the rows
    // of one connection from those of the other.
    QSqlDatabase otra = t.openConnection(QStringLiteral("otra-") + t.name());
    // Each pair of calls writes to the same table with filters that give different row counts, for
    // instance 7 rows for MAT-A against 1 for MAT-C in the trace.
    const struct {
        const char *mia, *suya, *tabla;
    } casos[] = {
        {"historiadescargasf('2024-01-01', '2024-12-31', 'MAT-A')", "historiadescargasf('2024-01-01', '2024-12-31', 'MAT-X')",
         "historiadescarga"},
        {"historiadescargas()", "historiadescargasp('no existe')", "historiadescarga"},
        {"proc_historiadescargasalida('2024-01-01', '2024-12-31', '', '', '')",
         "proc_historiadescargasalidafaltantes(null, null, '', '', 'F-1')", "historiadescargasalida"},
        {"trazo_report('MAT-A')", "trazo_report('MAT-C')", "analisis_materiales"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mia);
        const QString cuenta = QStringLiteral("select count(*) from %1 where sesion = pg_backend_pid()")
                                   .arg(QString::fromLatin1(c.tabla));
        p.e.call(QStringLiteral("call dbo.") + QString::fromLatin1(c.mia));
        const QString mias = p.e.filas(cuenta);
        // Used here just to run the call on the other connection; the returned text is empty and a
        // failure is reported inside the function.
        filasEn(otra, QStringLiteral("call dbo.") + QString::fromLatin1(c.suya));
        const QString suyas = filasEn(otra, cuenta);
        // Without different counts the checks that follow could pass even if one connection were
        // reading the other's rows.
        EXPECT_NE(mias, suyas);
        // The other connection's run must not have removed or added rows of this one.
        EXPECT_EQ(p.e.filas(cuenta), mias);
        p.e.call(QStringLiteral("call dbo.") + QString::fromLatin1(c.mia));
        // The reverse direction: running again here clears this connection's own rows but must
        // leave those of the other, which is still open.
        EXPECT_EQ(filasEn(otra, cuenta), suyas);
    }
    // Rows left by a connection that is gone.
    p.e.exec(QStringLiteral("update analisis_materiales set sesion = -1 where sesion = pg_backend_pid()"));
    // No live backend has the pid -1, so the seven MAT-A rows now look abandoned and this run has
    // to delete them. What remains is one row of the other connection, still open, and one of this
    // run; had the old rows stayed, the first count would be 8.
    p.e.call(QStringLiteral("call dbo.trazo_report('MAT-C')"));
    EXPECT_EQ(p.e.filas(QStringLiteral("select sesion = pg_backend_pid(), count(*) from analisis_materiales"
                                       " group by 1 order by 1")),
              QStringLiteral("false|1\ntrue|1"));
}

// Reads each view with a fixed query and compares the text of its rows. Every query that can
// return several rows is ordered, and computed amounts are cast to numeric(18,4) where their scale
// would otherwise decide the match.
TEST(VistasDescargas, TheirRowsOverThePlant)
{
    TestDatabase t;
    Planta p(t);
    // Done before any view is read. In v_informedescargas the number of E-4 then stands under
    // FolioPedimentoExp, while the other exits have theirs under PedimentoExportacion.
    p.e.exec(QStringLiteral("update salidas set cve_pedimento = 'ct' where salidakey = ?"), {p.e4});
    // Amounts follow from unit values: in v_informeformatosat, 10 incorporated at 12 gives 120,
    // and the 0.5 lost gives 6. Imports without discharges stay in that view and in
    // v_consultasdescargas with null exit columns, as MAT-X shows. In v_informedescargas the
    // expiry, 2025-07-10, is 18 months after the payment of 2024-01-10.
    const struct {
        const char *vista;
        // A QString rather than a literal because the query on v_consultasdescargas includes a key
        // known only at run time: p.l1, left out so that MAT-A's discharges do not appear.
        QString sql;
        QString filas;
    } casos[] = {
        {"v_status_descargas",
         "select \"DOCUMENTO\", \"Sec\", \"PRODUCTO\", cantidad, \"DESCARGO\", \"DIRIGIDO\", \"DESCARGA\","
         " \"VALOR DESCARGA DOLARES\", \"VALOR DESCARGA PESOS\", \"TIENE ESTRUCTURA\", \"NUMERO MATERIALES\""
         " from v_status_descargas where \"FECHA SALIDA\" between '2024-02-15' and '2024-03-10'"
         " order by \"FECHA SALIDA\", \"DOCUMENTO\", \"Sec\"",
         QStringLiteral("E-2|4|PT-1|8.0000|SI|NO|SI|8.0000|160.0000|SI|1\n"
                        "E-2|5|PT-1|4.0000|NO|NO|SI|0.0000|0.0000|SI|1\n"
                        "E-3|3|PT-1|12.0000|SI|NO|SI|12.0000|240.0000|SI|1\n"
                        "E-3|6|PT-2|3.0000|NO|NO|SI|0.0000|0.0000|SI|1\n"
                        "E-4|7|PT-9|1.0000|SI|SI|SI|2.5000|50.0000|NO|0\n"
                        "E-4|8|PT-1|2.0000|SI|NO|SI|2.0000|40.0000|SI|1")},
        {"v_informedescargas",
         "select \"FolioPedimentoImp\", \"SecuenciaImp\", \"NoParte\", \"PedimentoExportacion\", \"FolioPedimentoExp\","
         " \"SecuenciaExp\", \"CantUMCDescargada\", \"SaldoActual\", \"ValorUnit_AduMN\"::numeric(18,4),"
         " \"FechaVencimiento\"::date, \"ValorUnitExp\"::numeric(18,4)"
         " from v_informedescargas where \"Fecha de Pago\" between '2024-01-10' and '2024-01-10'"
         " order by \"Fecha de Pago\", \"Pedimentoimportacion\", \"SecuenciaImp\", \"SecuenciaExp\"",
         QStringLiteral("0 40000|1|MAT-A|E-1||1|12.500|15.000|12.0000|2025-07-10|100.0000\n"
                        "0 40000|1|MAT-A|E-1||2|12.500|15.000|12.0000|2025-07-10|100.0000\n"
                        "0 40000|1|MAT-A|E-3||3|30.000|15.000|12.0000|2025-07-10|100.0000\n"
                        "0 40000|1|MAT-A|E-2||4|20.000|15.000|12.0000|2025-07-10|100.0000\n"
                        "0 40000|1|MAT-A||E-4|8|5.000|15.000|12.0000|2025-07-10|100.0000\n"
                        "0 40000|1|MAT-A|F-1||9|5.000|15.000|12.0000|2025-07-10|100.0000\n"
                        "0 40000|2|MAT-B||E-4|7|6.500|43.500|12.0000|2025-07-10|100.0000")},
        {"v_informeformatosat",
         "select clave, documentosalida, incorporado, valor_incorporado::numeric(18,4), igi_incorporado::numeric(18,4),"
         " mermado, valor_merma::numeric(18,4), igi_merma::numeric(18,4), desperdiciado, valor_desperdicio::numeric(18,4),"
         " igi_desperdicio::numeric(18,4) from v_informeformatosat"
         " where fecha between '2024-01-01' and '2024-01-31' and (documentosalida is null or documentosalida = 'E-1')"
         " order by fecha, numero_ped, partidakey, fechasalida, documentosalida, clavesalida, descargakey",
         QStringLiteral("MAT-A|E-1|10.0000|120.0000|6.0000|0.5000|6.0000|0.3000|2.0000|24.0000|1.2000\n"
                        "MAT-A|E-1|10.0000|120.0000|6.0000|0.5000|6.0000|0.3000|2.0000|24.0000|1.2000\n"
                        "MAT-X|null|null|null|null|null|null|null|null|null|null")},
        {"v_descargadesperdicios",
         "select \"DOCUMENTOF4\", \"Clave\", \"Cantidad\", \"ClaveDescarga\", \"Importacion\", \"DESCARGA\","
         " \"SALDODESPERDICIO\", \"DESCARGADO\" from v_descargadesperdicios"
         " where \"Fecha\" between '2024-04-01' and '2024-04-30' order by \"Importacion\" = '', \"Fecha\", psalidakey",
         QStringLiteral("W-1|MAT-A|5.0000|MAT-A|24 47 3210 4000001|5|0.0000|5.0000\n"
                        "W-2|MAT-B|3.0000|MAT-B|24 47 3210 4000001|3|2.0000|1.0000\n"
                        "W-2|MAT-C|7.0000|MAT-C||7.0000|0|7.0000")},
        {"v_trazo",
         "select \"Documento\", \"Clave_Producto\", \"Clave_Descargado\", \"Cantidad_x_descargar\", descargo, falto, \"Tipo\""
         " from v_trazo where \"Fecha\" = '2024-02-15' order by \"Fecha\", \"Documento\", psalidakey, trazokey",
         QStringLiteral("E-2|PT-1|MAT-A|20|20|0|EST\nE-3|PT-1|MAT-A|30|30|0|EST\nE-3|PT-2|MAT-C|3|0|3|EST")},
        {"v_consultasdescargas",
         "select clave, documento, descargado, valor_pesos, clavesalida from v_consultasdescargas"
         " where partidakey <> " + QString::number(p.l1) + " order by fecha, numero_ped, fechasalida, documento, partidakey",
         QStringLiteral("MAT-B|E-4|6.5000|50.0000|PT-9\nMAT-X|null|null|null|null")},
        {"v_descargafacturas",
         "select \"Descarga Factura\", \"Ingreso Proceso Descarga\", \"Tipo de Pedimento a Generar\", \"Codigo Salida\","
         " \"Pedimento Temporal\", \"PZAS\", \"Cantidad Incorporada\", \"Descargado\" from v_descargafacturas"
         " where \"Fecha Salida\" between '2024-01-01' and '2024-12-31' order by \"Fecha Salida\"",
         QStringLiteral("Descarga|Ingreso|RT|PT-1|24 47 3210 4000001|2|4.0000|5.0000\n"
                        "No descarga|No ha Ingresado|Correr Proceso|PT-1|null|null|null|null")},
    };
    for (const auto &c : casos) {
        // Names the view in a failure message, since the loop has a single comparison for all the
        // cases.
        SCOPED_TRACE(c.vista);
        EXPECT_EQ(p.e.filas(c.sql), c.filas);
    }
}
