-- What the reports made for two customer firms read of those firms' own data. Each firm's data
-- is a schema of the company database, named by a setting (the firm's usual database name when
-- unset); the name is always quoted as an identifier.

create or replace function esquema_cliente(p_setting varchar, p_predeterminado varchar) returns text
language sql stable as $$
    select lower(coalesce((select nullif(trim(s.value), '') from settings s where s.settings = p_setting),
                          p_predeterminado))
$$;

-- One table of a customer's data, quoted as an identifier. A company without that customer's
-- data is told so in its words rather than with the server's "relation does not exist".
create or replace function tabla_cliente(p_setting varchar, p_predeterminado varchar, p_tabla varchar) returns text
language plpgsql stable as $$
declare
    v_esquema text := esquema_cliente(p_setting, p_predeterminado);
    v_nombre text := format('%I.%I', v_esquema, p_tabla);
begin
    if to_regclass(v_nombre) is null then
        raise exception 'La empresa no tiene los datos del cliente que lee este informe: falta la tabla %.% (el esquema lo indica el ajuste %).',
            v_esquema, p_tabla, p_setting using errcode = '42P01';
    end if;
    return v_nombre;
end
$$;

-- A declaration line's incrementable amount per unit: the declaration's other incrementables
-- ("INCREMENTABLES") or its freight ("FLETES"), shared among its lines by commercial value.
create or replace function calclulainc(p_pedimento varchar, p_partida integer, p_tipo varchar) returns numeric
language sql stable as $$
    select case when upper(p_tipo) = 'FLETES' then coalesce(i.fletes, 0) else coalesce(i.otrosincrementables, 0) end::numeric
           * coalesce(p.val_comercial, 0)::numeric
           / nullif((select sum(coalesce(x.val_comercial, 0))::numeric from partidas x
                      where x.importacionlink = i.ipedimentokey), 0)
           / nullif(p.cantidad, 0)
      from importaciones i
      join partidas p on p.importacionlink = i.ipedimentokey
     where i.numero_ped = p_pedimento and p.partida = p_partida
     order by p.partidakey
     limit 1
$$;

-- A declaration line's incrementables factor: the line's own, else the declaration's, else 1.
create or replace function calclulafinc(p_pedimento varchar, p_partida integer) returns numeric
language sql stable as $$
    select coalesce(nullif(p.facinc, 0), nullif(i.factorinc, 0), 1)::numeric
      from importaciones i
      join partidas p on p.importacionlink = i.ipedimentokey
     where i.numero_ped = p_pedimento and p.partida = p_partida
     order by p.partidakey
     limit 1
$$;

-- The origin tariff item written in a free text: the first eight digits after the words
-- "FRACCION ... ORIGEN", dots and blanks between them ignored; empty when there is none.
create or replace function buscafo(p_texto text) returns varchar
language sql immutable as $$
    select coalesce(regexp_replace(
               substring(upper(p_texto collate "C") from 'FRACCION[^0-9]*ORIGEN[^0-9]*([0-9][0-9. ]{6,}[0-9])'),
               '[^0-9]', '', 'g'), '')
$$;

-- The origin tariff item of a declaration line in the apartado A customer's line notes (T558).
create or replace function fraccion_origen_cliente(p_pedimento varchar, p_partida integer) returns varchar
language plpgsql stable as $$
declare
    v_texto varchar;
begin
    execute format('select buscafo(v5586::text) from %s'
                   ' where pedimentoarmado::text = $1 and v5584::text = $2'
                   ' and (upper(v5586::text collate "C") like ''%%FRACCION DE ORIGEN%%'''
                   ' or upper(v5586::text collate "C") like ''%%FRACCION ORIGEN%%'') limit 1',
                   tabla_cliente('BD_BREVON', 'BREVON_M', 't558'))
       into v_texto using trim(p_pedimento), p_partida::text;
    return v_texto;
end
$$;

-- The incoterm of a supplier invoice in the value-declaration customer's invoice data.
create or replace function incoterm_cliente(p_factura varchar) returns varchar
language plpgsql stable as $$
declare
    v_texto varchar;
begin
    execute format('select f.facturas_terminofacturacion_clave::text from %s f'
                   ' join %s c on c.fcsat_covenumero = f.facturas_numero'
                   ' where c.fcsat_factura::text = $1 limit 1',
                   tabla_cliente('BD_CALVERO', 'CALVERO_KVX_FS', 'facturas'),
                   tabla_cliente('BD_CALVERO', 'CALVERO_KVX_FS', 'facturacovesat'))
       into v_texto using trim(p_factura);
    return v_texto;
end
$$;

-- A declaration's freight, insurance and other incrementables in that customer's data.
create or replace function incrementables_cliente(p_pedimento varchar,
                                                  out fletes numeric, out seguros numeric, out otros numeric)
language plpgsql stable as $$
begin
    execute format('select totalfletes::numeric, totalseguros::numeric, totalincrementables::numeric'
                   ' from %s where pedimentoarmado::text = $1 limit 1',
                   tabla_cliente('BD_CALVERO', 'CALVERO_KVX_FS', 'v_partidas'))
       into fletes, seguros, otros using trim(p_pedimento);
end
$$;

-- A supplier's address as the value declarations print it: street, state and country, each
-- without blanks (a missing one empty), joined by one blank, without carriage returns.
create or replace function direccion_declaracion(p_calle text, p_entidad text, p_pais text) returns varchar
language sql immutable as $$
    select replace(replace(coalesce(p_calle, '') collate "C", ' ', '') || ' '
                   || replace(coalesce(p_entidad, '') collate "C", ' ', '') || ' '
                   || replace(coalesce(p_pais, '') collate "C", ' ', ''), chr(13), '')
$$;
