-- One load at a time per staging table: a load takes this lock first, inside its transaction,
-- and keeps it until it commits or rolls back. The lock is tried, never waited for: a second
-- workstation is told at once that another load is running, with nothing of its own written.
drop function if exists dbo.carga_candado(text, interval);

create or replace function dbo.carga_candado(p_tabla text)
returns void
language plpgsql volatile
as $$
begin
    if not pg_try_advisory_xact_lock(61020005, hashtext(lower(rtrim(p_tabla)))) then
        raise exception 'Otra carga de % está en curso; intente de nuevo cuando termine.', lower(rtrim(p_tabla))
            using errcode = '55P03';
    end if;
end;
$$;

-- A staging table that keeps its rows from a workstation's "Nueva Carga" until its merge or
-- clearing is that workstation's meanwhile: its screen holds this lock on its own connection,
-- and every other workstation's load, merge or clearing of the table is refused at once. Taken
-- again by its holder, it changes nothing; it goes with carga_liberar or with the connection.
-- Whether this session holds the reservation of a staging table.
create or replace function dbo.carga_reservada(p_tabla text)
returns boolean
language sql stable
as $$
    select exists (select 1 from pg_locks l
                    where l.locktype = 'advisory' and l.pid = pg_backend_pid() and l.granted
                      and l.classid = 61020006 and l.objid = hashtext(lower(rtrim(p_tabla)))::oid and l.objsubid = 2)
$$;

create or replace function dbo.carga_reservar(p_tabla text)
returns void
language plpgsql volatile
as $$
declare
    v_clave integer := hashtext(lower(rtrim(p_tabla)));
begin
    if dbo.carga_reservada(p_tabla) then
        return;
    end if;
    if not pg_try_advisory_lock(61020006, v_clave) then
        raise exception 'Otra estación tiene una carga de % sin terminar; intente de nuevo cuando la inserte o la limpie.',
            lower(rtrim(p_tabla)) using errcode = '55P03';
    end if;
end;
$$;

create or replace function dbo.carga_liberar(p_tabla text)
returns void
language plpgsql volatile
as $$
begin
    while dbo.carga_reservada(p_tabla) loop
        perform pg_advisory_unlock(61020006, hashtext(lower(rtrim(p_tabla))));
    end loop;
end;
$$;
