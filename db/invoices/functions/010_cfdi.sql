-- The load of one CFDI file, called by the CFDI XML load inside the file's own transaction. The
-- invoice arrives as one jsonb document of its rows (column names as keys, amounts as text,
-- empty values as null). Answers false, writing nothing, when an invoice with that UUID is
-- already loaded, also when another workstation committed it while this one waited on the
-- unique index.

create or replace function dbo.inserta_cfdi_archivofactura(
    p_cfdifilename varchar, p_cfditipo varchar, p_cfdifechacarga timestamp, p_procesado varchar,
    p_observaciones varchar, p_cfdiarchivo bytea, p_username varchar, p_tipoarchivo varchar, p_uuid varchar)
returns integer
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
begin
    insert into cfdi_filesfactura (cfdi_filesfacturakey, cfdifilename, cfditipo, cfdifechacarga, procesado,
                                   observaciones, cfdiarchivo, username, tipoarchivo, uuid)
    values (dbo.generador('cfdi_filesfactura', 'cfdi_filesfacturakey'), p_cfdifilename, p_cfditipo,
            p_cfdifechacarga, p_procesado, p_observaciones, p_cfdiarchivo, p_username, p_tipoarchivo, p_uuid);
    return 1;
end;
$$;

-- Rows of a jsonb array into a table, each with its uuid and a key of a block of the counter.
create or replace function dbo.cfdi_inserta_filas(p_tabla text, p_filas jsonb, p_uuid text)
returns void
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_n integer := coalesce(jsonb_array_length(p_filas), 0);
    v_primera bigint;
begin
    if v_n = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque(p_tabla, p_tabla || 'key', v_n);
    execute format(
        'insert into dbo.%1$I select (jsonb_populate_record(null::dbo.%1$I, f.x || jsonb_build_object(%2$L, $1 + f.n - 1, ''uuid'', $2))).*'
        '  from jsonb_array_elements($3) with ordinality f(x, n) order by f.n',
        p_tabla, p_tabla || 'key')
    using v_primera, p_uuid, p_filas;
end;
$$;

create or replace function dbo.cfdi_carga_factura(p_factura jsonb, p_archivo bytea, p_nombre varchar,
                                                  p_usuario varchar)
returns boolean
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_uuid text := p_factura #>> '{factura,uuid}';
    v_clave bigint;
begin
    if v_uuid is null or btrim(v_uuid) = '' then
        raise exception 'El CFDI no trae el UUID del timbre fiscal' using errcode = '22023';
    end if;
    if exists (select 1 from cfdifactura where uuid = v_uuid) then
        return false;
    end if;
    v_clave := dbo.generador('cfdifactura', 'cfdifacturakey');
    insert into cfdifactura
    select (jsonb_populate_record(null::cfdifactura,
                                  p_factura -> 'factura' || jsonb_build_object('cfdifacturakey', v_clave))).*
    on conflict (uuid) do nothing;
    if not found then
        return false;
    end if;
    perform dbo.cfdi_inserta_filas('cfdi_emisorfactura', jsonb_build_array(p_factura -> 'emisor'), v_uuid);
    perform dbo.cfdi_inserta_filas('cfdi_impuestofactura', p_factura -> 'traslados', v_uuid);
    perform dbo.cfdi_inserta_filas('cfdi_impuestoretenidofactura', p_factura -> 'retenciones', v_uuid);
    perform dbo.cfdi_inserta_filas('cfdi_conceptofactura', p_factura -> 'conceptos', v_uuid);
    perform dbo.cfdi_inserta_filas('cfdi_receptorfactura', jsonb_build_array(p_factura -> 'receptor'), v_uuid);
    -- One row per file name: a file of that name loaded from another folder keeps its row.
    perform pg_advisory_xact_lock(61020042, hashtext(lower(p_nombre)));
    if not exists (select 1 from cfdi_filesfactura where cfdifilename = p_nombre) then
        perform dbo.inserta_cfdi_archivofactura(p_nombre, '.xml', localtimestamp(3)::timestamp, 'SI', 'Carga WEXA',
                                                p_archivo, p_usuario, '.xml', v_uuid);
    end if;
    return true;
end;
$$;

-- The addenda lines of a loaded invoice.
create or replace function dbo.cfdi_carga_adenda(p_uuid varchar, p_lineas jsonb)
returns integer
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.cfdi_inserta_filas('tfacturacfdi', p_lineas, p_uuid);
    return coalesce(jsonb_array_length(p_lineas), 0);
end;
$$;
