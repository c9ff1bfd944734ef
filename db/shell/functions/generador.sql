-- Key counters. generador(tabla, campo) hands out the next key of a table; generador_bloque
-- reserves n consecutive keys at once for bulk writers and returns the first one.
-- The counter row is raised and read in one statement, so two sessions never receive the same
-- key; a missing counter row is created under an advisory lock from the table's largest key.

create or replace function dbo.generador_maximo(p_tabla text, p_campo text)
returns bigint
language plpgsql stable
set search_path = dbo, public
as $$
declare
    v_tipo text;
    v_max numeric;
begin
    select c.data_type into v_tipo
      from information_schema.columns c
     where c.table_schema = 'dbo'
       and c.table_name = lower(p_tabla)
       and c.column_name = lower(p_campo);
    if v_tipo is null then
        raise exception 'No existe la columna %.% para generar claves', p_tabla, p_campo
            using errcode = '42703';
    end if;
    if v_tipo in ('character varying', 'character', 'text') then
        -- Text keys are compared as numbers, so that '10' follows '9'.
        execute format(
            'select max(trim(%1$I)::numeric) from dbo.%2$I where trim(%1$I) collate "C" ~ ''^[0-9]+$''',
            lower(p_campo), lower(p_tabla)) into v_max;
    else
        execute format('select max(%1$I)::numeric from dbo.%2$I', lower(p_campo), lower(p_tabla))
            into v_max;
    end if;
    return coalesce(floor(v_max), 0)::bigint;
end;
$$;

create or replace function dbo.generador_bloque(p_tabla text, p_campo text, p_cuantos integer)
returns bigint
language plpgsql volatile
set search_path = dbo, public
as $$
declare
    v_ultimo bigint;
begin
    if p_cuantos is null or p_cuantos < 1 then
        raise exception 'Cantidad de claves inválida: %', p_cuantos using errcode = '22023';
    end if;
    loop
        update generadores
           set consecutivo = coalesce(consecutivo, 0) + p_cuantos
         where tabla = p_tabla
        returning consecutivo into v_ultimo;
        if found then
            return v_ultimo - p_cuantos + 1;
        end if;

        -- No counter yet: one session creates it, the others wait and go back to the update.
        perform pg_advisory_xact_lock(hashtext('dbo.generadores'));
        if not exists (select 1 from generadores where tabla = p_tabla) then
            v_ultimo := generador_maximo(p_tabla, p_campo) + p_cuantos;
            insert into generadores (tabla, consecutivo) values (lower(p_tabla), v_ultimo);
            return v_ultimo - p_cuantos + 1;
        end if;
    end loop;
end;
$$;

create or replace function dbo.generador(p_tabla text, p_campo text)
returns bigint
language sql volatile
set search_path = dbo, public
as $$ select dbo.generador_bloque(p_tabla, p_campo, 1) $$;
