-- What wexa_consultas may read: every table and view of the company's schema, without the
-- secret columns (the users' password digests, the authority downloader's key). A table with a
-- secret column is granted column by column, so the secret stays out of "select *" as well. Run by the installer after
-- every table and view exists, so a table added later is granted on the next installation.
create or replace procedure dbo.consultas_permisos()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    secretas constant text[] := array['usuarios.clave', 'files.apikey'];
    t record;
    columnas text;
begin
    execute 'grant usage on schema dbo to wexa_consultas';
    for t in
        select c.oid, c.relname::text as nombre
          from pg_class c
         where c.relnamespace = 'dbo'::regnamespace and c.relkind in ('r', 'p', 'v', 'm', 'f')
         order by c.relname
    loop
        execute format('revoke all on table dbo.%I from wexa_consultas', t.nombre);
        select string_agg(quote_ident(a.attname), ', ' order by a.attnum) into columnas
          from pg_attribute a
         where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
           and not (t.nombre || '.' || a.attname::text) = any (secretas);
        if exists (select 1 from pg_attribute a
                    where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped
                      and (t.nombre || '.' || a.attname::text) = any (secretas)) then
            -- Column grants outlive a table-wide revoke: take back each one before granting.
            execute (select format('revoke select (%s) on table dbo.%I from wexa_consultas',
                                   string_agg(quote_ident(a.attname), ', '), t.nombre)
                       from pg_attribute a
                      where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped);
            if columnas is not null then
                execute format('grant select (%s) on table dbo.%I to wexa_consultas', columnas, t.nombre);
            end if;
        else
            execute format('grant select on table dbo.%I to wexa_consultas', t.nombre);
        end if;
    end loop;
end;
$$;
