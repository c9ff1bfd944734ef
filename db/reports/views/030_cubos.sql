-- The lines of both directions as the pivot cubes and the warehouse check read them: every
-- import line with its declaration and supplier, every outgoing line with its operation and
-- customer. Amounts are exact decimals; null texts become a dash where the reports expect one.

create or replace view v_importaciones as
select i.aduana as "Aduana", i.patente as "Patente", i.numero_ped as "Documento", i.fecha as "Fecha de pago",
       i.tipooper as "Tipo de operacion", coalesce(p.proveedor, '-') as "Codigo de proveedor",
       i.cve_pedimento as "Clave de Pedimento", coalesce(pr.nombre, '-') as "Nombre Proveedor",
       coalesce(pr.idfiscal, '-') as "RFC/TAX ID", i.tc::numeric as "tc", i.iva::numeric as "IVA",
       i.dta::numeric as "DTA", coalesce(i.prevalidacion, 0)::numeric as "Prevalidacion",
       p.clave as "Numero de parte", p.descripcion as "Descripcion mercancia", p.fraccion as "Fraccion Arancelaria",
       p.cantidad as "Cantidad importada comercial", p.unidad as "Unidad de medida comercial",
       p.val_aduanal as "Valor en aduana", round(p.val_dolares, 3) as "Valor en dolares",
       coalesce(p.origen, '-') as "Pais Origen", p.arancel::numeric as "Tasa IGI",
       p.saldo as "Saldo en Unidad Comercial", p.cantidadt::numeric as "Cantidad en Unidad Tarifa",
       p.val_comercial::numeric as "Valor comercial", p.montoigi::numeric as "Monto IGI",
       p.montoiva::numeric as "Monto IVA", p.tasaccompen::numeric as "Tasa Cuota Compensatoria",
       p.montoccompen::numeric as "Monto Cuota Compensatoria", round(p.tasaiva::numeric, 3) as "Tasa IVA",
       p.partida as "Secuencia del pedimento", round(p.fpigi::numeric, 0) as "Forma de pago IGI",
       round(p.fpiva::numeric, 0) as "Forma de pago IVA", round(p.fpccompen::numeric, 0) as "Forma de pago CC",
       p.categoria as "Categoria", p.unidadt as "Unidad de medida tarifa",
       coalesce(p.factura, '-') as "Numero de Factura", p.fechafactura as "Fecha de Factura",
       p.paisvendedor as "Pais Vendedor", i.descarga as "DESCARGA", i.pedimentooriginal as "PedimentoOriginal",
       p.lote as "Lote", p.complemento1 as "Complemento 1", p.complemento2 as "Complemento 2",
       p.complemento3 as "Complemento 3", coalesce(p.cove, '') as "COVE", i.cnt as "CNT",
       round(p.val_comercial::numeric / nullif(p.cantidad, 0), 2) as "pu",
       round(round(p.val_comercial::numeric / nullif(p.cantidad, 0), 2) * p.saldo, 2) as "Saldo en pesos valorcomercial",
       round(round(round(p.val_comercial::numeric / nullif(p.cantidad, 0), 2) * p.saldo, 2) * 0.16, 2)
           as "Saldo en pesos de IVA",
       p.partidakey, i.ipedimentokey, p.usuario as "Usuario Modifico", p.fechamodificacion as "Fecha Modificacion",
       (case when coalesce(p.aplicaa, 0) = 0 then 'NO' else 'si' end)::varchar(2) collate ci as "Aplica a 303", p.observaciones,
       coalesce((select m.tipomaterial from material m where m.clave = p.clave order by m.materialkey limit 1), '')
           as "Tipo Material",
       i.seguros::numeric as "SEGUROS", i.fletes::numeric as "FLETES", i.embalajes::numeric as "EMBALAJES",
       i.otrosincrementables::numeric as "OTROS", p.incoterm as "INCOTERM",
       p.facinc::numeric as "FACTORINCREMENTABLES", p.llave as "IDENTIFICADORPARTIDA"
  from partidas p
  join importaciones i on i.ipedimentokey = p.importacionlink
  left join proveedores pr on pr.clave = p.proveedor;

-- The same lines with the declaration's own supplier, whether the material is in some bill of
-- materials, and the description of the declaration's key as the single window gives it.
create or replace view v_importaciones_extendido as
select i.aduana as "Aduana", i.patente as "Patente", i.numero_ped as "Documento", i.fecha as "Fecha de pago",
       i.tipooper as "Tipo de operacion", coalesce(i.cveproveedor, '-') as "Codigo de proveedor",
       i.cve_pedimento as "Clave de Pedimento", coalesce(pr.nombre, '-') as "Nombre Proveedor",
       coalesce(pr.idfiscal, '-') as "RFC/TAX ID", i.tc::numeric as "tc", i.iva::numeric as "IVA",
       i.dta::numeric as "DTA", coalesce(i.prevalidacion, 0)::numeric as "Prevalidacion",
       p.clave as "Numero de parte", p.descripcion as "Descripcion mercancia", p.fraccion as "Fraccion Arancelaria",
       p.cantidad as "Cantidad importada comercial", p.unidad as "Unidad de medida comercial",
       p.val_aduanal as "Valor en aduana", round(p.val_dolares, 3) as "Valor en dolares",
       coalesce(p.origen, '-') as "Pais Origen", p.arancel::numeric as "Tasa IGI",
       p.saldo as "Saldo en Unidad Comercial", p.cantidadt::numeric as "Cantidad en Unidad Tarifa",
       p.val_comercial::numeric as "Valor comercial", p.montoigi::numeric as "Monto IGI",
       p.montoiva::numeric as "Monto IVA", p.tasaccompen::numeric as "Tasa Cuota Compensatoria",
       p.montoccompen::numeric as "Monto Cuota Compensatoria", round(p.tasaiva::numeric, 3) as "Tasa IVA",
       p.partida as "Secuencia del pedimento", round(p.fpigi::numeric, 0) as "Forma de pago IGI",
       round(p.fpiva::numeric, 0) as "Forma de pago IVA", round(p.fpccompen::numeric, 0) as "Forma de pago CC",
       p.categoria as "Categoria", p.unidadt as "Unidad de medida tarifa",
       coalesce(p.factura, '-') as "Numero de Factura", p.fechafactura as "Fecha de Factura",
       p.paisvendedor as "Pais Vendedor", i.descarga as "DESCARGA", i.pedimentooriginal as "PedimentoOriginal",
       p.lote as "Lote", p.complemento1 as "Complemento 1", p.complemento2 as "Complemento 2",
       p.complemento3 as "Complemento 3", coalesce(p.cove, '') as "COVE", i.cnt as "CNT",
       round(p.val_comercial::numeric / nullif(p.cantidad, 0), 2) as "pu",
       round(round(p.val_comercial::numeric / nullif(p.cantidad, 0), 2) * p.saldo, 2) as "Saldo en pesos valorcomercial",
       round(round(round(p.val_comercial::numeric / nullif(p.cantidad, 0), 2) * p.saldo, 2) * 0.16, 2)
           as "Saldo en pesos de IVA",
       p.partidakey, i.ipedimentokey, p.usuario as "Usuario Modifico", p.fechamodificacion as "Fecha Modificacion",
       (case when coalesce(p.aplicaa, 0) = 0 then 'NO' else 'SI' end)::varchar(2) collate ci as "Aplica a 303", p.observaciones,
       coalesce((select m.tipomaterial from material m where m.clave = p.clave order by m.materialkey limit 1), '')
           as "Tipo Material",
       tiene_boom(p.clave) as esta_boom,
       descripcion_tipo_pedimento(i.numero_ped) as descripcion_tipo_operacion
  from partidas p
  join importaciones i on i.ipedimentokey = p.importacionlink
  left join proveedores pr on pr.clave = i.cveproveedor;

-- Every outgoing line with its operation and customer, newest payment date first. Transfers to
-- another regime (F4, F5, A3) name a supplier rather than a customer.
create or replace view v_exportaciones as
select case when exists (select 1 from dirigido dr where dr.psalidakey = ps.psalidakey) then 'DIRIGIDO' else '' end::varchar(8)
           collate ci as "DIRIGIDO",
       s.aduana as "Aduana", s.agente as "Patente", s.documento as "Pedimento", s.fecha as "Fecha de Pago",
       coalesce(ps.codproveedor, '-') as "Codigo de Cliente",
       coalesce(case when s.cve_pedimento in ('F4', 'F5', 'A3')
                     then (select pv.nombre from proveedores pv where pv.clave = ps.codproveedor order by pv.pkey limit 1)
                     else c.nombre end, '-') as "Nombre Cliente",
       coalesce(case when s.cve_pedimento in ('F4', 'F5', 'A3')
                     then (select pv.idfiscal from proveedores pv where pv.clave = ps.codproveedor order by pv.pkey limit 1)
                     else c.idfiscal end, '-') as "RFC / Tax Cliente",
       coalesce(ps.paisc, '-') as "Pais Comprador", coalesce(ps.paisd, '-') as "Pais Destino",
       coalesce(s.tc, 0)::numeric as "TC", coalesce(s.dta, 0)::numeric as "DTA",
       coalesce(ps.clave, '-') as "Codigo de Producto", coalesce(ps.descripcion, '-') as "Descripcion",
       coalesce(ps.cantidad, 0) as "Cantidad", ps.unidad as "Unidad", coalesce(ps.val_pesos, 0) as "Valor Pesos",
       coalesce(ps.val_dolares, 0) as "Valor Dolares", coalesce(ps.factura, '-') as "Numero de Factura",
       coalesce(ps.fecha, s.fecha) as "Fecha de Factura", coalesce(ps.fraccion, '-') as "Fraccion",
       coalesce(ps.partida, 0)::numeric as "Secuencia pedimento", coalesce(ps.bloqueado, 0) as "Pedimento Bloqueado",
       s.descarga as "DESCARGA", s.pedimentooriginal as "PedimentoOriginal", s.cve_pedimento as "Cve_pedimento",
       coalesce(ps.valorcomercial, 0)::numeric as "Valor Comercial Maquila",
       coalesce(ps.valoragregado, 0)::numeric as "Valor Agregado Maquila", s.tipodescarga as "TipoDescarga",
       ps.descargadirigida as "descargaDirigida", coalesce(s.cnt, 0) as "CNT", coalesce(s.prev, 0)::numeric as "prev",
       coalesce(ps.cove, '') as "COVE", ps.psalidakey, s.salidakey, ps.usuario as "Usuario Modifico",
       ps.fechamodificacion as "Fecha de Modificacion", coalesce(ps.cantidadt, 0)::numeric as "cantidadT",
       ps.unidadt as "UnidadT", ps.observaciones, ps.anexo as "ANEXO", coalesce(ps.valoraduanacr, 0) as "Valor Aduana",
       s.fcreacion as "FechaCreacionSalida", ps.fcreacion as "FechaCreacionPartida"
  from psalidas ps
  join salidas s on s.salidakey = ps.salidalink
  left join clientes c on c.clave = ps.codproveedor;
