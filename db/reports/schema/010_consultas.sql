-- The role under which the users' own query files run: it reads the company's tables and views
-- but none of their secrets (procedure consultas_permisos). It cannot sign in, and no session
-- becomes it: its rights are used only inside dbo.consulta_usuario, which it owns.
do $$
begin
    if not exists (select 1 from pg_roles where rolname = 'wexa_consultas') then
        create role wexa_consultas nologin noinherit;
    end if;
exception when duplicate_object or unique_violation then
    null;   -- another company on the same server created it at the same moment
end
$$;
-- Whatever was done to it since, it stays a plain role that takes nothing from its memberships.
-- Altered only when it differs: the role is shared by every company of the server, and two
-- installs altering it at once would fail with "tuple concurrently updated".
do $$
begin
    if exists (select 1 from pg_roles where rolname = 'wexa_consultas'
               and (rolcanlogin or rolsuper or rolcreatedb or rolcreaterole or rolinherit
                    or rolreplication or rolbypassrls)) then
        alter role wexa_consultas nologin nosuperuser nocreatedb nocreaterole noinherit noreplication nobypassrls;
    end if;
end
$$;
-- The runner's role: the logins that may run query files are its members (grant
-- wexa_consultores to a login). It alone calls dbo.consulta_usuario, and it may set the limit of
-- temporary files that the runner gives every run (a setting only superusers may change
-- otherwise); wexa_consultas, under which the queries themselves run, may not.
do $$
begin
    if not exists (select 1 from pg_roles where rolname = 'wexa_consultores') then
        create role wexa_consultores nologin;
    end if;
exception when duplicate_object or unique_violation then
    null;
end
$$;
do $$
begin
    if (select rolsuper from pg_roles where rolname = current_user)
       and not exists (select 1 from pg_parameter_acl p, aclexplode(p.paracl) a
                        where p.parname = 'temp_file_limit' and a.grantee = 'wexa_consultores'::regrole
                          and a.privilege_type = 'SET') then
        grant set on parameter temp_file_limit to wexa_consultores;
    end if;
end
$$;
