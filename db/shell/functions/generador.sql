-- Key counters. generador(tabla, campo) hands out the next key of a table; generador_bloque
-- reserves n consecutive keys at once for bulk writers and returns the first one.
-- Each table's counter is a sequence of its own (dbo."generador_<tabla>"): a sequence is raised
-- outside the caller's snapshot, so keys stay unique also inside repeatable read and
-- serializable transactions, and a key taken by a transaction that rolls back is not handed out
-- again. A missing counter is created from the table's largest key under a table lock (which
-- makes a waiting session read the catalogue afresh, whatever its snapshot). The view
-- generadores shows every counter with the last key handed out.

create or replace function dbo.generador_maximo(p_tabla text, p_campo text)
returns bigint
language plpgsql stable
set search_path = dbo, public, pg_temp
as $$
declare
    v_tipo text;
    v_max numeric;
begin
    select c.data_type into v_tipo
      from information_schema.columns c
     where c.table_schema = 'dbo'
       and c.table_name = lower(rtrim(p_tabla))
       and c.column_name = lower(rtrim(p_campo));
    if v_tipo is null then
        raise exception 'No existe la columna %.% para generar claves', p_tabla, p_campo
            using errcode = '42703';
    end if;
    if v_tipo in ('character varying', 'character', 'text') then
        -- Text keys are compared as numbers, so that '10' follows '9'.
        execute format(
            'select max(trim(%1$I)::numeric) from dbo.%2$I where trim(%1$I) collate "C" ~ ''^[0-9]+$''',
            lower(rtrim(p_campo)), lower(rtrim(p_tabla))) into v_max;
    else
        execute format('select max(%1$I)::numeric from dbo.%2$I', lower(rtrim(p_campo)), lower(rtrim(p_tabla)))
            into v_max;
    end if;
    return coalesce(floor(v_max), 0)::bigint;
end;
$$;

-- The sequence name of a table's counter: names compare without regard to case and trailing blanks.
create or replace function dbo.generador_secuencia(p_tabla text)
returns text
language plpgsql immutable
as $$
begin
    if p_tabla is null or rtrim(p_tabla) = '' or length(rtrim(p_tabla)) > 40 then
        raise exception 'Nombre de tabla inválido para generar claves: %', p_tabla using errcode = '22023';
    end if;
    return 'generador_' || lower(rtrim(p_tabla));
end;
$$;

-- The counter of a table, created (holding `p_ultimo` as the last key handed out) when missing.
-- Runs as the owner of the design, so that any writer may create a counter.
create or replace function dbo.generador_contador(p_tabla text, p_ultimo bigint)
returns regclass
language plpgsql volatile security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_nombre text := dbo.generador_secuencia(p_tabla);
    v_secuencia regclass;
begin
    v_secuencia := to_regclass(format('dbo.%I', v_nombre));
    if v_secuencia is null then
        -- Waiting on a table lock (not an advisory one) makes the catalogue be read afresh.
        lock table dbo.generadores_alta in exclusive mode;
        v_secuencia := to_regclass(format('dbo.%I', v_nombre));
        if v_secuencia is null then
            execute format('create sequence dbo.%I as bigint minvalue 0', v_nombre);
            v_secuencia := to_regclass(format('dbo.%I', v_nombre));
            perform setval(v_secuencia, greatest(coalesce(p_ultimo, 0), 0), true);
        end if;
    end if;
    return v_secuencia;
end;
$$;

create or replace function dbo.generador_bloque(p_tabla text, p_campo text, p_cuantos integer)
returns bigint
language plpgsql volatile security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_secuencia regclass;
    v_tabla regclass;
    v_primera bigint;
begin
    if p_cuantos is null or p_cuantos < 1 then
        raise exception 'Cantidad de claves inválida: %', p_cuantos using errcode = '22023';
    end if;
    v_tabla := to_regclass(format('dbo.%I', lower(rtrim(p_tabla))));
    -- Keys are handed out to whoever may write the table.
    if v_tabla is not null and not has_table_privilege(session_user, v_tabla, 'INSERT') then
        raise exception 'permiso denegado para generar claves de %', p_tabla using errcode = '42501';
    end if;
    v_secuencia := to_regclass(format('dbo.%I', dbo.generador_secuencia(p_tabla)));
    if v_secuencia is null then
        v_secuencia := dbo.generador_contador(p_tabla, dbo.generador_maximo(p_tabla, p_campo));
    end if;
    -- Single keys share the counter's lock (nextval alone is atomic); a block holds it alone, so
    -- that no single key falls inside it. The lock is the session's, held for these few lines.
    if p_cuantos = 1 then
        perform pg_advisory_lock_shared(dbo.generador_candado(v_secuencia));
    else
        perform pg_advisory_lock(dbo.generador_candado(v_secuencia));
    end if;
    begin
        v_primera := nextval(v_secuencia);
        if p_cuantos > 1 then
            perform setval(v_secuencia, v_primera + p_cuantos - 1, true);
        end if;
    exception when others or query_canceled then
        perform dbo.generador_suelta(v_secuencia, p_cuantos);
        raise;
    end;
    perform dbo.generador_suelta(v_secuencia, p_cuantos);
    return v_primera;
end;
$$;

-- The session lock that orders single keys and blocks of one counter.
create or replace function dbo.generador_candado(p_secuencia regclass)
returns bigint
language sql immutable
as $$ select (61020002::bigint << 32) | p_secuencia::oid::bigint $$;

create or replace function dbo.generador_suelta(p_secuencia regclass, p_cuantos integer)
returns void
language plpgsql volatile
as $$
begin
    if p_cuantos > 1 then
        perform pg_advisory_unlock(dbo.generador_candado(p_secuencia));
    else
        perform pg_advisory_unlock_shared(dbo.generador_candado(p_secuencia));
    end if;
end;
$$;

create or replace function dbo.generador(p_tabla text, p_campo text)
returns bigint
language sql volatile
set search_path = dbo, public, pg_temp
as $$ select dbo.generador_bloque(p_tabla, p_campo, 1) $$;

-- The last key handed out by a counter.
create or replace function dbo.generador_ultimo(p_secuencia regclass)
returns bigint
language sql stable security definer
set search_path = dbo, public, pg_temp
as $$ select pg_sequence_last_value(p_secuencia) $$;

-- Writing the view generadores sets, creates or drops counters.
create or replace function dbo.generadores_escritura()
returns trigger
language plpgsql security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_secuencia regclass;
begin
    if tg_op in ('UPDATE', 'DELETE') then
        v_secuencia := to_regclass(format('dbo.%I', dbo.generador_secuencia(old.tabla)));
    end if;
    if tg_op = 'DELETE' or (tg_op = 'UPDATE' and lower(rtrim(old.tabla)) <> lower(rtrim(new.tabla))) then
        if v_secuencia is not null then
            execute format('drop sequence %s', v_secuencia);
        end if;
        if tg_op = 'DELETE' then
            return old;
        end if;
        v_secuencia := null;
    end if;
    if tg_op = 'INSERT' and to_regclass(format('dbo.%I', dbo.generador_secuencia(new.tabla))) is not null then
        raise exception 'Ya existe el contador de %', rtrim(new.tabla) using errcode = '23505';
    end if;
    v_secuencia := coalesce(v_secuencia, dbo.generador_contador(new.tabla, new.consecutivo));
    perform setval(v_secuencia, greatest(coalesce(new.consecutivo, 0), 0), true);
    return new;
end;
$$;
