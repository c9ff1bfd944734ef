-- Runs one user query with the rights of wexa_consultas and returns its rows; the caller gives
-- the column list (select * from dbo.consulta_usuario(...) as t(...)). The values of the
-- query's parameters come as a JSON array of texts and are $1[1], $1[2], ... in the query.
-- A security-definer function cannot change its role (SET ROLE, set_config('role')), so
-- nothing in the query reaches the rights of the signed-in login. The caller runs it in a
-- read-only transaction with a statement timeout.
create or replace function dbo.consulta_usuario(p_consulta text, p_valores json)
returns setof record
language plpgsql
volatile
security definer
set search_path = dbo, public, pg_temp
as $$
declare
    valores text[] := array(select e.v from json_array_elements_text(coalesce(p_valores, '[]'::json))
                                           with ordinality e(v, n) order by e.n);
begin
    return query execute p_consulta using valores;
end;
$$;
alter function dbo.consulta_usuario(text, json) owner to wexa_consultas;
