// The Annex 31 catalogues a company starts with, and the dates of a period of a year.
#include "tests/discharges/empresa.h"

#include "app/data/error.h"

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

// The expected strings read as filas writes them: columns joined with '|' and rows with a newline,
// so one comparison fixes the figures and their order together.
TEST(PeriodosA31, TheCataloguesStartWithTheirRowsAndKeysFollowThem)
{
    TestDatabase t;
    Empresa e(t);
    EXPECT_EQ(e.filas(QStringLiteral("select count(*), min(periodokey), max(periodokey) from periodo")),
              QStringLiteral("42|1|42"));
    // The bounds are day then month without a year, so 1601 is 16 January and 3101 is 31 January;
    // dbo.fechasperiodo joins the year to them.
    EXPECT_EQ(e.filas(QStringLiteral("select descripcion, desde, hasta from periodo where clave = '14'")),
              QStringLiteral("ENE (Quincena 2)|1601|3101"));
    EXPECT_EQ(e.filas(QStringLiteral("select string_agg(clave || ':' || descripcion || ':' || desde || '-' || hasta, ' '"
                                     " order by periodokey) from periodo where clave in ('02', '13', '36', '41', '42')")),
              QStringLiteral("02:FEB:0102-2802 13:ENE (Quincena 1):0101-1501 36:DIC (Quincena 2):1612-3112 "
                             "41:SEP.OCT:0109-3110 42:NOV-DIC:0111-3112"));
    EXPECT_EQ(e.filas(QStringLiteral("select string_agg(clave || ':' || linea, ' ' order by clave) from listadoperiodo"
                                     " where clave in ('12', '13', '14', '35', '36', '37', '38', '42')")),
              QStringLiteral("12:12 13:1 14:1 35:12 36:12 37:1 38:3 42:11"));
    // As many distinct codes as rows means that a join on clave cannot double a filed record.
    EXPECT_EQ(e.filas(QStringLiteral("select count(*), count(distinct clave) from listadoperiodo")), QStringLiteral("42|42"));
    EXPECT_EQ(e.filas(QStringLiteral("select count(*), max(destinatariokey) from destinatario")), QStringLiteral("32|32"));
    EXPECT_EQ(e.filas(QStringLiteral("select string_agg(clave || ':' || clave_pedimento, ' ' order by clave) from destinatario"
                                     " where clave in ('02', '03', '05', '12', '13', '15', '32')")),
              QStringLiteral("02:A3-B 03:A3-A 05:DES 12:CFDI 13:CTM 15:F4 32:BO"));
    EXPECT_EQ(e.valor(QStringLiteral("select descripcion from destinatario where clave = '02'")).toString(),
              QStringLiteral("A3 - Regularización de mercancía fuera de plazo"));
    // Calling the generator consumes a number. This call takes 33 after the 32 rows loaded, so the
    // insert below gets 34; in the same way 43 is spent here, 44 goes to the inserted period and
    // 45 to the last call.
    EXPECT_EQ(e.valor(QStringLiteral("select dbo.generador('destinatario', 'destinatariokey')")).toLongLong(), 33);
    EXPECT_EQ(e.valor(QStringLiteral("select dbo.generador('periodo', 'periodokey')")).toLongLong(), 43);
    // A row added without its key takes the next one of the same counter.
    EXPECT_EQ(e.valor(QStringLiteral("insert into periodo (clave, descripcion, desde, hasta) values ('43', 'X', '0101', '3112')"
                                     " returning periodokey")).toLongLong(), 44);
    EXPECT_EQ(e.valor(QStringLiteral("insert into destinatario (clave, descripcion) values ('33', 'X') returning destinatariokey"))
                  .toLongLong(), 34);
    EXPECT_EQ(e.valor(QStringLiteral("select dbo.generador('periodo', 'periodokey')")).toLongLong(), 45);
}

TEST(PeriodosA31, APeriodOfAYearRunsFromItsFirstDayToTheLastInstantOfItsLastDay)
{
    TestDatabase t;
    Empresa e(t);
    struct Caso {
        const char *anio;
        const char *periodo;
        const char *fechas;
    };
    const Caso casos[] = {
        {"2024", "01", "2024-01-01 00:00:00|2024-01-31 23:59:59.999999"},
        // February's end is that year's last day, in the month and in the two-month period.
        {"2024", "02", "2024-02-01 00:00:00|2024-02-29 23:59:59.999999"},
        {"2023", "02", "2023-02-01 00:00:00|2023-02-28 23:59:59.999999"},
        {"2024", "37", "2024-01-01 00:00:00|2024-02-29 23:59:59.999999"},
        {"2024", "15", "2024-02-01 00:00:00|2024-02-15 23:59:59.999999"},
        {"2024", "16", "2024-02-16 00:00:00|2024-02-29 23:59:59.999999"},
        {"2024", "14", "2024-01-16 00:00:00|2024-01-31 23:59:59.999999"},
        {"2025", "42", "2025-11-01 00:00:00|2025-12-31 23:59:59.999999"},
        // A key the table does not hold gives no dates.
        {"2024", "99", "null|null"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.anio) + " " + c.periodo);
        // The casts to text bring out the microseconds. An end at plain midnight would leave the
        // last day's movements outside a "between" on these dates.
        EXPECT_EQ(e.filas(QStringLiteral("select desde::text, hasta::text from dbo.fechasperiodo('%1', '%2')")
                              .arg(QLatin1String(c.anio), QLatin1String(c.periodo))),
                  QString::fromLatin1(c.fechas));
    }
    // A February end the table states as the 29th or 30th still gives a date in a common year.
    e.exec(QStringLiteral("update periodo set hasta = '3002' where clave = '02'"));
    EXPECT_EQ(e.filas(QStringLiteral("select hasta::date from dbo.fechasperiodo('2023', '02')")), QStringLiteral("2023-02-28"));
    // An empty year is an error, whereas the period 99 above gave a row of nulls; a caller has to
    // handle both outcomes.
    EXPECT_THROW(e.valor(QStringLiteral("select desde from dbo.fechasperiodo('', '01')")), wexa::Error);
}
