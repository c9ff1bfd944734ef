-- One load at a time per staging table: a load takes this lock first, inside its transaction,
-- and keeps it until it commits or rolls back. A second workstation waits up to `p_espera` and
-- is then told that another load is running, with nothing of its own written.
create or replace function dbo.carga_candado(p_tabla text, p_espera interval default interval '30 seconds')
returns void
language plpgsql volatile
as $$
declare
    v_clave integer := hashtext(lower(rtrim(p_tabla)));
    v_limite timestamptz := clock_timestamp() + p_espera;
begin
    while not pg_try_advisory_xact_lock(61020005, v_clave) loop
        if clock_timestamp() >= v_limite then
            raise exception 'Otra carga de % está en curso; intente de nuevo cuando termine.', lower(rtrim(p_tabla))
                using errcode = '55P03';
        end if;
        perform pg_sleep(0.05);
    end loop;
end;
$$;
