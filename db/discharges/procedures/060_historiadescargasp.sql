-- The discharge history by entries, in one statement: each incoming line, then its discharge
-- rows with the balance they leave, then (except for the whole history) its waste, the waste
-- regularised and what is left to regularise. The lines follow their declaration's date and
-- number, then their sequence and key; the discharges of a line their outgoing document's date
-- and number, then the outgoing line and the discharge key; so the balances come out the same at
-- every run. Rows are numbered 1, 2, ... in that order under the caller's session.
--
-- p_modo: 'P' the declarations whose number contains p_documento; 'F' those of the period
-- p_desde to p_hasta (whole days) and the lines whose part number contains p_codigo, with the
-- import and export details; 'T' every line of every declaration, whatever its discharge flag,
-- with the line's own balance and quantities as stored and no waste rows.
create or replace procedure dbo.historiadescarga_llenar(p_modo char, p_documento varchar, p_desde timestamp,
                                                        p_hasta timestamp, p_codigo varchar, p_sesion integer)
language plpgsql
as $$
declare
    v_documento text := dbo.patron_contiene(p_documento);
    v_codigo text := dbo.patron_contiene(p_codigo);
    v_detalle boolean := p_modo = 'F';
    v_todo boolean := p_modo = 'T';
begin
    delete from dbo.historiadescarga h
     where h.sesion = p_sesion
        or not exists (select 1 from pg_stat_activity a where a.pid = h.sesion);

    insert into dbo.historiadescarga (sesion, historiadescargakey, tipocolumna, pedimentoentrada, fechaentrada,
                                      fechapagoi, clavepedimentoentrada, noparte, descripcion, cantidad, fraccion, lote,
                                      unidad, saldo, origen, paisorigenimportacion, partida, valorcomercialimportacion,
                                      valoraduanalimportacion, aduana, patente, pu, cantidadt, unidadt, facturaimpo,
                                      incorporado, desperdiciado, mermado, tipooperacion, numeropedimento, fechasalida,
                                      clavepedimentoexpo, codigosalida, cantidadexportada, factura, fechafactura,
                                      partidaexportacion, fraccionexportacion, anexo, valorcomercialexportacion,
                                      paisdestinoexportacion, descripcionsalida, aduanae, patentee, claveumce, pue,
                                      valorcomerciale, clavepaisde, cantidaddescargadae, valoragregadoe,
                                      valorcomercialdescargado, pedimentoes, clavepedimentoes, numeropartees,
                                      componente, mes, anio)
    with lineas as (
        select row_number() over (order by i.fecha, i.numero_ped, p.partida, p.partidakey) as n,
               i.numero_ped, i.fecha, i.fecha_ad, i.cve_pedimento, i.aduana, i.patente,
               p.partidakey, p.clave, p.descripcion, p.cantidad, p.fraccion, p.nico, p.lote, p.unidad, p.saldo,
               p.origen, p.partida, p.val_comercial, p.val_aduanal, p.cantidadt, p.unidadt, p.factura,
               round(p.val_comercial::numeric / nullif(p.cantidad, 0), 5) as pu
          from dbo.importaciones i
          join dbo.partidas p on p.importacionlink = i.ipedimentokey
         where (v_todo or i.descarga = 'SI')
           and (p_modo <> 'P' or i.numero_ped::text collate "und-x-icu" ilike v_documento)
           and (p_modo <> 'F' or (i.fecha >= p_desde::date and i.fecha < p_hasta::date + 1
                                  and p.clave::text collate "und-x-icu" ilike v_codigo))
    ), descargas as (
        select l.n,
               row_number() over w as m,
               l.cantidad - sum(coalesce(d.cantutil, 0) + coalesce(d.desperdicio, 0) + coalesce(d.merma, 0)) over w
                   as saldo,
               coalesce(d.cantutil, 0) + coalesce(d.desperdicio, 0) + coalesce(d.merma, 0) as descargado,
               d.cantutil, d.desperdicio, d.merma, l.clave as componente, l.pu,
               s.tipo_operacion, s.documento, s.fecha, s.cve_pedimento, s.pais, s.aduana, s.agente, s.origen,
               ps.clave, ps.cantidad, ps.factura, ps.fecha as fechafactura, ps.partida, ps.fraccion, ps.nico,
               ps.anexo, ps.val_pesos, ps.descripcion, ps.unidad, ps.valoragregado
          from lineas l
          join dbo.descarga d on d.pentradalink = l.partidakey
          left join dbo.salidas s on s.salidakey = d.salidalink
          left join dbo.psalidas ps on ps.psalidakey = d.psalidalink
        window w as (partition by l.n order by s.fecha, s.documento, d.psalidalink, d.descargakey
                     rows between unbounded preceding and current row)
    ), regularizados as (
        -- The waste of the line's discharges that the waste linking assigned to waste documents.
        select l.n,
               row_number() over (partition by l.n order by s.fecha, s.documento, dd.descdirdesperdicios) as m,
               dd.cantidad, s.documento, s.fecha, s.cve_pedimento, ps.clave
          from lineas l
          join dbo.descarga de on de.pentradalink = l.partidakey
          join dbo.descdirdesperdicios dd on dd.descargakey = de.descargakey
          join dbo.dirigido di on di.dirigidokey = dd.dirigidokey
          left join dbo.salidas s on s.salidakey = di.salidakey
          left join dbo.psalidas ps on ps.psalidakey = di.psalidakey
         where not v_todo
    ), filas as (
        select l.n, 0 as tipo, 0::bigint as m,
               'PEDIMENTO IMPORTACION'::varchar as tipocolumna, l.numero_ped::varchar as pedimentoentrada,
               case when v_todo then l.fecha else l.fecha_ad end as fechaentrada,
               case when not v_todo then l.fecha end as fechapagoi,
               l.cve_pedimento::varchar as clavepedimentoentrada, l.clave::varchar as noparte,
               case when v_detalle then left(l.descripcion, 150) else l.descripcion end as descripcion,
               l.cantidad::double precision as cantidad,
               case when v_detalle then rtrim(l.fraccion || ' ' || coalesce(trim(l.nico), '')) else l.fraccion end
                   as fraccion,
               l.lote::varchar as lote,
               case when not v_todo
                    then coalesce((select u.cve_unidad from dbo.unidad u
                                    where u.cve_unidad = l.unidad or u.alias = l.unidad
                                    order by (u.cve_unidad = l.unidad) desc, u.cve_unidad limit 1), 'SD') end::varchar
                   as unidad,
               (case when v_todo then l.saldo else round(l.saldo, 3) end)::double precision as saldo,
               case when v_todo then l.origen else coalesce(l.origen, '') end::varchar as origen,
               case when not v_todo then coalesce(l.origen, '') end::varchar as paisorigenimportacion,
               case when not v_todo then coalesce(l.partida, 0) end as partida,
               case when not v_todo then l.val_comercial::numeric end as valorcomercialimportacion,
               case when not v_todo then l.val_aduanal end as valoraduanalimportacion,
               case when v_detalle then l.aduana end::varchar as aduana,
               case when v_detalle then l.patente end::varchar as patente,
               case when v_detalle then l.pu end as pu,
               case when v_detalle then l.cantidadt::numeric end as cantidadt,
               case when v_detalle then l.unidadt end::varchar as unidadt,
               case when v_detalle then l.factura end::varchar as facturaimpo,
               null::double precision as incorporado, null::double precision as desperdiciado,
               null::double precision as mermado, null::varchar as tipooperacion, null::varchar as numeropedimento,
               null::timestamp as fechasalida, null::varchar as clavepedimentoexpo, null::varchar as codigosalida,
               null::double precision as cantidadexportada, null::varchar as factura, null::timestamp as fechafactura,
               null::integer as partidaexportacion, null::varchar as fraccionexportacion, null::varchar as anexo,
               null::numeric as valorcomercialexportacion, null::varchar as paisdestinoexportacion,
               null::varchar as descripcionsalida, null::varchar as aduanae, null::varchar as patentee,
               null::varchar as claveumce, null::numeric as pue, null::numeric as valorcomerciale,
               null::varchar as clavepaisde, null::numeric as cantidaddescargadae, null::numeric as valoragregadoe,
               null::numeric as valorcomercialdescargado,
               l.numero_ped::varchar as pedimentoes, l.cve_pedimento::varchar as clavepedimentoes,
               l.clave::varchar as numeropartees, l.clave::varchar as componente,
               extract(month from case when v_todo then l.fecha else l.fecha_ad end)::integer as mes,
               extract(year from case when v_todo then l.fecha else l.fecha_ad end)::integer as anio
          from lineas l
        union all
        select d.n, 1, d.m,
               'DESCARGA', null, null, null, null, null, null, null, null, null, null,
               d.saldo, null, null, null, null, null, null, null, null, null, null, null,
               case when v_todo then d.cantutil else round(coalesce(d.cantutil, 0), 3) end,
               case when v_todo then d.desperdicio else round(coalesce(d.desperdicio, 0), 3) end,
               case when v_todo then d.merma else round(coalesce(d.merma, 0), 3) end,
               d.tipo_operacion, d.documento, d.fecha, d.cve_pedimento, d.clave, d.cantidad, d.factura,
               d.fechafactura,
               case when not v_todo then d.partida end,
               case when v_detalle then rtrim(d.fraccion || ' ' || coalesce(trim(d.nico), ''))
                    when not v_todo then d.fraccion end,
               case when not v_todo then d.anexo end,
               case when not v_todo then d.val_pesos end,
               case when not v_todo then d.pais end,
               case when v_detalle then left(d.descripcion, 150) end,
               case when v_detalle then d.aduana end,
               case when v_detalle then d.agente end,
               case when v_detalle then d.unidad end,
               case when v_detalle then d.val_pesos / nullif(d.cantidad, 0) end,
               case when v_detalle then d.val_pesos end,
               case when v_detalle then d.origen end,
               case when v_detalle then d.descargado end,
               case when v_detalle then d.valoragregado::numeric end,
               case when v_detalle then d.pu * d.descargado end,
               d.documento, d.cve_pedimento, d.clave, d.componente,
               extract(month from d.fecha)::integer, extract(year from d.fecha)::integer
          from descargas d
        union all
        select l.n, k.tipo, 0,
               k.texto, null, null, null, null, null, null, null, null, null, null,
               null, null, null, null, null, null, null, null, null, null, null, null,
               null,
               case k.tipo when 2 then coalesce(x.desperdicio, 0)
                           when 4 then coalesce(r.cantidad, 0)
                           else coalesce(r.cantidad, 0) - coalesce(x.desperdicio, 0) end,
               null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null,
               null, null, null, null, null, null, null, null, null, null, null, null, null, null
          from lineas l
         cross join (values (2, 'Total Desperdicio'), (4, 'Total Desperdicio Regularizado'),
                            (5, 'Pendiente por Regularizar')) k(tipo, texto)
          left join (select d.n, sum(coalesce(d.desperdicio, 0)) as desperdicio
                       from descargas d group by d.n) x on x.n = l.n
          left join (select g.n, sum(coalesce(g.cantidad, 0)) as cantidad
                       from regularizados g group by g.n) r on r.n = l.n
         where not v_todo
        union all
        select g.n, 3, g.m,
               'Descarga Desperdicio', null, null, null, null, null, null, null, null, null, null,
               null, null, null, null, null, null, null, null, null, null, null, null,
               null, coalesce(g.cantidad, 0), null, null, g.documento, g.fecha, g.cve_pedimento, g.clave,
               null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null,
               null, null, null, null, null, null, null, null
          from regularizados g
    )
    select p_sesion, row_number() over (order by f.n, f.tipo, f.m),
           f.tipocolumna, f.pedimentoentrada, f.fechaentrada, f.fechapagoi, f.clavepedimentoentrada, f.noparte,
           f.descripcion, f.cantidad, left(f.fraccion, 20), f.lote, left(f.unidad, 5), f.saldo, left(f.origen, 10),
           left(f.paisorigenimportacion, 10), f.partida, f.valorcomercialimportacion, f.valoraduanalimportacion,
           left(f.aduana, 5), left(f.patente, 5), f.pu, f.cantidadt, left(f.unidadt, 10), left(f.facturaimpo, 50),
           f.incorporado, f.desperdiciado, f.mermado, left(f.tipooperacion, 20), left(f.numeropedimento, 30),
           f.fechasalida, left(f.clavepedimentoexpo, 20), left(f.codigosalida, 50), f.cantidadexportada,
           left(f.factura, 30), f.fechafactura, f.partidaexportacion, left(f.fraccionexportacion, 20), left(f.anexo, 50),
           f.valorcomercialexportacion, left(f.paisdestinoexportacion, 10), f.descripcionsalida, left(f.aduanae, 5),
           left(f.patentee, 5), left(f.claveumce, 5), f.pue, f.valorcomerciale, left(f.clavepaisde, 5),
           f.cantidaddescargadae, f.valoragregadoe, f.valorcomercialdescargado, left(f.pedimentoes, 30),
           left(f.clavepedimentoes, 10), left(f.numeropartees, 50), left(f.componente, 50), f.mes, f.anio
      from filas f;
end;
$$;

-- The history of the declarations whose number contains the text (every one when it is empty),
-- under the caller's connection (or the screen's, for a run on a connection of its own).
create or replace procedure dbo.historiadescargasp(documento varchar(25), sesion integer default pg_backend_pid())
language plpgsql
as $$
begin
    call dbo.historiadescarga_llenar('P', historiadescargasp.documento, null, null, null, historiadescargasp.sesion);
end;
$$;
