// The merges of the export invoice, transfer certificate, bill-of-materials, dismantling and
// multi-level structure workbooks: what each creates, refuses and keeps.
#include "tests/support/printers.h"
#include "tests/support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// Runs a query and flattens its result to one string, so a test can compare a whole result set at
// once: columns are joined by '|' and rows by a newline. Two rows of two columns read "a|b\nc|d",
// and a query without rows gives an empty string. The order of the rows counts, so a query that
// can return several needs an order by.
QString filas(const TestDatabase &t, const QString &sql)
{
    QSqlQuery q(t.db());
    // A failed query throws; returned as an empty string it would look the same as a query that
    // found no rows.
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    QStringList filas;
    while (q.next()) {
        QStringList campos;
        // NULL is written as ∅ to keep it apart from an empty text, which toString() would also
        // give for a NULL.
        for (int i = 0; i < q.record().count(); ++i)
            campos << (q.value(i).isNull() ? QStringLiteral("∅") : q.value(i).toString());
        filas << campos.join(QLatin1Char('|'));
    }
    return filas.join(QLatin1Char('\n'));
}

// Fills the small catalogue the tests below share. Their expectations lean on its units: MAT-GR is
// kept in GR with a factor of 1000 to KG, MAT-KG is national and in KG, and COMP-1 and PT-1 are in
// PZA. COMP-1 has no conversion row, which is what makes a line of it in KG refusable.
void catalogo(const TestDatabase &t)
{
    t.exec(QStringLiteral(
        "insert into unidad (cve_unidad, nombre, alias) values ('KG', 'KILO', null), ('GR', 'GRAMO', null),"
        "  ('PZA', 'PIEZA', 'PZ');"
        "insert into material (materialkey, clave, descripcion, unidad, tipom) values"
        "  (1, 'MAT-GR', 'RESINA', 'GR', null), (2, 'MAT-KG', 'ACERO', 'KG', 'NACIONAL'), (3, 'COMP-1', 'TORNILLO', 'PZA', null);"
        "insert into factoresmp (factoresmpkey, materialkey, clave, unidad, unidadconvertir, factor)"
        "  values (1, 1, 'MAT-GR', 'GR', 'KG', 1000);"
        "insert into productos (productokey, cve_producto, nombre, unidad, fraccion) values"
        "  (1, 'PT-1', 'TAPA', 'PZA', '39269099');"
        "insert into clientes (clientekey, clave, nombre) values (1, 'CLI-1', 'CLIENTE UNO')"));
}

} // namespace

// An invoice line of a product the catalogue lacks but describes creates the product first and
// passes; an invoice with a line in another unit is refused whole; a second run adds nothing.
TEST(CargaFacturas, CreatesWhatTheCatalogueLacksAndOneDocumentPerInvoice)
{
    TestDatabase t;
    catalogo(t);
    // F-100 brings a product and a customer that the catalogue lacks, PT-NUEVO and CLI-9; F-200
    // brings PT-1 in KG although the catalogue has it in PZA.
    t.exec(QStringLiteral(
        "insert into tfactura (tfacturakey, codigo, descripcion, factura, fecha, cant, um, cliente, nombre_cliente) values"
        " (1, 'PT-1', 'TAPA', 'F-100', '2024-03-01', 5, 'PZA', 'CLI-1', null),"
        " (2, 'PT-NUEVO', 'BASE', 'F-100', '2024-03-01', 2.5, 'PZA', 'CLI-9', null),"
        " (3, 'PT-1', 'TAPA', 'F-200', '2024-03-02', 1, 'KG', 'CLI-1', null)"));
    t.exec(QStringLiteral("call carga_facturas()"));
    // The new product takes its name and unit from the staged line and a hyphen as its fraccion,
    // and the row of PT-1 stays as it was.
    EXPECT_EQ(filas(t, QStringLiteral("select cve_producto, nombre, rtrim(unidad), rtrim(fraccion) from productos order by productokey")),
              QStringLiteral("PT-1|TAPA|PZA|39269099\nPT-NUEVO|BASE|PZA|-"));
    // CLI-9 was staged with a null nombre_cliente, so it is created under the placeholder name.
    EXPECT_EQ(filas(t, QStringLiteral("select rtrim(clave), nombre from clientes order by clientekey")),
              QStringLiteral("CLI-1|CLIENTE UNO\nCLI-9|S/NOMBRE"));
    EXPECT_EQ(filas(t, QStringLiteral("select factura, error, tipo from terrorfactura")),
              QStringLiteral("F-200|KG|Unidad de medida diferente PT-1"));
    // Both lines of F-100 hang from one salidas row. The inner join would hide a header without
    // lines, so a stray header for F-200 would show up in the count of salidas after the second
    // run instead.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select rtrim(s.documento), rtrim(s.tipo_operacion), rtrim(s.cve_pedimento), rtrim(p.clave), p.cantidad::text,"
                  "       rtrim(p.unidad), p.codproveedor from salidas s join psalidas p on p.salidalink = s.salidakey"
                  " order by p.psalidakey")),
              QStringLiteral("F-100|Factura|FACT|PT-1|5.0000|PZA|CLI-1\nF-100|Factura|FACT|PT-NUEVO|2.5000|PZA|CLI-9"));
    // The staged rows are not touched between the two calls, so this run meets the same invoices
    // again. One document, two lines and two factura rows must remain, the same two lines that
    // were accepted the first time.
    t.exec(QStringLiteral("call carga_facturas()"));
    EXPECT_EQ(filas(t, QStringLiteral("select count(*) from salidas")), QStringLiteral("1"));
    EXPECT_EQ(filas(t, QStringLiteral("select count(*) from psalidas")), QStringLiteral("2"));
    EXPECT_EQ(filas(t, QStringLiteral("select count(*) from factura")), QStringLiteral("2"));
}

// Runs the same three staged lines under two settings, with a new database per case so that
// products created in the first case cannot make the second one pass.
TEST(CargaConstancias, CertificatesBecomeTransferDocumentsWhenEveryLineIsKnown)
{
    // One case: the SQL run before the load, the documents expected afterwards as filas() writes
    // them, and the errors expected in the same form.
    struct Caso {
        const char *ajuste;
        const char *documentos;
        const char *errores;
    };
    const Caso casos[] = {
        // The setting missing: the unknown product is created and both certificates pass.
        {"",
         "CT-1|CONST TRANSFERENCIA|CT|2024-01-31 00:00:00|2\nCT-2|CONST TRANSFERENCIA|CT|∅|1",
         ""},
        // Products are not created: the certificate with the unknown product is refused whole.
        {"insert into settings (settings, value) values ('I_CARGAPRODUCTOSCONST', 'NO')",
         "CT-2|CONST TRANSFERENCIA|CT|∅|1",
         "2|EL CODIGO DEL PRODUCTO NO EXISTE EN EL CATALOGO"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ajuste);
        TestDatabase t;
        catalogo(t);
        // A case without SQL leaves the setting's row out, which is a different situation from a
        // row that says NO.
        if (*c.ajuste)
            t.exec(QString::fromLatin1(c.ajuste));
        // CT-1 mixes the known PT-1 with PT-OTRO, which the catalogue lacks, while CT-2 has just a
        // known product. That tells a refusal of the whole certificate from a refusal of one line.
        t.exec(QStringLiteral(
            "insert into constanciatransf (constanciakey, numerodefolio, periodo, sec, fechacreacion, prov, lin, noparte,"
            "  descripcion, cantidad, pedimento, mer) values"
            " (1, 'CT-1', '2024-01-31', '1', '2024-02-01', 'CLI-1', 1, 'PT-1', 'TAPA', 10, '240034561234567', 'A'),"
            " (2, 'CT-1', '2024-01-31', '2', '2024-02-01', 'CLI-1', 2, 'PT-OTRO', 'OTRO', 4, null, null),"
            // Without a period: its discharge date stays empty.
            " (3, 'CT-2', null, '1', '2024-02-03', 'CLI-1', 1, 'PT-1', 'TAPA', 3, null, null)"));
        t.exec(QStringLiteral("call cargaconstancias()"));
        // The lines are counted in a subquery and not through a join, so a document left without
        // lines would appear with a 0. The discharge date is the period, 2024-01-31, and not the
        // creation date of the following day. The expected text is read as UTF-8 because it holds
        // the ∅ of a NULL.
        EXPECT_EQ(filas(t, QStringLiteral(
                      "select rtrim(s.documento), rtrim(s.tipo_operacion), rtrim(s.cve_pedimento), s.fechadescarga::text,"
                      "       (select count(*) from psalidas p where p.salidalink = s.salidakey)"
                      "  from salidas s order by s.documento")),
                  QString::fromUtf8(c.documentos));
        EXPECT_EQ(filas(t, QStringLiteral("select cargakey, error from errorcarga order by errorkey")),
                  QString::fromLatin1(c.errores));
    }
}

// Makes the load fail when it writes to dirigido and checks that the product and the document it
// creates for the staged line are undone with it.
TEST(CargaConstancias, AFailureAtTheLastStepLeavesEveryTableAsItWas)
{
    TestDatabase t;
    catalogo(t);
    t.exec(QStringLiteral(
        "insert into constanciatransf (numerodefolio, periodo, sec, fechacreacion, prov, lin, noparte, descripcion, cantidad)"
        " values ('CT-1', '2024-01-31', '1', '2024-02-01', 'CLI-1', 1, 'PT-NUEVO', 'BASE', 10);"
        "insert into salidas (salidakey, documento) values (9, 'E-1');"
        "insert into psalidas (psalidakey, salidalink, clave, cantidad, descargadirigida) values (9, 9, 'PT-1', 3, '240034561234567')"));
    // Four counts in one string, so a single comparison covers the four tables. Before the load it
    // reads "1|1|1|0".
    const QString consulta = QStringLiteral(
        "select (select count(*) from productos) || '|' || (select count(*) from salidas) || '|' ||"
        "       (select count(*) from psalidas) || '|' || (select count(*) from dirigido)");
    const QString antes = filas(t, consulta);
    // A row trigger fires when a row is really inserted, so the load has to get as far as dirigido
    // before it fails.
    t.exec(QStringLiteral(
        "create function falla_dirigido() returns trigger language plpgsql as"
        " $$ begin raise exception 'fallo provocado'; end $$;"
        "create trigger falla before insert on dirigido for each row execute function falla_dirigido()"));
    EXPECT_THROW(t.exec(QStringLiteral("call cargaconstancias()")), std::exception);
    EXPECT_EQ(filas(t, consulta), antes);
    // With the trigger gone the same staged line loads without being staged again: one more
    // product, document and line, and the dirigido row, from "1|1|1|0" to "2|2|2|1". The failed
    // call therefore left nothing behind that blocks a retry.
    t.exec(QStringLiteral("drop trigger falla on dirigido"));
    t.exec(QStringLiteral("call cargaconstancias()"));
    EXPECT_EQ(filas(t, consulta), QStringLiteral("2|2|2|1"));
}

// Each staged line becomes a line of its product's structure of its start date; a reload of the
// same date replaces the lines and their alternatives; what cannot be placed is listed.
TEST(CreaEstructuras, BuildsTheStructureOfEachDateAndListsWhatItRefuses)
{
    TestDatabase t;
    catalogo(t);
    // %1 takes the value tuples, so the first load and the reload share one column list.
    const QString carta = QStringLiteral(
        "insert into cartademateriales (cartadematerialeskey, codigodeproducto, codigodematerial1, codigodematerial2,"
        "  iniciovigencia, cantidadumc, umc, desperdicio, merma) values %1");
    t.exec(carta.arg(QStringLiteral(
        "(1, 'PT-1', 'MAT-GR', 'MAT-KG', '2024-01-01', 2, 'KG', 0.5, 0.1),"  // imported, kept in GR: factor 1000
        "(2, 'PT-1', 'MAT-KG', '-', '2024-01-01', 3, 'KG', null, null),"      // national: the loaded unit
        "(3, 'PT-1', 'MAT-NADA', null, '2024-01-01', 1, 'PZA', 0, 0),"        // not in the catalogue
        "(4, 'PT-NADA', 'MAT-KG', null, '2024-01-01', 1, 'KG', 0, 0),"
        "(5, 'PT-1', 'COMP-1', null, '2024-01-01', 1, 'KG', 0, 0)")));      // PZA cannot become KG
    t.exec(QStringLiteral("call creaestructuras()"));
    // Null desperdicio and merma are stored as zero. MAT-NADA is placed although the catalogue
    // lacks it, with its loaded unit and with NULL for the type and description that could not be
    // looked up.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select pm.cve_material, pm.cant_utilizada::text, pm.cant_desperdiciada::text, pm.cant_mermada::text,"
                  "       rtrim(pm.unidad), pm.tipom, coalesce(pm.descripcion, '∅') from productomaterial pm order by pm.prodmatkey")),
              QStringLiteral("MAT-GR|2.0000000|500.0000000|100.0000000|GR|IMPORTADO|RESINA\n"
                             "MAT-KG|3.0000000|0.0000000|0.0000000|KG|NACIONAL|ACERO\n"
                             "MAT-NADA|1.0000000|0.0000000|0.0000000|PZA|∅|∅"));
    // An unknown product and a unit without a conversion are refused, line by line: the other
    // lines of PT-1 were placed above in spite of COMP-1.
    EXPECT_EQ(filas(t, QStringLiteral("select codigoproducto, material, error from errorcartamateriales order by errorcartamaterialeskey")),
              QStringLiteral("PT-NADA|MAT-KG|EL PRODUCTO NO ESTA EN EL CATALOGO DE PRODUCTOS\n"
                             "PT-1|COMP-1|LA UNIDAD NO CONCUERDA CON EL CATALOGO"));
    EXPECT_EQ(filas(t, QStringLiteral("select clave from alternativo")), QStringLiteral("MAT-KG"));
    // The order and the limit pick COMP-1 and MAT-GR. The factor is 0 where the catalogue has no
    // conversion, PZA to KG, and 1000 where it has one.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select \"PRODUCTO\", \"ERROR\", \"MATERIA PRIMA\", \"EXISTE MATERIAL EN CATALOGO\", \"Factor Conversion\"::numeric::text"
                  "  from informe_carga_carta order by \"MATERIA PRIMA\" limit 2")),
              QStringLiteral("PT-1|SI|COMP-1|SI|0\nPT-1|SI|MAT-GR|SI|1000.00000000"));

    // The same date again, with one line: it replaces the three lines and the alternative.
    t.exec(QStringLiteral("delete from cartademateriales"));
    t.exec(carta.arg(QStringLiteral("(1, 'PT-1', 'MAT-KG', null, '2024-01-01', 7, 'KG', 0, 0)")));
    t.exec(QStringLiteral("call creaestructuras()"));
    // The join shows one line under one date. The count of estructuras further down also rules out
    // an old header left without lines, which this query would not show.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select e.inicio::date, pm.cve_material, pm.cant_utilizada::text from estructuras e"
                  "  join productomaterial pm on pm.estructuralink = e.estructurakey")),
              QStringLiteral("2024-01-01|MAT-KG|7.0000000"));
    EXPECT_EQ(filas(t, QStringLiteral("select count(*) from alternativo")), QStringLiteral("0"));
    EXPECT_EQ(filas(t, QStringLiteral("select count(*) from estructuras")), QStringLiteral("1"));
}

// A material whose reload has a refused line keeps the dismantling structure it had.
TEST(CargaEstructuraDesensamble, AMaterialWithARefusedLineKeepsItsStructure)
{
    TestDatabase t;
    catalogo(t);
    // Each use empties the staging table first, so a load sees just its own tuples.
    const QString cargar = QStringLiteral(
        "delete from tmpcartadesensamble;"
        "insert into tmpcartadesensamble (cdkey, material, unidadmaterial, codigodesensamble, unidaddesensamble,"
        "  cantidaddesensamble, vigencia) values %1;"
        "call carga_estructuradesensamble()");
    const QString estructura = QStringLiteral(
        "select m.clave, e.vigencia::date, d.clave, d.cantidad from estdesensamble e"
        "  join material m on m.materialkey = e.materialkey join materialdesensamble d on d.desensamblelink = e.desensamblekey"
        " order by m.clave, d.clave");
    // Both components come in the unit the catalogue gives them, PZA and GR, so the material gets
    // a structure that the next load can then fail to replace.
    t.exec(cargar.arg(QStringLiteral("(1, 'MAT-KG', 'KG', 'COMP-1', 'PZA', 4, '2024-01-01'),"
                                     "(2, 'MAT-KG', 'KG', 'MAT-GR', 'GR', 250, '2024-01-01')")));
    EXPECT_EQ(filas(t, QStringLiteral("select count(*) from errorcartamateriales")), QStringLiteral("0"));
    EXPECT_EQ(filas(t, estructura), QStringLiteral("MAT-KG|2024-01-01|COMP-1|4\nMAT-KG|2024-01-01|MAT-GR|250"));

    // COMP-1 comes in KG instead of PZA, and COMP-NADA is not in the catalogue. Both lines are
    // listed, so the check goes on after the first refusal, and the error's key is the cdkey of
    // the staged line.
    t.exec(cargar.arg(QStringLiteral("(1, 'MAT-KG', 'KG', 'COMP-1', 'KG', 5, '2024-01-01'),"
                                     "(2, 'MAT-KG', 'KG', 'COMP-NADA', 'PZA', 1, '2024-01-01')")));
    EXPECT_EQ(filas(t, QStringLiteral("select codigoproducto, errorcartamaterialeskey, material, error from errorcartamateriales"
                                      " order by error")),
              QStringLiteral("MAT-KG|1|COMP-1|LA UNIDAD DEL DESENSAMBLE NO CUADRA CON LA DEL CATALOGO\n"
                             "MAT-KG|2|COMP-NADA|NO EXISTE EL CODIGO DE DESENSAMBLE"));
    // The quantity is still 4 and not the 5 of the refused load, and MAT-GR is still there.
    EXPECT_EQ(filas(t, estructura), QStringLiteral("MAT-KG|2024-01-01|COMP-1|4\nMAT-KG|2024-01-01|MAT-GR|250"));

    // An accepted load replaces the structure as a whole: MAT-GR is not in it, so it goes, and no
    // second header appears for the same date.
    t.exec(cargar.arg(QStringLiteral("(1, 'MAT-KG', 'KG', 'COMP-1', 'PZA', 6, '2024-01-01')")));
    EXPECT_EQ(filas(t, estructura), QStringLiteral("MAT-KG|2024-01-01|COMP-1|6"));
}

TEST(CreaEstructurasMl, AProductWithARefusedRowKeepsWhatItHad)
{
    TestDatabase t;
    catalogo(t);
    // PT-1 has two good rows. PT-2 has a good one and one of an unknown material, and it has no
    // structure beforehand, so keeping what it had means having no rows.
    t.exec(QStringLiteral(
        "insert into productos (productokey, cve_producto, nombre, unidad) values (2, 'PT-2', 'BASE', 'PZA');"
        "insert into tmpestructuras (tmpekey, producto, nivelbom, componente_correcto, umc, qtyreqdforone) values"
        " (1, 'PT-1', 1, 'MAT-GR', 'KG', 0.25), (2, 'PT-1', 1, 'COMP-1', 'PZA', 2),"
        " (3, 'PT-2', 1, 'MAT-KG', 'KG', 1), (4, 'PT-2', 1, 'MAT-NADA', 'KG', 1)"));
    t.exec(QStringLiteral("call crea_estructuras_ml()"));
    // 0.25 KG of MAT-GR becomes 0.25 × 1000 = 250 GR, the catalogue's unit, and COMP-1 is in its
    // own unit already. The good row of PT-2 is absent too, because the refusal covers the
    // product.
    EXPECT_EQ(filas(t, QStringLiteral(
                  "select p.cve_producto, pm.cve_material, pm.cant_utilizada::text, rtrim(pm.unidad) from productomaterial pm"
                  "  join productos p on p.productokey = pm.productolink order by pm.prodmatkey")),
              QStringLiteral("PT-1|MAT-GR|250.0000000|GR\nPT-1|COMP-1|2.0000000|PZA"));
    // Just the offending row is listed, not the good one that is held back with it. An unknown
    // material is an error here, while creaestructuras places it.
    EXPECT_EQ(filas(t, QStringLiteral("select codigoproducto, material, error from concentradoerr")),
              QStringLiteral("PT-2|MAT-NADA|EL MATERIAL NO ESTA EN EL CATALOGO"));
}
