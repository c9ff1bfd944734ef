-- Discharge rows that carry waste, outside the waste documents themselves.
create or replace view dbo.descarga_desperdicio as
select d.entradalink,
       d.pentradalink,
       d.salidalink,
       d.psalidalink,
       d.desperdicio,
       s.cve_pedimento,
       i.numero_ped as "DOCUMENTO IMPORTACION",
       p.clave,
       s.documento as salida,
       d.descargakey,
       p.partida,
       p.factura,
       s.fecha,
       p.descripcion,
       p.cantidad as totalimportado,
       p.unidad,
       i.tc,
       p.origen,
       -- A line without quantity has no unit value; its waste is listed without one.
       d.desperdicio / nullif(p.cantidad, 0) * p.val_comercial::numeric as val_comercial_desperdicio
  from dbo.descarga d
  join dbo.salidas s on s.salidakey = d.salidalink
  join dbo.importaciones i on i.ipedimentokey = d.entradalink
  join dbo.partidas p on p.partidakey = d.pentradalink
 where d.desperdicio > 0.001
   -- Only the waste documents' own keys are left out; a document without key is no waste document.
   and (s.cve_pedimento is null or s.cve_pedimento not in ('F4', 'A3', 'DESP', 'H1'));

-- Directed rows of the waste documents (changes of regime F4 or A3 of discharge type DESP).
create or replace view dbo.v_f4desp as
select s.documento as f4,
       s.fecha,
       d.documento as importacion,
       d.clave,
       d.incorporado,
       s.tipodescarga,
       d.dirigidokey,
       d.salidakey,
       d.psalidakey,
       d.saldo,
       d.documento
  from dbo.dirigido d
  join dbo.salidas s on s.salidakey = d.salidakey
 where s.cve_pedimento in ('F4', 'A3')
   and s.tipodescarga = 'DESP';
