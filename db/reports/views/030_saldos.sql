-- The open balances of the temporary-import lines. v_informe_saldos lists every line that may
-- still be discharged (pr_informe_saldos narrows it to a period or a declaration);
-- v_saldos_pie sets each line's customs value beside what its discharges left of it;
-- v_consulta_saldos is the balance export of the lines of the importing keys.

create or replace view v_informe_saldos as
with l as (
    select p.partidakey, p.partida, p.clave, p.descripcion, p.fraccion, p.cantidad, p.unidad, p.saldo, p.val_aduanal,
           p.val_dolares, p.val_comercial, p.cantidadt, p.unidadt, p.origen, p.categoria, p.complemento1,
           p.complemento2, p.complemento3, p.cove, p.factura, p.nico, i.numero_ped, i.fecha, i.cve_pedimento, i.tipooper, i.tc as i_tc, i.pedimentooriginal, i.descarga as i_descarga,
           coalesce(c.meses, 0) as meses,
           coalesce(d.desperdicio, 0) as desperdiciado, coalesce(d.saldodesperdicio, 0) as saldodesp
      from partidas p
      join importaciones i on i.ipedimentokey = p.importacionlink
      left join categorias c on c.categoria = p.categoria
      -- The report reads every line at once: the discharges summed in one pass, not per line.
      left join (select x.pentradalink, sum(x.desperdicio) as desperdicio, sum(x.saldodesperdicio) as saldodesperdicio
                   from descarga x group by x.pentradalink) d on d.pentradalink = p.partidakey
     where p.categoria <> 'NO'
       and p.cantidad > 0
       and i.descarga = 'SI'
       and i.cve_pedimento <> 'AF'
       and (round(p.saldo, 3) > 0 or d.saldodesperdicio > 0)
)
select l.numero_ped as "Documento", l.fecha as "Fecha de Pago", l.cve_pedimento as "Clave Pedimento",
       l.tipooper as "Tipo de Operacion", l.i_tc as tc, l.clave as "Clave", l.descripcion as "Descripcion",
       l.fraccion as "Fraccion", l.cantidad as "Cant. Importado", l.unidad as "Unidad",
       round(l.saldo, 3) as "Saldo",
       round(l.val_aduanal / l.cantidad * l.saldo, 3) as "Valor Aduanal de Saldo",
       round(l.val_dolares / l.cantidad * l.saldo, 3) as "Valor dolares del saldo",
       l.origen as "Pais origen", l.meses as "Temporalidad(Meses)", l.categoria as "Categoria",
       l.fecha + make_interval(months => l.meses) as "Fecha de Vencimiento",
       l.pedimentooriginal as "PedimentoOriginal", l.i_descarga as "Descarga",
       case when e.cve_material is not null then 'SI' else 'NO' end collate ci as lote,
       coalesce(l.complemento1, '') as "Complemento 1", coalesce(l.complemento2, '') as "Complemento 2",
       coalesce(l.complemento3, '') as "Complemento 3",
       l.desperdiciado as "Desperdiciado", l.saldodesp as "Saldodesperdicio",
       l.cove as "COVE", coalesce(l.factura, '') as "Factura",
       coalesce(m.tipomaterial, '') as "Tipo Material",
       l.val_aduanal / l.cantidad as pu_vad, l.val_dolares / l.cantidad as pu_vdo,
       l.val_aduanal, l.val_dolares,
       l.saldo * l.cantidadt::numeric / l.cantidad as "saldo en UMT", l.unidadt,
       l.val_comercial::numeric as "valor en pesos",
       l.val_comercial::numeric / l.cantidad * l.saldo as "Saldo en valor pesos",
       l.nico as "NICO", l.partida
  from l
  left join (select distinct pm.cve_material from productomaterial pm) e on e.cve_material = l.clave
  left join (select distinct on (m.clave) m.clave, m.tipomaterial from material m order by m.clave, m.materialkey) m
         on m.clave = l.clave;

create or replace view v_saldos_pie as
select p.clave as "Clave", p.val_aduanal as "Total Importado", 'Importado'::varchar collate ci as "Tipo",
       p.val_dolares as "Total Importado DLLS", 'Importado'::varchar collate ci as "Tipo dlls"
  from partidas p
union all
select p.clave, p.val_aduanal - coalesce(sum(d.valor_pesos), 0), 'Descarga',
       round(p.val_dolares - coalesce(sum(d.valor_dolares), 0), 2), 'Descarga'
  from partidas p
  left join descarga d on d.pentradalink = p.partidakey
 group by p.clave, p.partidakey, p.val_aduanal, p.val_dolares;

create or replace view v_consulta_saldos as
select (select count(*) from productomaterial pm where pm.cve_material = p.clave) as estructuras,
       i.cve_pedimento, i.aduana, i.patente, i.fecha, i.numero_ped, p.fraccion, p.clave, p.descripcion, p.cantidad,
       p.unidad, p.val_aduanal, p.val_dolares, p.saldo,
       p.val_aduanal / p.cantidad * p.saldo as valor_saldo_pesos,
       p.val_dolares / p.cantidad * p.saldo as valor_saldo_dlls,
       p.categoria,
       p.cantidadt::numeric / p.cantidad * p.saldo as saldo_tarifa
  from partidas p
  join importaciones i on i.ipedimentokey = p.importacionlink
 where i.cve_pedimento in ('A2', 'IN', 'V1', 'V5')
   and p.cantidad > 0;
