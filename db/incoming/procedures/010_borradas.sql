-- Audit copies of deleted import-family declarations and lines: the program hands over its
-- signed-in user and the key before it deletes anything; the copy records that user, or the
-- database login when the program has none, and the moment. A declaration without lines is
-- copied alone.

create or replace function dbo.usuario_borrado(p_usuario varchar)
returns varchar
language sql stable
as $$
    select coalesce(nullif(trim(p_usuario), ''), session_user::text collate "default");
$$;

-- The copy of lines: those of a declaration, or one line.
create or replace function dbo.partidas_a_borradas(p_usuario varchar, p_tipo varchar, p_importacion bigint,
                                                   p_partida bigint)
returns void
language plpgsql
as $$
begin
    insert into dbo.partidasborradas (
        partidakey, clave, descripcion, fraccion, cantidad, unidad, val_aduanal, val_dolares,
        origen, arancel, importacionlink, saldo, categoria, proveedor, cantidadt, unidadt,
        tipomat, val_comercial, lote, factura, cantotala, cantotalb, cantotalc, facinc,
        observaciones, pident, isprosec, valorme, partida, montoigi, fpigi, montoiva, fpiva,
        tasaccompen, montoccompen, fpccompen, tasaiva, almacenkey, fechafactura, tipotasaigie,
        llave, pesobruto, paisvendedor, taxid, complemento1, complemento3, complemento2,
        permiso, tl, px, pedimento, observacion, tc, fme, clavevieja, cantidadcoriginal, mermad,
        desperdiciod, marca, modelo, serie, fechavence, fechaimpo, ordendescarga, carga,
        familia, descargap, tcpar, esactivo, pnumero_ped, pdescarga, pfechaimpo, pfechavence,
        ptc, saldo_ueps, aplicaa, cove, incoterm, fraccionpermiso, recargos, fechamodificacion,
        unidadpedimento, cantidadpedimento, fcreacion, sbm, pkoriginal, clavesubmaquila, nico,
        fpieps, montoieps, po, cantidadfactura, unidadfactura,
        usuario, fechaeliminacion, tipoeliminacion, pedimentoimpo)
    select
        p.partidakey, p.clave, p.descripcion, p.fraccion, p.cantidad, p.unidad, p.val_aduanal,
        p.val_dolares, p.origen, p.arancel, p.importacionlink, p.saldo, p.categoria,
        p.proveedor, p.cantidadt, p.unidadt, p.tipomat, p.val_comercial, p.lote, p.factura,
        p.cantotala, p.cantotalb, p.cantotalc, p.facinc, p.observaciones, p.pident, p.isprosec,
        p.valorme, p.partida, p.montoigi, p.fpigi, p.montoiva, p.fpiva, p.tasaccompen,
        p.montoccompen, p.fpccompen, p.tasaiva, p.almacenkey, p.fechafactura, p.tipotasaigie,
        p.llave, p.pesobruto, p.paisvendedor, p.taxid, p.complemento1, p.complemento3,
        p.complemento2, p.permiso, p.tl, p.px, p.pedimento, p.observacion, p.tc, p.fme,
        p.clavevieja, p.cantidadcoriginal, p.mermad, p.desperdiciod, p.marca, p.modelo, p.serie,
        p.fechavence, p.fechaimpo, p.ordendescarga, p.carga, p.familia, p.descargap, p.tcpar,
        p.esactivo, p.pnumero_ped, p.pdescarga, p.pfechaimpo, p.pfechavence, p.ptc,
        p.saldo_ueps, p.aplicaa, p.cove, p.incoterm, p.fraccionpermiso, p.recargos,
        p.fechamodificacion, p.unidadpedimento, p.cantidadpedimento, p.fcreacion, p.sbm,
        p.pkoriginal, p.clavesubmaquila, p.nico, p.fpieps, p.montoieps, p.po, p.cantidadfactura,
        p.unidadfactura,
        p_usuario, localtimestamp(3), p_tipo, i.numero_ped
      from dbo.partidas p
      left join dbo.importaciones i on i.ipedimentokey = p.importacionlink
     where p.partidakey in (select x.partidakey from dbo.partidas x where x.importacionlink = p_importacion
                            union all
                            select x.partidakey from dbo.partidas x where x.partidakey = p_partida);
end;
$$;

create or replace function dbo.sp_importacionesborradas(usuario varchar(50), ipedimentokey bigint)
returns integer
language plpgsql
as $$
declare
    v_usuario varchar := dbo.usuario_borrado(sp_importacionesborradas.usuario);
    v_clave bigint := sp_importacionesborradas.ipedimentokey;
begin
    insert into dbo.importacionesborradas (
        ipedimentokey, aduana, patente, numero_ped, fecha, tipooper, cveproveedor,
        cve_pedimento, recibe, tratado, ident, programa, igipagado, factorinc, tracking, cia,
        fecha_ad, tc, iva, dta, advalorem, porcentaje, observaciones, factorme, nopermiso,
        factoriva, lote, almacenkey, prevalidacion, validacion, referencia, aduanaes,
        pesototalbruto, tipoped, tipooperacion, toper, fechapresentacion,
        valorcomercialtotaldlls, otrosincrementables, fletes, seguros, embalajes,
        vcomtotalpreciopagado, vaduanatotal, pedimentooriginal, descarga, nombreproveedor,
        taxid, fechaoriginal, cnt, marca, multas, recargos, iva_pre, fechamodificacion,
        validadovu, fcreacion, fechaentrada,
        usuario, fechaeliminacion)
    select
        i.ipedimentokey, i.aduana, i.patente, i.numero_ped, i.fecha, i.tipooper, i.cveproveedor,
        i.cve_pedimento, i.recibe, i.tratado, i.ident, i.programa, i.igipagado, i.factorinc,
        i.tracking, i.cia, i.fecha_ad, i.tc, i.iva, i.dta, i.advalorem, i.porcentaje,
        i.observaciones, i.factorme, i.nopermiso, i.factoriva, i.lote, i.almacenkey,
        i.prevalidacion, i.validacion, i.referencia, i.aduanaes, i.pesototalbruto, i.tipoped,
        i.tipooperacion, i.toper, i.fechapresentacion, i.valorcomercialtotaldlls,
        i.otrosincrementables, i.fletes, i.seguros, i.embalajes, i.vcomtotalpreciopagado,
        i.vaduanatotal, i.pedimentooriginal, i.descarga, i.nombreproveedor, i.taxid,
        i.fechaoriginal, i.cnt, i.marca, i.multas, i.recargos, i.iva_pre, i.fechamodificacion,
        i.validadovu, i.fcreacion, i.fechaentrada,
        v_usuario, localtimestamp(3)
      from dbo.importaciones i
     where i.ipedimentokey = v_clave;

    perform dbo.partidas_a_borradas(v_usuario, 'PEDIMENTO', v_clave, null);
    return 0;
end;
$$;

create or replace function dbo.sp_partidasborradas(usuario varchar(30), partidakey bigint)
returns integer
language plpgsql
as $$
declare
    v_usuario varchar := dbo.usuario_borrado(sp_partidasborradas.usuario);
    v_clave bigint := sp_partidasborradas.partidakey;
begin
    perform dbo.partidas_a_borradas(v_usuario, 'PARTIDA', null, v_clave);
    return 0;
end;
$$;
