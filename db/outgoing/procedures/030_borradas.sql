-- What the delete of an outgoing document or line does in the database, in the caller's
-- transaction: the audit copy (the program's user, or the database login when it has none),
-- and the balances that the deleted discharges give back to the import lines they consumed.

-- Every column that the audit table shares with the source table, in one copy.
create or replace function dbo.copia_borrada(p_origen text, p_destino text, p_condicion text, p_valor bigint,
                                             p_extras text[], p_valores text[])
returns void
language plpgsql
as $$
declare
    v_columnas text;
begin
    select string_agg(quote_ident(o.column_name::text), ', ' order by o.ordinal_position)
      into v_columnas
      from information_schema.columns o
      join information_schema.columns d
        on d.table_schema = o.table_schema and d.table_name::text collate "default" = p_destino
       and d.column_name = o.column_name
     where o.table_schema = 'dbo' and o.table_name::text collate "default" = p_origen
       and o.column_name::text collate "default" <> all (p_extras);
    execute format('insert into dbo.%I (%s, %s) select %s, %s from dbo.%I where %I = $1',
                   p_destino, v_columnas, array_to_string(array(select quote_ident(x) from unnest(p_extras) x), ', '),
                   v_columnas, array_to_string(array(select quote_nullable(x) from unnest(p_valores) x), ', '),
                   p_origen, p_condicion)
      using p_valor;
end;
$$;

create or replace function dbo.sp_psalidasborradas(usuario varchar(30), psalidakey bigint)
returns integer
language plpgsql
as $$
declare
    v_usuario varchar := dbo.usuario_borrado(sp_psalidasborradas.usuario);
    v_clave bigint := sp_psalidasborradas.psalidakey;
begin
    perform dbo.copia_borrada('psalidas', 'psalidasborradas', 'psalidakey', v_clave,
                              array['usuario', 'fechaeliminacion', 'tipoeliminacion', 'pedimentoexpo'],
                              array[v_usuario, localtimestamp(3)::text, 'PARTIDA',
                                    (select rtrim(s.documento)::text collate "default" from dbo.salidas s
                                      join dbo.psalidas p on p.salidalink = s.salidakey
                                     where p.psalidakey = v_clave)]);
    return 0;
end;
$$;

create or replace function dbo.sp_salidasborradas(usuario varchar(30), salidakey bigint)
returns integer
language plpgsql
as $$
declare
    v_usuario varchar := dbo.usuario_borrado(sp_salidasborradas.usuario);
    v_clave bigint := sp_salidasborradas.salidakey;
    v_ahora text := localtimestamp(3)::text;
begin
    perform dbo.copia_borrada('salidas', 'salidasborradas', 'salidakey', v_clave,
                              array['usuario', 'fechaeliminacion'], array[v_usuario, v_ahora]);
    perform dbo.copia_borrada('psalidas', 'psalidasborradas', 'salidalink', v_clave,
                              array['usuario', 'fechaeliminacion', 'tipoeliminacion', 'pedimentoexpo'],
                              array[v_usuario, v_ahora, 'PEDIMENTO',
                                    (select rtrim(s.documento)::text collate "default" from dbo.salidas s where s.salidakey = v_clave)]);
    return 0;
end;
$$;

-- A document is blocked while any of its lines is.
create or replace function dbo.salida_bloqueada(p_salidakey bigint)
returns boolean
language sql stable
as $$
    select exists (select 1 from dbo.psalidas where salidalink = p_salidakey and coalesce(bloqueado, 0) = 1);
$$;

-- The discharges of a document (p_salidakey) or of one line (p_psalidakey) go, and each import
-- line gets back what they took from it, once per discharge row; a missing amount counts as 0.
-- Refused while a batch run works, as the manual give-back is.
create or replace function dbo.devolver_descargas(p_salidakey bigint, p_psalidakey bigint)
returns void
language plpgsql
as $$
begin
    perform dbo.descarga_compartida();
    with borradas as (
        delete from dbo.descarga d
         where (p_salidakey is not null and d.salidalink = p_salidakey)
            or (p_psalidakey is not null and d.psalidalink = p_psalidakey)
        returning d.pentradalink, coalesce(d.cantutil, 0) + coalesce(d.merma, 0) + coalesce(d.desperdicio, 0) as total
    ), porlinea as (
        select pentradalink, sum(total) as total from borradas group by pentradalink
    )
    update dbo.partidas p
       set saldo = coalesce(p.saldo, 0) + x.total
      from porlinea x
     where p.partidakey = x.pentradalink;

    delete from dbo.dirigido r
     where (p_salidakey is not null and r.salidakey = p_salidakey)
        or (p_psalidakey is not null and r.psalidakey = p_psalidakey);
end;
$$;

create or replace function dbo.scriptdeldescargaped(p_salidakey bigint)
returns integer
language plpgsql
as $$
begin
    perform dbo.devolver_descargas(p_salidakey, null);
    return 0;
end;
$$;

create or replace function dbo.scriptdeldescarga(p_psalidakey bigint)
returns integer
language plpgsql
as $$
begin
    perform dbo.devolver_descargas(null, p_psalidakey);
    return 0;
end;
$$;
