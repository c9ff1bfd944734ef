-- The rights of the program's roles (db/shell/schema/010_derechos.sql) over what the design holds
-- now. Run by the installer after every table and view exists, so a company installed earlier,
-- or a table added later, is brought to them on the next installation.
-- - wexa_usuarios reads and writes every table and view of dbo and vucem, but of the users,
--   screens, screen grants and query limits it only reads what is not secret;
-- - wexa_administradores also writes those;
-- - whatever else was granted on them, to whomever, is taken back: no login but the design's
--   owner writes them outside these roles or reads a password digest, and the sign-ins of the
--   connections are the owner's alone;
-- - the advisory locks of the server, with which the program keeps its work apart (the
--   discharge's among them), are taken only by wexa_usuarios and the owners, so the role under
--   which the users' query files run cannot hold them. Only a superuser changes that.
create or replace procedure dbo.derechos_programa()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    administradas constant text[] := array['usuarios', 'pantallas', 'pantallausuario', 'consulta_limites'];
    internas constant text[] := array['acceso_sesiones'];
    secretas constant text[] := array['usuarios.clave'];
    t record;
    g record;
    rol text;
    todas text;
    legibles text;
    ocultas text;
    f regprocedure;
    duenio text;
begin
    execute 'grant usage on schema dbo to wexa_usuarios';
    if to_regnamespace('vucem') is not null then
        execute 'grant usage on schema vucem to wexa_usuarios';
    end if;
    for t in
        select c.oid, n.nspname::text as esquema, c.relname::text as nombre, c.relkind, c.relowner
          from pg_class c join pg_namespace n on n.oid = c.relnamespace
         where n.nspname in ('dbo', 'vucem') and c.relkind in ('r', 'p', 'v', 'm', 'f', 'S')
         order by 2, 3
    loop
        if t.relkind = 'S' then
            execute format('grant usage, select, update on sequence %I.%I to wexa_usuarios', t.esquema, t.nombre);
            continue;
        end if;
        if not (t.esquema = 'dbo' and t.nombre = any (administradas || internas)) then
            execute format('grant select, insert, update, delete, truncate on table %I.%I to wexa_usuarios', t.esquema, t.nombre);
            continue;
        end if;
        select string_agg(quote_ident(a.attname), ', ' order by a.attnum),
               string_agg(quote_ident(a.attname), ', ' order by a.attnum)
                   filter (where not (t.nombre || '.' || a.attname::text) = any (secretas)),
               string_agg(quote_ident(a.attname), ', ' order by a.attnum)
                   filter (where (t.nombre || '.' || a.attname::text) = any (secretas))
          into todas, legibles, ocultas
          from pg_attribute a
         where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped;
        for g in
            select x.grantee from pg_class c, aclexplode(c.relacl) x where c.oid = t.oid and x.grantee <> t.relowner
            union
            select x.grantee from pg_attribute a, aclexplode(a.attacl) x
             where a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped and x.grantee <> t.relowner
        loop
            rol := case when g.grantee = 0 then 'public' else g.grantee::regrole::text end;
            if t.nombre = any (internas) then
                execute format('revoke all on table dbo.%I from %s', t.nombre, rol);
                execute format('revoke all (%s) on table dbo.%I from %s', todas, t.nombre, rol);
                continue;
            end if;
            -- A grant of the whole table covers its secret columns: it becomes one of the others.
            if ocultas is not null
               and exists (select 1 from pg_class c, aclexplode(c.relacl) x
                            where c.oid = t.oid and x.grantee = g.grantee and x.privilege_type = 'SELECT') then
                execute format('revoke select on table dbo.%I from %s', t.nombre, rol);
                execute format('grant select (%s) on table dbo.%I to %s', legibles, t.nombre, rol);
            end if;
            if ocultas is not null then
                execute format('revoke select (%s) on table dbo.%I from %s', ocultas, t.nombre, rol);
            end if;
            execute format('revoke insert, update, delete, truncate, references, trigger on table dbo.%I from %s',
                           t.nombre, rol);
            execute format('revoke insert (%1$s), update (%1$s), references (%1$s) on table dbo.%2$I from %3$s',
                           todas, t.nombre, rol);
        end loop;
        if t.nombre = any (administradas) then
            if ocultas is null then
                execute format('grant select on table dbo.%I to wexa_usuarios, wexa_administradores', t.nombre);
            else
                execute format('grant select (%s) on table dbo.%I to wexa_usuarios, wexa_administradores', legibles, t.nombre);
            end if;
            execute format('grant insert, update, delete on table dbo.%I to wexa_administradores', t.nombre);
        end if;
    end loop;

    if (select r.rolsuper from pg_roles r where r.rolname = current_user) then
        for f in
            select p.oid::regprocedure from pg_proc p
             where p.pronamespace = 'pg_catalog'::regnamespace and p.proname::text ~ '^pg_(try_)?advisory_'
             order by 1
        loop
            execute format('revoke execute on function %s from public', f);
            execute format('grant execute on function %s to wexa_usuarios', f);
            -- The owners of the database and of the design run the program as well.
            for duenio in
                select r.oid::regrole::text from pg_roles r
                 where not r.rolsuper
                   and r.oid in ((select d.datdba from pg_database d where d.datname = current_database()),
                                 (select c.relowner from pg_class c where c.oid = 'dbo.usuarios'::regclass))
            loop
                execute format('grant execute on function %s to %s', f, duenio);
            end loop;
        end loop;
    end if;
end;
$$;
