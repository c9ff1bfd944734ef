-- Submanufacturing transfers and returns.

-- The transfers staged in tmpsubmaquila: one document per folio, date and submanufacturer, one
-- line per staged row, keys reserved from the counters. The family marker goes into
-- tipo_operacion; tipooperacion (a number) stays empty. Runs in its caller's transaction under
-- the staging table's load lock: a load that fails leaves nothing behind.
create or replace procedure dbo.carga_submaquila()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_encabezados integer;
    v_lineas integer;
    v_salida bigint;
    v_psalida bigint;
    v_folio text;
begin
    perform dbo.carga_candado('tmpsubmaquila');

    select count(*) into v_encabezados
      from (select distinct t.folio, t.fecha, t.submaquilador from dbo.tmpsubmaquila t) d;
    select count(*) into v_lineas from dbo.tmpsubmaquila;
    if v_lineas = 0 then
        return;
    end if;

    v_salida := dbo.generador_bloque('salidas', 'salidakey', v_encabezados);
    insert into dbo.salidas (salidakey, tipo_operacion, documento, fecha, cve_cliente, cve_pedimento)
    select v_salida + row_number() over (order by d.folio, d.fecha, d.submaquilador) - 1,
           'SUBMAQUILA', d.folio, d.fecha, d.submaquilador, 'SUB'
      from (select distinct t.folio, t.fecha, t.submaquilador from dbo.tmpsubmaquila t) d;

    -- A line belongs to the document that holds its folio: a folio held by more than one document
    -- (loaded before, or staged with two dates or two submanufacturers) cannot be placed.
    select t.folio into v_folio
      from dbo.tmpsubmaquila t
     where (select count(*) from dbo.salidas s where s.documento = t.folio) > 1
     order by t.folio
     limit 1;
    if found then
        raise exception 'El folio % está en más de un documento de salida; no se cargó nada.', rtrim(v_folio)
            using errcode = '21000';
    end if;

    v_psalida := dbo.generador_bloque('psalidas', 'psalidakey', v_lineas);
    insert into dbo.psalidas (psalidakey, factura, fecha, fraccion, descripcion, cantidad, unidad, clave, salidalink)
    select v_psalida + row_number() over (order by t.clave, t.tmpskey) - 1,
           t.folio, t.fecha,
           (select p.fraccion from dbo.productos p where p.cve_producto = t.clave limit 1),
           t.descripcion, t.cantidad, t.unidad, t.clave,
           (select s.salidakey from dbo.salidas s where s.documento = t.folio)
      from dbo.tmpsubmaquila t;
end;
$$;

-- Is what a transfer line may still bring back: what remains at the submanufacturer once the
-- line has been discharged (nothing when it has no discharges).
create or replace function dbo.submaquila_pendiente(p_psalidakey bigint)
returns numeric
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select case when exists (select 1 from dbo.descarga d where d.psalidalink = p_psalidakey)
                then coalesce((select max(d.submaquila) from dbo.descarga d where d.psalidalink = p_psalidakey),
                              (select l.cantidad from dbo.psalidas l where l.psalidakey = p_psalidakey))
           end
$$;

-- The return of `cantidad` of the transfer line `pskey`: each import line its discharges consumed
-- gets back its share as a new import line under the same declaration (all of it balance), the
-- line is blocked and what remains at the submanufacturer drops by the quantity. Returns the
-- number of import lines created.
create or replace function dbo.retorno_submaquina(pskey bigint, cantidad numeric(18,4))
returns integer
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_pskey bigint := retorno_submaquina.pskey;
    v_cantidad numeric := retorno_submaquina.cantidad;
    v_linea record;
    v_restante numeric;
    v_cero bigint;
    v_nuevas integer;
    v_primera bigint;
begin
    -- One return of a line at a time: the remaining quantity is read and written under its lock.
    select l.psalidakey, l.cantidad, l.clave into v_linea
      from dbo.psalidas l
     where l.psalidakey = v_pskey
       for update;
    if not found then
        raise exception 'No existe la partida de salida %', v_pskey using errcode = 'P0002';
    end if;
    if v_cantidad is null or v_cantidad < 0 then
        raise exception 'La cantidad de retorno no puede ser negativa' using errcode = '22003';
    end if;
    v_restante := coalesce(dbo.submaquila_pendiente(v_pskey), 0);
    if v_cantidad > v_restante then
        raise exception 'Las cantidades de retorno sin mayores ' using errcode = '22003';
    end if;

    select count(*) into v_nuevas
      from dbo.partidas p
     where p.partidakey in (select d.pentradalink from dbo.descarga d where d.psalidalink = v_pskey);
    if v_nuevas > 0 then
        if coalesce(v_linea.cantidad, 0) = 0 then
            raise exception 'La partida de salida % tiene cantidad 0', v_pskey using errcode = '22012';
        end if;
        select p.partidakey into v_cero
          from dbo.partidas p
         where p.partidakey in (select d.pentradalink from dbo.descarga d where d.psalidalink = v_pskey)
           and coalesce(p.cantidad, 0) = 0
         limit 1;
        if found then
            raise exception 'La partida de entrada % tiene cantidad 0', v_cero using errcode = '22012';
        end if;

        v_primera := dbo.generador_bloque('partidas', 'partidakey', v_nuevas);
        insert into dbo.partidas (
            partidakey, cantidad, saldo, val_aduanal, val_dolares, val_comercial, cantidadt,
            sbm, pkoriginal, clavesubmaquila,
            clave, descripcion, fraccion, unidad, origen, arancel, importacionlink, categoria, proveedor,
            unidadt, tipomat, lote, factura, cantotala, cantotalb, cantotalc, facinc, observaciones,
            pident, isprosec, valorme, partida, montoigi, fpigi, montoiva, fpiva, tasaccompen,
            montoccompen, fpccompen, tasaiva, almacenkey, fechafactura, tipotasaigie, llave, pesobruto,
            paisvendedor, taxid, complemento1, complemento3, complemento2, permiso, tl, px, pedimento,
            observacion, tc, fme, clavevieja, cantidadcoriginal, mermad, desperdiciod, marca, modelo,
            serie, fechavence, fechaimpo, ordendescarga, carga, familia, descargap, tcpar, esactivo,
            pnumero_ped, pdescarga, pfechaimpo, pfechavence, ptc, saldo_ueps, aplicaa, cove, incoterm,
            fraccionpermiso, recargos, usuario, fechamodificacion, unidadpedimento, cantidadpedimento,
            fcreacion)
        select v_primera + row_number() over (order by p.partidakey) - 1,
               r.c, r.c,
               p.val_aduanal * r.c / p.cantidad,
               p.val_dolares * r.c / p.cantidad,
               (p.val_comercial::numeric * r.c / p.cantidad)::double precision,
               (r.c * p.cantidadt::numeric / p.cantidad)::double precision,
               v_pskey, p.partidakey, left(v_linea.clave, 50),
               p.clave, p.descripcion, p.fraccion, p.unidad, p.origen, p.arancel, p.importacionlink,
               p.categoria, p.proveedor, p.unidadt, p.tipomat, p.lote, p.factura, p.cantotala, p.cantotalb,
               p.cantotalc, p.facinc, p.observaciones, p.pident, p.isprosec, p.valorme, p.partida,
               p.montoigi, p.fpigi, p.montoiva, p.fpiva, p.tasaccompen, p.montoccompen, p.fpccompen,
               p.tasaiva, p.almacenkey, p.fechafactura, p.tipotasaigie, p.llave, p.pesobruto,
               p.paisvendedor, p.taxid, p.complemento1, p.complemento3, p.complemento2, p.permiso, p.tl,
               p.px, p.pedimento, p.observacion, p.tc, p.fme, p.clavevieja, p.cantidadcoriginal,
               p.mermad, p.desperdiciod, p.marca, p.modelo, p.serie, p.fechavence, p.fechaimpo,
               p.ordendescarga, p.carga, p.familia, p.descargap, p.tcpar, p.esactivo, p.pnumero_ped,
               p.pdescarga, p.pfechaimpo, p.pfechavence, p.ptc, p.saldo_ueps, p.aplicaa, p.cove,
               p.incoterm, p.fraccionpermiso, p.recargos, p.usuario, p.fechamodificacion,
               p.unidadpedimento, p.cantidadpedimento, p.fcreacion
          from dbo.partidas p
          join (select d.pentradalink,
                       round(v_cantidad * sum(coalesce(d.cantutil, 0) + coalesce(d.desperdicio, 0)
                                              + coalesce(d.merma, 0)) / v_linea.cantidad, 4) as c
                  from dbo.descarga d
                 where d.psalidalink = v_pskey and d.pentradalink is not null
                 group by d.pentradalink) r on r.pentradalink = p.partidakey;
    end if;

    update dbo.psalidas l set bloqueado = 1
     where l.psalidakey = v_pskey and coalesce(l.bloqueado, 0) = 0;
    update dbo.descarga d set submaquila = v_restante - v_cantidad
     where d.psalidalink = v_pskey;
    return v_nuevas;
end;
$$;
