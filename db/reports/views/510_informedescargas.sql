-- The discharge reports over the discharge rows, each joined to its incoming line and
-- declaration and to its outgoing line and document. A line without quantity has no unit value:
-- its proportional values stay empty.

-- One row per discharge row, for the discharges by import.
create or replace view dbo.v_informedescargas as
select rtrim(i.patente) as "PatenteImp",
       rtrim(i.aduana) as "AduanaSeccImp",
       substr(i.numero_ped, 10, 7) as "FolioPedimentoImp",
       rtrim(i.numero_ped) as "Pedimentoimportacion",
       i.fecha as "Fecha de Pago",
       rtrim(i.cve_pedimento) as "Clave Pedimento",
       rtrim(p.factura) as "FacturaImp",
       p.fechafactura as "FechaFacturaImp",
       p.clave as "NoParte",
       p.partida as "SecuenciaImp",
       p.fraccion as "FraccionImp",
       p.descripcion as "DescripcionImp",
       p.cantidad as "CantidadUMCImportada",
       p.unidad as "UMCImp",
       p.cantidadt as "CantUMTImportada",
       rtrim(p.unidadt) as "UMTImp",
       p.val_aduanal / nullif(p.cantidad, 0) as "ValorUnit_AduMN",
       p.val_aduanal as "ValorAduana",
       p.origen as "Pais_Origen",
       i.fecha + make_interval(months => coalesce(c.meses, 0)::int) as "FechaVencimiento",
       rtrim(s.agente) as "PatenteExp",
       rtrim(s.aduana) as "AduanaSeccExp",
       case when s.cve_pedimento = 'CT' then s.documento::text
            when coalesce(s.documento, '') = '' then ''
            else substr(s.documento, 10, 7) end as "FolioPedimentoExp",
       case when s.cve_pedimento = 'CT' or coalesce(s.documento, '') = '' then ''
            else s.documento::text end as "PedimentoExportacion",
       s.fecha as "FechaPagoExp",
       rtrim(s.cve_pedimento) as "ClaveExp",
       rtrim(ps.factura) as "FacturaExp",
       ps.fecha as "FechaFacturaExp",
       ps.partida as "SecuenciaExp",
       ps.clave as "ProductoExp",
       rtrim(ps.fraccion) as "FraccionExp",
       ps.descripcion as "DescripcionExp",
       ps.cantidadt as "CantUMTExportada",
       ps.unidadt as "UMTExp",
       ps.cantidad as "CantUMCExportada",
       rtrim(ps.unidad) as "UMCExp",
       ps.val_pesos / nullif(ps.cantidad, 0) as "ValorUnitExp",
       ps.val_pesos as "ValorComercialExp",
       rtrim(s.origen) as "Pais_Destino",
       ps.valoragregado as "ValorAgregado",
       rtrim(ps.anexo) as "Anexo",
       round(coalesce(d.cantutil, 0), 3) + round(coalesce(d.merma, 0), 3) + round(coalesce(d.desperdicio, 0), 3)
           as "CantUMCDescargada",
       round(p.saldo, 3) as "SaldoActual"
  from dbo.descarga d
  join dbo.partidas p on p.partidakey = d.pentradalink
  join dbo.importaciones i on i.ipedimentokey = d.entradalink
  join dbo.psalidas ps on ps.psalidakey = d.psalidalink
  join dbo.salidas s on s.salidakey = d.salidalink
  left join dbo.categorias c on c.categoria = p.categoria;

-- Every line of every declaration beside its discharge rows (none: once, with empty discharge
-- and export columns), with the customs value and the duty of each consumed quantity: the
-- authority's layout of the discharges and of the import lines.
create or replace view dbo.v_informeformatosat as
select i.ipedimentokey,
       rtrim(i.numero_ped) as numero_ped,
       i.fecha,
       rtrim(i.cve_pedimento) as cve_pedimento,
       p.partidakey,
       p.fraccion,
       p.clave,
       p.descripcion,
       p.val_aduanal,
       p.cantidad,
       p.saldo,
       p.unidad,
       p.origen,
       p.montoigi,
       p.fpigi,
       d.cantutil as incorporado,
       d.cantutil / nullif(p.cantidad, 0) * p.val_aduanal as valor_incorporado,
       d.cantutil / nullif(p.cantidad, 0) * p.montoigi::numeric as igi_incorporado,
       d.merma as mermado,
       d.merma / nullif(p.cantidad, 0) * p.val_aduanal as valor_merma,
       d.merma / nullif(p.cantidad, 0) * p.montoigi::numeric as igi_merma,
       d.desperdicio as desperdiciado,
       d.desperdicio / nullif(p.cantidad, 0) * p.val_aduanal as valor_desperdicio,
       d.desperdicio / nullif(p.cantidad, 0) * p.montoigi::numeric as igi_desperdicio,
       rtrim(s.documento) as documentosalida,
       rtrim(s.pais) as pais,
       s.fecha as fechasalida,
       rtrim(s.cve_pedimento) as cve_pedimentosalida,
       ps.clave as clavesalida,
       rtrim(ps.fraccion) as fraccionsalida,
       ps.descripcion as descripcionsalida,
       ps.cantidad as cantidadsalida,
       rtrim(ps.unidad) as unidadsalida,
       rtrim(ps.anexo) as anexo,
       d.descargakey
  from dbo.importaciones i
  join dbo.partidas p on p.importacionlink = i.ipedimentokey
  left join dbo.descarga d on d.pentradalink = p.partidakey
  left join dbo.psalidas ps on ps.psalidakey = d.psalidalink
  left join dbo.salidas s on s.salidakey = d.salidalink;

-- The waste changes of regime: each line of the F4 waste documents once per directed row (none:
-- once), with what it discharges, what of it no generated waste covered yet, and the rest.
create or replace view dbo.v_descargadesperdicios as
select s.salidakey,
       ps.psalidakey,
       d.dirigidokey,
       rtrim(s.documento) as "DOCUMENTOF4",
       ps.clave as "Clave",
       ps.cantidad as "Cantidad",
       s.fecha as "Fecha",
       coalesce(d.clave, ps.clave) as "ClaveDescarga",
       coalesce(d.documento, '') as "Importacion",
       x.descarga as "DESCARGA",
       x.saldo as "SALDODESPERDICIO",
       x.descarga - x.saldo as "DESCARGADO"
  from dbo.salidas s
  join dbo.psalidas ps on ps.salidalink = s.salidakey
  left join dbo.dirigido d on d.salidakey = s.salidakey and d.psalidakey = ps.psalidakey
 cross join lateral (
       select case when y.dirigida = 0 then ps.cantidad else y.dirigida end as descarga,
              coalesce(d.saldo, 0) as saldo
         from (select coalesce(d.incorporado::numeric, 0) + coalesce(d.desperdicio::numeric, 0)
                      + coalesce(d.merma::numeric, 0) as dirigida) y) x
 where s.cve_pedimento = 'F4'
   and s.tipodescarga = 'DESP';

-- Every trace row of the last discharge runs beside its outgoing line and document.
create or replace view dbo.v_trazo as
select t.salidakey,
       rtrim(s.documento) as "Documento",
       s.fecha as "Fecha",
       rtrim(s.cve_pedimento) as "Clave_pedimento",
       rtrim(ps.factura) as "Factura",
       ps.clave as "Clave_Producto",
       ps.cantidad as "Cantidad",
       rtrim(ps.unidad) as "Unidad",
       ps.cantidadt as "Cantidadt",
       ps.unidadt as "Unidadt",
       t.producto as "Clave_Descargado",
       t.cantidad as "Cantidad_x_descargar",
       t.descargo,
       t.falto,
       t.padre as "Tipo",
       t.psalidakey,
       t.trazokey
  from dbo.trazo t
  join dbo.psalidas ps on ps.psalidakey = t.psalidakey
  join dbo.salidas s on s.salidakey = ps.salidalink;
