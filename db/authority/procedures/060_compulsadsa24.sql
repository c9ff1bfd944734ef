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
-- One statement of many expressions over a year of items: compiling it costs more than it saves,
-- and a merge join would sort the wide rows where a hash of the few conversions does.
set jit = off
set enable_mergejoin = off
set work_mem = '64MB'
as $compulsa$
#variable_conflict use_column
begin
    -- Declaration numbers are digits and blanks: the joins on them compare bytes, which the
    -- case-insensitive collation would make several times dearer on a year of items.
    return query
    -- The view's payment date is a text converted by a function: through the lateral it is
    -- converted once per distinct text (the plan caches it by value), where a filter on the
    -- view's column converts it three times per item.
    with ds_filas as (
        select (v.pedimentoarmado::varchar(50)) collate "C" as ped, d.fecha, v.clavedocumento::varchar(10) as clave,
               v.tipopedimento::varchar(50) as tipoped, dbo.texto_numero(v.secuenciafraccion)::bigint as sec,
               v.fraccion::varchar(10) as fraccion, dbo.texto_numero(v.valordolares)::numeric(18,2) as vd,
               dbo.texto_numero(v.valorcomercial)::numeric(18,0) as vc, dbo.texto_numero(v.valoraduana)::numeric(18,0) as va,
               dbo.texto_numero(v.cantidadumcomercial)::numeric(18,3) as cant, v.unidadmedidacomercial as unidad,
               dbo.texto_numero(v.cantidadumtarifa)::numeric(18,4) as cantt, v.unidadmedidatarifa as unidadt,
               v.paisorigendestino::varchar(20) as paisod, v.paiscompradorvendedor::varchar(20) as paiscv
          from dbo.v_partidas v
          cross join lateral (select v.fecha::date as fecha offset 0) d
         where d.fecha between desde and hasta
    ),
    ds_peds as (select distinct f.ped from ds_filas f),
    ds_gen as (
        select c.pedimentoarmado collate "C" as ped,
               sum(dbo.texto_numero(c.importepago)) filter (where btrim(c.clavecontribucion) = '1') as dta,
               sum(dbo.texto_numero(c.importepago)) filter (where btrim(c.clavecontribucion) = '21') as cnt,
               sum(dbo.texto_numero(c.importepago)) filter (where btrim(c.clavecontribucion) = '15') as prev
          from dbo.conribuciones_generales_ds c
         where c.pedimentoarmado collate "C" in (select p.ped from ds_peds p)
         group by 1
    ),
    -- What belongs to the declaration, found once for all of its items.
    ds_ped as (
        select p.ped, dbo.fechaoriginal(p.ped::varchar(20) collate "default") as original, g.dta, g.cnt, g.prev
          from ds_peds p
          left join ds_gen g on g.ped = p.ped
    ),
    ds_par as (
        select c.ped, c.sec, sum(c.importe) filter (where c.clave = '3') as iva,
               sum(c.importe) filter (where c.clave = '3' and c.forma in ('21', '22')) as ivafp,
               sum(c.importe) filter (where c.clave = '6') as igie
          from (select c.pedimentoarmado collate "C" as ped, dbo.texto_numero(c.secuenciafraccion)::bigint as sec,
                       dbo.texto_numero(c.importepago)::numeric(18,4) as importe, btrim(c.clavecontribucion) as clave,
                       btrim(c.formapago) as forma
                  from dbo.conribuciones_partida_ds c
                 where c.pedimentoarmado collate "C" in (select p.ped from ds_peds p)) c
         group by c.ped, c.sec
    ),
    -- Units are few: each distinct text is validated once and found again by its bytes.
    ds_unidades as (
        select u.unidad, dbo.validunit(u.unidad collate "default")::varchar(10) as valida
          from (select f.unidad collate "C" as unidad from ds_filas f where f.unidad is not null
                union select f.unidadt collate "C" from ds_filas f where f.unidadt is not null) u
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
                       case when f.unidad is null then sd.valida else uc.valida end as unidad, f.cantt,
                       case when f.unidadt is null then sd.valida else ut.valida end as unidadt, f.paisod, f.paiscv,
                       o.dta::numeric(18,4) as dta, o.cnt::numeric(18,4) as cnt, o.prev::numeric(18,4) as prev,
                       c.iva::numeric(18,4) as iva, c.ivafp::numeric(18,4) as ivafp, c.igie::numeric(18,4) as igie
                  from ds_filas f
                  cross join sin_unidad sd
                  left join ds_ped o on o.ped = f.ped
                  left join ds_par c on c.ped = f.ped and c.sec = f.sec
                  left join ds_unidades uc on uc.unidad = f.unidad collate "C"
                  left join ds_unidades ut on ut.unidad = f.unidadt collate "C"
                union all
                select 2, row_number() over (), x.ped, x.fecha, null, null, null, x.sec, 'NO', null, null, null, null, null,
                       sd.valida, null, sd.valida, null, null, null, null, null, null, null, null
                  from imp_extra x cross join sin_unidad sd
                union all
                select 3, row_number() over (), x.ped, x.fecha, null, null, null, x.sec, 'NO', null, null, null, null, null,
                       sd.valida, null, sd.valida, null, null, null, null, null, null, null, null
                  from exp_extra x cross join sin_unidad sd) t
    ),
    -- Every declaration compared: its Annex 24 lines are the candidates.
    peds as (
        select p.ped from ds_peds p
        union select x.ped from imp_extra x
        union select x.ped from exp_extra x
    ),
    -- The Annex 24 lines of the compared declarations, of both directions, with the conversion each
    -- needs: through the materials (incoming, and the regularisations A3, F4 and F5) or the products.
    lineas as (
        select 1 as lado, btrim(i.numero_ped)::varchar(50) collate "C" as ped, p.partida::bigint as sec, p.partidakey as llave,
               i.ipedimentokey as doc, i.fecha::date as fecha, rtrim(i.cve_pedimento)::varchar(50) as cve,
               i.dta::numeric(18,4) as dta, i.cnt::numeric(18,4) as cnt, i.prevalidacion::numeric(18,4) as prev,
               dbo.fraccion_texto(p.fraccion) as fraccion, dbo.fraccion_texto(p.unidad) as unidad,
               dbo.fraccion_texto(p.unidadt) as unidadt, p.val_dolares as vd, p.val_comercial::numeric as vc,
               p.val_aduanal as va, p.cantidad, p.cantidadt::numeric as cantt, p.montoiva::numeric as iva,
               p.montoigi::numeric as igi, p.fpiva, p.origen as paisod, p.paisvendedor as paiscv, 1 as via,
               coalesce(p.unidad, '') collate "C" as cunidad, coalesce(p.clave, '') collate "C" as cclave
          from dbo.importaciones i
          join dbo.partidas p on p.importacionlink = i.ipedimentokey
         where btrim(i.numero_ped)::varchar(50) collate "C" in (select d.ped from peds d)
        union all
        select 2, btrim(s.documento)::varchar(50) collate "C", ps.partida::bigint, ps.psalidakey, s.salidakey, s.fecha::date,
               rtrim(s.cve_pedimento)::varchar(50), s.dta::numeric(18,4), s.cnt::numeric(18,4), s.prev::numeric(18,4),
               dbo.fraccion_texto(ps.fraccion), dbo.fraccion_texto(ps.unidad), dbo.fraccion_texto(ps.unidadt),
               ps.val_dolares, ps.val_pesos, ps.valoraduanacr,
               ps.cantidad, ps.cantidadt::numeric, ps.montoiva::numeric, ps.montoigi::numeric, ps.fpiva,
               ps.paisd, ps.paisc, case when rtrim(s.cve_pedimento) in ('A3', 'F4', 'F5') then 1 else 2 end,
               coalesce(ps.unidad, '') collate "C", coalesce(ps.clave, '') collate "C"
          from dbo.salidas s
          join dbo.psalidas ps on ps.salidalink = s.salidakey
         where btrim(s.documento)::varchar(50) collate "C" in (select d.ped from peds d)
           and ps.partida = round(ps.partida)
    ),
    -- Per item and direction, in one pass: the sums, and the header, countries, listed values and
    -- conversion of its first line (an item's one line, most often).
    items as (
        select l.lado, l.ped, l.sec, count(*) as lineas,
               sum(l.vd) as vd, sum(l.vc) as vc, sum(l.va) as va, sum(l.cantidad) as cantidad, sum(l.cantt) as cantt,
               sum(l.iva) as iva, sum(l.igi) as igi, sum(l.iva) filter (where l.fpiva in (21, 22)) as ivafp,
               min(l.fecha) filter (where l.n = 1) as fecha, max(l.cve) filter (where l.n = 1) as cve,
               max(l.dta) filter (where l.n = 1) as dta, max(l.cnt) filter (where l.n = 1) as cnt,
               max(l.prev) filter (where l.n = 1) as prev, max(l.paisod) filter (where l.n = 1) as paisod,
               max(l.paiscv) filter (where l.n = 1) as paiscv, max(l.fraccion) filter (where l.n = 1) as lf,
               max(l.unidad) filter (where l.n = 1) as lu, max(l.unidadt) filter (where l.n = 1) as lut,
               max(l.via) filter (where l.n = 1) as via, max(l.cunidad) filter (where l.n = 1) as unidad,
               max(l.cclave) filter (where l.n = 1) as clave
          from (select l.*, row_number() over (partition by l.lado, l.ped, l.sec order by l.doc, l.llave) as n
                  from lineas l) l
         group by l.lado, l.ped, l.sec
    ),
    -- An item of several lines lists each distinct value once; its lines may share one conversion.
    listas as (
        select l.lado, l.ped, l.sec,
               string_agg(distinct l.fraccion, '') as lf,
               string_agg(distinct l.unidad, '') as lu,
               string_agg(distinct l.unidadt, '') as lut,
               min(l.via) = max(l.via) and min(l.cunidad) = max(l.cunidad) and min(l.cclave) = max(l.cclave) as una
          from lineas l
          join items m on m.lado = l.lado and m.ped = l.ped and m.sec = l.sec and m.lineas > 1
         group by l.lado, l.ped, l.sec
    ),
    -- Each row beside its item of each direction; an outgoing item speaks for the row over an
    -- incoming one.
    juntas as (
        select f.*, si.lado as lado_i, se.lado as lado_e,
               (coalesce(coalesce(xi.lf, si.lf), '') || coalesce(coalesce(xe.lf, se.lf), ''))::varchar(50) as a_fraccion,
               (coalesce(coalesce(xi.lu, si.lu), '') || coalesce(coalesce(xe.lu, se.lu), ''))::varchar(50) as a_unidad,
               (coalesce(coalesce(xi.lut, si.lut), '') || coalesce(coalesce(xe.lut, se.lut), ''))::varchar(50) as a_unidadt,
               case when se.lado is null then si.lado else se.lado end as a_lado,
               case when se.lado is null then si.fecha else se.fecha end as a_fecha,
               case when se.lado is null then si.cve else se.cve end::varchar(50) as a_cve,
               case when se.lado is null then si.vd else se.vd end::numeric(18,2) as a_vd,
               case when se.lado is null then si.vc else se.vc end::numeric(18,0) as a_vc,
               case when se.lado is null then si.va else se.va end::numeric(18,0) as a_va,
               case when se.lado is null then si.cantidad else se.cantidad end::numeric(18,3) as a_cant,
               case when se.lado is null then si.cantt else se.cantt end::numeric(18,4) as a_cantt,
               case when se.lado is null then si.iva else se.iva end::numeric(18,4) as a_iva,
               case when se.lado is null then si.ivafp else se.ivafp end::numeric(18,4) as a_ivafp,
               case when se.lado is null then si.igi else se.igi end::numeric(18,4) as a_igie,
               case when se.lado is null then si.dta else se.dta end as a_dta,
               case when se.lado is null then si.cnt else se.cnt end as a_cnt,
               case when se.lado is null then si.prev else se.prev end as a_prev,
               case when se.lado is null then si.paisod else se.paisod end::varchar(20) as a_paisod,
               case when se.lado is null then si.paiscv else se.paiscv end::varchar(20) as a_paiscv,
               case when se.lado is null then si.lineas = 1 or xi.una else se.lineas = 1 or xe.una end as a_una,
               case when se.lado is null then si.via else se.via end as a_via,
               case when se.lado is null then si.unidad else se.unidad end as a_cunidad,
               case when se.lado is null then si.clave else se.clave end as a_cclave,
               coalesce(f.unidad, '') collate "C" as destino
          from filas f
          left join items si on si.lado = 1 and si.ped = f.ped and si.sec = f.sec
          left join items se on se.lado = 2 and se.ped = f.ped and se.sec = f.sec
          left join listas xi on xi.lado = 1 and xi.ped = f.ped and xi.sec = f.sec
          left join listas xe on xe.lado = 2 and xe.ped = f.ped and xe.sec = f.sec
    ),
    -- The conversion factor of each row: the average over its item's lines of the factor from the
    -- line's unit to the Data Stage's; when the lines agree, their one factor. Each distinct
    -- conversion is looked up once.
    mezcladas as (
        select j.llave, l.via, l.cunidad as unidad, j.destino, l.cclave as clave, count(*) as n
          from juntas j
          join lineas l on l.lado = j.a_lado and l.ped = j.ped and l.sec = j.sec
         where not j.a_una
         group by j.llave, l.via, l.cunidad, j.destino, l.cclave
    ),
    conversiones as materialized (
        select c.via, c.unidad, c.destino, c.clave,
               case when c.via = 1
                    then dbo.factor(nullif(c.unidad, '') collate "default", nullif(c.destino, '') collate "default",
                                    nullif(c.clave, '') collate "default")
                    else dbo.factorpt(nullif(c.unidad, '') collate "default", nullif(c.destino, '') collate "default",
                                      nullif(c.clave, '') collate "default") end as factor
          from (select j.a_via as via, j.a_cunidad as unidad, j.destino, j.a_cclave as clave from juntas j where j.a_una
                union
                select m.via, m.unidad, m.destino, m.clave from mezcladas m) c
    ),
    mezclas as (
        select m.llave, sum(cv.factor * m.n) / sum(m.n) as factor
          from mezcladas m
          join conversiones cv on cv.via = m.via and cv.unidad = m.unidad and cv.destino = m.destino and cv.clave = m.clave
         group by m.llave
    ),
    convertidas as (
        select j.*, case when j.a_lado is null then 'NO' else 'SI' end::varchar(2) as a24,
               case when j.a_lado is null then null else j.unidad end::varchar(50) as a_unidad_conv,
               x.factor as a_factor, (j.a_cant / coalesce(nullif(x.factor, 0), 1))::numeric(18,3) as a_cant_conv
          from juntas j
          left join conversiones cv on j.a_una and cv.via = j.a_via and cv.unidad = j.a_cunidad
                                   and cv.destino = j.destino and cv.clave = j.a_cclave
          left join mezclas m on not j.a_una and m.llave = j.llave
          cross join lateral (select (case when j.a_una then cv.factor else m.factor end)::numeric(18,4) as factor) x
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
           -- An item that Annex 24 lacks has no unit to differ from.
           (case when coalesce(c.a_factor, 0) = 0 and c.a24 = 'SI' and c.unidad <> c.a_unidad then 'ERROR' else 'OK' end)::varchar(10),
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
