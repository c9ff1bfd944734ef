/*
 * Fills the tables the balance reports read with rows computed from their serial number, so the
 * same line count gives the same data on each run.
 */
#include "bench/reports/empresagrande.h"

#include "app/data/error.h"

#include <QSqlError>
#include <QSqlQuery>

void EmpresaGrande(QSqlDatabase db, qint64 lineas)
{
    const QString sql = QStringLiteral(R"(
insert into categorias (categoria, meses) values ('MP', 18) on conflict do nothing;
insert into importaciones (ipedimentokey, numero_ped, fecha, cve_pedimento, descarga, aduana, patente, tipooper, tc)
select k, '24 47 3210 ' || lpad(k::text, 7, '0'), timestamp '2020-01-01' + (k % 1500) * interval '1 day',
       case when k % 50 = 0 then 'AF' else 'IN' end, 'SI', '470', '3210', 'IMPORTACION', 17.5
  from generate_series(1, %1) k;
insert into partidas (partidakey, importacionlink, partida, clave, descripcion, fraccion, cantidad, saldo, unidad,
                      val_aduanal, val_dolares, val_comercial, cantidadt, unidadt, categoria, origen, factura, nico)
select k, (k - 1) / 10 + 1, (k - 1) % 10 + 1, 'MAT-' || lpad((k % 5000)::text, 5, '0'), 'Material ' || k, '39011001',
       1000, case when k % 10 = 0 then 0 else 1000 - (k % 7) * 100 end, 'KG', 12000, 650, 11500, 1000, 'KG', 'MP', 'USA',
       'FAC-' || k, '00'
  from generate_series(1, %2) k;
insert into material (materialkey, clave, tipomaterial)
select k, 'MAT-' || lpad(k::text, 5, '0'), 'RESINA' from generate_series(0, 4999) k;
insert into productomaterial (prodmatkey, cve_material)
select k, 'MAT-' || lpad((k * 5)::text, 5, '0') from generate_series(0, 999) k;
insert into descarga (pentradalink, cantutil, desperdicio, merma, saldodesperdicio)
select (k - 1) % %2 + 1, 50, 5, 1, case when k % 3 = 0 then 1.5 else 0 end
  from generate_series(1, %2) k where k % 2 = 0 or k % 10 = 0;
analyze;
)")
                            .arg(lineas / 10 + 1).arg(lineas);
    // Executed unprepared, since a prepared statement cannot hold several commands.
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
}
