// The request builders on a real database: what wservicef4 prepares for a request, the request
// that ArmarSolicitud assembles from it, and the goods lines of a special operation.
#include "app/data/error.h"
#include "outgoing/services/datamodulecr.h"
#include "outgoing/services/solicitudoe.h"
#include "tests/outgoing/services/datosprueba.h"

#include <QSqlQuery>

#include "tests/support/printers.h"

#include <gtest/gtest.h>

using wexa::Decimal;
using wexa::test::TestDatabase;

namespace {

// A request with lines of both declarations, each line added as the editor adds it.
qint64 solicitudConLineas(const TestDatabase &t, const QList<std::pair<int, int>> &lineas)
{
    // Every call makes a new request, always with folio 57, and the database hands back its key.
    // The tests therefore tell requests apart by skey and not by folio.
    const qint64 skey = t.scalar(QStringLiteral("insert into solicitudes (folio, estado, usuario, clavepedimento)"
                                                " values ('57', 'NUEVO', 'ADMIN', 'F4') returning skey"))
                            .toLongLong();
    // Each pair is a goods line key and its declaration key. For {1001, 100} the detail row is
    // copied from partidas, and then wservicef4(1001, 100, skey) runs in the same text. The list
    // order is the order in which lines enter the request, which the second test relies on.
    for (const auto &[partida, pedimento] : lineas)
        t.exec(QStringLiteral("insert into detalle (skey, pkey, partkey, numparte, cantidadumc, factura)"
                              " select %1, %3, partidakey, clave, cantidad, factura from partidas where partidakey = %2;"
                              "call wservicef4(%2, %3, %1)")
                   .arg(skey)
                   .arg(partida)
                   .arg(pedimento));
    return skey;
}

} // namespace

TEST(SolicitudesCR, ADeclarationIsTakenOnceHowEverManyOfItsLinesARequestTakes)
{
    TestDatabase t;
    wexa::test::SembrarEmpresa(t);
    const qint64 skey = solicitudConLineas(t, {{1001, 100}, {1002, 100}, {2001, 200}, {1003, 100}, {1001, 100}});
    // Counts only the rows of this request. The table name goes in as plain text because SQL
    // cannot bind an identifier.
    auto cuenta = [&](const char *tabla) {
        return t.scalar(QStringLiteral("select count(*) from %1 where skey = %2").arg(QLatin1String(tabla)).arg(skey)).toInt();
    };
    EXPECT_EQ(cuenta("pedimentoss"), 2);
    EXPECT_EQ(cuenta("proveedoress"), 2);
    EXPECT_EQ(cuenta("facturass"), 3);   // INV-1 and INV-2 of the first declaration, INV-3 of the second
    // One 551 line per declaration item: lines 1001 and 1002 share item 1.
    EXPECT_EQ(cuenta("t505"), 3);
    EXPECT_EQ(t.scalar(QStringLiteral("select cantidadumc::text || ' ' || preciounitario from t505"
                                      " where skey = %1 and pedkey = 100 and secuencia = '1'").arg(skey)).toString(),
              QStringLiteral("150.0000 8.333333"));
    // In SQL a null operand makes the whole concatenation null, so this one comparison also fails
    // if any of the three columns was left unfilled.
    EXPECT_EQ(t.scalar(QStringLiteral("select rfc || ' ' || razonsocial || ' / ' || direccion from proveedoress"
                                      " where skey = %1 and pkey = 100").arg(skey)).toString(),
              QStringLiteral("TWC-741852 TEXAS WIRE & CABLE INC / 500 MAIN ST DOWNTOWN TX USA"));
    // Keys come from the counters, folio and request key from the same one.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(distinct pkey) from pedimentoss")).toInt(), 2);

    // A line of another declaration, or of none, is refused.
    EXPECT_THROW(t.exec(QStringLiteral("call wservicef4(2001, 100, %1)").arg(skey)), wexa::Error);
    EXPECT_THROW(t.exec(QStringLiteral("call wservicef4(1001, 100, 999999)")), wexa::Error);
}

TEST(SolicitudesCR, TheRequestCarriesEachDeclarationWithItsOwnLines)
{
    TestDatabase t;
    wexa::test::SembrarEmpresa(t);
    const qint64 skey = solicitudConLineas(t, {{1001, 100}, {1002, 100}, {1003, 100}, {2001, 200}});
    TDataModuleCR dm(t.db());
    const TSolicitud s = dm.ArmarSolicitud(skey);
    EXPECT_EQ(s.folio, QStringLiteral("57"));
    EXPECT_EQ(s.ClavePedimento, QStringLiteral("F4"));
    ASSERT_EQ(s.Pedimentos.size(), 2u);

    const TPedimento &a = s.Pedimentos[0];
    EXPECT_EQ(a.PedimentoArmado, QStringLiteral("24 47 3210 4000100"));
    // The number travels whole in PedimentoArmado, and its separate parts stay empty.
    EXPECT_TRUE(a.Aduana.isEmpty() && a.Patente.isEmpty() && a.folio.isEmpty());
    EXPECT_EQ(a.ClavePedimento, QStringLiteral("IN"));
    // Decimals are built from text so that the expected value is exact and never passes through a
    // binary double.
    EXPECT_EQ(a.TipodeCambio, Decimal::fromString(u"17.2354"));
    EXPECT_EQ(a.PesoBruto, Decimal::fromString(u"1250.5"));
    EXPECT_EQ(a.FechaEntrada, QStringLiteral("04/03/2024"));
    EXPECT_EQ(a.FechaPago, QStringLiteral("05/03/2024"));
    EXPECT_EQ(a.Observaciones, QStringLiteral("SIN OBSERVACIONES"));
    EXPECT_EQ(a.Importador_rfc, QStringLiteral("CNO010101AAA"));
    EXPECT_EQ(a.Importador_nombre, QStringLiteral("CABLES DEL NORTE SA DE CV"));
    EXPECT_EQ(a.Importador_direccion, QStringLiteral("AV. INDUSTRIAL 100 PARQUE INDUSTRIAL 32000 CHIHUAHUA MEX"));
    // The size checks are ASSERT because the lines after them index the list, and a short list
    // must end the test first.
    ASSERT_EQ(a.Proveedores.size(), 1u);
    EXPECT_EQ(a.Proveedores[0].Proveedor_razonSocial, QStringLiteral("TEXAS WIRE & CABLE INC"));
    ASSERT_EQ(a.Facturas.size(), 2u);
    EXPECT_EQ(a.Facturas[0].FacturaFolioFactura, QStringLiteral("INV-1"));
    EXPECT_EQ(a.Facturas[0].FacturaValorDolares, Decimal(1250));
    EXPECT_EQ(a.Facturas[0].FacturaIncoterm, QStringLiteral("FCA"));
    EXPECT_EQ(a.Facturas[0].FacturaFactorConversion, Decimal(1));
    // The three lines of the first declaration in its own list, in the order added.
    ASSERT_EQ(a.Partidas.size(), 3u);
    EXPECT_EQ(a.Partidas[0].Clave, QStringLiteral("CAB-18"));
    EXPECT_EQ(a.Partidas[1].Clave, QStringLiteral("CAB-20"));
    EXPECT_EQ(a.Partidas[2].Clave, QStringLiteral("TERM-250"));
    EXPECT_EQ(a.Partidas[0].CantidadUMC, Decimal(100));
    EXPECT_TRUE(a.Archivos.empty());

    const TPedimento &b = s.Pedimentos[1];
    EXPECT_EQ(b.PedimentoArmado, QStringLiteral("24 47 3210 4000200"));
    ASSERT_EQ(b.Partidas.size(), 1u);
    EXPECT_EQ(b.Partidas[0].Clave, QStringLiteral("CONN-6P"));

    // These two fields stay at their defaults in both declarations, even though the goods lines
    // and invoices around them are filled.
    for (const TPedimento &p : s.Pedimentos) {
        for (const Tpartidas &l : p.Partidas)
            EXPECT_EQ(l.Secuencia, 0);
        for (const TFactura &f : p.Facturas)
            EXPECT_TRUE(f.FacturaFecha.isEmpty());
    }
    // Four goods lines give three entries, since 1001 and 1002 share an item. Secuencia is text
    // here, and 1 can occur once in each declaration, so it identifies an item only together with
    // Pedimento.
    ASSERT_EQ(s.PartidasPedimentos.size(), 3u);
    EXPECT_EQ(s.PartidasPedimentos[0].Drescripcion, QStringLiteral("CABLE CALIBRE 18"));
    EXPECT_EQ(s.PartidasPedimentos[0].Pedimento, QStringLiteral("24 47 3210 4000100"));
    EXPECT_EQ(s.PartidasPedimentos[2].Secuencia, QStringLiteral("1"));

    // A request without declarations is built with empty lists; one that does not exist is refused.
    const qint64 vacia = solicitudConLineas(t, {});
    // The same dm has already built a request with two declarations, so the empty lists also show
    // that nothing carries over between calls.
    const TSolicitud sinNada = dm.ArmarSolicitud(vacia);
    EXPECT_TRUE(sinNada.Pedimentos.empty() && sinNada.PartidasPedimentos.empty());
    EXPECT_THROW(dm.ArmarSolicitud(987654), wexa::Error);
}

// Operation 9 has one full row and one nearly all null, while the row of operation 10 must not
// appear in the result.
TEST(SolicitudOE, TheGoodsLinesOfAnOperationWithDatesAsTextAndEmptyStrings)
{
    TestDatabase t;
    t.exec(QStringLiteral(
        "insert into temp_mercancia (operacion_link, secuencia, pedimento_impo, fecha_impo, fecha_factura_expo, insumo,"
        " importado, cant_utilizada, tipo_cambio, clave_expo) values"
        " (9, 3, '24 47 3210 4000100', '2024-03-05', null, 'CAB-18', 100, 60.5, 17.2354, 'CT'),"
        " (9, null, null, null, '2024-12-31', null, null, null, null, null),"
        " (10, 1, 'OTRA', null, null, null, null, null, null, null)"));
    TSolicitudOE modulo;
    const ArrayOfMercancias lineas = modulo.Documento(t.db(), 9);
    ASSERT_EQ(lineas.size(), 2u);
    // The query result is not assumed to come in any order. The full row is found by its SECUENCIA
    // of 3, and the other one, stored with null, is the sparse row.
    const Mercancias &llena = lineas[0].SECUENCIA == 3 ? lineas[0] : lineas[1];
    const Mercancias &vacia = lineas[0].SECUENCIA == 3 ? lineas[1] : lineas[0];
    EXPECT_EQ(llena.PEDIMENTO_IMPO, QStringLiteral("24 47 3210 4000100"));
    EXPECT_EQ(llena.FECHA_IMPO, QStringLiteral("2024-03-05"));
    EXPECT_EQ(llena.CANT_UTILIZADA, Decimal::fromString(u"60.5"));
    EXPECT_EQ(llena.TIPO_CAMBIO, Decimal::fromString(u"17.2354"));
    EXPECT_EQ(llena.CLAVE_EXPO, QStringLiteral("CT"));
    EXPECT_EQ(vacia.FECHA_FACTURA_EXPO, QStringLiteral("2024-12-31"));
    EXPECT_TRUE(vacia.PEDIMENTO_IMPO.isEmpty() && vacia.FECHA_IMPO.isEmpty());
    // A null number reads as a default Decimal, just as null texts and dates read as empty
    // strings.
    EXPECT_EQ(vacia.IMPORTADO, Decimal());
    for (const Mercancias &m : lineas)
        EXPECT_EQ(m.ID_CONSEC, 0);
    // The element text of a line without values still holds every property.
    EXPECT_EQ(SobreCrearOperaciones({.lstMercancias = {vacia}}).count("<PEDIMENTO_IMPO></PEDIMENTO_IMPO>"), 1);

    // An operation without rows gives an empty list, unlike ArmarSolicitud, which throws for an
    // unknown request.
    EXPECT_TRUE(modulo.Documento(t.db(), 11).empty());
}
