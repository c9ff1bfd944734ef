-- The declaration reports: the incoming and outgoing lines (pr_informe_importaciones and
-- pr_informe_exportaciones narrow them to a period or a declaration), the imports of sensitive
-- tariff items, the discharges of exports bound for the United States and Canada (303) or the
-- European Union (TLCUE), and the complementary declarations.

create or replace view v_informe_importaciones as
with l as (
    select p.partidakey, p.importacionlink, p.partida, p.clave, p.descripcion, p.fraccion, p.cantidad, p.unidad,
           p.saldo, p.val_aduanal, p.val_dolares, p.val_comercial, p.cantidadt, p.unidadt, p.origen, p.arancel,
           p.categoria, p.proveedor, p.montoigi, p.montoiva, p.tasaccompen, p.montoccompen, p.tasaiva, p.fpigi, p.fpiva,
           p.fpccompen, p.factura, p.fechafactura, p.paisvendedor, p.lote, p.complemento1, p.complemento2,
           p.complemento3, p.cove, p.usuario, p.fechamodificacion, p.aplicaa, p.observaciones, p.facinc, p.fcreacion,
           p.nico, p.marca, p.modelo, p.serie, i.aduana, i.patente, i.numero_ped, i.fecha, i.tipooper, i.cve_pedimento, i.tc as i_tc, i.iva, i.dta,
           i.prevalidacion, i.descarga as i_descarga, i.pedimentooriginal, i.cnt, i.fcreacion as i_fcreacion, i.fecha_ad,
           i.factorme, coalesce(c.meses, 0) as meses,
           case when p.cantidad <> 0 then round(p.val_comercial::numeric / p.cantidad, 2) end as pu,
           ((i.fecha + make_interval(months => coalesce(c.meses, 0)))::date - current_date) as dias,
           pr.nombre as proveedor_nombre, pr.idfiscal as proveedor_rfc
      from partidas p
      join importaciones i on i.ipedimentokey = p.importacionlink
      left join lateral (select c.meses from categorias c where c.categoria = p.categoria limit 1) c on true
      left join lateral (select x.nombre, x.idfiscal from proveedores x where x.clave = p.proveedor
                          order by x.pkey limit 1) pr on true
)
select l.aduana as "Aduana", l.patente as "Patente", l.numero_ped as "Documento", l.fecha as "Fecha de pago",
       l.tipooper as "Tipo de operacion", coalesce(left(l.proveedor, 100), '-') as "Codigo de proveedor",
       l.cve_pedimento as "Clave de Pedimento", coalesce(l.proveedor_nombre, '-') as "Nombre Proveedor",
       coalesce(l.proveedor_rfc, '-') as "RFC/TAX ID", l.i_tc as tc, l.iva as "IVA", l.dta as "DTA",
       coalesce(l.prevalidacion, 0) as "Prevalidacion", l.clave as "Numero de parte",
       l.descripcion as "Descripcion mercancia", l.fraccion as "Fraccion Arancelaria",
       l.cantidad as "Cantidad importada comercial", l.unidad as "Unidad de medida comercial",
       l.val_aduanal as "Valor en aduana", round(l.val_dolares, 3) as "Valor en dolares",
       coalesce(l.origen, '-') as "Pais Origen", l.arancel as "Tasa IGI", l.saldo as "Saldo en Unidad Comercial",
       l.cantidadt as "Cantidad en Unidad Tarifa", l.val_comercial as "Valor comercial", l.montoigi as "Monto IGI",
       l.montoiva as "Monto IVA", l.tasaccompen as "Tasa Cuota Compensatoria",
       l.montoccompen as "Monto Cuota Compensatoria", round(l.tasaiva::numeric, 3) as "Tasa IVA",
       l.partida as "Secuencia del pedimento", round(l.fpigi::numeric, 0) as "Forma de pago IGI",
       round(l.fpiva::numeric, 0) as "Forma de pago IVA", round(l.fpccompen::numeric, 0) as "Forma de pago CC",
       l.categoria as "Categoria", l.unidadt as "Unidad de medida tarifa", coalesce(l.factura, '-') as "Numero de Factura",
       l.fechafactura as "Fecha de Factura", l.paisvendedor as "Pais Vendedor", l.i_descarga as "DESCARGA",
       l.pedimentooriginal as "PedimentoOriginal", l.lote as "Lote", l.complemento1 as "Complemento 1",
       l.complemento2 as "Complemento 2", l.complemento3 as "Complemento 3", coalesce(l.cove, '') as "COVE",
       l.cnt as "CNT", l.pu, round(l.pu * l.saldo, 2) as "Saldo en pesos valorcomercial",
       round(round(l.pu * l.saldo, 2) * 0.16, 2) as "Saldo en pesos de IVA",
       l.partidakey, l.importacionlink as ipedimentokey, l.usuario as "Usuario Modifico",
       l.fechamodificacion as "Fecha Modificacion",
       case when coalesce(l.aplicaa, 0) = 0 then 'NO' else 'si' end collate ci as "Aplica a 303", l.observaciones,
       coalesce((select m.tipomaterial from material m where m.clave = l.clave order by m.materialkey limit 1), '')
           as "Tipo Material",
       0.0 as "SEGUROS", 0.0 as "FLETES", 0.0 as "EMBALAJES", 0.0 as "OTROS", ''::varchar collate ci as "INCOTERM",
       ''::varchar collate ci as "IDENTIFICADORPARTIDA", l.facinc as "FACTORINCREMENTABLES",
       l.i_fcreacion as "FechaCreacionImportacion", l.fcreacion as "FechaCreacionPartida",
       l.fecha_ad as "Fecha de entrada", l.nico as "NICO", l.marca, l.modelo, l.serie, l.factorme as "FactorME",
       l.meses as "TEMPORALIDAD EN MESES", l.fecha + make_interval(months => l.meses) as "FECHA VENCIMIENTO",
       l.dias as "DIAS RESTANTES",
       case when l.cve_pedimento = 'AF' then 'NA'
            when coalesce(l.saldo, 0) <= 0 then 'SIN SALDO ACTIVO'
            when l.dias > 0 then 'SALDO ACTIVO'
            else 'SALDO VENCIDO' end collate ci as "ESTADO"
  from l;

-- The CTM export of an outgoing line: its office from the firm's own declaration of that number
-- when there is one, else from the number (year, office, broker, number).
create or replace view v_informe_exportaciones as
select case when exists (select 1 from dirigido d where d.psalidakey = ps.psalidakey) then 'DIRIGIDO' else '' end
           collate ci as "DIRIGIDO",
       s.aduana as "Aduana", s.agente as "Patente", s.documento as "Pedimento", s.fecha as "Fecha de Pago",
       s.fechadepresentacion as "Fecha de presentacion", coalesce(ps.codproveedor, '-') as "Codigo de Cliente",
       coalesce(case when s.cve_pedimento in ('F4', 'F5', 'A3') then pv.nombre else cl.nombre end, '-') as "Nombre Cliente",
       coalesce(case when s.cve_pedimento in ('F4', 'F5', 'A3') then pv.idfiscal else cl.idfiscal end, '-')
           as "RFC / Tax Cliente",
       coalesce(ps.paisc, '-') as "Pais Comprador", coalesce(ps.paisd, '-') as "Pais Destino",
       coalesce(s.tc, 0) as "TC", coalesce(s.dta, 0) as "DTA", coalesce(ps.clave, '-') as "Codigo de Producto",
       coalesce(ps.descripcion, '-') as "Descripcion", coalesce(ps.cantidad, 0) as "Cantidad", ps.unidad as "Unidad",
       coalesce(ps.val_pesos, 0) as "Valor Pesos", coalesce(ps.val_dolares, 0) as "Valor Dolares",
       coalesce(ps.factura, '-') as "Numero de Factura", coalesce(ps.fecha, s.fecha) as "Fecha de Factura",
       coalesce(ps.fraccion || coalesce(ps.nico, ''), '-') as "Fraccion", ps.partida as "Secuencia pedimento",
       ps.bloqueado as "Pedimento Bloqueado", s.descarga as "DESCARGA", s.pedimentooriginal as "PedimentoOriginal",
       s.cve_pedimento as "Cve_pedimento", coalesce(ps.valorcomercial, 0) as "Valor Comercial Maquila",
       coalesce(ps.valoragregado, 0) as "Valor Agregado Maquila", s.tipodescarga as "TipoDescarga",
       ps.descargadirigida as "descargaDirigida", s.cnt as "CNT", s.prev, coalesce(ps.cove, '') as "COVE",
       ps.psalidakey, s.salidakey, ps.usuario as "Usuario Modifico", ps.fechamodificacion as "Fecha de Modificacion",
       coalesce(ps.cantidadt, 0) as "cantidadT", ps.unidadt as "UnidadT", ps.observaciones, ps.anexo as "ANEXO",
       coalesce(ps.valoraduanacr, 0) as "Valor Aduana", s.fcreacion as "FechaCreacionSalida",
       ps.fcreacion as "FechaCreacionPartida",
       case when ps.cantidad <> 0 then ps.val_pesos / ps.cantidad end as "PU", coalesce(s.factorme, 0) as "FME",
       ps.nico as "NICO", ps.pedimentoexportacionctm as "PedimentoCTM",
       coalesce(ctm.aduana,
                case when trim(ps.pedimentoexportacionctm) collate "C" ~ '^[0-9]{2} [0-9]{2,3} [0-9]{4} [0-9]{7}$'
                     then split_part(trim(ps.pedimentoexportacionctm) collate "C", ' ', 2)
                     when trim(ps.pedimentoexportacionctm) collate "C" ~ '^[0-9]{15}$'
                     then substr(trim(ps.pedimentoexportacionctm) collate "C", 3, 2) end)::varchar collate ci as "ADUANACTM",
       coalesce(ps.fechaexpctm, ctm.fecha)::date as "FECHACTM"
  from psalidas ps
  join salidas s on s.salidakey = ps.salidalink
  left join lateral (select c.nombre, c.idfiscal from clientes c where c.clave = ps.codproveedor
                      order by c.ckey limit 1) cl on true
  left join lateral (select p.nombre, p.idfiscal from proveedores p where p.clave = ps.codproveedor
                      order by p.pkey limit 1) pv on true
  left join lateral (select trim(x.aduana) as aduana, x.fecha from salidas x
                      where x.documento = ps.pedimentoexportacionctm order by x.fecha, x.salidakey limit 1) ctm
         on ps.pedimentoexportacionctm is not null;

-- Sensitive tariff items: the months that the item allows at the declaration's date (its row in
-- force then) against the months of the line's category.
create or replace view v_importacionesfraccionsensible as
select i.numero_ped as "Pedimento armado", i.fecha as "Fecha de pago", i.cve_pedimento as "Cve de pedimento",
       p.partida, p.fraccion, p.categoria, c.meses, f.meses as "Meses fracción sensible",
       f.meses - c.meses as "Diferencia",
       case when f.meses - c.meses < 0 then 'Error' else 'OK' end collate ci as "Status"
  from partidas p
  join importaciones i on i.ipedimentokey = p.importacionlink
  join lateral (select x.meses from fracciones_sensibles x
                 where x.fraccion = p.fraccion and (x.desde is null or x.desde <= i.fecha)
                 order by x.desde desc nulls last limit 1) f on true
  left join lateral (select c.meses from categorias c where c.categoria = p.categoria limit 1) c on true
 where i.descarga = 'SI'
   and i.cve_pedimento not in ('AF', 'A6');

-- Every discharge of an export line with its import line, in the shares of the import line's
-- values that it consumed.
create or replace view v_descargas_exportacion as
select p.origen as "origen", ps.paisd as "destino", i.numero_ped as "Pedimento de Importacion", p.clave as "Clave",
       i.fecha as "Fecha de Importacion", i.fecha + make_interval(months => coalesce(c.meses, 0)) as "Fecha de Permanencia",
       i.tc as "Tipo de Cambio P.I.", p.facinc as "Factor Incrementables",
       round(p.val_aduanal / nullif(p.cantidad, 0) * d.cantutil, 4) as "Valor Aduanal",
       round(p.val_comercial::numeric / nullif(p.cantidad, 0) * d.cantutil, 4) as "Valor Comercial",
       round(p.val_dolares / nullif(p.cantidad, 0) * d.cantutil, 4) as "Valor Dolares",
       round(p.valorme / nullif(p.cantidad, 0) * d.cantutil, 4) as "Valor ME",
       p.descripcion as "Insumo", p.factura as "Factura", p.fechafactura as "FechaFactura", p.cantidad as "Importado",
       p.saldo as "Saldo", p.unidad as "Unidad de Medida Comercial", p.fraccion as "Fraccion Importacion",
       p.arancel as "Tasa IGI", s.documento as "Pedimento de Exportacion", s.cve_pedimento as "Clave de Exportacion",
       case when ps.anexo = 'A' then 'CTMAAPA' when ps.descargadesp = 1 then 'DDESP' else '' end collate ci
           as "Aplica CTMAAPA o DDESP",
       s.pais as "Pais de Exportacion", ps.anexo as "Anexo", ps.clave as "Producto", ps.factura as "Factura de Exportacion",
       ps.fecha as "Fecha Factura", ps.cantidad as "Cantidad Exportada", d.desperdicio as "Desperdicio",
       coalesce(d.cantutil, 0) + coalesce(d.merma, 0) + coalesce(d.desperdicio, 0) as "Utilizado",
       d.cantutil as "Incorporado", round(ps.val_dolares / nullif(ps.cantidad, 0), 4) as "P.U. Factura",
       'USD'::varchar collate ci as "Moneda", s.factorme as "Factor Moneda", ps.unidad as "Unidad Comercial Exportacion",
       ps.fraccion as "Fraccion Exportacion", s.fecha as "FECHA SALIDA", p.fpigi as "Forma de Pago de IGI",
       p.tl as "TL", p.px as "PS", ''::varchar collate ci as "ST", ''::varchar collate ci as "DT", p.partida as "partida",
       s.tc as "Tipo Cambio Salida",
       round(p.montoigi::numeric / nullif(p.cantidad, 0) * d.cantutil, 4) as "Monto IGI",
       round(p.val_aduanal / nullif(p.cantidad, 0) * d.cantutil * p.arancel::numeric / 100, 4) as "IGIE Descargado"
  from descarga d
  join psalidas ps on ps.psalidakey = d.psalidalink
  join salidas s on s.salidakey = ps.salidalink
  join partidas p on p.partidakey = d.pentradalink
  join importaciones i on i.ipedimentokey = p.importacionlink
  left join lateral (select c.meses from categorias c where c.categoria = p.categoria limit 1) c on true
 where s.cve_pedimento not in ('F4', 'F5', 'A3');

create or replace view v_303 as
select * from v_descargas_exportacion where "destino" in ('USA', 'CAN');

create or replace view v_tlcue as
select "origen", "destino", "Pedimento de Importacion", "Clave", "Fecha de Importacion", "Fecha de Permanencia",
       "Tipo de Cambio P.I.", "Factor Incrementables", "Valor Aduanal", "Valor Comercial", "Valor Dolares", "Valor ME",
       "Insumo", "Factura", "FechaFactura", "Importado", "Saldo", "Unidad de Medida Comercial", "Fraccion Importacion",
       "Tasa IGI", "Pedimento de Exportacion", "Clave de Exportacion", "Aplica CTMAAPA o DDESP", "Pais de Exportacion",
       "Anexo", "Producto", "Factura de Exportacion", "Fecha Factura", "Cantidad Exportada", "Desperdicio", "Utilizado",
       "Incorporado", "P.U. Factura", "Moneda", "Factor Moneda", "Unidad Comercial Exportacion", "Fraccion Exportacion",
       "FECHA SALIDA", "Forma de Pago de IGI", "TL", "PS", "ST", "DT", "partida", "Tipo Cambio Salida"
  from v_descargas_exportacion
 where "destino" in ('AUT', 'BEL', 'BGR', 'HRV', 'CYP', 'CZE', 'DNK', 'EST', 'FIN', 'FRA', 'DEU', 'GRC', 'HUN', 'IRL',
                     'ITA', 'LVA', 'LTU', 'LUX', 'MLT', 'NLD', 'POL', 'PRT', 'ROU', 'SVK', 'SVN', 'ESP', 'SWE');

create or replace view v_complementario as
select c.documento as "Pedimento Complementario", c.cve_pedimento as "Clave Pedimento", c.fechapago as "Fecha de Pago",
       c.fechaoriginal as "Fecha del pedimento original", c.fechaimpeuacan as "Fecha de importacion EUA/CAN",
       c.dta as "DTA", c.prv as "PRV", c.i303 as "303", c.pedimentooriginal as "Pedimento Exportacion Original",
       c.cve_pedimento_original as "Clave Pedimento Original", c.paisdestino as "Pais Destino",
       c.pedimentoeuacan as "Pedimento de Entrada USA/CAN", c.pruebasuficiente as "Prueba Suficiente",
       c.aduana as "Aduana", c.patente as "Patente", c.r1documento as "Pedimento Rectificacion", d.sec as "SEC",
       d.fraccion as "Fraccion", d.valormercancianoorig as "Valor Mercancia No Originaria", d.montoigi as "Monto IGI",
       d.totalaraneuacan as "Total Arancel EUA/CAN", d.montoexento as "Monto Excento", d.umt as "UMT",
       d.cantumt as "Cantidad UMT", d.fracceuacan as "Fraccion EUA/CAN", d.tasaeuacan as "Tasa EUA/CAN",
       d.araneuacan as "Arancel EUA/CAN", d.fp as "Forma de Pago", d.importe as "Importe"
  from detalle_complementario d
  join complementario c on c.complementariokey = d.complementariolink;
