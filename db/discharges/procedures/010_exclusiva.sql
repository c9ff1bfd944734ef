-- Discharge runs rewrite the same rows, so only one runs at a time per company. The batch run
-- holds the lock for the session (it commits as it goes); the directed discharge and the waste
-- linking hold it for their transaction. A session that already holds it may take it again,
-- so the batch run can start its own steps.
create or replace function dbo.descarga_candado()
returns bigint
language sql immutable
as $$ select 61020001::bigint $$;

create or replace function dbo.descarga_exclusiva(p_sesion boolean)
returns void
language plpgsql volatile
as $$
declare
    v_obtenido boolean;
begin
    if p_sesion then
        v_obtenido := pg_try_advisory_lock(dbo.descarga_candado());
    else
        v_obtenido := pg_try_advisory_xact_lock(dbo.descarga_candado());
    end if;
    if not v_obtenido then
        raise exception 'Ya hay una descarga en proceso en otra sesión. Espere a que termine e intente de nuevo.'
            using errcode = '55P03';
    end if;
end;
$$;

-- A manual discharge or give-back holds the lock shared for its transaction: workstations do not
-- wait for one another, but none changes a balance while a run, which holds the lock alone,
-- works from the balances it has read (its write would put them back).
create or replace function dbo.descarga_compartida()
returns void
language plpgsql volatile
as $$
begin
    if not pg_try_advisory_xact_lock_shared(dbo.descarga_candado()) then
        raise exception 'Ya hay una descarga en proceso en otra sesión. Espere a que termine e intente de nuevo.'
            using errcode = '55P03';
    end if;
end;
$$;

-- Gives back every hold of the session lock (a run that failed in this session left one).
create or replace function dbo.descarga_libera()
returns void
language plpgsql volatile
as $$
begin
    loop
        exit when not exists (select 1 from pg_locks
                               where locktype = 'advisory' and pid = pg_backend_pid() and granted
                                 and classid = 0 and objid = dbo.descarga_candado()::oid
                                 and objsubid = 1);
        exit when not pg_advisory_unlock(dbo.descarga_candado());
    end loop;
end;
$$;
