-- The discharge history of the incoming declarations whose number contains the given text
-- (every declaration when it is empty), taken by the discharge flag SI: each line, then its
-- discharges in the order of their outgoing documents with the balance they leave, then its
-- waste, the waste regularised and what is left to regularise. The run replaces the earlier
-- run of the same connection only. A missing amount counts as 0.
create or replace procedure dbo.historiadescargasp(documento varchar(25))
language plpgsql
as $$
declare
    v_patron text := dbo.patron_contiene(historiadescargasp.documento);
    v_k bigint := 0;
    l record;
    d record;
    v_saldo numeric;
    v_desperdicio numeric;
    v_regularizado numeric;
begin
    delete from dbo.historiadescarga h
     where h.sesion = pg_backend_pid()
        or not exists (select 1 from pg_stat_activity a where a.pid = h.sesion);

    for l in
        select i.numero_ped, i.fecha, i.fecha_ad, i.cve_pedimento, p.partidakey, p.clave, p.descripcion,
               p.cantidad, p.fraccion, p.lote, p.saldo, p.origen, p.partida, p.val_comercial, p.val_aduanal,
               coalesce((select u.cve_unidad from dbo.unidad u
                          where u.cve_unidad = p.unidad or u.alias = p.unidad
                          order by (u.cve_unidad = p.unidad) desc, u.cve_unidad limit 1), 'SD') as unidad
          from dbo.importaciones i
          join dbo.partidas p on p.importacionlink = i.ipedimentokey
         where i.descarga = 'SI'
           and i.numero_ped::text collate "und-x-icu" ilike v_patron
         order by i.fecha, i.numero_ped, p.partida, p.partidakey
    loop
        v_k := v_k + 1;
        insert into dbo.historiadescarga (historiadescargakey, tipocolumna, pedimentoentrada, pedimentoes,
                                          fechaentrada, fechapagoi, clavepedimentoentrada, clavepedimentoes,
                                          noparte, numeropartees, componente, descripcion, cantidad, fraccion,
                                          lote, unidad, saldo, origen, paisorigenimportacion, partida,
                                          valorcomercialimportacion, valoraduanalimportacion, mes, anio)
        values (v_k, 'PEDIMENTO IMPORTACION', l.numero_ped, l.numero_ped, l.fecha_ad, l.fecha, l.cve_pedimento,
                l.cve_pedimento, l.clave, l.clave, l.clave, l.descripcion, l.cantidad, l.fraccion, l.lote,
                l.unidad, round(l.saldo, 3), coalesce(l.origen, ''), coalesce(l.origen, ''), coalesce(l.partida, 0),
                l.val_comercial, l.val_aduanal, extract(month from l.fecha_ad), extract(year from l.fecha_ad));

        v_saldo := coalesce(l.cantidad, 0);
        v_desperdicio := 0;
        for d in
            select de.cantutil, de.desperdicio, de.merma, s.tipo_operacion, s.documento, s.fecha,
                   s.cve_pedimento, s.pais, ps.clave, ps.cantidad, ps.factura, ps.fecha as fechafactura,
                   ps.partida, ps.fraccion, ps.anexo, ps.val_pesos
              from dbo.descarga de
              left join dbo.salidas s on s.salidakey = de.salidalink
              left join dbo.psalidas ps on ps.psalidakey = de.psalidalink
             where de.pentradalink = l.partidakey
             order by s.fecha, de.salidalink, de.descargakey
        loop
            v_saldo := v_saldo - (coalesce(d.cantutil, 0) + coalesce(d.desperdicio, 0) + coalesce(d.merma, 0));
            v_desperdicio := v_desperdicio + coalesce(d.desperdicio, 0);
            v_k := v_k + 1;
            insert into dbo.historiadescarga (historiadescargakey, tipocolumna, incorporado, desperdiciado, mermado,
                                              tipooperacion, numeropedimento, pedimentoes, fechasalida,
                                              clavepedimentoexpo, clavepedimentoes, codigosalida, numeropartees,
                                              componente, cantidadexportada, factura, fechafactura,
                                              partidaexportacion, fraccionexportacion, anexo,
                                              valorcomercialexportacion, paisdestinoexportacion, saldo, mes, anio)
            values (v_k, 'DESCARGA', round(coalesce(d.cantutil, 0), 3), round(coalesce(d.desperdicio, 0), 3),
                    round(coalesce(d.merma, 0), 3), d.tipo_operacion, d.documento, d.documento, d.fecha,
                    d.cve_pedimento, d.cve_pedimento, d.clave, d.clave, l.clave, d.cantidad, d.factura,
                    d.fechafactura, d.partida, d.fraccion, d.anexo, d.val_pesos, d.pais, v_saldo,
                    extract(month from d.fecha), extract(year from d.fecha));
        end loop;

        v_k := v_k + 1;
        insert into dbo.historiadescarga (historiadescargakey, tipocolumna, desperdiciado)
        values (v_k, 'Total Desperdicio', v_desperdicio);

        v_regularizado := 0;
        for d in
            select dd.cantidad, s.documento, s.fecha, s.cve_pedimento, ps.clave
              from dbo.descdirdesperdicios dd
              join dbo.descarga de on de.descargakey = dd.descargakey
              join dbo.dirigido di on di.dirigidokey = dd.dirigidokey
              left join dbo.salidas s on s.salidakey = di.salidakey
              left join dbo.psalidas ps on ps.psalidakey = di.psalidakey
             where de.pentradalink = l.partidakey
             order by s.fecha, dd.descdirdesperdicios
        loop
            v_regularizado := v_regularizado + coalesce(d.cantidad, 0);
            v_k := v_k + 1;
            insert into dbo.historiadescarga (historiadescargakey, tipocolumna, desperdiciado, numeropedimento,
                                              fechasalida, clavepedimentoexpo, codigosalida)
            values (v_k, 'Descarga Desperdicio', coalesce(d.cantidad, 0), d.documento, d.fecha, d.cve_pedimento,
                    d.clave);
        end loop;

        v_k := v_k + 1;
        insert into dbo.historiadescarga (historiadescargakey, tipocolumna, desperdiciado)
        values (v_k, 'Total Desperdicio Regularizado', v_regularizado);
        v_k := v_k + 1;
        insert into dbo.historiadescarga (historiadescargakey, tipocolumna, desperdiciado)
        values (v_k, 'Pendiente por Regularizar', v_regularizado - v_desperdicio);
    end loop;
end;
$$;
