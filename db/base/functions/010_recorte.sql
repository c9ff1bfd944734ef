-- varchar columns are stored right-trimmed, as the firm's data was always compared: a code that
-- arrives from a sheet, a file or another program with a trailing blank still matches, and
-- equality, joins, grouping and unique indexes treat 'A-1 ' as 'A-1'.
-- Every table with varchar columns gets a trigger that trims them, through a function written for
-- that table from its own columns: a row without trailing blanks costs one test, and no column
-- depends on the trigger, so columns may still change their type or be dropped. (A WHEN clause
-- would spare the call on bulk writes, but every statement prepares it anew, which the
-- discharges' one-row statements cannot afford.)

-- Name of a table's generated function; long table names are shortened with a digest.
create or replace function dbo.textos_recortar_nombre(p_tabla name)
returns text
language sql immutable
as $$
    select 'recorte_' || case when length(p_tabla) > 55 then left(p_tabla, 46) || '_' || left(md5(p_tabla), 8)
                              else p_tabla end
$$;

-- Makes (or removes) the trimming trigger of one table from its current varchar columns.
create or replace function dbo.textos_recortar_instalar(p_tabla regclass)
returns void
language plpgsql volatile security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_relname name;
    v_cuando text;
    v_recorte text;
    v_funcion text;
begin
    select c.relname into v_relname
      from pg_class c join pg_namespace n on n.oid = c.relnamespace
     where c.oid = p_tabla and n.nspname = 'dbo' and c.relkind in ('r', 'p');
    if v_relname is null then
        return;
    end if;
    select string_agg(format('right(new.%I, 1) collate "C" = '' ''', a.attname), ' or ' order by a.attnum),
           string_agg(format('new.%1$I := rtrim(new.%1$I);', a.attname), ' ' order by a.attnum)
      into v_cuando, v_recorte
      from pg_attribute a
     where a.attrelid = p_tabla and a.attnum > 0 and not a.attisdropped
       and a.atttypid = 'varchar'::regtype and a.attgenerated = '';
    v_funcion := dbo.textos_recortar_nombre(v_relname);
    if v_cuando is null then
        execute format('drop trigger if exists recortar_textos on %s', p_tabla);
        execute format('drop function if exists dbo.%I()', v_funcion);
        return;
    end if;
    execute format('create or replace function dbo.%I() returns trigger language plpgsql as %L',
                   v_funcion, 'begin if ' || v_cuando || ' then ' || v_recorte || ' end if; return new; end');
    execute format('create or replace trigger recortar_textos before insert or update on %s for each row'
                   ' execute function dbo.%I()', p_tabla, v_funcion);
end;
$$;

-- Every table of the company schema; the functions of tables that are gone are dropped.
create or replace function dbo.textos_recortar_todas()
returns void
language plpgsql volatile security definer
set search_path = dbo, public, pg_temp
as $$
declare
    r record;
begin
    for r in select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace
              where n.nspname = 'dbo' and c.relkind in ('r', 'p') order by c.relname loop
        perform dbo.textos_recortar_instalar(r.oid::regclass);
    end loop;
    for r in select p.oid::regprocedure as fn from pg_proc p join pg_namespace n on n.oid = p.pronamespace
              where n.nspname = 'dbo' and p.proname like 'recorte\_%' and p.pronargs = 0
                and not exists (select 1 from pg_depend d
                                 where d.refclassid = 'pg_proc'::regclass and d.refobjid = p.oid
                                   and d.classid = 'pg_trigger'::regclass) loop
        execute format('drop function %s', r.fn);
    end loop;
end;
$$;

-- Tables created or changed later (by a schema change, a load screen, a test) follow at once.
create or replace function dbo.textos_recortar_ddl()
returns event_trigger
language plpgsql security definer
set search_path = dbo, public, pg_temp
as $$
declare
    r record;
begin
    for r in select distinct c.objid from pg_event_trigger_ddl_commands() c
              where c.object_type = 'table' and c.schema_name = 'dbo' loop
        perform dbo.textos_recortar_instalar(r.objid::regclass);
    end loop;
end;
$$;

create or replace function dbo.textos_recortar_borrado()
returns event_trigger
language plpgsql security definer
set search_path = dbo, public, pg_temp
as $$
declare
    r record;
begin
    for r in select o.object_name from pg_event_trigger_dropped_objects() o
              where o.object_type = 'table' and o.schema_name = 'dbo' and o.original loop
        execute format('drop function if exists dbo.%I()', dbo.textos_recortar_nombre(r.object_name));
    end loop;
end;
$$;

-- Event triggers need a superuser; without one the installer's pass over every table (rows
-- phase) covers the tables of the design, and a re-run of the installer covers the others.
do $$
begin
    if exists (select 1 from pg_roles where rolname = current_user and rolsuper) then
        drop event trigger if exists recortar_textos_ddl;
        create event trigger recortar_textos_ddl on ddl_command_end
            when tag in ('CREATE TABLE', 'ALTER TABLE', 'CREATE TABLE AS', 'SELECT INTO')
            execute function dbo.textos_recortar_ddl();
        drop event trigger if exists recortar_textos_borrado;
        create event trigger recortar_textos_borrado on sql_drop
            when tag in ('DROP TABLE')
            execute function dbo.textos_recortar_borrado();
    end if;
end
$$;
