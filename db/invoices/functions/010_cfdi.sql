-- The load of one CFDI file, one statement and so one transaction of its own: the invoice with
-- its issuer, taxes, lines, receiver and the file itself, then the lines of its ECFD addenda
-- under a savepoint, so that a broken addenda loses only its lines. The invoice arrives as one
-- jsonb document of its rows (column names as keys, amounts as text, empty values as null), the
-- addenda lines as a jsonb array (null when there are none to write). Answers cargada false,
-- writing nothing, when an invoice with that UUID is already loaded, also when another
-- workstation committed it while this one waited on the unique index; motivo is the server's
-- text when the addenda lines could not be written.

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

create or replace function dbo.cfdi_carga_factura(p_factura jsonb, p_lineas jsonb, p_archivo bytea,
                                                  p_nombre varchar, p_usuario varchar,
                                                  out cargada boolean, out lineas integer, out motivo text)
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_uuid varchar := p_factura #>> '{factura,uuid}';
    v_clave bigint;
    v_n integer;
begin
    cargada := false;
    lineas := 0;
    if v_uuid is null or btrim(v_uuid) = '' then
        raise exception 'El CFDI no trae el UUID del timbre fiscal' using errcode = '22023';
    end if;
    if exists (select 1 from cfdifactura where uuid = v_uuid) then
        return;
    end if;
    v_clave := dbo.generador('cfdifactura', 'cfdifacturakey');
    -- Each row is made once, in the FROM list (a row function in the select list would run once
    -- per column).
    insert into cfdifactura
    select r.* from jsonb_populate_record(null::cfdifactura,
                                          p_factura -> 'factura' || jsonb_build_object('cfdifacturakey', v_clave)) r
    on conflict (uuid) do nothing;
    if not found then
        return;
    end if;
    insert into cfdi_emisorfactura
    select r.* from jsonb_populate_record(null::cfdi_emisorfactura, p_factura -> 'emisor' || jsonb_build_object(
               'cfdi_emisorfacturakey', dbo.generador('cfdi_emisorfactura', 'cfdi_emisorfacturakey'), 'uuid', v_uuid)) r;
    insert into cfdi_receptorfactura
    select r.* from jsonb_populate_record(null::cfdi_receptorfactura, p_factura -> 'receptor' || jsonb_build_object(
               'cfdi_receptorfacturakey', dbo.generador('cfdi_receptorfactura', 'cfdi_receptorfacturakey'), 'uuid', v_uuid)) r;
    v_n := coalesce(jsonb_array_length(p_factura -> 'traslados'), 0);
    if v_n > 0 then
        v_clave := dbo.generador_bloque('cfdi_impuestofactura', 'cfdi_impuestofacturakey', v_n);
        insert into cfdi_impuestofactura
        select r.* from jsonb_array_elements(p_factura -> 'traslados') with ordinality f(x, n),
               jsonb_populate_record(null::cfdi_impuestofactura, f.x || jsonb_build_object(
                   'cfdi_impuestofacturakey', v_clave + f.n - 1, 'uuid', v_uuid)) r
         order by f.n;
    end if;
    v_n := coalesce(jsonb_array_length(p_factura -> 'retenciones'), 0);
    if v_n > 0 then
        v_clave := dbo.generador_bloque('cfdi_impuestoretenidofactura', 'cfdi_impuestoretenidofacturakey', v_n);
        insert into cfdi_impuestoretenidofactura
        select r.* from jsonb_array_elements(p_factura -> 'retenciones') with ordinality f(x, n),
               jsonb_populate_record(null::cfdi_impuestoretenidofactura, f.x || jsonb_build_object(
                   'cfdi_impuestoretenidofacturakey', v_clave + f.n - 1, 'uuid', v_uuid)) r
         order by f.n;
    end if;
    v_n := coalesce(jsonb_array_length(p_factura -> 'conceptos'), 0);
    if v_n > 0 then
        v_clave := dbo.generador_bloque('cfdi_conceptofactura', 'cfdi_conceptofacturakey', v_n);
        insert into cfdi_conceptofactura
        select r.* from jsonb_array_elements(p_factura -> 'conceptos') with ordinality f(x, n),
               jsonb_populate_record(null::cfdi_conceptofactura, f.x || jsonb_build_object(
                   'cfdi_conceptofacturakey', v_clave + f.n - 1, 'uuid', v_uuid)) r
         order by f.n;
    end if;
    -- One row per file name: a file of that name loaded from another folder keeps its row.
    perform pg_advisory_xact_lock(61020042, hashtext(lower(p_nombre)));
    if not exists (select 1 from cfdi_filesfactura where cfdifilename = p_nombre) then
        perform dbo.inserta_cfdi_archivofactura(p_nombre, '.xml', localtimestamp(3)::timestamp, 'SI', 'Carga WEXA',
                                                p_archivo, p_usuario, '.xml', v_uuid);
    end if;
    cargada := true;
    if p_lineas is not null then
        begin
            lineas := dbo.cfdi_carga_adenda(v_uuid, p_lineas);
        exception when others then
            lineas := 0;
            motivo := sqlerrm;
        end;
    end if;
end;
$$;

-- The addenda lines of a loaded invoice.
create or replace function dbo.cfdi_carga_adenda(p_uuid varchar, p_lineas jsonb)
returns integer
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_n integer := coalesce(jsonb_array_length(p_lineas), 0);
    v_clave bigint;
begin
    if v_n = 0 then
        return 0;
    end if;
    v_clave := dbo.generador_bloque('tfacturacfdi', 'tfacturacfdikey', v_n);
    insert into tfacturacfdi
    select r.* from jsonb_array_elements(p_lineas) with ordinality f(x, n),
           jsonb_populate_record(null::tfacturacfdi, f.x || jsonb_build_object(
               'tfacturacfdikey', v_clave + f.n - 1, 'uuid', p_uuid)) r
     order by f.n;
    return v_n;
end;
$$;

-- A batch of files for one round trip, each file still a transaction of its own: it commits
-- after every file, so it is called with CALL outside a transaction. Each element of p_facturas
-- holds a file's "filas", "lineas", "nombre" and its bytes as hex in "archivo"; p_resultados
-- answers, in the same order, cargada, lineas and motivo, or error with the server's text.
-- Only the batch's last commit waits for the log to reach the disk, and that wait covers every
-- commit before it: when the call returns, every file it answers for is as durable as if each
-- had waited, while a batch cut short by a crash loses only files it never answered for.
-- (No SET clause: a procedure with one cannot commit, so every name is qualified.)
create or replace procedure dbo.cfdi_carga_lote(p_facturas jsonb, p_usuario varchar, inout p_resultados jsonb)
language plpgsql
as $$
declare
    v_n integer := coalesce(jsonb_array_length(p_facturas), 0);
    v_f jsonb;
    v_r record;
    v_todos jsonb := '[]';
begin
    for i in 0 .. v_n - 1 loop
        v_f := p_facturas -> i;
        if i < v_n - 1 then
            perform set_config('synchronous_commit', 'off', true);
        end if;
        begin
            select * into v_r
              from dbo.cfdi_carga_factura(v_f -> 'filas', nullif(v_f -> 'lineas', 'null'::jsonb),
                                          decode(v_f ->> 'archivo', 'hex'), v_f ->> 'nombre', p_usuario);
            v_todos := v_todos || jsonb_build_array(jsonb_build_object('cargada', v_r.cargada, 'lineas', v_r.lineas,
                                                                       'motivo', v_r.motivo));
        exception when others then
            v_todos := v_todos || jsonb_build_array(jsonb_build_object('error', sqlerrm));
        end;
        commit;
    end loop;
    p_resultados := v_todos;
end;
$$;
