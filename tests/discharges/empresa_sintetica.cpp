/*
 * Fills a database with a company of adjustable size, using one insert from generate_series per
 * table in place of row-by-row calls. Values are computed from the row number with modular
 * arithmetic and nothing is random, so the same scale on a fresh database gives the same data.
 * Later statements find their parents by the lowest key plus an offset or by joining on names, so
 * the order of the inserts matters and the tables must start empty.
 */
#include "tests/discharges/empresa_sintetica.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace wexa::test {

namespace {

// Scales a base count and rounds it, with a floor of 1: base 200 at scale 0.01 gives 2, and at
// 0.001 it rounds to 0 and becomes 1. The floor matters because the counts serve as divisors and
// moduli in the SQL, where 0 would be an error.
qint64 cuantos(int base, double escala)
{
    return std::max<qint64>(1, std::llround(base * escala));
}

// Each arg() call replaces all occurrences of the lowest marker left, so the first value fills
// every %1, the second every %2. A modulo by a literal number needs a space after the percent
// sign: "% 10" is left alone, while "%10" would be taken as a marker.
QString sql(const char *plantilla, std::initializer_list<qint64> valores)
{
    QString s = QString::fromLatin1(plantilla);
    for (qint64 v : valores)
        s = s.arg(v);
    return s;
}

} // namespace

void empresaSintetica(const TestDatabase &t, double escala)
{
    // At scale 1 this means 50 lines per declaration and 10 per outgoing document. Scaling all
    // counts together keeps those ratios, apart from rounding: 0.01 gives 500 lines in 10
    // declarations.
    const qint64 materiales = cuantos(2000, escala);
    const qint64 partidas = cuantos(50000, escala);
    const qint64 declaraciones = cuantos(1000, escala);
    const qint64 productos = cuantos(200, escala);
    const qint64 lineasSalida = cuantos(10000, escala);
    const qint64 documentos = cuantos(1000, escala);

    t.exec(QStringLiteral("insert into categorias (categoria, descripcion, meses) values ('I', 'Temporal', 18)"));
    // The key block is requested inside its own subselect so that it is evaluated once for the
    // statement and not for each row; g - 1 then counts up from its result. Every tenth material
    // is in 'PZA', a rule the partidas insert has to reproduce.
    t.exec(sql("insert into material (materialkey, clave, descripcion, unidad, unidadt, tipo)"
               " select (select dbo.generador_bloque('material', 'materialkey', %1)) + g - 1,"
               "        'MAT-' || g, 'MATERIAL ' || g, case when g % 10 = 0 then 'PZA' else 'KG' end, 'KG', 'MAT'"
               "   from generate_series(1, %1) g", {materiales}));
    // Declarations spread over 18 months, 50 lines each; every material gets its lines across them.
    t.exec(sql("insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, tc, descarga)"
               " select (select dbo.generador_bloque('importaciones', 'ipedimentokey', %1)) + g - 1,"
               "        '24 10 3210 ' || lpad(g::text, 7, '0'),"
               "        timestamp '2023-01-01' + ((g - 1) * 540 / %1) * interval '1 day',"
               "        'Importacion', 'IN', 17 + (g % 30) / 10.0, 'SI'"
               "   from generate_series(1, %1) g", {declaraciones}));
    // Integer division spreads the lines evenly: at scale 1, rows 1 to 50 get offset 0 from the
    // lowest declaration key and row 51 gets offset 1. The multiplier 7919 is prime, so the lines
    // step through all 2000 materials before repeating one. Row 1 gives remainder 1919, hence
    // MAT-1920; a remainder ending in 9 means a number ending in 0, so the unit 'PZA' agrees with
    // the material. The balance equals the quantity, 31 in that row.
    t.exec(sql("insert into partidas (partidakey, importacionlink, partida, clave, cantidad, saldo, cantidadt,"
               "                      val_comercial, val_dolares, unidad, unidadt, origen, arancel, categoria)"
               " select (select dbo.generador_bloque('partidas', 'partidakey', %1)) + g - 1,"
               "        (select min(ipedimentokey) from importaciones) + (g - 1) * %3 / %1, (g - 1) % 50 + 1,"
               "        'MAT-' || ((g * 7919) % %2 + 1), 30 + g % 21, 30 + g % 21, (30 + g % 21) * 1.5,"
               "        (30 + g % 21) * (3 + g % 7), (30 + g % 21) * (3 + g % 7) / 18.5,"
               "        case when (g * 7919) % %2 % 10 = 9 then 'PZA' else 'KG' end, 'KG', 'USA', 5, 'I'"
               "   from generate_series(1, %1) g", {partidas, materiales, declaraciones}));
    // The names 'PT-1', 'PT-2' and so on are what the bill-of-materials join and the outgoing
    // lines use to find a product, so their form must stay the same in all three places.
    t.exec(sql("insert into productos (productokey, cve_producto, nombre, unidad)"
               " select (select dbo.generador_bloque('productos', 'productokey', %1)) + g - 1, 'PT-' || g,"
               "        'PRODUCTO ' || g, 'PZA'"
               "   from generate_series(1, %1) g", {productos}));
    // Exactly one structure per product, paired by position. The bill-of-materials insert joins on
    // productolink and computes its keys from product and line number, so a second structure would
    // produce the same keys twice. The start date lies before all the declarations and documents.
    t.exec(sql("insert into estructuras (estructurakey, inicio, productolink)"
               " select (select dbo.generador_bloque('estructuras', 'estructurakey', %1)) + g - 1, '2020-01-01',"
               "        (select min(productokey) from productos) + g - 1"
               "   from generate_series(1, %1) g", {productos}));
    // Twenty distinct materials per product, with waste and shrinkage.
    t.exec(sql("insert into productomaterial (prodmatkey, cve_material, cant_utilizada, cant_mermada,"
               "                              cant_desperdiciada, productolink, estructuralink, unidad)"
               " select (select dbo.generador_bloque('productomaterial', 'prodmatkey', %1 * 20)) + (p - 1) * 20 + j,"
               "        'MAT-' || ((p * 37 + j * greatest(%2 / 20, 1)) % %2 + 1), 0.5 + (j % 3) * 0.25, 0.01, 0.05,"
               "        pr.productokey, e.estructurakey, 'KG'"
               "   from generate_series(1, %1) p cross join generate_series(0, 19) j"
               "   join productos pr on pr.cve_producto = 'PT-' || p"
               "   join estructuras e on e.productolink = pr.productokey",
               {productos, materiales}));
    // An alternative of the first line of every product: the next material.
    t.exec(QStringLiteral(
        "insert into alternativo (alternativokey, clave, productokey, prodmatkey)"
        " select (select dbo.generador_bloque('alternativo', 'alternativokey',"
        "                                      (select count(*)::int from productomaterial"
        "                                        where (prodmatkey - 1) % 20 = 0)))"
        "        + row_number() over (order by pm.prodmatkey) - 1,"
        "        'MAT-' || (split_part(pm.cve_material collate \"C\", '-', 2)::int % (select count(*) from material) + 1),"
        "        pm.productolink, pm.prodmatkey"
        "   from productomaterial pm where (pm.prodmatkey - 1) % 20 = 0"));
    // Outgoing documents over 2024, ten lines each.
    t.exec(sql("insert into salidas (salidakey, documento, fecha, tipo_operacion, cve_pedimento, tc, descarga,"
               "                     tipodescarga, bloqueado)"
               " select (select dbo.generador_bloque('salidas', 'salidakey', %1)) + g - 1,"
               "        '24 10 3210 ' || lpad((5000000 + g)::text, 7, '0'),"
               "        timestamp '2024-01-01' + ((g - 1) * 365 / %1) * interval '1 day',"
               "        'Exportacion Directa', 'RT', 18.5, 'SI', '', 0"
               "   from generate_series(1, %1) g", {documentos}));
    // Lines are spread over the documents by the same integer division, ten to each at scale 1.
    // There, row 1 asks for 4 units of PT-32: 31 % 200 + 1 is 32, and 1 + 13 % 10 is 4. Quantities
    // run from 1 to 10.
    t.exec(sql("insert into psalidas (psalidakey, salidalink, partida, clave, cantidad, bloqueado)"
               " select (select dbo.generador_bloque('psalidas', 'psalidakey', %1)) + g - 1,"
               "        (select min(salidakey) from salidas) + (g - 1) * %3 / %1, (g - 1) % 10 + 1,"
               "        'PT-' || ((g * 31) % %2 + 1), 1 + (g * 13) % 10, 0"
               "   from generate_series(1, %1) g", {lineasSalida, productos, documentos}));
    // Comes last so that the planner's statistics cover all the loaded rows. PostgreSQL refuses
    // vacuum inside a transaction block, so this function cannot be wrapped in one.
    t.exec(QStringLiteral("vacuum analyze"));
}

} // namespace wexa::test
