-- PROCESO DE COMPULSA 2020
-- The Data Stage extract of a period against the declarations captured in Annex 24, item by
-- item: every value of both sources and a status "OK" or "ERROR" per compared aspect. One
-- statement over the whole period; the unit and date functions run once per distinct value, never
-- per item. The reconciliation screen compares this text with the installed one and installs it.
create or replace function dbo.pr_compulsadsa24(desde timestamp, hasta timestamp, pedimento varchar(50), tipo varchar(10))
returns table (
    compulsa_dsa24_key bigint, pedimentoarmado varchar(50), fecha date,
    ds_fecha_original date, a24_fecha date, status_fecha varchar(10),
    clavedocumento varchar(10), a24_clave_pedimento varchar(50), status_clave_pedimento varchar(10),
    ds_tipopedimento varchar(50), secuencia bigint, ds varchar(2), a24 varchar(2),
    ds_fraccion varchar(10), a24_fraccion varchar(50), status_fraccion varchar(10),
    ds_valordolares numeric(18,2), a24_valordolares numeric(18,2), status_valordolares varchar(10),
    ds_valorcomercial numeric(18,0), a24_valorcomercial numeric(18,0), status_valorcomercial varchar(10),
    ds_valoraduana numeric(18,0), a24_valoraduana numeric(18,0), status_valoraduana varchar(10),
    ds_cantidad numeric(18,3), a24_factor_unidad numeric(18,4), a24_cantidad_convertida numeric(18,3),
    a24_cantidad numeric(18,3), status_cantidad varchar(10),
    ds_unidad varchar(10), a24_unidad varchar(50), a24_unidad_factor_conv varchar(50), status_unidad varchar(10),
    ds_cantidadt numeric(18,4), a24_cantidadt numeric(18,4), status_cantidadt varchar(10),
    ds_unidadt varchar(10), a24_unidadt varchar(50), status_unidadt varchar(10),
    ds_dta numeric(18,4), a24_dta numeric(18,4), status_dta varchar(10),
    ds_cnt numeric(18,4), a24_cnt numeric(18,4), status_cnt varchar(10),
    ds_prev numeric(18,4), a24_prev numeric(18,4), status_prev varchar(10),
    ds_iva numeric(18,4), a24_iva numeric(18,4), status_iva varchar(10),
    "DS_IVA_FP21/22" numeric(18,4), "A24_IVA_FP21/22" numeric(18,4), "STATUS_IVA_FP21/22" varchar(10),
    ds_igie numeric(18,4), a24_igie numeric(18,4), status_igie varchar(10),
    a24_paisod varchar(20), ds_paisod varchar(20), status_paisod varchar(10),
    a24_paiscv varchar(20), ds_paiscv varchar(20), status_paiscv varchar(10))
language plpgsql stable
set search_path = dbo, public, pg_temp
as $compulsa$
#variable_conflict use_column
begin
    -- Declaration numbers are digits and blanks: the joins on them compare bytes, which the
    -- case-insensitive collation would make several times dearer on a year of items.
    return query
    with ds_filas as (
        select (v.pedimentoarmado::varchar(50)) collate "C" as ped, v.fecha::date as fecha, v.clavedocumento::varchar(10) as clave,
               v.tipopedimento::varchar(50) as tipoped, dbo.texto_numero(v.secuenciafraccion)::bigint as sec,
               v.fraccion::varchar(10) as fraccion, dbo.texto_numero(v.valordolares)::numeric(18,2) as vd,
               dbo.texto_numero(v.valorcomercial)::numeric(18,0) as vc, dbo.texto_numero(v.valoraduana)::numeric(18,0) as va,
               dbo.texto_numero(v.cantidadumcomercial)::numeric(18,3) as cant, v.unidadmedidacomercial as unidad,
               dbo.texto_numero(v.cantidadumtarifa)::numeric(18,4) as cantt, v.unidadmedidatarifa as unidadt,
               v.paisorigendestino::varchar(20) as paisod, v.paiscompradorvendedor::varchar(20) as paiscv
          from dbo.v_partidas v
         where v.fecha::date between desde and hasta
    ),
    ds_peds as (select distinct f.ped from ds_filas f),
    ds_orig as (select p.ped, dbo.fechaoriginal(p.ped::varchar(20) collate "default") as original from ds_peds p),
    ds_gen as (
        select c.pedimentoarmado collate "C" as ped,
               sum(dbo.texto_numero(c.importepago)) filter (where btrim(c.clavecontribucion) = '1') as dta,
               sum(dbo.texto_numero(c.importepago)) filter (where btrim(c.clavecontribucion) = '21') as cnt,
               sum(dbo.texto_numero(c.importepago)) filter (where btrim(c.clavecontribucion) = '15') as prev
          from dbo.conribuciones_generales_ds c
         where c.pedimentoarmado collate "C" in (select p.ped from ds_peds p)
         group by 1
    ),
    ds_par as (
        select c.pedimentoarmado collate "C" as ped, dbo.texto_numero(c.secuenciafraccion)::bigint as sec,
               sum(dbo.texto_numero(c.importepago)::numeric(18,4)) filter (where btrim(c.clavecontribucion) = '3') as iva,
               sum(dbo.texto_numero(c.importepago)::numeric(18,4))
                   filter (where btrim(c.clavecontribucion) = '3' and btrim(c.formapago) in ('21', '22')) as ivafp,
               sum(dbo.texto_numero(c.importepago)::numeric(18,4)) filter (where btrim(c.clavecontribucion) = '6') as igie
          from dbo.conribuciones_partida_ds c
         where c.pedimentoarmado collate "C" in (select p.ped from ds_peds p)
         group by 1, 2
    ),
    ds_unidades as (
        select u.unidad, dbo.validunit(u.unidad)::varchar(10) as valida
          from (select distinct f.unidad from ds_filas f union select distinct f.unidadt from ds_filas f) u
    ),
    -- The unit check runs over every row: a row without Data Stage has the catalogue's unknown unit.
    sin_unidad as (select dbo.validunit(null)::varchar(10) as valida),
    imp_extra as (
        select btrim(i.numero_ped)::varchar(50) collate "C" as ped, i.fecha::date as fecha, p.partida::bigint as sec
          from dbo.importaciones i
          join dbo.partidas p on p.importacionlink = i.ipedimentokey
         where coalesce(rtrim(i.cve_pedimento), '') not in ('CT', 'FACT')
           and i.fecha between desde and hasta
           and not exists (select 1 from ds_peds d where d.ped = btrim(i.numero_ped) collate "C")
    ),
    exp_extra as (
        select btrim(s.documento)::varchar(50) collate "C" as ped, s.fecha::date as fecha, ps.partida::bigint as sec
          from dbo.salidas s
          join dbo.psalidas ps on ps.salidalink = s.salidakey
         where coalesce(rtrim(s.cve_pedimento), '') not in ('CT', 'FACT')
           and s.fecha between desde and hasta
           and not exists (select 1 from ds_peds d where d.ped = btrim(s.documento) collate "C")
           and not exists (select 1 from imp_extra x where x.ped = btrim(s.documento) collate "C")
    ),
    filas as (
        select row_number() over (order by t.orden, t.ped collate "C", t.sec, t.n) as llave, t.*
          from (select 1 as orden, row_number() over () as n, f.ped, f.fecha, o.original, f.clave, f.tipoped, f.sec,
                       'SI'::varchar(2) as ds, f.fraccion, f.vd, f.vc, f.va, f.cant,
                       uc.valida as unidad, f.cantt, ut.valida as unidadt, f.paisod, f.paiscv,
                       g.dta::numeric(18,4) as dta, g.cnt::numeric(18,4) as cnt, g.prev::numeric(18,4) as prev,
                       c.iva::numeric(18,4) as iva, c.ivafp::numeric(18,4) as ivafp, c.igie::numeric(18,4) as igie
                  from ds_filas f
                  left join ds_orig o on o.ped = f.ped
                  left join ds_gen g on g.ped = f.ped
                  left join ds_par c on c.ped = f.ped and c.sec = f.sec
                  left join ds_unidades uc on uc.unidad is not distinct from f.unidad
                  left join ds_unidades ut on ut.unidad is not distinct from f.unidadt
                union all
                select 2, row_number() over (), x.ped, x.fecha, null, null, null, x.sec, 'NO', null, null, null, null, null,
                       sd.valida, null, sd.valida, null, null, null, null, null, null, null, null
                  from imp_extra x cross join sin_unidad sd
                union all
                select 3, row_number() over (), x.ped, x.fecha, null, null, null, x.sec, 'NO', null, null, null, null, null,
                       sd.valida, null, sd.valida, null, null, null, null, null, null, null, null
                  from exp_extra x cross join sin_unidad sd) t
    ),
    claves as (select distinct f.ped, f.sec from filas f),
    -- The Annex 24 lines of the compared items, of both directions.
    lineas as (
        select 1 as lado, btrim(i.numero_ped)::varchar(50) collate "C" as ped, p.partida::bigint as sec, p.partidakey as llave,
               i.ipedimentokey as doc, i.fecha::date as fecha, rtrim(i.cve_pedimento)::varchar(50) as cve,
               i.dta::numeric(18,4) as dta, i.cnt::numeric(18,4) as cnt, i.prevalidacion::numeric(18,4) as prev,
               p.fraccion, p.unidad, p.unidadt, p.clave, p.val_dolares as vd, p.val_comercial::numeric as vc,
               p.val_aduanal as va, p.cantidad, p.cantidadt::numeric as cantt, p.montoiva::numeric as iva,
               p.montoigi::numeric as igi, p.fpiva, p.origen as paisod, p.paisvendedor as paiscv
          from dbo.importaciones i
          join dbo.partidas p on p.importacionlink = i.ipedimentokey
          join claves k on k.ped = btrim(i.numero_ped) collate "C" and k.sec = p.partida
        union all
        select 2, btrim(s.documento)::varchar(50) collate "C", ps.partida::bigint, ps.psalidakey, s.salidakey, s.fecha::date,
               rtrim(s.cve_pedimento)::varchar(50), s.dta::numeric(18,4), s.cnt::numeric(18,4), s.prev::numeric(18,4),
               ps.fraccion, ps.unidad, ps.unidadt, ps.clave, ps.val_dolares, ps.val_pesos, ps.valoraduanacr,
               ps.cantidad, ps.cantidadt::numeric, ps.montoiva::numeric, ps.montoigi::numeric, ps.fpiva,
               ps.paisd, ps.paisc
          from dbo.salidas s
          join dbo.psalidas ps on ps.salidalink = s.salidakey
          join claves k on k.ped = btrim(s.documento) collate "C" and k.sec = ps.partida
    ),
    -- Per item and direction: the sums, and the header and countries of its first line.
    sumas as (
        select l.lado, l.ped, l.sec, count(*) as n,
               sum(l.vd) as vd, sum(l.vc) as vc, sum(l.va) as va, sum(l.cantidad) as cantidad, sum(l.cantt) as cantt,
               sum(l.iva) as iva, sum(l.igi) as igi, sum(l.iva) filter (where l.fpiva in (21, 22)) as ivafp,
               min(dbo.fraccion_texto(l.fraccion)) as lf, min(dbo.fraccion_texto(l.unidad)) as lu,
               min(dbo.fraccion_texto(l.unidadt)) as lut
          from lineas l
         group by l.lado, l.ped, l.sec
    ),
    primeras as (
        select distinct on (l.lado, l.ped, l.sec) l.lado, l.ped, l.sec, l.fecha, l.cve, l.dta, l.cnt, l.prev,
               l.paisod, l.paiscv
          from lineas l
         order by l.lado, l.ped, l.sec, l.doc, l.llave
    ),
    -- An item of several lines lists each distinct value once (one line: its own value).
    listas as (
        select l.lado, l.ped, l.sec,
               string_agg(distinct dbo.fraccion_texto(l.fraccion), '') as lf,
               string_agg(distinct dbo.fraccion_texto(l.unidad), '') as lu,
               string_agg(distinct dbo.fraccion_texto(l.unidadt), '') as lut
          from lineas l
          join sumas m on m.lado = l.lado and m.ped = l.ped and m.sec = l.sec and m.n > 1
         group by l.lado, l.ped, l.sec
    ),
    items as (
        select m.lado, m.ped, m.sec, m.vd, m.vc, m.va, m.cantidad, m.cantt, m.iva, m.igi, m.ivafp,
               coalesce(x.lf, m.lf) as lf, coalesce(x.lu, m.lu) as lu, coalesce(x.lut, m.lut) as lut,
               p.fecha, p.cve, p.dta, p.cnt, p.prev, p.paisod, p.paiscv
          from sumas m
          join primeras p on p.lado = m.lado and p.ped = m.ped and p.sec = m.sec
          left join listas x on x.lado = m.lado and x.ped = m.ped and x.sec = m.sec
    ),
    -- The conversion factor of each item: the average over its lines of the factor from the line's
    -- unit to the Data Stage's, through the materials (incoming, and the regularisations A3, F4 and
    -- F5) or the products (other outgoing lines); each distinct conversion is looked up once.
    grupos as (
        select f.llave, l.lado, case when l.lado = 1 or l.cve in ('A3', 'F4', 'F5') then 1 else 2 end as via,
               coalesce(l.unidad, '') as unidad, coalesce(f.unidad, '') as destino, coalesce(l.clave, '') as clave,
               count(*) as n
          from filas f
          join lineas l on l.ped = f.ped and l.sec = f.sec
         group by f.llave, l.lado, 3, 4, 5, 6
    ),
    conversiones as materialized (
        select c.via, c.unidad, c.destino, c.clave,
               case when c.via = 1 then dbo.factor(nullif(c.unidad, ''), nullif(c.destino, ''), nullif(c.clave, ''))
                    else dbo.factorpt(nullif(c.unidad, ''), nullif(c.destino, ''), nullif(c.clave, '')) end as factor
          from (select distinct g.via, g.unidad, g.destino, g.clave from grupos g) c
    ),
    factores as (
        select g.llave, g.lado, sum(cv.factor * g.n) / sum(g.n) as factor
          from grupos g
          join conversiones cv on cv.via = g.via and cv.unidad = g.unidad and cv.destino = g.destino and cv.clave = g.clave
         group by g.llave, g.lado
    ),
    comparadas as (
        select f.llave, f.ped, f.fecha, f.original, f.clave, f.tipoped, f.sec, f.ds,
               case when a.lado is null then 'NO' else 'SI' end::varchar(2) as a24,
               f.fraccion, f.vd, f.vc, f.va, f.cant, f.unidad, f.cantt, f.unidadt, f.paisod, f.paiscv,
               f.dta, f.cnt, f.prev, f.iva, f.ivafp, f.igie,
               a.fecha as a_fecha, a.cve::varchar(50) as a_cve,
               (coalesce(si.lf, '') || coalesce(se.lf, ''))::varchar(50) as a_fraccion,
               (coalesce(si.lu, '') || coalesce(se.lu, ''))::varchar(50) as a_unidad,
               (coalesce(si.lut, '') || coalesce(se.lut, ''))::varchar(50) as a_unidadt,
               a.vd::numeric(18,2) as a_vd, a.vc::numeric(18,0) as a_vc, a.va::numeric(18,0) as a_va,
               a.cantidad::numeric(18,3) as a_cant, a.cantt::numeric(18,4) as a_cantt,
               a.iva::numeric(18,4) as a_iva, a.ivafp::numeric(18,4) as a_ivafp, a.igi::numeric(18,4) as a_igie,
               a.dta as a_dta, a.cnt as a_cnt, a.prev as a_prev,
               a.paisod::varchar(20) as a_paisod, a.paiscv::varchar(20) as a_paiscv,
               fx.factor::numeric(18,4) as a_factor,
               case when a.lado is null then null else f.unidad end::varchar(50) as a_unidad_conv
          from filas f
          left join items si on si.lado = 1 and si.ped = f.ped and si.sec = f.sec
          left join items se on se.lado = 2 and se.ped = f.ped and se.sec = f.sec
          -- An outgoing line of the item speaks for it over an incoming one.
          left join lateral (select * from (values (se.lado, se.fecha, se.cve, se.vd, se.vc, se.va, se.cantidad, se.cantt,
                                                    se.iva, se.ivafp, se.igi, se.dta, se.cnt, se.prev, se.paisod, se.paiscv),
                                                   (si.lado, si.fecha, si.cve, si.vd, si.vc, si.va, si.cantidad, si.cantt,
                                                    si.iva, si.ivafp, si.igi, si.dta, si.cnt, si.prev, si.paisod, si.paiscv))
                                     v(lado, fecha, cve, vd, vc, va, cantidad, cantt, iva, ivafp, igi, dta, cnt, prev, paisod, paiscv)
                              where v.lado is not null order by v.lado desc limit 1) a on true
          left join factores fx on fx.llave = f.llave and fx.lado = a.lado
    ),
    convertidas as (
        select c.*, (c.a_cant / coalesce(nullif(c.a_factor, 0), 1))::numeric(18,3) as a_cant_conv from comparadas c
    )
    select c.llave, c.ped, c.fecha,
           c.original, c.a_fecha,
           (case when coalesce(c.original, c.fecha) = coalesce(c.a_fecha, current_date) then 'OK' else 'ERROR' end)::varchar(10),
           c.clave, c.a_cve,
           (case when coalesce(c.clave, '') = coalesce(c.a_cve, '') then 'OK' else 'ERROR' end)::varchar(10),
           c.tipoped, c.sec, c.ds, c.a24,
           c.fraccion, c.a_fraccion,
           (case when btrim(c.fraccion) = btrim(c.a_fraccion) then 'OK' else 'ERROR' end)::varchar(10),
           c.vd, c.a_vd, (case when coalesce(c.vd, 0) - coalesce(c.a_vd, 0) = 0 then 'OK' else 'ERROR' end)::varchar(10),
           c.vc, c.a_vc, (case when coalesce(c.vc, 0) - coalesce(c.a_vc, 0) = 0 then 'OK' else 'ERROR' end)::varchar(10),
           c.va, c.a_va, (case when coalesce(c.va, 0) - coalesce(c.a_va, 0) = 0 then 'OK' else 'ERROR' end)::varchar(10),
           c.cant, c.a_factor, c.a_cant_conv, c.a_cant,
           (case when coalesce(c.cant, 0) - coalesce(c.a_cant_conv, 0) = 0 then 'OK' else 'ERROR' end)::varchar(10),
           c.unidad, c.a_unidad, c.a_unidad_conv,
           (case when coalesce(c.a_factor, 0) = 0 and c.unidad <> c.a_unidad then 'ERROR' else 'OK' end)::varchar(10),
           c.cantt, c.a_cantt, (case when coalesce(c.cantt, 0) - coalesce(c.a_cantt, 0) = 0 then 'OK' else 'ERROR' end)::varchar(10),
           c.unidadt, c.a_unidadt, (case when c.unidadt = c.a_unidadt then 'OK' else 'ERROR' end)::varchar(10),
           c.dta, c.a_dta, (case when abs(coalesce(c.dta, 0) - coalesce(c.a_dta, 0)) <= 1 then 'OK' else 'ERROR' end)::varchar(10),
           c.cnt, c.a_cnt, (case when abs(coalesce(c.cnt, 0) - coalesce(c.a_cnt, 0)) <= 1 then 'OK' else 'ERROR' end)::varchar(10),
           c.prev, c.a_prev, (case when abs(coalesce(c.prev, 0) - coalesce(c.a_prev, 0)) <= 1 then 'OK' else 'ERROR' end)::varchar(10),
           c.iva, c.a_iva, (case when abs(coalesce(c.iva, 0) - coalesce(c.a_iva, 0)) <= 1 then 'OK' else 'ERROR' end)::varchar(10),
           c.ivafp, c.a_ivafp, (case when abs(coalesce(c.ivafp, 0) - coalesce(c.a_ivafp, 0)) <= 1 then 'OK' else 'ERROR' end)::varchar(10),
           c.igie, c.a_igie, (case when abs(coalesce(c.igie, 0) - coalesce(c.a_igie, 0)) <= 1 then 'OK' else 'ERROR' end)::varchar(10),
           c.a_paisod, c.paisod, (case when c.a_paisod = c.paisod then 'OK' else 'ERROR' end)::varchar(10),
           c.a_paiscv, c.paiscv, (case when c.a_paiscv = c.paiscv then 'OK' else 'ERROR' end)::varchar(10)
      from convertidas c
     order by c.fecha, c.ped collate "C", c.llave;
end
$compulsa$;
