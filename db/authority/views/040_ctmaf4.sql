-- The CTM A transfers: discharges of outgoing documents of key CT whose line is in annex A or
-- in none.
create or replace view dbo.descarga_ctma as
select d.entradalink, d.pentradalink, d.salidalink, d.psalidalink, d.cantutil, s.cve_pedimento,
       i.numero_ped as "DOCUMENTO IMPORTACION", p.clave, btrim(s.documento) as ctma, d.descargakey, s.fecha,
       p.partida, p.factura, p.descripcion, p.cantidad as cantidadimportada, p.unidad, i.tc, p.origen,
       d.cantutil / nullif(p.cantidad, 0) * p.val_comercial::numeric as valorcomercial
  from dbo.descarga d
  join dbo.salidas s on s.salidakey = d.salidalink
  join dbo.psalidas ps on ps.psalidakey = d.psalidalink
  join dbo.partidas p on p.partidakey = d.pentradalink
  join dbo.importaciones i on i.ipedimentokey = p.importacionlink
 where s.cve_pedimento = 'CT'
   and coalesce(btrim(ps.anexo), '') in ('A', '');

-- The directed lines of the F4 and A3 documents that regularise CTM A transfers.
create or replace view dbo.v_f4ctma as
select btrim(s.documento) as f4, s.fecha, r.documento as importacion, r.clave, r.incorporado, s.tipodescarga,
       r.dirigidokey, s.salidakey, r.psalidakey, r.saldo
  from dbo.dirigido r
  join dbo.psalidas ps on ps.psalidakey = r.psalidakey
  join dbo.salidas s on s.salidakey = ps.salidalink
 where s.cve_pedimento in ('F4', 'A3')
   and s.tipodescarga = 'CTMAPAA';
