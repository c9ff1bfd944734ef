-- One row per discharge row, with its incoming line and declaration, its outgoing line and
-- document: what the discharge pivot cubes slice.
create or replace view dbo.v_descarga as
select p.val_aduanal / nullif(p.cantidad, 0) * round(d.desperdicio, 3) as "VAL_PESOS",
       p.val_dolares / nullif(p.cantidad, 0) * round(d.desperdicio, 3) as "VAL_DOLAR",
       i.numero_ped as "Documento Importacion",
       i.fecha as "Fecha de Pago",
       i.cve_pedimento as "Clave Pedimento",
       p.fraccion as "Fraccion de Importacion",
       p.clave as "Codigo de Materia Prima",
       p.descripcion as "Descripcion Materia Prima",
       p.cantidad as "Cantidad Importada",
       p.unidad as "Unidad",
       round(p.saldo, 3) as "Saldo",
       p.partida as "Sec. Importacion",
       round(d.cantutil, 3) as "Cantidad Incorporada",
       round(d.merma, 3) as "Cantidad Mermada",
       round(d.desperdicio, 3) as "Cantidad Desperdiciada",
       s.documento as "Documento de Salida",
       s.fecha as "Fecha de Salida",
       s.cve_pedimento as "Clave Documento de Salida",
       s.origen as "Pais Destino",
       ps.factura as "Factura de Salida",
       ps.fecha as "Fecha Salida",
       ps.fraccion as "Fraccion de Salida",
       ps.clave as "Codigo del Producto",
       ps.descripcion as "Descripcion Producto",
       ps.cantidad as "Cantidad de Salida",
       ps.unidad as "Unidas de Salida",
       ps.partida as "Sec. Docuento Salida",
       ps.bloqueado as "Salida Bloqueada",
       ps.descargadesp as "Descarga Desperdicio",
       coalesce(ps.anexo, '') as "Anexo",
       p.proveedor,
       (select pr.nombre from dbo.proveedores pr where pr.clave = p.proveedor limit 1) as "NomProv",
       d.desperdicio * p.pesobruto::numeric / nullif(p.cantidad, 0) as "Pesodesperdicio",
       d.originalitem,
       d.tipoitem
  from dbo.descarga d
  join dbo.partidas p on p.partidakey = d.pentradalink
  join dbo.importaciones i on i.ipedimentokey = d.entradalink
  join dbo.psalidas ps on ps.psalidakey = d.psalidalink
  join dbo.salidas s on s.salidakey = d.salidalink;
