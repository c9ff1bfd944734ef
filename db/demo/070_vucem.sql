-- The demo company's VUCEM data: what the single window holds of its import declarations, so
-- that the value worksheet and its annex print for them.
update datosgenerales set basevucem = 'vucem' where coalesce(basevucem, '') = '';

insert into vucem.partida_detalle (pedimentoarmado, partida, partida_detalle_numeropartida,
                                   partida_detalle_fraccionarancelaria, partida_detalle_descripcionmercancia,
                                   partida_detalle_unidadmedidacomercia_clave,
                                   partida_detalle_cantidadunidadmedidacomercial, partida_detalle_valorcomercial,
                                   partida_detalle_valordolares, partida_detalle_metodovaloracion,
                                   partida_detalle_vinculacion, partida_detalle_paisorigendestino_clave,
                                   partida_detalle_paisvendedorcomprador_clave)
select rtrim(i.numero_ped), p.partida::text, p.partida::text, p.fraccion, p.descripcion, p.unidad, p.cantidad::text,
       p.val_comercial::text, p.val_dolares::text, 'VALOR DE TRANSACCION DE LAS MERCANCIAS', '0', p.origen,
       coalesce(pr.pais, 'USA')
  from importaciones i
  join partidas p on p.importacionlink = i.ipedimentokey
  left join proveedores pr on pr.clave = i.cveproveedor
 where i.tipooper = 'Importacion'
 order by i.fecha, p.partida;

insert into vucem.importadorexportador (pedimentoarmado, importadorexportador_rfc, importadorexportador_razonsocial,
                                        importadorexportador_seguros, importadorexportador_fletes,
                                        importadorexportador_embalajes, importadorexportador_incrementables)
select rtrim(i.numero_ped), d.rfc, d.denominacion, round(i.tc::numeric * 12, 2)::text,
       round(i.tc::numeric * 85, 2)::text, '0', round(i.tc::numeric * 7.5, 2)::text
  from importaciones i cross join (select rfc, denominacion from datosgenerales limit 1) d
 where i.tipooper = 'Importacion'
 order by i.fecha;

-- One invoice per declaration, with its value voucher issued by the supplier.
insert into vucem.facturas (pedimentoarmado, facturas_numero, facturas_fechafacturacion, facturas_paisfacturacion,
                            facturas_fechapedimento)
select rtrim(i.numero_ped), 'COVE' || right(rtrim(i.numero_ped), 7), i.fecha - interval '3 days',
       coalesce(pr.pais, 'USA'), i.fecha
  from importaciones i left join proveedores pr on pr.clave = i.cveproveedor
 where i.tipooper = 'Importacion'
 order by i.fecha;

insert into vucem.facturacovesat (fcsat_covenumero, fcsat_subdivision, fcsat_emisornombre, fcsat_emisorpais,
                                  fcsat_emisorentidad, fcsat_emisorident, fcsat_emisorcalle)
select 'COVE' || right(rtrim(i.numero_ped), 7), '0', pr.nombre, pr.pais, pr.entidad, pr.idfiscal, pr.callenumero
  from importaciones i join proveedores pr on pr.clave = i.cveproveedor
 where i.tipooper = 'Importacion'
 order by i.fecha;

insert into vucem.representantelegal (nombre, apellidopaterno, apellidomaterno, rfc, apartirde)
values ('MARIA ELENA', 'GARZA', 'VILLARREAL', 'GAVM750412QR5', '2015-01-01');

-- The headers of the declarations as the single window holds them, and the items of the
-- returns, for the VUCEM validation and the quantity comparison. The single window holds the
-- newest import at another exchange rate, and one import that was never captured here.
insert into vucem.encabezado (pedimentoarmado, fecha, clavepedimento, fechapagooriginal, tipocambio, tipooperacion,
                              descripcionclavepedimento)
select rtrim(i.numero_ped), i.fecha, rtrim(i.cve_pedimento), i.fecha,
       (i.tc::numeric + case when i.fecha = max(i.fecha) over () then 0.0100 else 0 end)::text, '1',
       'IMPORTACION TEMPORAL DE BIENES (IMMEX)'
  from importaciones i
 where i.tipooper = 'Importacion'
 order by i.fecha;

insert into vucem.encabezado (pedimentoarmado, fecha, clavepedimento, fechapagooriginal, tipocambio, tipooperacion,
                              descripcionclavepedimento)
select rtrim(s.documento), s.fecha, rtrim(s.cve_pedimento), s.fecha, s.tc::numeric::text, '2',
       'RETORNO DE MERCANCIAS (IMMEX)'
  from salidas s
 where s.cve_pedimento = 'RT'
 order by s.fecha;

insert into vucem.partida_detalle (pedimentoarmado, partida, partida_detalle_numeropartida,
                                   partida_detalle_fraccionarancelaria, partida_detalle_descripcionmercancia,
                                   partida_detalle_unidadmedidacomercia_clave,
                                   partida_detalle_cantidadunidadmedidacomercial, partida_detalle_valorcomercial,
                                   partida_detalle_valordolares)
select rtrim(s.documento), ps.partida::integer::text, ps.partida::integer::text, rtrim(ps.fraccion), ps.descripcion,
       rtrim(ps.unidad), ps.cantidad::text, ps.val_pesos::text, ps.val_dolares::text
  from salidas s
  join psalidas ps on ps.salidalink = s.salidakey
 where s.cve_pedimento = 'RT'
 order by s.fecha, ps.partida;

insert into vucem.encabezado (pedimentoarmado, fecha, clavepedimento, fechapagooriginal, tipocambio, tipooperacion,
                              descripcionclavepedimento)
select '470-3210-6004100', date_trunc('day', localtimestamp) - interval '10 days',
       'IN', date_trunc('day', localtimestamp) - interval '10 days', '18.9500', '1',
       'IMPORTACION TEMPORAL DE BIENES (IMMEX)';
insert into vucem.partida_detalle (pedimentoarmado, partida, partida_detalle_numeropartida,
                                   partida_detalle_fraccionarancelaria, partida_detalle_descripcionmercancia,
                                   partida_detalle_unidadmedidacomercia_clave,
                                   partida_detalle_cantidadunidadmedidacomercial, partida_detalle_valorcomercial,
                                   partida_detalle_valordolares)
select '470-3210-6004100', '1', '1', m.fraccion, m.descripcion,
       m.unidad, '1500', '2409.89', '127.50'
  from material m
 where m.clave = 'CAB-18AWG-R';

-- The keys the validation reviews: the imports and the returns.
insert into clavearevisar (clave) values ('IN'), ('RT');
