-- Manual invoices: the operation type read without regard to accents or case, the description
-- and tariff fill of saved lines, the capture header and invoice saves (each one transaction
-- under the folio's advisory lock, so two workstations never save one folio twice), the copy of
-- the header into a line changed afterwards, and the numbers of the printed invoice.

-- 'I' for an import, 'E' for an export ("Importación", "IMPORTACION", "importacion" alike).
create or replace function dbo.factura_tipo(p_tipo text)
returns text
language plpgsql stable
set search_path = dbo, public, pg_temp
as $$
begin
    return case upper(public.unaccent(btrim(coalesce(p_tipo, '')))) collate "C"
               when 'IMPORTACION' then 'I'
               when 'EXPORTACION' then 'E'
           end;
end;
$$;

-- The advisory lock of one folio, held to the end of the transaction; waits 10 s at most.
create or replace function dbo.factura_candado(p_folio text)
returns void
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_antes text := current_setting('lock_timeout');
begin
    perform set_config('lock_timeout', '10000', true);
    begin
        perform pg_advisory_xact_lock(hashtext('facturascreadas'), hashtext(upper(coalesce(p_folio, ''))));
    exception when lock_not_available then
        raise exception 'Otra estación está guardando la factura %; intente de nuevo.', p_folio using errcode = '55P03';
    end;
    perform set_config('lock_timeout', v_antes, true);
end;
$$;

-- Description and tariff item of every saved line that lacks them, from the material (import)
-- or the product (export) of its goods key.
create or replace function dbo.facturas_llenar_descripcion()
returns void
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
begin
    update facturascreadas f set descripcion = m.descripcion
      from material m
     where dbo.factura_tipo(f.tipooperacion) = 'I' and coalesce(f.descripcion, '') = '' and m.clave = f.clavemercancia;
    update facturascreadas f set descripcion = p.nombre
      from productos p
     where dbo.factura_tipo(f.tipooperacion) = 'E' and coalesce(f.descripcion, '') = '' and p.cve_producto = f.clavemercancia;
    update facturascreadas f set fraccion = m.fraccion
      from material m
     where dbo.factura_tipo(f.tipooperacion) = 'I' and coalesce(f.fraccion, '') = '' and m.clave = f.clavemercancia;
    update facturascreadas f set fraccion = p.fraccion
      from productos p
     where dbo.factura_tipo(f.tipooperacion) = 'E' and coalesce(f.fraccion, '') = '' and p.cve_producto = f.clavemercancia;
end;
$$;

-- "Guardar Encabezado": the capture header of the folio, updated or added, and the lines of this
-- opening of the screen linked to it. Numbers arrive as typed; the server converts them. An
-- empty count of packages or charge box is 0.
create or replace function dbo.factura_manual_encabezado(
    p_captura text, p_folio text, p_tipo text, p_moneda text, p_tc text, p_incoterm text, p_subdivision text,
    p_bultos text, p_vinculacion text, p_seguros text, p_fletes text, p_embalajes text, p_otros text,
    p_comentarios text, p_cvedocto text)
returns bigint
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_clave bigint;
begin
    perform dbo.factura_candado(p_folio);
    if exists (select 1 from facturascreadas where foliofact = p_folio) then
        raise exception 'Ya existe una factura con el mismo folio' using errcode = '23505';
    end if;
    select min(facturamanualenckey) into v_clave from facturasmanualencabezado where foliofactura = p_folio;
    if v_clave is null then
        insert into facturasmanualencabezado (foliofactura) values (p_folio) returning facturamanualenckey into v_clave;
    end if;
    update facturasmanualencabezado
       set tipooperacion = p_tipo, moneda = p_moneda, pedimento = '', tc = p_tc::numeric, incoterm = p_incoterm,
           subdivision = p_subdivision, bultos = coalesce(nullif(btrim(p_bultos), ''), '0')::integer,
           vinculacion = p_vinculacion, seguros = coalesce(nullif(btrim(p_seguros), ''), '0')::numeric,
           fletes = coalesce(nullif(btrim(p_fletes), ''), '0')::numeric,
           embalajes = coalesce(nullif(btrim(p_embalajes), ''), '0')::numeric,
           otros = coalesce(nullif(btrim(p_otros), ''), '0')::numeric, comentarios = p_comentarios,
           cvedocto = p_cvedocto
     where foliofactura = p_folio;
    update tempfacturasmanuales set facturalink = v_clave where captura = p_captura;
    return v_clave;
end;
$$;

-- "Guardar Factura": one saved row per line of this opening linked to the folio's header, with
-- the header, the broker matched by licence number and both parties. Refuses a folio already
-- saved and a save with no linked line; answers the number of rows written.
create or replace function dbo.factura_manual_guardar(
    p_captura text, p_folio text, p_patente text, p_emisor text, p_destinatario text, p_fecha timestamp)
returns integer
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_n integer;
    v_clave text;
begin
    perform dbo.factura_candado(p_folio);
    if exists (select 1 from facturascreadas where foliofact = p_folio) then
        raise exception 'Ya existe una factura con el mismo folio' using errcode = '23505';
    end if;
    foreach v_clave in array array[p_emisor, p_destinatario] loop
        if (select count(*) from v_emisor_destinatario where clave = v_clave) > 1 then
            raise exception 'La clave % es de un cliente y de un proveedor con datos distintos', v_clave
                using errcode = '21000';
        end if;
    end loop;
    insert into facturascreadas (
        foliofact, tipooperacion, tc, pedimentoarmado, moneda, patente,
        claveemisor, emisornombre, programaemisor, callenumeroemisor, callenumerointerioremior, coloniaemisor,
        numicipioemisor, entidademisor, codigopostalemiso, paisemisor, localidademisor, emisortaxid,
        clavedestinatario, destinatarionombre, programadestinatario, callenumerodestinatario,
        callenumerointeriordestinatario, coloniadestinatario, numicipiodestinatario, entidaddestinatario,
        codigopostaldestinatario, paisdestinatario, localidaddestinatario, destinatariotaxid,
        folio, aduana, cvedocto, fecha,
        origen, clavemercancia, cantidad, unidad, importe, peso, serial, marca, modelo, submodelo,
        cantidadt, unidadt, valoracion, valor_agregado, po, moneda_valor_agregado, packingslip,
        descripcion, fraccion, subdivision, comentarios, vinculacion, incoterm,
        bultos, seguros, fletes, embalajes, otros)
    select e.foliofactura, e.tipooperacion, e.tc, e.pedimento, e.moneda,
           (select a.patente from agentes a where a.patente = p_patente limit 1),
           p_emisor, em.nombre, em.programa, em.callenumero, em.callenumerointerior, em.colonia,
           em.municipio, em.entidad, em.codigopostal, em.pais, em.localidad, em.idfiscal,
           p_destinatario, de.nombre, de.programa, de.callenumero,
           de.callenumerointerior, de.colonia, de.municipio, de.entidad,
           de.codigopostal, de.pais, de.localidad, de.idfiscal,
           'Manual', pf.aduana, coalesce(pf.clave, e.cvedocto), p_fecha,
           t.origen, t.clavemercancia, t.cantidad, t.unidad, t.importe, t.peso, t.serial, t.marca, t.modelo,
           t.submodelo, t.cantidadt, t.unidadt, t.valoracion, t.valor_agregado, t.po, t.moneda_va,
           nullif(btrim(coalesce(t.packingslip, '')), '')::integer,
           case dbo.factura_tipo(e.tipooperacion)
               when 'I' then (select m.descripcion from material m where m.clave = t.clavemercancia)
               when 'E' then (select p.nombre from productos p where p.cve_producto = t.clavemercancia)
           end,
           case dbo.factura_tipo(e.tipooperacion)
               when 'I' then (select m.fraccion from material m where m.clave = t.clavemercancia)
               when 'E' then (select p.fraccion from productos p where p.cve_producto = t.clavemercancia)
           end,
           coalesce(e.subdivision, '0'), coalesce(e.comentarios, ''), coalesce(e.vinculacion, '1'),
           coalesce(e.incoterm, ''), coalesce(e.bultos, 0), coalesce(e.seguros, 0), coalesce(e.fletes, 0),
           coalesce(e.embalajes, 0), coalesce(e.otros, 0)
      from tempfacturasmanuales t
      join facturasmanualencabezado e on e.facturamanualenckey = t.facturalink
      left join lateral (select * from v_emisor_destinatario v where v.clave = p_emisor limit 1) em on true
      left join lateral (select * from v_emisor_destinatario v where v.clave = p_destinatario limit 1) de on true
      left join lateral (select * from proformaped x where x.proformapedimento = e.pedimento
                          order by x.proformapedkey limit 1) pf on true
     where e.foliofactura = p_folio and t.captura = p_captura
     order by t.tempfacturasmanuales_key;
    get diagnostics v_n = row_count;
    if v_n = 0 then
        raise exception 'No hay mercancias ligadas al encabezado de la factura %: guarde el encabezado con sus mercancias capturadas.', p_folio
            using errcode = '22023';
    end if;
    return v_n;
end;
$$;

-- A saved line added or changed on "Modificar" takes the header of its folio from the folio's
-- first other line; its own goods, quantities, value added and tariff columns stay as typed.
create or replace function dbo.factura_linea_encabezado(p_clave bigint)
returns void
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
begin
    update facturascreadas l
       set tipooperacion = h.tipooperacion, tc = h.tc, patente = h.patente, pedimentoarmado = h.pedimentoarmado,
           emisornombre = h.emisornombre, emisortaxid = h.emisortaxid, folio = h.folio, aduana = h.aduana,
           cvedocto = h.cvedocto, fecha = h.fecha, moneda = h.moneda, destinatarionombre = h.destinatarionombre,
           destinatariotaxid = h.destinatariotaxid, claveemisor = h.claveemisor, programaemisor = h.programaemisor,
           callenumeroemisor = h.callenumeroemisor, callenumerointerioremior = h.callenumerointerioremior,
           coloniaemisor = h.coloniaemisor, numicipioemisor = h.numicipioemisor, entidademisor = h.entidademisor,
           codigopostalemiso = h.codigopostalemiso, paisemisor = h.paisemisor, clavedestinatario = h.clavedestinatario,
           programadestinatario = h.programadestinatario, callenumerodestinatario = h.callenumerodestinatario,
           callenumerointeriordestinatario = h.callenumerointeriordestinatario,
           coloniadestinatario = h.coloniadestinatario, numicipiodestinatario = h.numicipiodestinatario,
           entidaddestinatario = h.entidaddestinatario, codigopostaldestinatario = h.codigopostaldestinatario,
           paisdestinatario = h.paisdestinatario, localidademisor = h.localidademisor,
           localidaddestinatario = h.localidaddestinatario, subdivision = h.subdivision, comentarios = h.comentarios,
           observaciones = h.observaciones, vinculacion = h.vinculacion, incoterm = h.incoterm, bultos = h.bultos,
           seguros = h.seguros, fletes = h.fletes, embalajes = h.embalajes, otros = h.otros
      from (select f.* from facturascreadas f join facturascreadas x on x.facturas_key = p_clave
             where f.foliofact = x.foliofact and f.facturas_key <> p_clave
             order by f.facturas_key limit 1) h
     where l.facturas_key = p_clave;
    perform dbo.facturas_llenar_descripcion();
end;
$$;

-- A number as the printed invoice writes it: cut toward zero to p_decimales places, groups of
-- three digits separated by commas, a full stop and the decimals; null stays null.
create or replace function dbo.fnnumericwithcommas(p_valor numeric, p_decimales integer default 4)
returns varchar(44)
language plpgsql immutable
set search_path = dbo, public, pg_temp
as $$
declare
    v numeric;
    v_entero text;
    v_decimal text;
begin
    if p_valor is null then
        return null;
    end if;
    v := abs(trunc(p_valor, p_decimales));
    v_entero := regexp_replace(trunc(v)::text, '(\d)(?=(\d{3})+$)', '\1,', 'g');
    v_decimal := substr(coalesce(split_part(v::text, '.', 2), '') || repeat('0', greatest(p_decimales, 0)), 1,
                        greatest(p_decimales, 0));
    return left(case when p_valor < 0 then '-' else '' end || v_entero || '.' || v_decimal, 44);
end;
$$;

-- The check and copy of the staged invoice layout: one transaction under the load's advisory
-- lock. Every staged row that breaks a rule is a finding; an invoice with any finding, and a row
-- without a folio, is not copied; every other invoice is copied whole. Answers the findings.
create or replace function dbo.instertafacturasfc()
returns integer
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_n integer;
begin
    perform dbo.factura_candado('TMPFC');
    delete from tmpfcerror;
    insert into tmpfcerror (factura, error)
    select s.factura, x.error
      from tmpfc s
     cross join lateral (values
         (1, case when exists (select 1 from facturascreadas f where f.foliofact = s.factura)
                  then 'La factura ya se encuentra en el sistema' end),
         (2, case when not exists (select 1 from v_emisor_destinatario v where v.clave = s.emisor)
                  then 'La clave del emisor no se encuentra en el catalogo de emisores' end),
         (3, case when not exists (select 1 from v_emisor_destinatario v where v.clave = s.destinatario)
                  then 'La clave del destinatario no se encuentra en el catalogo de destinatarios' end),
         (4, case when coalesce(s.emisor, '') = '' then 'La clave del emisor esta vacia' end),
         (5, case when coalesce(s.destinatario, '') = '' then 'La clave del destinatario esta vacia' end),
         (6, case when coalesce(s.mercancia, '') = '' then 'Hay claves de mercancia vacios' end),
         (7, case when coalesce(s.tipooperacion, '') = '' then 'Falta tipo de operacion' end),
         (8, case when coalesce(s.factura, '') = '' then 'El renglon no tiene folio de factura' end)) x(orden, error)
     where x.error is not null
     order by x.orden, s.tmpfckey;
    insert into facturascreadas (
        foliofact, tipooperacion, tc, aduana, pedimentoarmado, folio, fecha,
        claveemisor, emisornombre, emisortaxid, callenumeroemisor, callenumerointerioremior, coloniaemisor,
        numicipioemisor, entidademisor, codigopostalemiso, paisemisor, localidademisor, programaemisor,
        clavedestinatario, destinatarionombre, destinatariotaxid, callenumerodestinatario,
        callenumerointeriordestinatario, coloniadestinatario, numicipiodestinatario, entidaddestinatario,
        codigopostaldestinatario, paisdestinatario, localidaddestinatario, programadestinatario,
        origen, clavemercancia, cantidad, unidad, importe, moneda, peso, serial, marca, modelo,
        subdivision, packingslip, vinculacion, incoterm, bultos, seguros, fletes, embalajes, otros,
        valor_agregado, moneda_valor_agregado, po)
    select s.factura,
           case btrim(s.tipooperacion) when '1' then 'IMPORTACION' when '2' then 'EXPORTACION' end,
           s.tc, s.agenteaduanal, s.pedimento, 'LAYOUT', s.fechafactura,
           s.emisor, em.nombre, em.idfiscal, em.callenumero, em.callenumerointerior, em.colonia,
           em.municipio, em.entidad, em.codigopostal, em.pais, em.localidad, em.programa,
           s.destinatario, de.nombre, de.idfiscal, de.callenumero,
           de.callenumerointerior, de.colonia, de.municipio, de.entidad,
           de.codigopostal, de.pais, de.localidad, de.programa,
           s.origen, s.mercancia, s.cantidad, s.unidad, s.importe, s.moneda, s.peso, s.serie, s.marca, s.modelo,
           s.subdivision, nullif(btrim(coalesce(s.pakingslip, '')), '')::integer, s.vinculacion, s.incoterm,
           s.bultos, s.seguros, s.fletes, s.embalajes, s.otros, s.valoragregado, s.monedava, s.po
      from tmpfc s
      left join lateral (select * from v_emisor_destinatario v where v.clave = s.emisor order by v.nombre limit 1) em on true
      left join lateral (select * from v_emisor_destinatario v where v.clave = s.destinatario order by v.nombre limit 1) de on true
     where coalesce(s.factura, '') <> ''
       and not exists (select 1 from facturascreadas f where f.foliofact = s.factura)
       and not exists (select 1 from tmpfcerror e where e.factura = s.factura)
     order by s.tmpfckey;
    perform dbo.facturas_llenar_descripcion();
    select count(*) into v_n from tmpfcerror;
    return v_n;
end;
$$;
