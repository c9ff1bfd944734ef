-- The import of the authority's declarations into the staging tables and the headers of
-- Annex 24. The external databases are schemas of the company database named by settings: a
-- name that is no schema is refused, and every reference to it is quoted as an identifier.
-- Each import is one transaction: a batch refused leaves nothing of the import behind.
-- The other programs' schemas keep their values as they came, trailing blanks and all, while the
-- company's varchar columns are stored right-trimmed: every value read there is right-trimmed
-- before it is matched with the company's, so a number that arrives padded is one already
-- staged, and an import run twice adds nothing.

-- A date written as text, or null when it is none.
create or replace function dbo.texto_fecha_o_nulo(p_texto text) returns timestamp(3)
language plpgsql immutable
as $$
begin
    return dbo.texto_fecha(p_texto);
exception when others then
    return null;
end;
$$;

-- The schema a settings row names, refused with `p_mensaje` when there is none of that name.
create or replace function dbo.esquema_externo(p_nombre text, p_mensaje text) returns name
language plpgsql stable
as $$
declare
    v_esquema name;
begin
    select n.nspname into v_esquema from pg_namespace n where n.nspname = btrim(p_nombre);
    if v_esquema is null then
        raise exception '%', p_mensaje using errcode = '3F000';
    end if;
    return v_esquema;
end;
$$;

-- The headers of Annex 24 for the staged declarations that have none yet. The new keys follow
-- the largest key (or the last one the counter handed out, when that is higher) with one left
-- between, and the counters are raised to them in the same transaction, so that no screen is
-- ever handed a key that now exists.
create or replace procedure dbo.carga_encabezados()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_seq regclass;
    v_k bigint;
    v_n bigint;
begin
    perform dbo.carga_candado('pedimentos importados');

    -- 1. Incoming headers.
    v_seq := dbo.generador_contador('importaciones', dbo.generador_maximo('importaciones', 'ipedimentokey'));
    perform pg_advisory_xact_lock(dbo.generador_candado(v_seq));
    v_k := greatest(dbo.generador_maximo('importaciones', 'ipedimentokey'), coalesce(dbo.generador_ultimo(v_seq), 0)) + 1;
    insert into dbo.importaciones (ipedimentokey, aduana, patente, numero_ped, fecha, tipooper, cveproveedor, cve_pedimento,
                                   recibe, tratado, ident, programa, tracking, cia, observaciones, nopermiso, lote,
                                   validacion, referencia, pedimentooriginal, igipagado, factorinc, fecha_ad, tc, iva, dta,
                                   advalorem, porcentaje, factorme, factoriva, almacenkey, prevalidacion, aduanaes,
                                   pesototalbruto, tipoped, tipooperacion, toper, fechapresentacion, valorcomercialtotaldlls,
                                   vcomtotalpreciopagado, vaduanatotal, otrosincrementables, fletes, seguros, embalajes,
                                   descarga)
    select v_k + row_number() over (order by h.documento collate "C", h.fecha),
           h.aduana, h.patente, h.documento, h.fecha, 'IMPORTACION', 'GEN', h.clave_pedimento,
           '', '', '', '', '', '', '', '', '', '', '', '', false, 1, null, h.tc, h.iva, h.dta, h.igie, 100, 1, 0, 0, h.prev,
           h.aduana, 0, h.tipo_pedimento, h.tipo_operacion::text, h.tipo_operacion, h.fecha, 0, 0, 0, h.otros, h.fletes,
           h.seguros, h.embalajes, 'SI'
      from (select distinct on (p.documento) p.* from dbo.i_pedimento p
             where p.tipo_operacion = 1 and coalesce(p.clave_pedimento, '') not in ('F4', 'F5', 'A3')
               and p.documento is not null
             order by p.documento, p.i_pedimentokey) h
     where not exists (select 1 from dbo.importaciones i where btrim(i.numero_ped) = btrim(h.documento));
    get diagnostics v_n = row_count;
    if v_n > 0 then
        perform dbo.generador_alcanzar(v_seq, 'importaciones', 'ipedimentokey');
    end if;

    -- 2. Outgoing headers, then 3. regime changes and regularisations, each after the last key.
    v_seq := dbo.generador_contador('salidas', dbo.generador_maximo('salidas', 'salidakey'));
    perform pg_advisory_xact_lock(dbo.generador_candado(v_seq));
    for v_paso in 2 .. 3 loop
        v_k := greatest(dbo.generador_maximo('salidas', 'salidakey'), coalesce(dbo.generador_ultimo(v_seq), 0)) + 1;
        insert into dbo.salidas (salidakey, tipo_operacion, aduana, agente, documento, fecha, cve_cliente, cve_pedimento,
                                 transfiere, pais, origen, tc, dta, observaciones, factorme, almacenkey, bloqueado,
                                 validacion, referencia, aduanadespacho, pesototalbruto, clavepedimentooriginal,
                                 clavepedimentorectificada, fechadepresentacion, valorcomercialtotaldlls,
                                 vcomtotalpreciopagado, vaduanatotal, otrosincrementables, fletes, seguros, embalajes,
                                 descarga, pedimentooriginal, prev, tipopedimento, tema, proyecto, transportes, placas,
                                 licencia, tipooperacion)
        select v_k + row_number() over (order by h.documento collate "C", h.fecha),
               case when v_paso = 2 then 'EXPORTACION DIRECTA'
                    when h.clave_pedimento = 'A3' then 'REGULARIZACION' else 'CAMBIO DE REGIMEN' end,
               h.aduana, h.patente, h.documento, h.fecha, 'GEN', h.clave_pedimento, '-', h.pais_cv, h.pais_od, h.tc,
               h.dta, '-', 1, 0, 0, '', '-', h.aduana, 0, '', '', null, 0, 0, 0, h.otros, h.fletes, h.seguros,
               h.embalajes, 'SI', '', h.prev, h.tipo_pedimento, '-', '-', '-', '-', '-', h.tipo_operacion
          from (select distinct on (p.documento) p.* from dbo.i_pedimento p
                 where p.documento is not null
                   and case when v_paso = 2 then p.tipo_operacion = 2
                            else coalesce(p.clave_pedimento, '') in ('F4', 'F5', 'A3') end
                 order by p.documento, p.i_pedimentokey) h
         where not exists (select 1 from dbo.salidas s where btrim(s.documento) = btrim(h.documento));
        get diagnostics v_n = row_count;
        if v_n > 0 then
            perform dbo.generador_alcanzar(v_seq, 'salidas', 'salidakey');
        end if;
    end loop;

    -- 4. Part numbers of the declarations that have none staged yet.
    insert into dbo.i_detallenp (pedimento, sec, codigo, descripcion_comercial, cantidad, unidad_medida, valor_factura,
                                 moneda, factura, fecha_factura, nombrearchivo)
    select n.compuesto, n.secuencia_pedimento, n.codigo_producto, n.descripcion_comercial, n.cantidad, n.unidad_medida,
           n.precio_total, n.moneda, n.factura, n.fecha_factura, n.filekey
      from (select btrim(x.aduana::text) || '-' || btrim(x.patente::text) || '-' || btrim(x.pedimento::text) as compuesto,
                   x.* from dbo.np x) n
     where not exists (select 1 from dbo.i_detallenp d where d.pedimento = n.compuesto);
    -- 5. Their units by the catalogue's aliases.
    update dbo.i_detallenp d set unidad_medida = u.cve_unidad
      from dbo.unidad u where u.alias = d.unidad_medida and u.alias is distinct from u.cve_unidad;
end;
$$;

-- The declarations of the M-files database paid on or after `p_desde` whose key is to be loaded.
create or replace procedure dbo.importa_archivos_m(p_esquema text, p_desde date)
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_m name := dbo.esquema_externo(p_esquema, 'no existe conexion con la base de datos M');
begin
    perform dbo.carga_candado('pedimentos importados');
    execute format($q$
        insert into dbo.i_pedimento (documento, aduana, patente, fecha, tc, iva, dta, prev, igie, tipo_operacion,
                                     tipo_pedimento, fletes, seguros, otros, embalajes, clave_pedimento, fraccion,
                                     descripcion, cantidad, unidad, cantidad_t, unidad_t, pais_cv, pais_od, valor_dolares,
                                     valor_comercial, valor_aduana, valor_me, partida, pigie, pfpigie, piva, pfpiva,
                                     pcc, pfpcc)
        select e.pedimentoarmado, e.aduana, e.patente, e.fecha_pago, e.tc,
               coalesce((select sum(dbo.texto_numero(c.v5577)) from %1$I.t557 c
                          where c.pedimentoarmado = e.pedimentoarmado and btrim(c.v5575) in ('3', '03')), 0),
               coalesce((select sum(dbo.texto_numero(c.v5105)) from %1$I.t510 c
                          where c.pedimentoarmado = e.pedimentoarmado and btrim(c.v5103) in ('1', '01')), 0),
               coalesce((select sum(dbo.texto_numero(c.v5105)) from %1$I.t510 c
                          where c.pedimentoarmado = e.pedimentoarmado and btrim(c.v5103) = '15'), 0),
               coalesce((select sum(dbo.texto_numero(c.v5577)) from %1$I.t557 c
                          where c.pedimentoarmado = e.pedimentoarmado and btrim(c.v5575) in ('6', '06')), 0),
               e.tipo_operacion, e.tipo_movimiento, e.fletes, e.seguros, e.otros_inc, e.embalajes, e.cve_pedimento,
               p.fraccion, left(p.descripcion, 250), p.cantidad_comercial, p.unidad_comercial, p.cantidad_tarifa,
               p.unidad_tarifa, p.pais_vc, p.pais_od, p.valor_factura_dolares, p.importe_precio_pagado, p.valor_aduana,
               p.valor_factura_dolares, p.sec,
               coalesce(ig.monto, 0), coalesce(ig.forma, '0'), coalesce(iv.monto, 0), coalesce(iv.forma, '0'),
               coalesce(cc.monto, 0), coalesce(cc.forma, '0')
          from %1$I.v_partidas p
          join %1$I.v_encabezado e on e.pedimentoarmado = p.pedimentoarmado
          -- The payment form of an item's contribution is that of its first row as the M files
          -- hold them (they carry no key to order by).
          left join lateral (select sum(dbo.texto_numero(c.v5577)) as monto, (array_agg(c.v5576))[1] as forma from %1$I.t557 c
                              where c.pedimentoarmado = p.pedimentoarmado and c.v5574 = p.sec
                                and btrim(c.v5575) in ('6', '06') having count(*) > 0) ig on true
          left join lateral (select sum(dbo.texto_numero(c.v5577)) as monto, (array_agg(c.v5576))[1] as forma from %1$I.t557 c
                              where c.pedimentoarmado = p.pedimentoarmado and c.v5574 = p.sec
                                and btrim(c.v5575) in ('3', '03') having count(*) > 0) iv on true
          left join lateral (select sum(dbo.texto_numero(c.v5577)) as monto, (array_agg(c.v5576))[1] as forma from %1$I.t557 c
                              where c.pedimentoarmado = p.pedimentoarmado and c.v5574 = p.sec
                                and btrim(c.v5575) in ('2', '02') having count(*) > 0) cc on true
         where e.fecha_pago >= $1
           and exists (select 1 from dbo.cargaclave k
                        where (k.clave = rtrim(e.cve_pedimento) and coalesce(k.tipooperacion, 0) = 0)
                           or (coalesce(k.tipooperacion, 0) <> 0
                               and k.clave || k.tipooperacion::text = rtrim(e.cve_pedimento) || e.tipo_operacion::text))
           and not exists (select 1 from dbo.i_pedimento s where s.documento = rtrim(e.pedimentoarmado))
        $q$, v_m) using p_desde;

    execute format($q$
        insert into dbo.i_factura (numero_factura, pedimento, moneda_factura, fecha_factura, valor_dolares, valor_me,
                                   pais_facturacion, id_fiscal, nombre_proveedor)
        select f.factura, f.pedimentoarmado, f.moneda, dbo.texto_fecha_o_nulo(f.fecha_factura::text), f.val_total_dlls,
               f.val_total_moneda, f.pais_facturacion, f.tax_id_proveedor, f.nombre_proveedor
          from %1$I.v_facturas f
         where exists (select 1 from dbo.i_pedimento p where p.documento = rtrim(f.pedimentoarmado))
           and not exists (select 1 from dbo.i_factura i where i.pedimento = rtrim(f.pedimentoarmado))
        $q$, v_m);

    if to_regclass('dbo.np') is not null then
        drop view dbo.np;
    end if;
    execute format('create view dbo.np as select * from %I.detallenp', v_m);

    update dbo.i_pedimento p set unidad = u.cve_unidad from dbo.unidad u where u.alias = p.unidad and u.alias <> u.cve_unidad;
    update dbo.i_pedimento p set unidad_t = u.cve_unidad from dbo.unidad u
     where u.alias = p.unidad_t and u.alias <> u.cve_unidad;

    call dbo.carga_encabezados();
end;
$$;

-- The declarations of the Data Stage database whose key is to be loaded, whatever their date.
create or replace procedure dbo.importa_datastage(p_esquema text)
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_ds name := dbo.esquema_externo(p_esquema, 'no existe conexion con la base de datos Data Stage');
begin
    perform dbo.carga_candado('pedimentos importados');
    execute format($q$
        insert into dbo.i_pedimento (documento, aduana, patente, fecha, tc, iva, dta, prev, igie, tipo_operacion,
                                     tipo_pedimento, fletes, seguros, otros, embalajes, clave_pedimento, fraccion,
                                     descripcion, cantidad, unidad, cantidad_t, unidad_t, pais_cv, pais_od, valor_dolares,
                                     valor_comercial, valor_aduana, valor_me, partida, pigie, pfpigie, piva, pfpiva,
                                     pcc, pfpcc)
        select d.documento, d.aduana, d.patente, d.fecha, d.tc, d.iva, d.dta, d.prev, d.igie, d.tipo_operacion,
               d.tipo_pedimento, d.fletes, d.seguros, d.otros, d.embalajes, d.clave_pedimento, d.fraccion,
               d.descripcion, d.cantidad, d.unidad, d.cantidad_t, d.unidad_t, d.pais_cv, d.pais_od, d.valor_dolares,
               d.valor_comercial, d.valor_aduana, d.valor_me, d.partida, d.pigie, d.pfpigie, d.piva, d.pfpiva,
               d.pcc, d.pfpcc
          from %1$I.i_pedimento d
         where exists (select 1 from dbo.cargaclave k where k.clave = rtrim(d.clave_pedimento))
           and not exists (select 1 from dbo.i_pedimento s where s.documento = rtrim(d.documento))
        $q$, v_ds);
    execute format($q$
        insert into dbo.i_factura (numero_factura, pedimento, moneda_factura, fecha_factura, valor_dolares, valor_me,
                                   pais_facturacion, id_fiscal, nombre_proveedor)
        select f.numerofactura, f.pedimentoarmado, f.monedafacturacion, dbo.texto_fecha_o_nulo(f.fechafacturacion::text),
               f.valordolares, f.valormonedaextranjera, f.paisfacturacion, f.indentfiscalproveedor, f.proveedormercancia
          from %1$I.v_t505 f
         where not exists (select 1 from dbo.i_factura i where i.pedimento = rtrim(f.pedimentoarmado))
        $q$, v_ds);
end;
$$;
