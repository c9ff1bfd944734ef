/*
 * Fills a test's database with one import declaration, two products with their structures and a
 * series of dated exports, then runs the batch discharge over them. The constructor does it all
 * and keeps the keys in the members, so that a test can find each row. The order of the statements
 * matters: later rows use keys returned by earlier ones, the order of insertion is part of the
 * scenario, and the discharge comes last, when the rows and their descriptive columns are in
 * place.
 */
#include "tests/reports/planta.h"

namespace wexa::test {

Planta::Planta(const TestDatabase &t) : e(t)
{
    e.exec(QStringLiteral("insert into unidad (cve_unidad, nombre, alias) values ('KGM', 'KILOGRAMO', 'KG')"));
    for (const char *m : {"MAT-A", "MAT-B", "MAT-C", "MAT-X"})
        e.material(QString::fromLatin1(m));
    e.exec(QStringLiteral("update material set descripcion = 'Material ' || clave"));
    const qint64 pt1 = e.producto(QStringLiteral("PT-1"));
    // One PT-1 takes 2 + 0.1 + 0.4 = 2.5 of MAT-A. The discharged lines add up to 5 + 5 + 12 + 8 +
    // 2 + 2 = 34 units, hence 85 of the 100 imported and 34 x 0.4 = 13.6 of waste.
    e.lineaEstructura(e.estructura(pt1, QStringLiteral("2020-01-01")), pt1, QStringLiteral("MAT-A"),
                      QStringLiteral("2"), QStringLiteral("0.1"), QStringLiteral("0.4"));
    const qint64 pt2 = e.producto(QStringLiteral("PT-2"));
    e.lineaEstructura(e.estructura(pt2, QStringLiteral("2020-01-01")), pt2, QStringLiteral("MAT-C"),
                      QStringLiteral("1"));

    imp = e.importacion(QStringLiteral("24 47 3210 4000001"), QStringLiteral("2024-01-10"));
    e.exec(QStringLiteral("update importaciones set cve_pedimento = 'A1', aduana = '470', patente = '3210',"
                          " fecha_ad = '2024-01-09' where ipedimentokey = ?"), {imp});
    l1 = e.partida(imp, QStringLiteral("MAT-A"), QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("200"),
                   QStringLiteral("FAC-100"));
    l2 = e.partida(imp, QStringLiteral("MAT-B"), QStringLiteral("50"), QStringLiteral("500"));
    l3 = e.partida(imp, QStringLiteral("MAT-X"), QStringLiteral("1"), QStringLiteral("10"));
    // The customs value is kept apart from the price: 1200 over 100 units is 12 each, against 10
    // paid. The other two lines keep the same 12 (600 over 50, 12 over 1).
    e.exec(QStringLiteral("update partidas set val_aduanal = 1200, montoigi = 60, fraccion = '85444999', nico = '01',"
                          " partida = 1, descripcion = 'Cable rojo' where partidakey = ?"), {l1});
    e.exec(QStringLiteral("update partidas set val_aduanal = 600, fraccion = '39269099', partida = 2,"
                          " descripcion = 'Conector' where partidakey = ?"), {l2});
    e.exec(QStringLiteral("update partidas set val_aduanal = 12, partida = 3, descripcion = 'Sin uso'"
                          " where partidakey = ?"), {l3});

    e1 = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-02-01"));
    e1a = e.psalida(e1, QStringLiteral("PT-1"), QStringLiteral("5"));
    e1b = e.psalida(e1, QStringLiteral("PT-1"), QStringLiteral("5"));
    // E-3 goes in before E-2 although both have the same date. Taking E-2 first leaves 75 - 20 =
    // 55 and then 25; going by key would leave 45 after E-3, so swapping these inserts would lose
    // the case.
    e3 = e.salida(QStringLiteral("E-3"), QStringLiteral("2024-02-15"));
    e3a = e.psalida(e3, QStringLiteral("PT-1"), QStringLiteral("12"));
    e2 = e.salida(QStringLiteral("E-2"), QStringLiteral("2024-02-15"));
    e2a = e.psalida(e2, QStringLiteral("PT-1"), QStringLiteral("8"));
    e2b = e.psalida(e2, QStringLiteral("PT-1"), QStringLiteral("4"), 1);
    e3b = e.psalida(e3, QStringLiteral("PT-2"), QStringLiteral("3"));
    e4 = e.salida(QStringLiteral("E-4"), QStringLiteral("2024-03-10"));
    e4a = e.psalida(e4, QStringLiteral("PT-9"), QStringLiteral("1"));
    // PT-9 has no structure here, so its consumption comes from this directed row.
    e.dirigido(e4, e4a, QStringLiteral("24 47 3210 4000001"), QStringLiteral("MAT-B"), 5, 1, 0.5);
    e4b = e.psalida(e4, QStringLiteral("PT-1"), QStringLiteral("2"));
    f1 = e.salida(QStringLiteral("F-1"), QStringLiteral("2024-03-20"), QStringLiteral("SI"), {}, QStringLiteral("FAC"));
    f1a = e.psalida(f1, QStringLiteral("PT-1"), QStringLiteral("2"));
    w1 = e.salida(QStringLiteral("W-1"), QStringLiteral("2024-04-01"), QStringLiteral("SI"), QStringLiteral("DESP"),
                  QStringLiteral("F4"));
    w1a = e.psalida(w1, QStringLiteral("MAT-A"), QStringLiteral("5"));
    e.dirigido(w1, w1a, QStringLiteral("24 47 3210 4000001"), QStringLiteral("MAT-A"), 5);
    w2 = e.salida(QStringLiteral("W-2"), QStringLiteral("2024-04-15"), QStringLiteral("SI"), QStringLiteral("DESP"),
                  QStringLiteral("F4"));
    w2a = e.psalida(w2, QStringLiteral("MAT-B"), QStringLiteral("3"));
    e.dirigido(w2, w2a, QStringLiteral("24 47 3210 4000001"), QStringLiteral("MAT-B"), 3);
    w2b = e.psalida(w2, QStringLiteral("MAT-C"), QStringLiteral("7"));
    f2 = e.salida(QStringLiteral("F-2"), QStringLiteral("2024-06-01"), QStringLiteral("SI"), {}, QStringLiteral("FAC"));
    f2a = e.psalida(f2, QStringLiteral("PT-1"), QStringLiteral("1"));
    e.exec(QStringLiteral("update salidas set tipo_operacion = 'Factura' where salidakey in (?, ?)"), {f1, f2});
    e.exec(QStringLiteral("update salidas set aduana = '470', agente = '3210', pais = 'USA', origen = 'USA'"));
    // There is no where clause, so blocked and undischarged lines get these values too.
    // Subtracting the key before the first line's makes that line number 1; with its quantity of 5
    // it gets 500 in val_pesos and 35 in valoragregado.
    e.exec(QStringLiteral("update psalidas set descripcion = 'Arnes ' || clave, unidad = 'PZA', val_pesos = cantidad * 100,"
                          " partida = psalidakey - ?, factura = 'FX-' || psalidakey, fecha = '2024-01-31',"
                          " fraccion = '85443001', nico = '99', paisd = 'USA', anexo = 'A', valoragregado = cantidad * 7"),
           {e1a - 1});

    e.descargar(QStringLiteral("2024-05-31"));
}

} // namespace wexa::test
