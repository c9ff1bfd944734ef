-- The roles of the program's logins. wexa_usuarios: a login that uses the program (grant
-- wexa_usuarios to a login) reads and writes the company's data, but of the users, their screen
-- grants, the screens and the limits of the users' queries it only reads what is not secret.
-- wexa_administradores: a login that administers those with a client of its own (it is also a
-- wexa_usuarios). Password digests are read by neither: only the design's owner reads them.
-- Neither role signs in; they are shared by every company of the server.
do $$
begin
    if not exists (select 1 from pg_roles where rolname = 'wexa_usuarios') then
        create role wexa_usuarios nologin;
    end if;
exception when duplicate_object or unique_violation then
    null;   -- another company on the same server created it at the same moment
end
$$;
do $$
begin
    if not exists (select 1 from pg_roles where rolname = 'wexa_administradores') then
        create role wexa_administradores nologin;
    end if;
exception when duplicate_object or unique_violation then
    null;
end
$$;
do $$
begin
    if not exists (select 1 from pg_auth_members
                    where roleid = 'wexa_usuarios'::regrole and member = 'wexa_administradores'::regrole) then
        grant wexa_usuarios to wexa_administradores;
    end if;
exception when unique_violation then
    null;
end
$$;
