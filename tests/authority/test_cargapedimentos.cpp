// The merge of the declaration workbook: which rows it refuses and why, what it creates from
// the rows it accepts, and that a failure or a second run leaves the company as it was.
#include "tests/support/printers.h"
#include "tests/support/testdb.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

using Columnas = QMap<QString, QVariant>;

// A valid incoming row: 10 KG of MAT-GR, which the catalogue keeps in GR.
Columnas entrada(qint64 clave, const QString &pedimento = QStringLiteral("240034561234567"))
{
    // These values pass the checks of the merge, so a test can spoil one column and know what
    // caused the refusal. Two rows built with the default pedimento belong to the same
    // declaration, which several tests rely on. Decimal amounts go in as text, so no binary
    // rounding happens on the way.
    return {{QStringLiteral("cargakey"), clave},
            {QStringLiteral("aduana"), QStringLiteral("240")},
            {QStringLiteral("patente"), QStringLiteral("3456")},
            {QStringLiteral("numeropedimento"), pedimento},
            {QStringLiteral("clavepedimento"), QStringLiteral("IN")},
            {QStringLiteral("tipooperacion"), 1},
            {QStringLiteral("tipopedimento"), 1},
            {QStringLiteral("tc"), QStringLiteral("17.5")},
            {QStringLiteral("fechapago"), QStringLiteral("2024-01-15")},
            {QStringLiteral("clavecp"), QStringLiteral("PROV-1")},
            {QStringLiteral("nombrecp"), QStringLiteral("PROVEEDOR UNO")},
            {QStringLiteral("iva"), QStringLiteral("16.00")},
            {QStringLiteral("dta"), QStringLiteral("8.00")},
            {QStringLiteral("sec"), 1},
            {QStringLiteral("clave"), QStringLiteral("MAT-GR")},
            {QStringLiteral("descripcion"), QStringLiteral("RESINA")},
            {QStringLiteral("fraccion"), QStringLiteral("39269099")},
            {QStringLiteral("cantidadcomercial"), QStringLiteral("10")},
            {QStringLiteral("unidadcomercial"), QStringLiteral("KG")},
            {QStringLiteral("cantidadtarifa"), QStringLiteral("10")},
            {QStringLiteral("unidadtarifa"), QStringLiteral("KG")},
            {QStringLiteral("valordolares"), QStringLiteral("100.00")},
            {QStringLiteral("valorcomercial"), QStringLiteral("1750.00")}};
}

// A valid outgoing row: 5 PZA of PT-1.
Columnas salida(qint64 clave, const QString &pedimento = QStringLiteral("240034569000001"))
{
    // What is not replaced stays as in an incoming row, such as the partner's name, the exchange
    // rate, the taxes and a cantidadtarifa of 10 beside the commercial quantity of 5.
    Columnas c = entrada(clave, pedimento);
    c[QStringLiteral("clavepedimento")] = QStringLiteral("RT");
    c[QStringLiteral("tipooperacion")] = 2;
    c[QStringLiteral("clavecp")] = QStringLiteral("CLI-1");
    c[QStringLiteral("clave")] = QStringLiteral("PT-1");
    c[QStringLiteral("descripcion")] = QStringLiteral("TAPA");
    c[QStringLiteral("cantidadcomercial")] = QStringLiteral("5");
    c[QStringLiteral("unidadcomercial")] = QStringLiteral("PZA");
    c[QStringLiteral("unidadtarifa")] = QStringLiteral("PZA");
    return c;
}

// Loads incoming rows, runs the merge and reads the tables back as text. It refers to the database
// without owning it, so the TestDatabase must outlive it; the tests declare that one first. The
// order of use is fila for each row, then fusionar, then the reads.
class Carga {
public:
    explicit Carga(const TestDatabase &t) : t_(t)
    {
        // The aliases KGS and PZ let a row name KG and PZA in another way. The single factor takes
        // KG to GR, 10 KG x 1000 = 10000 GR. There is none from PZA to GR, and the missing-factor
        // test depends on that.
        t_.exec(QStringLiteral(
            "insert into unidad (cve_unidad, nombre, alias) values ('KG', 'KILO', 'KGS'), ('GR', 'GRAMO', null),"
            "  ('PZA', 'PIEZA', 'PZ');"
            "insert into material (materialkey, clave, descripcion, unidad, unidadt) values (1, 'MAT-GR', 'RESINA', 'GR', 'KG');"
            "insert into factoresmp (factoresmpkey, materialkey, clave, unidad, unidadconvertir, factor)"
            "  values (1, 1, 'MAT-GR', 'GR', 'KG', 1000);"
            "insert into productos (productokey, cve_producto, nombre, unidad) values (1, 'PT-1', 'TAPA', 'PZA');"));
    }

    void fila(const Columnas &c) const
    {
        // The statement names just the columns present in the map, so a removed column is left to
        // the table's default. Both lists come from the same walk over the map, which keeps each
        // name and its placeholder at the same position.
        QStringList nombres, marcas;
        for (auto it = c.begin(); it != c.end(); ++it) {
            nombres << it.key();
            marcas << QLatin1Char(':') + it.key();
        }
        QSqlQuery q(t_.db());
        q.prepare(QStringLiteral("insert into cargapedimentosie (%1) values (%2)")
                      .arg(nombres.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
        // An invalid QVariant is bound as NULL, which the tipopedimento case of the row checks
        // uses.
        for (auto it = c.begin(); it != c.end(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        // A row the table rejects must stop the test here. Otherwise the merge would run without
        // it, and a later count of 0 could pass for the wrong reason.
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    }

    // A database error comes out as an exception, as the rollback test expects. A refused row
    // raises none; it is found in errorcarga.
    void fusionar() const { t_.exec(QStringLiteral("call cargapedimentos()")); }

    // Gives one line per row with bars between the columns, so a whole result compares with one
    // string. NULL shows as ∅ to keep it apart from empty text. A query without rows gives an
    // empty string, which is how the tests check that there are no errors.
    QString filas(const QString &sql) const
    {
        QSqlQuery q(t_.db());
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        QStringList filas;
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i)
                campos << (q.value(i).isNull() ? QStringLiteral("∅") : q.value(i).toString());
            filas << campos.join(QLatin1Char('|'));
        }
        return filas.join(QLatin1Char('\n'));
    }

    // The order by errorkey matters: tests that expect two messages compare them in that order.
    QString errores() const
    {
        return filas(QStringLiteral("select cargakey, error from errorcarga order by errorkey"));
    }

    // Everything the merge may write, so that two states can be compared whole.
    QString estado() const
    {
        // Each branch starts with a tag for its table and casts where needed, so that the tables
        // fit one union of five columns. A union has no fixed row order, hence the order by; keys
        // sort as text, 10 before 2, which is enough to compare two states.
        return filas(QStringLiteral(
            "select 'i', ipedimentokey::text, numero_ped, tipooper, cve_pedimento from importaciones"
            " union all select 'p', partidakey::text, clave, cantidad::text, saldo::text from partidas"
            " union all select 's', salidakey::text, documento, tipo_operacion, cve_pedimento from salidas"
            " union all select 'ps', psalidakey::text, clave, cantidad::text, descargadirigida from psalidas"
            " union all select 'd', dirigidokey::text, documento, clave, incorporado::text from dirigido"
            " union all select 'm', materialkey::text, clave, unidad, tipo from material"
            " union all select 'pr', productokey::text, cve_producto, unidad, nombre from productos"
            " order by 1, 2"));
    }

private:
    const TestDatabase &t_;
};

} // namespace

// Each row check refuses its row with its text, and the declaration with it; a declaration with
// one faulty line creates none of its lines.
TEST(CargaPedimentos, RowChecksRefuseTheRowAndItsDeclaration)
{
    struct Caso {
        const char *columna;
        QVariant valor;
        const char *error;
    };
    // Each case spoils one column of a valid row. The NULL tipopedimento must be refused too,
    // although a plain SQL comparison with NULL is neither true nor false. The last case loads r1
    // and expects R1 in the message, so the code is upper-cased before it is reported; with two
    // characters it passes the length check that A fails.
    const Caso casos[] = {
        {"aduana", QStringLiteral("24"), "LONGITUD DE LA ADUANA ERRONEA"},
        {"tipooperacion", 3, "TIPO OPERACION ERRONEA"},
        {"tipopedimento", QVariant(), "TIPO PEDIMENTO ERRONEO"},
        {"patente", QStringLiteral("34"), "LONGITUD DE LA PATENTE ERRONEA"},
        {"clavepedimento", QStringLiteral("A"), "LONGITUD ERRONEA DE LA CLAVE DE PEDIMENTO"},
        {"fraccion", QStringLiteral("3926"), "LONGITUD ERRONEA DE LA FRACCION"},
        {"nombrecp", QStringLiteral("X"), "LONGITUD ERRONEA DEL NOMBRE CLIENTE/PROVEEDOR"},
        {"clavepedimento", QStringLiteral("r1"), "LA CLAVE DE PEDIEMNTO R1 NO ES VALIDA EN EL PROCESO DE CARGA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.error);
        // Each case gets its own database, so the rows and errors of the case before do not enter
        // its counts.
        TestDatabase t;
        Carga carga(t);
        Columnas mala = entrada(2);
        mala[QString::fromLatin1(c.columna)] = c.valor;
        // Row 2 is a second line of the declaration that the valid row 1 belongs to, so the counts
        // of 0 below show that row 1 was held back with it.
        mala[QStringLiteral("sec")] = 2;
        carga.fila(entrada(1));
        carga.fila(mala);
        carga.fusionar();
        // The refused row carries the check's text (a type check also fails the catalogue checks).
        EXPECT_EQ(carga.filas(QStringLiteral("select cargakey, error from errorcarga where error = '%1'")
                                  .arg(QString::fromLatin1(c.error))),
                  QStringLiteral("2|") + QString::fromLatin1(c.error));
        EXPECT_EQ(carga.filas(QStringLiteral("select count(*) from importaciones")), QStringLiteral("0"));
        EXPECT_EQ(carga.filas(QStringLiteral("select count(*) from partidas")), QStringLiteral("0"));
    }
}

TEST(CargaPedimentos, ADeclarationThatSpeaksWithTwoVoicesIsRefusedOnce)
{
    TestDatabase t;
    Carga carga(t);
    Columnas otra = entrada(2);
    // Both rows keep the same pedimento, but aduana is 240 against 470 and the rate 17.5 against
    // 18. Each disagreement gives one message for the declaration, filed under key 1; row 2 gets
    // none.
    otra[QStringLiteral("aduana")] = QStringLiteral("470");
    otra[QStringLiteral("tc")] = QStringLiteral("18");
    carga.fila(entrada(1));
    carga.fila(otra);
    carga.fusionar();
    // Texts are stored right-trimmed, like every varchar value.
    EXPECT_EQ(carga.errores(), QStringLiteral("1|MAS DE UNA ADUANA EN ESTE PEDIMENTO\n1|MAS DE UN TIPO DE CAMBIO"));
    EXPECT_EQ(carga.filas(QStringLiteral("select count(*) from importaciones")), QStringLiteral("0"));
}

// 10 KG of a material kept in GR with a factor of 1000 is 10000 GR, balance included; a second
// run creates nothing new and finds nothing to refuse.
TEST(CargaPedimentos, AnImportTakesTheMaterialsUnitAndASecondRunCreatesNothing)
{
    TestDatabase t;
    Carga carga(t);
    Columnas segunda = entrada(2);
    segunda[QStringLiteral("sec")] = 2;
    // iva is added up over the lines, 16.00 + 4.50 = 20.5, but dta is taken once: the declaration
    // keeps 8 and not 11.
    segunda[QStringLiteral("iva")] = QStringLiteral("4.50");
    segunda[QStringLiteral("dta")] = QStringLiteral("3.00");
    // This line is already in the material's unit, so its 250 stays 250, while row 1 goes through
    // the factor.
    segunda[QStringLiteral("unidadcomercial")] = QStringLiteral("GR");
    segunda[QStringLiteral("cantidadcomercial")] = QStringLiteral("250");
    carga.fila(entrada(1));
    carga.fila(segunda);
    carga.fusionar();
    EXPECT_EQ(carga.errores(), QString());
    EXPECT_EQ(carga.filas(QStringLiteral(
                  "select rtrim(numero_ped), rtrim(tipooper), descarga, iva::text, dta::text, tc::text, fecha::date from importaciones")),
              QStringLiteral("240034561234567|IMPORTACION|SI|20.5|8|17.5|2024-01-15"));
    EXPECT_EQ(carga.filas(QStringLiteral(
                  "select p.partida, p.clave, p.cantidad::text, p.saldo::text, p.unidad, rtrim(p.unidadt), rtrim(p.proveedor)"
                  "  from partidas p join importaciones i on i.ipedimentokey = p.importacionlink order by p.partida")),
              QStringLiteral("1|MAT-GR|10000.0000|10000.0000|GR|KG|PROV-1\n2|MAT-GR|250.0000|250.0000|GR|KG|PROV-1"));
    // The state includes the keys, so lines deleted and created again under new keys would show as
    // a difference.
    const QString despues = carga.estado();
    carga.fusionar();
    EXPECT_EQ(carga.estado(), despues);
    EXPECT_EQ(carga.errores(), QString());
    // The counters follow the rows: the next key a screen takes is a new one.
    EXPECT_EQ(carga.filas(QStringLiteral("select generador('partidas', 'partidakey') > max(partidakey) from partidas")),
              QStringLiteral("true"));
}

TEST(CargaPedimentos, AMissingFactorRefusesTheWholeDeclaration)
{
    TestDatabase t;
    Carga carga(t);
    Columnas sinFactor = entrada(2);
    sinFactor[QStringLiteral("sec")] = 2;
    // PZ is the alias of PZA, and the expected message says PZA, so the unit is translated before
    // it is reported. Row 2 gets two messages: the general one and the one that names both units.
    sinFactor[QStringLiteral("unidadcomercial")] = QStringLiteral("PZ");
    carga.fila(entrada(1));
    carga.fila(sinFactor);
    carga.fusionar();
    EXPECT_EQ(carga.errores(),
              QStringLiteral("2|EL CODIGO DEL PRODUCTO O MATERIAL NO EXISTE: MAT-GR O LAS UNIDADES DE MEDIDA DIFIEREN\n"
                             "2|CLAVE: MAT-GR ,UNIDAD CARGADA: PZA ,UNIDAD CATALOGO: GR ,NO EXISTE FACTOR"));
    // Row 1 has a usable factor, but it shares the declaration with row 2 and is refused with it.
    EXPECT_EQ(carga.filas(QStringLiteral("select count(*) from importaciones")), QStringLiteral("0"));
}

// A key the catalogue lacks: a material is created when the row describes it with known units,
// and the message built from a missing key keeps its other parts.
TEST(CargaPedimentos, UnknownKeysAreAddedOrRefusedWithTheirText)
{
    TestDatabase t;
    Carga carga(t);
    Columnas nueva = entrada(1);
    nueva[QStringLiteral("clave")] = QStringLiteral("MAT-NUEVO");
    // The alias is stored as KGS; the lower-case kgs must still match it, and the new material is
    // kept in KG.
    nueva[QStringLiteral("unidadcomercial")] = QStringLiteral("kgs");
    // A pedimento of its own keeps this row's refusal away from the first declaration, which is
    // still created.
    Columnas sinClave = entrada(2, QStringLiteral("240034561234568"));
    // Without the column the key is NULL. Joining NULL with || in SQL makes the whole text NULL,
    // so the missing key has to count as empty text; it leaves the double space after "EXISTE:" in
    // the expected message.
    sinClave.remove(QStringLiteral("clave"));
    carga.fila(nueva);
    carga.fila(sinClave);
    carga.fusionar();
    EXPECT_EQ(carga.filas(QStringLiteral("select clave, descripcion, rtrim(unidad), rtrim(unidadt), rtrim(tipo) from material where clave = 'MAT-NUEVO'")),
              QStringLiteral("MAT-NUEVO|RESINA|KG|KG|MAT"));
    EXPECT_EQ(carga.errores(),
              QStringLiteral("2|EL CODIGO DEL PRODUCTO O MATERIAL NO EXISTE:  O LAS UNIDADES DE MEDIDA DIFIEREN\n"
                             "2|EL NUMERO DE PARTE NO EXISTE EN EL CATALOGO"));
    EXPECT_EQ(carga.filas(QStringLiteral("select rtrim(numero_ped) from importaciones")), QStringLiteral("240034561234567"));
}

// An F4 row leaves the firm though it carries a material: a change of regime with its lines; an
// outgoing line that names a declaration gets its directed row for its whole quantity.
TEST(CargaPedimentos, OutgoingDocumentsTakeTheirTypeFromTheirCodeAndTheirDirectedRows)
{
    TestDatabase t;
    Carga carga(t);
    Columnas f4 = entrada(1, QStringLiteral("240034567000001"));
    // tipooperacion stays at 1, as entrada sets it, yet the document is expected in salidas.
    f4[QStringLiteral("clavepedimento")] = QStringLiteral("F4");
    f4[QStringLiteral("descargadirigida")] = QStringLiteral("240034561111111");
    carga.fila(f4);
    Columnas retorno = salida(2);
    // With apartado A the return is expected to have descarga NO and tipodescarga CTMAPAA. The F4
    // row has no apartado and gets SI and no tipodescarga.
    retorno[QStringLiteral("apartado")] = QStringLiteral("A");
    carga.fila(retorno);
    carga.fusionar();
    EXPECT_EQ(carga.errores(), QString());
    EXPECT_EQ(carga.filas(QStringLiteral(
                  "select rtrim(documento), rtrim(tipo_operacion), rtrim(cve_pedimento), descarga, coalesce(tipodescarga, '') from salidas order by documento")),
              QStringLiteral("240034567000001|CAMBIO DE REGIMEN|F4|SI|\n"
                             "240034569000001|EXPORTACION DIRECTA|RT|NO|CTMAPAA"));
    // The return names no declaration, so the one directed row comes from f4. Its quantity stays
    // 10 as loaded, where an import line of the same material becomes 10000.
    EXPECT_EQ(carga.filas(QStringLiteral(
                  "select d.documento, d.clave, d.incorporado::text, d.desperdicio::text, p.cantidad::text from dirigido d"
                  "  join psalidas p on p.psalidakey = d.psalidakey")),
              QStringLiteral("240034561111111|MAT-GR|10|0|10.0000"));
}

// The merge is one transaction: when its last step fails, nothing it did before stays.
TEST(CargaPedimentos, AFailureAtTheLastStepLeavesEveryTableAsItWas)
{
    TestDatabase t;
    Carga carga(t);
    Columnas dirigida = salida(2);
    // Naming a declaration makes the merge insert into dirigido, where the trigger below fails.
    // The incoming row beside it gives the merge other work that has to be undone.
    dirigida[QStringLiteral("descargadirigida")] = QStringLiteral("240034561111111");
    carga.fila(entrada(1));
    carga.fila(dirigida);
    // Taken after loading and before merging, so it holds the seeded material and product and is
    // not an empty text.
    const QString antes = carga.estado();
    // The exception raised in the trigger passes up to the call and ends it, since nothing may
    // catch it on the way if the merge is to be undone as a whole.
    t.exec(QStringLiteral(
        "create function falla_dirigido() returns trigger language plpgsql as"
        " $$ begin raise exception 'fallo provocado'; end $$;"
        "create trigger falla before insert on dirigido for each row execute function falla_dirigido()"));
    EXPECT_THROW(carga.fusionar(), std::exception);
    EXPECT_EQ(carga.estado(), antes);
    // estado leaves out errorcarga, so that table is checked on its own.
    EXPECT_EQ(carga.filas(QStringLiteral("select count(*) from errorcarga")), QStringLiteral("0"));
}
