-- What the discharge query exports read.

-- Every line of every declaration beside its discharge rows, their outgoing lines and
-- documents (a line without discharges: once, with empty discharge and export columns).
create or replace view dbo.v_consultasdescargas as
select i.ipedimentokey,
       rtrim(i.numero_ped) as numero_ped,
       i.fecha,
       rtrim(i.cve_pedimento) as cve_pedimento,
       i.descarga,
       i.pedimentooriginal,
       p.partidakey,
       p.clave,
       p.descripcion,
       p.cantidad,
       p.saldo,
       p.origen,
       p.fraccion,
       d.descargakey,
       d.cantutil,
       d.desperdicio,
       d.merma,
       case when d.descargakey is not null
            then coalesce(d.cantutil, 0) + coalesce(d.desperdicio, 0) + coalesce(d.merma, 0) end as descargado,
       d.valor_pesos,
       d.valor_dolares,
       rtrim(s.tipo_operacion) as tipo_operacion,
       rtrim(s.documento) as documento,
       s.fecha as fechasalida,
       rtrim(s.cve_pedimento) as cve_pedimentosalida,
       rtrim(s.pais) as pais,
       ps.psalidakey,
       rtrim(ps.anexo) as anexo,
       ps.clave as clavesalida,
       ps.cantidad as cantidadsalida,
       rtrim(ps.factura) as factura,
       ps.fecha as fechafactura,
       ps.obdesc
  from dbo.importaciones i
  join dbo.partidas p on p.importacionlink = i.ipedimentokey
  left join dbo.descarga d on d.pentradalink = p.partidakey
  left join dbo.psalidas ps on ps.psalidakey = d.psalidalink
  left join dbo.salidas s on s.salidakey = d.salidalink;

-- Each line of the invoicing module's documents beside its discharge rows, their incoming
-- lines and declarations: whether it was discharged, whether its document went through a
-- discharge run, and which declaration it asks for.
create or replace view dbo.v_descargafacturas as
select s.salidakey,
       ps.psalidakey,
       d.descargakey,
       case when d.descargakey is not null then 'Descarga' else 'No descarga' end::varchar collate ci as "Descarga Factura",
       case when t.ingreso then 'Ingreso' else 'No ha Ingresado' end::varchar collate ci as "Ingreso Proceso Descarga",
       case when d.descargakey is not null then 'RT' when not t.ingreso then 'Correr Proceso' else 'A1' end::varchar collate ci
           as "Tipo de Pedimento a Generar",
       s.fecha as "Fecha Salida",
       ps.clave as "Codigo Salida",
       ps.cantidad as "Cantidad Exportado",
       rtrim(ps.factura) as "Factura Expo",
       rtrim(i.numero_ped) as "Pedimento Temporal",
       i.fecha as "Fecha de Pedimento Temporal",
       rtrim(i.cve_pedimento) as "Clave Pedimento Temporal",
       -- The pieces of product that the consumption covers, by the material's quantity per piece.
       round(d.cantutil * ps.cantidad / nullif(round(pm.cant_utilizada::numeric * ps.cantidad, 4), 0)) as "PZAS",
       d.cantutil as "Cantidad Incorporada",
       p.fraccion as "Fraccion Pedimento Temporal",
       p.unidad as "Unidad Comercial Pedimento Temporal",
       p.partidakey as "Codigo Interno Partida",
       p.clave as "Clave",
       p.descripcion as "Descripcion",
       p.cantidad as "Cantidad",
       p.saldo as "Saldo",
       p.origen as "Origen",
       d.desperdicio as "Desperdicio",
       d.merma as "Merma",
       case when d.descargakey is not null
            then coalesce(d.cantutil, 0) + coalesce(d.desperdicio, 0) + coalesce(d.merma, 0) end as "Descargado",
       rtrim(s.tipo_operacion) as "Tipo Operacion",
       rtrim(s.documento) as "NumeroPedimento",
       rtrim(s.cve_pedimento) as "Clave Pedimento Expo",
       rtrim(ps.anexo) as "Anexo",
       d.valor_pesos as "Valor Pesos",
       d.valor_dolares as "Valor Dolares",
       ps.fecha as "Fecha Factura",
       rtrim(s.pais) as "Dirigido",
       i.descarga as "Descarga",
       i.pedimentooriginal as "Pedimento original"
  from dbo.salidas s
  join dbo.psalidas ps on ps.salidalink = s.salidakey
 cross join lateral (select exists (select 1 from dbo.trazo x where x.salidakey = s.salidakey) as ingreso) t
  left join dbo.descarga d on d.psalidalink = ps.psalidakey and d.salidalink = s.salidakey
  left join dbo.partidas p on p.partidakey = d.pentradalink
  left join dbo.importaciones i on i.ipedimentokey = d.entradalink
  left join dbo.productomaterial pm on pm.prodmatkey = d.promkey
 where s.tipo_operacion = 'Factura'
   and coalesce(s.descarga, '') in ('SI', '')
   and coalesce(i.cve_pedimento, '') <> 'IN';
