-- The invoices of each declaration as the declaration's invoice records (505) list them.
create or replace view vucem.v_t505 as
select f.pedimentoarmado, f.facturas_numero as numerofactura, f.facturas_fechafacturacion as fechafacturacion,
       f.facturas_paisfacturacion as paisfacturacion, f.facturas_fechapedimento as fecha
  from vucem.facturas f;
