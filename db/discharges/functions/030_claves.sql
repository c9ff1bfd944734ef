-- Reserves p_cuantos consecutive keys of a discharge table's identity (descarga, trazo) and
-- answers the first, so that a bulk write numbers its rows itself in the order it means, in
-- whatever order the rows reach the table. Only the discharge processes write these tables, each
-- under the discharge lock (dbo.descarga_exclusiva), so no key is taken in between. None is
-- taken for no rows.
create or replace function dbo.descarga_claves(p_tabla text, p_columna text, p_cuantos integer)
returns bigint
language plpgsql volatile
as $$
declare
    v_secuencia regclass := pg_get_serial_sequence(format('dbo.%I', p_tabla), p_columna)::regclass;
    v_primera bigint;
begin
    if coalesce(p_cuantos, 0) < 1 then
        return null;
    end if;
    v_primera := nextval(v_secuencia);
    if p_cuantos > 1 then
        perform setval(v_secuencia, v_primera + p_cuantos - 1, true);
    end if;
    return v_primera;
end;
$$;
