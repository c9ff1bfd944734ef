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
