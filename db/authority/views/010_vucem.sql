-- The invoices of each declaration as the declaration's invoice records (505) list them.
create or replace view vucem.v_t505 as
select f.pedimentoarmado, f.facturas_numero as numerofactura, f.facturas_fechafacturacion as fechafacturacion,
       f.facturas_paisfacturacion as paisfacturacion, f.facturas_fechapedimento as fecha
  from vucem.facturas f;

-- What the VUCEM validation and the quantity comparison read: the declarations' headers and
-- their items, the item's date written dd/mm/yyyy and its amounts as text, as downloaded.
create or replace view vucem.v_encabezado as
select e.pedimentoarmado, e.fecha, e.clavepedimento as "clave pedimento",
       e.fechapagooriginal as "fecha pago original", e.tipocambio as "tipo de cambio",
       e.tipooperacion as "tipo de operacion",
       e.descripcionclavepedimento as "descripcion de la clave pedimento"
  from vucem.encabezado e;

create or replace view vucem.v_partidas as
select d.pedimentoarmado, d.partida as secuenciafraccion, d.partida_detalle_fraccionarancelaria as fraccion,
       to_char(e.fecha, 'DD/MM/YYYY') as fecha, e.clavepedimento as clavedocumento,
       d.partida_detalle_valorcomercial as valorcomercial,
       d.partida_detalle_cantidadunidadmedidacomercial as cantidadumcomercial,
       d.partida_detalle_unidadmedidacomercia_clave as unidadmedidacomercial
  from vucem.partida_detalle d
  left join lateral (select x.fecha, x.clavepedimento from vucem.encabezado x
                      where x.pedimentoarmado = d.pedimentoarmado
                      order by x.encabezadokey limit 1) e on true;
