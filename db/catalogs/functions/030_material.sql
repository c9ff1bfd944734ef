-- A new material clears the list of errors of the last material load, as it always did; while
-- another workstation's load holds the staging table, its rows are left alone (the new material
-- does not wait for the load).
create or replace function dbo.carga_material_vaciar()
returns void
language plpgsql volatile
as $$
begin
    if pg_try_advisory_xact_lock(61020005, hashtext('cargamaterial')) then
        delete from dbo.ecargamaterial;
        delete from dbo.cargamaterial;
    end if;
end;
$$;
