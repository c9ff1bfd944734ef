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

-- Raises a counter to at least the largest key of its column: keys written by something other
-- than the counter (an earlier system's data, a row fixed by hand, a load that brings its own
-- keys) are then never handed out again. The column is recorded on the counter, so that the
-- installer can catch every counter up. The caller holds the counter's lock alone, or nobody
-- takes keys meanwhile. Answers whether the counter moved.
create or replace function dbo.generador_alcanzar(p_secuencia regclass, p_tabla text, p_campo text)
returns boolean
language plpgsql volatile security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_maximo bigint := dbo.generador_maximo(p_tabla, p_campo);
    v_ultimo bigint := pg_sequence_last_value(p_secuencia);
begin
    if coalesce(obj_description(p_secuencia, 'pg_class'), '') <> lower(rtrim(p_campo)) then
        execute format('comment on sequence %s is %L', p_secuencia, lower(rtrim(p_campo)));
    end if;
    if v_maximo > coalesce(v_ultimo, 0) then
        perform setval(p_secuencia, v_maximo, true);
        return true;
    end if;
    return false;
end;
$$;

-- Reserves p_cuantos keys; with p_alcanzar the counter first catches up with its column.
-- Keys are handed out to whoever may write the table.
create or replace function dbo.generador_reserva(p_tabla text, p_campo text, p_cuantos integer, p_alcanzar boolean)
returns bigint
language plpgsql volatile security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_tabla regclass := to_regclass(format('dbo.%I', lower(rtrim(p_tabla))));
begin
    if v_tabla is not null and not has_table_privilege(session_user, v_tabla, 'INSERT') then
        raise exception 'permiso denegado para generar claves de %', p_tabla using errcode = '42501';
    end if;
    return dbo.generador_entrega(p_tabla, p_campo, p_cuantos, p_alcanzar);
end;
$$;

-- The reservation itself, also for the design's own functions that write, with the owner's
-- rights, a table the signed-in login may not write (the screen grants).
create or replace function dbo.generador_entrega(p_tabla text, p_campo text, p_cuantos integer, p_alcanzar boolean)
returns bigint
language plpgsql volatile security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_secuencia regclass;
    v_primera bigint;
begin
    if p_cuantos is null or p_cuantos < 1 then
        raise exception 'Cantidad de claves inválida: %', p_cuantos using errcode = '22023';
    end if;
    v_secuencia := to_regclass(format('dbo.%I', dbo.generador_secuencia(p_tabla)));
    if v_secuencia is null then
        v_secuencia := dbo.generador_contador(p_tabla, dbo.generador_maximo(p_tabla, p_campo));
    end if;
    -- Single keys share the counter's lock (nextval alone is atomic); a block holds it alone, so
    -- that no single key falls inside it. The lock is the session's, held for these few lines.
    -- Catching up, too, holds it alone.
    if p_cuantos = 1 and not p_alcanzar then
        perform pg_advisory_lock_shared(dbo.generador_candado(v_secuencia));
    else
        perform pg_advisory_lock(dbo.generador_candado(v_secuencia));
    end if;
    begin
        if p_alcanzar then
            perform dbo.generador_alcanzar(v_secuencia, p_tabla, p_campo);
        end if;
        v_primera := nextval(v_secuencia);
        if p_cuantos > 1 then
            perform setval(v_secuencia, v_primera + p_cuantos - 1, true);
        end if;
    exception when others or query_canceled then
        perform dbo.generador_suelta(v_secuencia, p_cuantos, p_alcanzar);
        raise;
    end;
    perform dbo.generador_suelta(v_secuencia, p_cuantos, p_alcanzar);
    return v_primera;
end;
$$;
revoke all on function dbo.generador_entrega(text, text, integer, boolean) from public;

-- A block is what a bulk writer reserves: the counter first catches up with its column, so a
-- load never receives a key that rows written by other means already hold.
create or replace function dbo.generador_bloque(p_tabla text, p_campo text, p_cuantos integer)
returns bigint
language sql volatile
set search_path = dbo, public, pg_temp
as $$ select dbo.generador_reserva(p_tabla, p_campo, p_cuantos, p_cuantos > 1) $$;

-- The keys of a load, however few: always caught up first.
create or replace function dbo.generador_carga(p_tabla text, p_campo text, p_cuantos integer)
returns bigint
language sql volatile
set search_path = dbo, public, pg_temp
as $$ select dbo.generador_reserva(p_tabla, p_campo, p_cuantos, true) $$;

-- The session lock that orders single keys and blocks of one counter.
create or replace function dbo.generador_candado(p_secuencia regclass)
returns bigint
language sql immutable
as $$ select (61020002::bigint << 32) | p_secuencia::oid::bigint $$;

create or replace function dbo.generador_suelta(p_secuencia regclass, p_cuantos integer, p_solo boolean)
returns void
language plpgsql volatile
as $$
begin
    if p_cuantos > 1 or p_solo then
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
as $$ select dbo.generador_reserva(p_tabla, p_campo, 1, false) $$;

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

-- The column a counter gives keys to: the one recorded on it, else the table's key (the single
-- integer column of its primary key or of a unique index). Null when the table or column is gone.
create or replace function dbo.generador_columna(p_secuencia regclass)
returns text
language plpgsql stable
set search_path = dbo, public, pg_temp
as $$
declare
    v_tabla text := substr((select c.relname from pg_class c where c.oid = p_secuencia), 11);
    v_campo text := obj_description(p_secuencia, 'pg_class');
    v_relacion regclass := to_regclass(format('dbo.%I', v_tabla));
begin
    if v_relacion is null then
        return null;
    end if;
    if v_campo is not null and exists (select 1 from pg_attribute a
                                        where a.attrelid = v_relacion and a.attname = v_campo
                                          and a.attnum > 0 and not a.attisdropped) then
        return v_campo;
    end if;
    select a.attname into v_campo
      from pg_index i
      join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
     where i.indrelid = v_relacion and i.indisunique and i.indnatts = 1 and i.indexprs is null
       and i.indpred is null and a.atttypid in ('int2'::regtype, 'int4'::regtype, 'int8'::regtype, 'numeric'::regtype)
     order by i.indisprimary desc, a.attname
     limit 1;
    return v_campo;
end;
$$;

-- Catches every counter up with its column; the installer runs it on every create and upgrade.
-- Answers how many counters moved.
create or replace function dbo.generadores_alcanzar()
returns integer
language plpgsql volatile security definer
set search_path = dbo, public, pg_temp
as $$
declare
    r record;
    v_campo text;
    v_movidos integer := 0;
begin
    for r in select c.oid::regclass as secuencia, substr(c.relname, 11) as tabla
               from pg_class c join pg_namespace n on n.oid = c.relnamespace
              where n.nspname = 'dbo' and c.relkind = 'S' and c.relname like 'generador\_%'
              order by c.relname loop
        v_campo := dbo.generador_columna(r.secuencia);
        continue when v_campo is null;
        perform pg_advisory_lock(dbo.generador_candado(r.secuencia));
        begin
            if dbo.generador_alcanzar(r.secuencia, r.tabla, v_campo) then
                v_movidos := v_movidos + 1;
            end if;
        exception when others or query_canceled then
            perform pg_advisory_unlock(dbo.generador_candado(r.secuencia));
            raise;
        end;
        perform pg_advisory_unlock(dbo.generador_candado(r.secuencia));
    end loop;
    return v_movidos;
end;
$$;
