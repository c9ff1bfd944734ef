-- The discharge history by exits: each outgoing line of the documents that were discharged,
-- then what each of its discharge rows took from which incoming line. With faltantes, the
-- discharge rows carry quantities and the incoming line only, the line's tariff item goes
-- without its NICO, and every material the batch run could not cover follows as a FALTANTE
-- row. The rows go to historiadescargasalida under the caller's session.
--
-- The period runs from the first day to the last, both whole; a document number replaces it by
-- the last ten years and the next one. Documents, keys and product codes are matched as
-- "contains" searches of the typed texts (an empty text matches every present value).
create or replace procedure dbo.historiadescargasalida_llenar(p_desde timestamp, p_hasta timestamp,
                                                              p_prod varchar, p_clave varchar,
                                                              p_documento varchar, p_faltantes boolean,
                                                              p_sesion integer)
language plpgsql
as $$
declare
    v_desde date := p_desde::date;
    v_hasta date := p_hasta::date;
    v_documento text := dbo.patron_contiene(p_documento);
    v_clave text := dbo.patron_contiene(p_clave);
    v_prod text := dbo.patron_contiene(p_prod);
begin
    delete from dbo.historiadescargasalida h
     where h.sesion = p_sesion
        or not exists (select 1 from pg_stat_activity a where a.pid = h.sesion);

    if coalesce(p_documento, '') <> '' then
        v_desde := (localtimestamp - interval '10 years')::date;
        v_hasta := (localtimestamp + interval '1 year')::date;
    end if;

    -- One row per outgoing line of the documents that have discharge rows.
    insert into dbo.historiadescargasalida (sesion, tipooperacion, tipocolumna, pedimentosalida, salida, fechasalida,
                                            clavepedimentosalida, codigoproducto, partidasalida, psalidakey,
                                            fraccionsalida, descripcion, descripcionsalida, cantidadsalida, destino,
                                            facturaexportacion, fechafacturaexportacion, apartado)
    select p_sesion, s.tipo_operacion, 'SALIDA', rtrim(s.documento), rtrim(s.documento), s.fecha, s.cve_pedimento,
           left(ps.clave, 50), ps.partida, ps.psalidakey,
           case when p_faltantes then left(ps.fraccion, 10)
                else left(rtrim(left(ps.fraccion, 10) || ' ' || coalesce(trim(ps.nico), '')), 20) end,
           left(ps.descripcion, 100), left(ps.descripcion, 150), ps.cantidad, ps.paisd, left(ps.factura, 50),
           ps.fecha, ps.anexo
      from dbo.salidas s
      join dbo.psalidas ps on ps.salidalink = s.salidakey
     where s.descarga = 'SI'
       and exists (select 1 from dbo.descarga d where d.salidalink = s.salidakey)
       and s.fecha >= v_desde and s.fecha < v_hasta + 1
       and s.documento::text collate "und-x-icu" ilike v_documento
       and s.cve_pedimento::text collate "und-x-icu" ilike v_clave
       and ps.clave::text collate "und-x-icu" ilike v_prod
     order by s.fecha, s.documento, ps.psalidakey;

    -- One row per discharge row of those lines (whatever the document's discharge flag).
    insert into dbo.historiadescargasalida (sesion, tipocolumna, tipooperacion, incorporado, desperdiciado, mermado,
                                            totaldescargado, numeropedimentoentrada, fechaentrada,
                                            clavepedimentoentrada, codigoentrada, cantidadimportada,
                                            facturaimportacion, fechafacturaimportacion, lote, descripcionentrada,
                                            salida, partidasalida, psalidakey, fechasalida, valordeladescarga,
                                            valorcomercialdeladescarga, valorcomercialentrada, partidaentrada,
                                            fraccionentrada, umcentrada, codigoproducto, pu, fpigi, tasaigi,
                                            valordescargaigi)
    select p_sesion, left(i.tipooper, 40), 'DESCARGA', x.incorporado, x.desperdiciado, x.mermado,
           x.incorporado + x.desperdiciado + x.mermado, i.numero_ped, i.fecha, i.cve_pedimento, left(p.clave, 20),
           p.cantidad, left(p.factura, 50), p.fechafactura, p.lote, left(p.descripcion, 150), rtrim(s.documento),
           ps.partida, ps.psalidakey, s.fecha,
           -- A line without quantity has no unit value: its values stay empty.
           case when not p_faltantes then p.val_aduanal / nullif(p.cantidad, 0) * x.u end,
           case when not p_faltantes then p.val_comercial::numeric / nullif(p.cantidad, 0) * x.u end,
           case when not p_faltantes then p.val_comercial::numeric / nullif(p.cantidad, 0) * x.u end,
           case when not p_faltantes then p.partida end,
           case when not p_faltantes then left(rtrim(p.fraccion || ' ' || coalesce(trim(p.nico), '')), 20) end,
           case when not p_faltantes then p.unidad end,
           case when not p_faltantes then left(ps.clave, 50) end,
           case when not p_faltantes then p.val_comercial::numeric / nullif(p.cantidad, 0) end,
           case when not p_faltantes then p.fpigi::numeric end,
           case when not p_faltantes then p.arancel::numeric end,
           case when not p_faltantes then p.montoigi::numeric / nullif(p.cantidad, 0) * x.u end
      from dbo.descarga d
      join dbo.salidas s on s.salidakey = d.salidalink
      join dbo.psalidas ps on ps.psalidakey = d.psalidalink and ps.salidalink = s.salidakey
      join dbo.importaciones i on i.ipedimentokey = d.entradalink
      join dbo.partidas p on p.partidakey = d.pentradalink
     cross join lateral (select round(coalesce(d.cantutil, 0), 4) as incorporado,
                                round(coalesce(d.desperdicio, 0), 4) as desperdiciado,
                                round(coalesce(d.merma, 0), 4) as mermado,
                                coalesce(d.cantutil, 0) + coalesce(d.desperdicio, 0) + coalesce(d.merma, 0) as u) x
     where s.fecha >= v_desde and s.fecha < v_hasta + 1
       and s.documento::text collate "und-x-icu" ilike v_documento
       and s.cve_pedimento::text collate "und-x-icu" ilike v_clave
       and ps.clave::text collate "und-x-icu" ilike v_prod
     order by s.fecha, s.documento, ps.psalidakey, i.fecha, i.numero_ped, d.descargakey;

    if p_faltantes then
        -- What the batch run could not cover for the lines listed.
        insert into dbo.historiadescargasalida (sesion, tipocolumna, salida, partidasalida, psalidakey, fechasalida,
                                                fechaentrada, codigoentrada, falto, descripcionentrada)
        select p_sesion, 'FALTANTE', rtrim(s.documento), ps.partida, t.psalidakey, s.fecha, s.fecha,
               left(t.producto, 20), t.falto,
               (select left(m.descripcion, 150) from dbo.material m where m.clave = t.producto
                 order by m.materialkey limit 1)
          from dbo.trazo t
          join dbo.psalidas ps on ps.psalidakey = t.psalidakey
          join dbo.salidas s on s.salidakey = ps.salidalink
         where t.psalidakey in (select h.psalidakey from dbo.historiadescargasalida h where h.sesion = p_sesion)
           and t.falto > 0.001
           and t.producto <> 'DES'
           and t.padre <> 'SE'
         order by s.fecha, s.documento, t.psalidakey, t.trazokey;
    end if;
end;
$$;

create or replace procedure dbo.proc_historiadescargasalida(desde timestamp, hasta timestamp, prod varchar,
                                                           clave varchar, documento varchar,
                                                           sesion integer default pg_backend_pid())
language plpgsql
as $$
begin
    call dbo.historiadescargasalida_llenar(desde, hasta, prod, clave, documento, false, sesion);
end;
$$;

create or replace procedure dbo.proc_historiadescargasalidafaltantes(desde timestamp, hasta timestamp, prod varchar,
                                                                    clave varchar, documento varchar,
                                                                    sesion integer default pg_backend_pid())
language plpgsql
as $$
begin
    call dbo.historiadescargasalida_llenar(desde, hasta, prod, clave, documento, true, sesion);
end;
$$;
