-- Annex 31 views over the import lines and the discharge rows.

-- Every import line with a quantity, as the inventory file states it.
create or replace view dbo.v_g5 as
select '01'::varchar(2) collate ci as tipo,
       substr(i.numero_ped, 5, 4)::varchar(4) as patente,
       substr(i.numero_ped, 10, 7)::varchar(7) as pedimento,
       substr(i.numero_ped, 1, 3)::varchar(3) as aduana,
       to_char(i.fecha, 'YYYY-MM-DD')::varchar(10) collate ci as fecha,
       left(p.fraccion, 8)::varchar(8) as fraccion,
       round(p.val_comercial::numeric / p.cantidad, 10) as pu,
       p.cantidad as importado,
       p.partidakey,
       coalesce(nullif(p.esactivo, ''), 'N')::varchar(2) as esactivo,
       i.cve_pedimento as clavepedimento,
       i.descarga,
       i.pedimentooriginal,
       i.fecha as fdt
  from dbo.partidas p
  join dbo.importaciones i on i.ipedimentokey = p.importacionlink
 where p.cantidad > 0;

-- One row per discharge row that counts for the discharge file, under the document key the
-- file uses. valorcomercial is the discharged quantity's commercial value before any cut:
-- quantity times value over imported quantity, multiplied first so that no unit value rounds.
create or replace view dbo.v_g6 as
select btrim(s.documento)::varchar(20) as documento,
       s.salidakey,
       s.fecha,
       (case when s.cve_pedimento = 'DESP' then 'DES'
             when s.cve_pedimento = 'A3' then coalesce(nullif(btrim(s.cve_a31), ''), 'A3-B')
             when s.cve_pedimento = 'CT' then 'CTM'
             else rtrim(s.cve_pedimento) end)::varchar(10) as cve_pedimento,
       left(p.fraccion, 8)::varchar(8) as fraccion,
       p.val_comercial::numeric / p.cantidad as pu,
       coalesce(nullif(p.esactivo, ''), 'N')::varchar(2) as esactivo,
       x.cantidad as cantidaddescargada,
       p.partidakey,
       x.cantidad * p.val_comercial::numeric / p.cantidad as valorcomercial
  from dbo.descarga d
  join dbo.salidas s on s.salidakey = d.salidalink
  join dbo.psalidas ps on ps.psalidakey = d.psalidalink and ps.salidalink = s.salidakey
  join dbo.partidas p on p.partidakey = d.pentradalink
  join dbo.importaciones i on i.ipedimentokey = p.importacionlink
  cross join lateral (select coalesce(d.cantutil, 0) + coalesce(d.merma, 0)
                             + case when s.cve_pedimento = 'DESP' then coalesce(d.desperdicio, 0) else 0 end
                             as cantidad) x
 where p.cantidad > 0
   and coalesce(ps.anexo, '') <> 'A'
   and (p.fpiva in (21, 22) or p.pfechaimpo < (select g.fechavigencia from dbo.datosgenerales g limit 1))
   and coalesce(p.pdescarga, '') <> 'NO'
   and coalesce(i.descarga, '') <> 'NO';

-- The waste destroyed by outgoing lines, in the columns of v_g6, for the discharge totals.
create or replace view dbo.v_g6_desp as
select btrim(s.documento)::varchar(20) as documento,
       s.salidakey,
       s.fecha,
       (case when s.cve_pedimento = 'DESP' then 'DES'
             when s.cve_pedimento = 'A3' then coalesce(nullif(btrim(s.cve_a31), ''), 'A3-B')
             when s.cve_pedimento = 'CT' then 'CTM'
             else rtrim(s.cve_pedimento) end)::varchar(10) as cve_pedimento,
       left(p.fraccion, 8)::varchar(8) as fraccion,
       p.val_comercial::numeric / p.cantidad as pu,
       coalesce(nullif(p.esactivo, ''), 'N')::varchar(2) as esactivo,
       dd.cantidad as cantidaddescargada,
       p.partidakey,
       dd.cantidad * p.val_comercial::numeric / p.cantidad as valorcomercial
  from dbo.descargadesp dd
  join dbo.salidas s on s.salidakey = dd.salidalink
  join dbo.psalidas ps on ps.psalidakey = dd.psalidalink and ps.salidalink = s.salidakey
  join dbo.partidas p on p.partidakey = dd.partidalink
 where p.cantidad > 0
   and coalesce(ps.anexo, '') <> 'A';
