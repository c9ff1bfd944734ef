-- The waste that the discharges generated, per declaration line, and where the waste documents
-- (discharge type DESP, directed) applied it.

-- Generated waste, one row per declaration, part number and the line's unit, invoice and
-- category, left out the waste documents themselves; `aplicado` what the waste documents
-- applied of it.
create or replace view dbo.vdesperdicios as
select 1 as linea,
       i.numero_ped,
       i.fecha,
       i.cve_pedimento,
       p.clave,
       p.unidad,
       p.unidadt,
       sum(d.desperdicio) as desperdicio,
       sum(d.desperdicio / nullif(p.cantidad, 0) * p.cantidadt::numeric) as desperdiciot,
       sum(p.val_comercial::numeric / nullif(p.cantidad, 0) * d.desperdicio) as valordesperdicio,
       coalesce((select sum(coalesce(dr.incorporado, 0) + coalesce(dr.desperdicio, 0) + coalesce(dr.merma, 0))
                   from dbo.dirigido dr
                   join dbo.salidas sd on sd.salidakey = dr.salidakey
                  where sd.tipodescarga = 'DESP'
                    and dr.documento = i.numero_ped
                    and dr.clave = p.clave
                    and not exists (select 1 from dbo.descarga x where x.psalidalink = dr.psalidakey)), 0)::numeric
           as aplicado,
       p.factura,
       i.fecha + make_interval(months => coalesce(c.meses, 0)::int) as vencimiento
  from dbo.descarga d
  join dbo.partidas p on p.partidakey = d.pentradalink
  join dbo.importaciones i on i.ipedimentokey = d.entradalink
  join dbo.salidas s on s.salidakey = d.salidalink
  left join dbo.categorias c on c.categoria = p.categoria
 where i.descarga = 'si'
   and coalesce(i.cve_pedimento, '') not in ('A1', 'CN')
   and coalesce(s.cve_pedimento, '') not in ('F4', 'F5', 'A3', 'H1', 'DESP')
 group by i.numero_ped, i.fecha, i.cve_pedimento, p.clave, p.unidad, p.unidadt, p.factura, p.categoria, c.meses
having sum(d.desperdicio) > 0;

-- The applications: one row per declaration, part number and destination line of a waste
-- document whose line has no discharge rows, numbered within its declaration and part number.
create or replace view dbo.vdesperdiciosdetalleaplicacion as
select sum(coalesce(dr.incorporado, 0) + coalesce(dr.desperdicio, 0) + coalesce(dr.merma, 0))::numeric as detalleaplicado,
       dr.documento as detalleimportacion,
       dr.clave as detalleclaveimportacion,
       s.documento as detalledocumentodestino,
       s.fecha as detallefechadocumentodestino,
       s.cve_pedimento as detallecve_pedimentodocumentodestino,
       ps.fraccion as detallefracciondestino,
       ps.clave as detalleclavedestino,
       ps.descripcion as detalledescripcionclavedestino,
       ps.cantidad as detallecantidaddestino,
       ps.cantidadt as detallecantidadtdestino,
       ps.unidad as detalleunidaddestino,
       ps.unidadt as detalleunidadtdestino,
       ps.partida as detallepartidadestino,
       row_number() over (partition by dr.documento, dr.clave order by s.fecha, s.documento, ps.partida, ps.psalidakey) as linea
  from dbo.dirigido dr
  join dbo.salidas s on s.salidakey = dr.salidakey
  join dbo.psalidas ps on ps.psalidakey = dr.psalidakey
 where s.tipodescarga = 'DESP'
   and not exists (select 1 from dbo.descarga x where x.psalidalink = dr.psalidakey)
 group by dr.documento, dr.clave, s.documento, s.fecha, s.cve_pedimento, ps.psalidakey, ps.fraccion, ps.clave,
          ps.descripcion, ps.cantidad, ps.cantidadt, ps.unidad, ps.unidadt, ps.partida;

-- The generated waste beside its first application; further applications follow alone.
create or replace view dbo.vreporteaplicaciondesperdicios as
select coalesce(v.numero_ped, a.detalleimportacion) as importacion,
       coalesce(v.clave, a.detalleclaveimportacion) as claveimportacion,
       coalesce(v.linea, a.linea) as linea,
       v.fecha,
       v.cve_pedimento,
       v.unidad,
       v.unidadt,
       v.desperdicio,
       v.desperdiciot,
       v.valordesperdicio,
       v.aplicado,
       v.desperdicio - v.aplicado as diferencia,
       v.factura,
       v.vencimiento,
       a.detalleaplicado,
       a.detalledocumentodestino,
       a.detallefechadocumentodestino,
       a.detallecve_pedimentodocumentodestino,
       a.detallefracciondestino,
       a.detalleclavedestino,
       a.detalledescripcionclavedestino,
       a.detallecantidaddestino,
       v.desperdiciot as detallecantidadtdestino,
       a.detalleunidaddestino,
       a.detalleunidadtdestino,
       a.detallepartidadestino
  from dbo.vdesperdicios v
  full join dbo.vdesperdiciosdetalleaplicacion a
    on a.linea = v.linea and a.detalleimportacion = v.numero_ped and a.detalleclaveimportacion = v.clave;
