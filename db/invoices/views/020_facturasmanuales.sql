-- The parties of a manual invoice: customers and suppliers together, chosen by key. A customer
-- and a supplier sharing a key with different data are two rows of it.
create or replace view v_emisor_destinatario as
select clave::varchar as clave, nombre::varchar as nombre, idfiscal::varchar as idfiscal, calle::varchar as calle,
       callenumero::varchar as callenumero, codigo::varchar as codigo, colonia::varchar as colonia,
       entidad::varchar as entidad, pais::varchar as pais, callenumerointerior, localidad::varchar as localidad,
       municipio::varchar as municipio, codigopostal::varchar as codigopostal, programa::varchar as programa
  from clientes
union
select clave::varchar, nombre::varchar, idfiscal::varchar, calle::varchar, callenumero::varchar, codigo::varchar,
       colonia::varchar, entidad::varchar, pais::varchar, callenumerointerior, localidad::varchar,
       municipio::varchar, codigopostal::varchar, programa::varchar
  from proveedores;
