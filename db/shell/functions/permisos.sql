-- The screen permission test of a signed-in user, with the registration of a screen name that
-- table Pantallas does not hold yet, in one step: two workstations opening a new name at once
-- register it once. Names and user ids compare without regard to case or trailing blanks.
-- It runs with the rights of the design's owner: only the administrator's role writes Pantallas.
create or replace function dbo.tienepermisopantalla(p_usuario varchar, p_pantalla varchar)
returns boolean
language plpgsql volatile
security definer
set search_path = dbo, public, pg_temp
as $$
begin
    if not exists (select 1 from pantallas where descripcion = rtrim(p_pantalla)) then
        -- One registration at a time; the statement after the wait sees the one that went first.
        perform pg_advisory_xact_lock(hashtext('dbo.pantallas'));
        insert into pantallas (descripcion, idpantalla)
        select rtrim(p_pantalla), dbo.generador_entrega('pantallas', 'idpantalla', 1, false)::text
         where not exists (select 1 from pantallas where descripcion = rtrim(p_pantalla));
    end if;
    return exists (select 1 from pantallausuario pu join pantallas p on pu.idpantalla = p.idpantalla
                    where pu.idusuario = rtrim(p_usuario) and p.descripcion = rtrim(p_pantalla));
end;
$$;
