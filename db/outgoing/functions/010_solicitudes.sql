-- Keys of the request and special-operation tables: a row inserted without its key takes the
-- next one of its table's counter, whoever inserts it (a screen, a grid, a procedure). A
-- trigger rather than a column default, so that nothing in the catalogue depends on generador.
create or replace function dbo.clave_de_generador()
returns trigger
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    if to_jsonb(new) ->> tg_argv[0] is null then
        new := jsonb_populate_record(new, jsonb_build_object(tg_argv[0], dbo.generador(tg_table_name, tg_argv[0])));
    end if;
    return new;
end;
$$;

create or replace trigger solicitudes_clave before insert on solicitudes
    for each row execute function dbo.clave_de_generador('skey');
create or replace trigger pedimentoss_clave before insert on pedimentoss
    for each row execute function dbo.clave_de_generador('pkey');
create or replace trigger proveedoress_clave before insert on proveedoress
    for each row execute function dbo.clave_de_generador('proveedoresskey');
create or replace trigger facturass_clave before insert on facturass
    for each row execute function dbo.clave_de_generador('facturasskey');
create or replace trigger detalle_clave before insert on detalle
    for each row execute function dbo.clave_de_generador('detallekey');
create or replace trigger t505_clave before insert on t505
    for each row execute function dbo.clave_de_generador('505key');
create or replace trigger operaciones_clave before insert on operaciones
    for each row execute function dbo.clave_de_generador('operacionkey');
create or replace trigger temp_mercancia_clave before insert on temp_mercancia
    for each row execute function dbo.clave_de_generador('id_key');

-- The types of special operation; the goods dialogs know the keys 1 to 3.
create or replace function dbo.oe_tiposoperaciones()
returns table (clave varchar(20), descripcion varchar(50))
language sql immutable
as $$
    select t.clave::varchar(20), t.descripcion::varchar(50)
      from (values ('1', 'CTM A'), ('2', 'DESPERDICIO'), ('3', 'SALDOS DE IMPORTACION')) as t(clave, descripcion)
$$;
