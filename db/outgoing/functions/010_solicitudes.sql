-- Keys of the request and special-operation tables: each new row takes the next key of its
-- table's counter, also when a procedure writes many rows at once.
alter table solicitudes alter column skey set default dbo.generador('solicitudes', 'skey');
alter table pedimentoss alter column pkey set default dbo.generador('pedimentoss', 'pkey');
alter table proveedoress alter column proveedoresskey set default dbo.generador('proveedoress', 'proveedoresskey');
alter table facturass alter column facturasskey set default dbo.generador('facturass', 'facturasskey');
alter table detalle alter column detallekey set default dbo.generador('detalle', 'detallekey');
alter table t505 alter column "505key" set default dbo.generador('t505', '505key');
alter table operaciones alter column operacionkey set default dbo.generador('operaciones', 'operacionkey');
alter table temp_mercancia alter column id_key set default dbo.generador('temp_mercancia', 'id_key');

-- The types of special operation; the goods dialogs know the keys 1 to 3.
create or replace function dbo.oe_tiposoperaciones()
returns table (clave varchar(20), descripcion varchar(50))
language sql immutable
as $$
    select t.clave::varchar(20), t.descripcion::varchar(50)
      from (values ('1', 'CTM A'), ('2', 'DESPERDICIO'), ('3', 'SALDOS DE IMPORTACION')) as t(clave, descripcion)
$$;
