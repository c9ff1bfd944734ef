-- The open balances of the temporary-import lines. v_informe_saldos lists every line that may
-- still be discharged (pr_informe_saldos narrows it to a period or a declaration);
-- v_saldos_pie sets each line's customs value beside what its discharges left of it;
-- v_consulta_saldos is the balance export of the lines of the importing keys.

create or replace view v_informe_saldos as
-- Line by line in the report's order (the declarations through their date index), each line's
-- lookups by its own keys: a grid gets its first rows at once, and the few materials and
-- categories are looked up once each.
select i.numero_ped as "Documento", i.fecha as "Fecha de Pago", i.cve_pedimento as "Clave Pedimento",
       i.tipooper as "Tipo de Operacion", i.tc as tc, p.clave as "Clave", p.descripcion as "Descripcion",
       p.fraccion as "Fraccion", p.cantidad as "Cant. Importado", p.unidad as "Unidad",
       round(p.saldo, 3) as "Saldo",
       round(p.val_aduanal / p.cantidad * p.saldo, 3) as "Valor Aduanal de Saldo",
       round(p.val_dolares / p.cantidad * p.saldo, 3) as "Valor dolares del saldo",
       p.origen as "Pais origen", coalesce(c.meses, 0) as "Temporalidad(Meses)", p.categoria as "Categoria",
       i.fecha + make_interval(months => coalesce(c.meses, 0)) as "Fecha de Vencimiento",
       i.pedimentooriginal as "PedimentoOriginal", i.descarga as "Descarga",
       case when exists (select 1 from productomaterial pm where pm.cve_material = p.clave) then 'SI' else 'NO' end
           collate ci as lote,
       coalesce(p.complemento1, '') as "Complemento 1", coalesce(p.complemento2, '') as "Complemento 2",
       coalesce(p.complemento3, '') as "Complemento 3",
       coalesce(d.desperdicio, 0) as "Desperdiciado", coalesce(d.saldodesperdicio, 0) as "Saldodesperdicio",
       p.cove as "COVE", coalesce(p.factura, '') as "Factura",
       coalesce(m.tipomaterial, '') as "Tipo Material",
       p.val_aduanal / p.cantidad as pu_vad, p.val_dolares / p.cantidad as pu_vdo,
       p.val_aduanal, p.val_dolares,
       p.saldo * p.cantidadt::numeric / p.cantidad as "saldo en UMT", p.unidadt,
       p.val_comercial::numeric as "valor en pesos",
       p.val_comercial::numeric / p.cantidad * p.saldo as "Saldo en valor pesos",
       p.nico as "NICO", p.partida
  from importaciones i
  join partidas p on p.importacionlink = i.ipedimentokey
  -- A category and a material key name one row each (the first material of a key).
  left join lateral (select c.meses from categorias c where c.categoria = p.categoria limit 1) c on true
  left join lateral (select x.tipomaterial from material x where x.clave = p.clave order by x.materialkey limit 1) m
         on true
  left join lateral (select sum(x.desperdicio) as desperdicio, sum(x.saldodesperdicio) as saldodesperdicio
                       from descarga x where x.pentradalink = p.partidakey) d on true
 where p.categoria <> 'NO'
   and p.cantidad > 0
   and i.descarga = 'SI'
   and i.cve_pedimento <> 'AF'
   and (round(p.saldo, 3) > 0 or d.saldodesperdicio > 0);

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
