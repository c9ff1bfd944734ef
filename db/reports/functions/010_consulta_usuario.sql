-- Runs one user query with the rights of wexa_consultas and returns its rows; the caller gives
-- the column list (select * from dbo.consulta_usuario(...) as t(...)). The values of the
-- query's parameters come as a JSON array of texts and are $1[1], $1[2], ... in the query.
-- A security-definer function cannot change its role (SET ROLE, set_config('role')), so
-- nothing in the query reaches the rights of the signed-in login.
-- Only the runner's role (wexa_consultores) may call it, and only as the runner does: in a
-- read-only transaction with a statement timeout and a limit on temporary files, which the
-- query cannot lift (wexa_consultas may not set it), neither beyond the maxima of
-- dbo.consulta_limites, which the caller cannot change, and without the server's advisory
-- locks (dbo.derechos_programa). It answers at most p_filas + 1 rows, read
-- from a cursor, so a result beyond the runner's limit is never held whole on the server.
drop function if exists dbo.consulta_usuario(text, json);

create or replace function dbo.consulta_usuario(p_consulta text, p_valores json, p_filas bigint)
returns setof record
language plpgsql
volatile
security definer
set search_path = dbo, public, pg_temp
as $$
declare
    valores text[] := array(select e.v from json_array_elements_text(coalesce(p_valores, '[]'::json))
                                           with ordinality e(v, n) order by e.n);
    cursor_consulta refcursor;
    fila record;
    leidas bigint := 0;
begin
    if current_setting('transaction_read_only') <> 'on' or current_setting('statement_timeout') = '0'
       or current_setting('temp_file_limit') = '-1' or p_filas is null or p_filas < 1 then
        raise exception 'Las consultas de los usuarios corren solo desde la pantalla de consultas, con sus límites'
            using errcode = '42501';
    end if;
    -- Limits the caller raised with a client of its own are no limits.
    if not exists (select 1 from dbo.consulta_limites l
                    where (select s.setting::bigint from pg_settings s where s.name = 'statement_timeout')
                              <= l.segundos_maximo::bigint * 1000
                      and (select s.setting::bigint from pg_settings s where s.name = 'temp_file_limit')
                              <= l.temporales_maximo_kb) then
        raise exception 'Los límites de la consulta pasan de los que permite el servidor (dbo.consulta_limites)'
            using errcode = '42501';
    end if;
    -- The server's advisory locks keep the program's work apart (the discharge's among them): a
    -- query that could hold one would stop that work at every workstation. The installer takes
    -- them from this role when a superuser runs it.
    if exists (select 1 from pg_proc p
                where p.pronamespace = 'pg_catalog'::regnamespace and p.proname::text ~ '^pg_(try_)?advisory_'
                  and has_function_privilege(p.oid, 'execute')) then
        raise exception 'Las consultas de los usuarios necesitan que un superusuario ejecute wexa-db en esta empresa'
            using errcode = '42501';
    end if;
    open cursor_consulta no scroll for execute p_consulta using valores;
    loop
        fetch cursor_consulta into fila;
        exit when not found;
        return next fila;
        leidas := leidas + 1;
        exit when leidas > p_filas;
    end loop;
    close cursor_consulta;
end;
$$;
alter function dbo.consulta_usuario(text, json, bigint) owner to wexa_consultas;
revoke all on function dbo.consulta_usuario(text, json, bigint) from public;
grant execute on function dbo.consulta_usuario(text, json, bigint) to wexa_consultores;
