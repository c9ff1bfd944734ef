-- The checks and merges of the invoice-data loads. Each check empties its load's error table and
-- refills it with one row per finding of a staged row; each merge checks again in the same
-- transaction, refuses while a finding that blocks it remains, and writes the staged rows into
-- the company tables. A merge then empties its staging and error tables, so that rows merged once
-- are never merged again under the folio of a later load. All run in their caller's transaction
-- under the staging table's load lock, so a merge is written whole or not at all.

-- Daily import: invoice lines by folio. A goods key that is a finished product rather than a
-- material is reported but does not block the merge.
create or replace procedure dbo.sp_errores_importdiario()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('carga_importdiario');
    delete from errores_importdiario;
    insert into errores_importdiario (key_carga, mensaje)
    select c.carga_import_diariokey, x.mensaje
      from carga_importdiario c
     cross join lateral (select dbo.factura_tipo(coalesce(nullif(c.operation, ''), 'IMPORTACION')) as tipo) t
     cross join lateral (values
         (1, case when coalesce(c.folio, '') = '' then 'El renglon no tiene folio de factura' end),
         (2, case when coalesce(c.folio, '') <> '' and exists (select 1 from facturascreadas f where f.foliofact = c.folio)
                  then 'La factura ' || c.folio || ' ya se encuentra en el sistema' end),
         (3, case when t.tipo is null then 'Tipo de operacion no valido: ' || c.operation end),
         (4, case when coalesce(c.material, '') = '' then 'Falta la clave de la mercancia' end),
         (5, case when coalesce(c.material, '') <> '' and t.tipo = 'I'
                   and not exists (select 1 from material m where m.clave = c.material)
                   and exists (select 1 from productos p where p.cve_producto = c.material)
                  then 'La clave ' || c.material || ' es un producto terminado' end),
         (6, case when coalesce(c.material, '') <> '' and t.tipo = 'I'
                   and not exists (select 1 from material m where m.clave = c.material)
                   and not exists (select 1 from productos p where p.cve_producto = c.material)
                  then 'La clave ' || c.material || ' no existe en el catalogo de materiales' end),
         (7, case when coalesce(c.material, '') <> '' and t.tipo = 'E'
                   and not exists (select 1 from productos p where p.cve_producto = c.material)
                  then 'La clave ' || c.material || ' no existe en el catalogo de productos' end),
         (8, case when coalesce(c.client, '') <> '' and not exists (select 1 from v_emisor_destinatario v where v.clave = c.client)
                  then 'El cliente ' || c.client || ' no se encuentra en el catalogo de emisores y destinatarios' end),
         (9, case when c.qty is null then 'Falta la cantidad' end)) x(orden, mensaje)
     where x.mensaje is not null
     order by c.carga_import_diariokey, x.orden;
end;
$$;

-- Every staged row becomes a line of the invoice of its folio: an import takes the client as its
-- seller, an export as its consignee.
create or replace procedure dbo.sp_cargaimportdiario()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    call dbo.sp_errores_importdiario();
    if exists (select 1 from errores_importdiario e where strpos(e.mensaje collate "C", 'es un producto terminado') = 0) then
        raise exception 'Existen errores' using errcode = 'P0001';
    end if;
    insert into facturascreadas (
        foliofact, tipooperacion, folio, fecha, cvedocto,
        claveemisor, emisornombre, emisortaxid, programaemisor, paisemisor,
        clavedestinatario, destinatarionombre, destinatariotaxid, programadestinatario, paisdestinatario,
        origen, clavemercancia, descripcion, fraccion, cantidad, unidad, importe, peso,
        serial, marca, modelo, observaciones)
    select c.folio,
           case t.tipo when 'E' then 'EXPORTACION' else 'IMPORTACION' end,
           'DIARIO', current_date, c.regimen,
           case when t.tipo = 'I' then c.client end,
           case when t.tipo = 'I' then left(v.nombre, 150) end,
           case when t.tipo = 'I' then left(v.idfiscal, 50) end,
           case when t.tipo = 'I' then left(v.programa, 50) end,
           case when t.tipo = 'I' then left(v.pais, 20) end,
           case when t.tipo = 'E' then c.client end,
           case when t.tipo = 'E' then left(v.nombre, 150) end,
           case when t.tipo = 'E' then left(v.idfiscal, 50) end,
           case when t.tipo = 'E' then left(v.programa, 50) end,
           case when t.tipo = 'E' then left(v.pais, 20) end,
           c.origin, c.material,
           left(coalesce(nullif(c.item, ''), m.descripcion, p.nombre), 50),
           left(rtrim(coalesce(nullif(c.harmonized, ''), m.fraccion, p.fraccion)), 10),
           c.qty, c.umc, c.value, c.weight, c.serial, c.make, c.model, left(nullif(c.part, ''), 100)
      from carga_importdiario c
     cross join lateral (select dbo.factura_tipo(coalesce(nullif(c.operation, ''), 'IMPORTACION')) as tipo) t
      left join lateral (select * from v_emisor_destinatario e where e.clave = c.client order by e.nombre limit 1) v on true
      left join lateral (select m.descripcion, m.fraccion from material m
                          where t.tipo = 'I' and m.clave = c.material order by m.materialkey limit 1) m on true
      left join lateral (select p.nombre, p.fraccion from productos p
                          where p.cve_producto = c.material order by p.productokey limit 1) p on true
     order by c.folio, c.carga_import_diariokey;
    delete from carga_importdiario;
    delete from errores_importdiario;
end;
$$;

-- Finished-product prices: a product that has a price already is reported, and its price is
-- replaced by the merge.
create or replace procedure dbo.sp_errores_preciospt()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('carga_preciospt');
    delete from errores_preciospt;
    insert into errores_preciospt (key_carga, mensaje)
    select c.carga_pt_key, x.mensaje
      from (select c.*, count(*) over (partition by c.clavept) as veces from carga_preciospt c) c
     cross join lateral (values
         (1, case when coalesce(c.clavept, '') = '' then 'Falta la clave del producto' end),
         (2, case when coalesce(c.clavept, '') <> '' and c.veces > 1
                  then 'La clave ' || c.clavept || ' esta repetida en el archivo' end),
         (3, case when coalesce(c.clavept, '') <> '' and not exists (select 1 from productos p where p.cve_producto = c.clavept)
                  then 'El producto ' || c.clavept || ' no existe en el catalogo de productos' end),
         (4, case when c.valortotalpt is null then 'Falta el valor total del producto ' || coalesce(c.clavept, '') end),
         (5, case when exists (select 1 from preciospt p where p.cve_producto = c.clavept)
                  then 'El producto ' || c.clavept || ' ya tiene precio y se va modificar' end)) x(orden, mensaje)
     where x.mensaje is not null
     order by c.carga_pt_key, x.orden;
end;
$$;

create or replace procedure dbo.sp_cargapreciospt()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    call dbo.sp_errores_preciospt();
    if exists (select 1 from errores_preciospt e where strpos(e.mensaje collate "C", 'y se va modificar') = 0) then
        raise exception 'Existen errores' using errcode = 'P0001';
    end if;
    update preciospt p
       set description = c.description, descripcion = c.descripcion, unidadus = c.unidadus,
           pesounitariokg = c.pesounitariokg, valormp = c.valormp, valoramo = c.valoramo, valoragd = c.valoragd,
           valoragi = c.valoragi, valoraubp = c.valoraubp, valortotalpt = c.valortotalpt,
           fraccionus = c.fraccionus, fraccionmx = c.fraccionmx, fechacarga = localtimestamp(0)
      from carga_preciospt c
     where p.cve_producto = c.clavept;
    select count(*) into v_nuevos
      from carga_preciospt c where not exists (select 1 from preciospt p where p.cve_producto = c.clavept);
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('preciospt', 'preciosptkey', v_nuevos);
    end if;
    insert into preciospt (preciosptkey, cve_producto, description, descripcion, unidadus, pesounitariokg, valormp,
                           valoramo, valoragd, valoragi, valoraubp, valortotalpt, fraccionus, fraccionmx, fechacarga)
    select v_primera - 1 + row_number() over (order by c.carga_pt_key), c.clavept, c.description, c.descripcion,
           c.unidadus, c.pesounitariokg, c.valormp, c.valoramo, c.valoragd, c.valoragi, c.valoraubp, c.valortotalpt,
           c.fraccionus, c.fraccionmx, localtimestamp(0)
      from carga_preciospt c
     where not exists (select 1 from preciospt p where p.cve_producto = c.clavept);
    delete from carga_preciospt;
    delete from errores_preciospt;
end;
$$;

-- Border crossings: every finding blocks the merge.
create or replace procedure dbo.sp_erroresborder()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('carga_bordercrossing');
    delete from errores_bordercrossing;
    insert into errores_bordercrossing (key_carga, mensaje)
    select c.carga_border_key, x.mensaje
      from carga_bordercrossing c
     cross join lateral (values
         (1, case when coalesce(c.summarybordercrossnbr, '') = '' then 'Falta el numero de cruce' end),
         (2, case when exists (select 1 from bordercrossing b where b.summarybordercrossnbr = c.summarybordercrossnbr)
                  then 'El cruce ' || c.summarybordercrossnbr || ' ya se encuentra en el sistema' end),
         (3, case when coalesce(c.partnbrempresa, '') = '' then 'Falta el numero de parte' end),
         (4, case when coalesce(c.partnbrempresa, '') <> ''
                   and not exists (select 1 from productos p where p.cve_producto = c.partnbrempresa)
                   and not exists (select 1 from material m where m.clave = c.partnbrempresa)
                  then 'El numero de parte ' || c.partnbrempresa || ' no existe en el catalogo de productos ni de materiales' end),
         (5, case when c.summaryqty is null then 'Falta la cantidad' end)) x(orden, mensaje)
     where x.mensaje is not null
     order by c.carga_border_key, x.orden;
end;
$$;

create or replace procedure dbo.sp_cargaborder()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_n integer;
    v_primera bigint;
begin
    call dbo.sp_erroresborder();
    if exists (select 1 from errores_bordercrossing) then
        raise exception 'Existen errores' using errcode = 'P0001';
    end if;
    select count(*) into v_n from carga_bordercrossing;
    if v_n > 0 then
        v_primera := dbo.generador_bloque('bordercrossing', 'bordercrossingkey', v_n);
    end if;
    insert into bordercrossing (bordercrossingkey, summarybordercrossnbr, crossingsortkey, summaryindexnbr,
                                summarycostcode, partnbrempresa, partcspec1, partcspec2, countryoforiginkey,
                                summaryqty, fechacarga)
    select v_primera - 1 + row_number() over (order by c.carga_border_key), c.summarybordercrossnbr, c.crossingsortkey,
           c.summaryindexnbr, c.summarycostcode, c.partnbrempresa, c.partcspec1, c.partcspec2, c.countryoforiginkey,
           c.summaryqty, localtimestamp(0)
      from carga_bordercrossing c;
    delete from carga_bordercrossing;
    delete from errores_bordercrossing;
end;
$$;
