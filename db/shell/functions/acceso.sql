-- Sign-in and the administration of users and screen grants, done by the server, so that a login
-- with a client of its own can do no more than the program lets it. No login but the design's
-- owner reads the password digests (usuarios.clave): the workstation asks for the salt and the
-- cost of a user's digest (dbo.acceso_sal), works out the digest of the typed password with them
-- and sends it; the server compares it with the stored one (dbo.acceso_usuario) and remembers the
-- user signed in on that connection. The functions that change users, levels and grants run with
-- the owner's rights and refuse whoever is not an administrator (dbo.acceso_administrador).

-- The salt and cost of a digest made by crypto_pwhash_str, up to the last '$'; null for
-- anything else.
create or replace function dbo.acceso_prefijo(p_clave text)
returns text
language sql immutable
as $$
    select substring(p_clave collate "C"
                     from '^(\$argon2id\$v=19\$m=[0-9]{1,9},t=[0-9]{1,4},p=1\$[A-Za-z0-9+/]{11,86}\$)[A-Za-z0-9+/]{16,86}$')
$$;

-- A salt for a name that has no digest (no such user, no password): the same name gives the
-- same one, with the cost of the program's own digests, so the answer does not tell them apart.
create or replace function dbo.acceso_ficticio(p_usuario text)
returns text
language sql stable
as $$
    select '$argon2id$v=19$m=65536,t=2,p=1$'
           || rtrim(encode(substring(sha256(convert_to('wexa-acceso:' || upper(rtrim(coalesce(p_usuario, ''))), 'UTF8'))
                                     from 1 for 16), 'base64'), '=')
           || '$'
$$;

-- What the workstation needs to work out a user's digest: its salt and cost ('$argon2id$...$').
-- An empty text when the user's password is still kept in clear by an older program: the
-- workstation then sends the typed password (in the form passwords are compared) and its digest.
create or replace function dbo.acceso_sal(p_usuario varchar)
returns text
language plpgsql stable
security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_clave text;
begin
    select rtrim(u.clave) into v_clave from usuarios u where u.userid = rtrim(p_usuario);
    if v_clave is not null and v_clave <> '' and left(v_clave collate "C", 10) <> '$argon2id$' then
        return '';
    end if;
    return coalesce(dbo.acceso_prefijo(v_clave), dbo.acceso_ficticio(p_usuario));
end;
$$;

-- Signs the user in on this connection when p_prueba is the digest of the typed password made
-- with dbo.acceso_sal's salt (or, for a password kept in clear, the typed password in upper case
-- without trailing blanks; it is then replaced by p_nueva, its digest). Answers the user's
-- privilege level, or null when the user or the password is wrong; either way the connection's
-- earlier sign-in ends.
create or replace function dbo.acceso_usuario(p_usuario varchar, p_prueba text, p_nueva text)
returns integer
language plpgsql volatile
security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_userid text;
    v_clave text;
    v_nivel integer;
    v_aceptado boolean;
    v_testigo text;
begin
    delete from acceso_sesiones where pid = pg_backend_pid();
    perform set_config('wexa.sesion', '', false);
    select u.userid, rtrim(u.clave), u.privilegios into v_userid, v_clave, v_nivel
      from usuarios u where u.userid = rtrim(p_usuario);
    if v_userid is null or v_clave is null or v_clave = '' or p_prueba is null then
        return null;
    end if;
    if left(v_clave collate "C", 10) = '$argon2id$' then
        v_aceptado := sha256(convert_to(v_clave, 'UTF8')) = sha256(convert_to(p_prueba, 'UTF8'));
    else
        v_aceptado := upper(rtrim(v_clave, E' \t\r\n')) collate "C" = p_prueba collate "C";
        if v_aceptado then
            if dbo.acceso_prefijo(p_nueva) is null then
                raise exception 'La contraseña se guarda solo protegida' using errcode = '22023';
            end if;
            update usuarios set clave = p_nueva where userid = v_userid;
        end if;
    end if;
    if not v_aceptado then
        return null;
    end if;
    v_testigo := gen_random_uuid()::text || gen_random_uuid()::text;
    insert into acceso_sesiones (pid, testigo, userid)
    values (pg_backend_pid(), sha256(convert_to(v_testigo, 'UTF8')), v_userid);
    perform set_config('wexa.sesion', v_testigo, false);
    return coalesce(v_nivel, 0);
end;
$$;

-- Whether whoever works on this connection may administer users, levels and grants: a login of
-- the administrator's role or the design's owner; or the program user signed in here, when the
-- user has level 1 or the company has no user of level 1 yet (so that one can be named).
create or replace function dbo.acceso_administrador()
returns boolean
language plpgsql stable
security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_userid text;
begin
    if pg_has_role(session_user, 'wexa_administradores', 'member')
       or pg_has_role(session_user, (select c.relowner from pg_class c where c.oid = 'dbo.usuarios'::regclass), 'member') then
        return true;
    end if;
    select s.userid into v_userid from acceso_sesiones s
     where s.pid = pg_backend_pid()
       and s.testigo = sha256(convert_to(coalesce(current_setting('wexa.sesion', true), ''), 'UTF8'));
    if v_userid is null then
        return false;
    end if;
    return exists (select 1 from usuarios where userid = v_userid and privilegios = 1)
        or not exists (select 1 from usuarios where privilegios = 1);
end;
$$;

create or replace function dbo.acceso_exigir_administrador()
returns void
language plpgsql stable
set search_path = dbo, public, pg_temp
as $$
begin
    if not dbo.acceso_administrador() then
        raise exception 'Solo un administrador puede administrar los usuarios.' using errcode = '42501';
    end if;
end;
$$;

-- A password is stored only as a digest (or not at all).
create or replace function dbo.acceso_exigir_digesto(p_clave text)
returns void
language plpgsql immutable
as $$
begin
    if p_clave is not null and dbo.acceso_prefijo(rtrim(p_clave)) is null then
        raise exception 'La contraseña se guarda solo protegida' using errcode = '22023';
    end if;
end;
$$;

-- The first account, ADMIN at level 4 with the installation's first password (a digest), when
-- there is no ADMIN. A login outside the administrator's role gives it only to a company that
-- has no user at all. A value that is not a digest changes nothing.
create or replace function dbo.usuarios_primera_cuenta(p_clave varchar)
returns void
language plpgsql volatile
security definer
set search_path = dbo, public, pg_temp
as $$
begin
    if dbo.acceso_prefijo(rtrim(p_clave)) is null or exists (select 1 from usuarios where userid = 'ADMIN') then
        return;
    end if;
    if not dbo.acceso_administrador() and exists (select 1 from usuarios) then
        return;
    end if;
    insert into usuarios (userid, nombre, privilegios, clave) values ('ADMIN', 'ADMIN', 4, rtrim(p_clave));
end;
$$;

-- A new user. Ids and names are stored right-trimmed; the password only as its digest.
create or replace function dbo.usuario_alta(p_userid varchar, p_clave varchar, p_nombre varchar, p_privilegios integer)
returns void
language plpgsql volatile
security definer
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.acceso_exigir_administrador();
    perform dbo.acceso_exigir_digesto(p_clave);
    insert into usuarios (userid, clave, nombre, privilegios)
    values (rtrim(p_userid), rtrim(p_clave), rtrim(p_nombre), p_privilegios);
end;
$$;

-- Changes the user whose id was p_anterior (the id may change too); a null p_clave keeps the
-- stored password.
create or replace function dbo.usuario_cambio(p_anterior varchar, p_userid varchar, p_clave varchar,
                                              p_nombre varchar, p_privilegios integer)
returns void
language plpgsql volatile
security definer
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.acceso_exigir_administrador();
    perform dbo.acceso_exigir_digesto(p_clave);
    update usuarios
       set userid = rtrim(p_userid), clave = coalesce(rtrim(p_clave), clave), nombre = rtrim(p_nombre),
           privilegios = p_privilegios
     where userid = rtrim(p_anterior);
    if not found then
        raise exception 'El registro ya no existe en la base de datos; actualice la consulta' using errcode = 'P0002';
    end if;
    -- Whoever is signed in under that id stays signed in under the new one.
    update acceso_sesiones set userid = rtrim(p_userid) where userid = rtrim(p_anterior);
end;
$$;

-- Deletes a user, the user's screen grants and sign-ins.
create or replace function dbo.usuario_baja(p_userid varchar)
returns void
language plpgsql volatile
security definer
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.acceso_exigir_administrador();
    delete from pantallausuario where idusuario = rtrim(p_userid);
    delete from usuarios where userid = rtrim(p_userid);
    if not found then
        raise exception 'El registro ya no existe en la base de datos; actualice la consulta' using errcode = 'P0002';
    end if;
    delete from acceso_sesiones where userid = rtrim(p_userid);
end;
$$;

-- Grants a screen (its idpantalla) to a user, under a new key; answers the key.
create or replace function dbo.pantalla_conceder(p_pantalla varchar, p_usuario varchar)
returns bigint
language plpgsql volatile
security definer
set search_path = dbo, public, pg_temp
as $$
declare
    v_id bigint;
begin
    perform dbo.acceso_exigir_administrador();
    v_id := dbo.generador_entrega('PantallaUsuario', 'idpantallausuario', 1, false);
    insert into pantallausuario (idpantallausuario, idpantalla, idusuario) values (v_id, p_pantalla, p_usuario);
    return v_id;
end;
$$;

-- Withdraws one grant, by its key.
create or replace function dbo.pantalla_retirar(p_id bigint)
returns void
language plpgsql volatile
security definer
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.acceso_exigir_administrador();
    delete from pantallausuario where idpantallausuario = p_id;
end;
$$;
