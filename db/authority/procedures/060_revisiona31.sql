-- The value discharge of the Annex 31 review: every filed 03 record consumes, oldest first, the
-- remaining value of the entries of its fraction and asset flag dated by the end of its period.
-- Each run starts from the entries' full values, so it can be repeated. numeric throughout.

-- The review's loads, runs, comparisons and import rewrite the same company-wide tables: each
-- takes this lock first, inside its transaction. A second workstation is told at once and
-- writes nothing.
create or replace function dbo.a31_candado()
returns void
language plpgsql volatile
as $$
begin
    perform dbo.carga_candado('anexo 31');
end;
$$;

-- A filed year the period dates can be built from: four digits. A record of another year is
-- left out of the run and the comparisons, so it never stops the others.
create or replace function dbo.a31_ejercicio_valido(p_ejercicio varchar)
returns boolean
language sql immutable
as $$ select coalesce(btrim(p_ejercicio), '') collate "C" ~ '^[0-9]{4}$' $$;

-- One 03 record: the entries in date order, each giving what is still asked of it; set-based
-- over the running sum of the balances before it. A value that is not positive consumes nothing.
create or replace procedure dbo.a31_saldos(fkey integer, fraccion varchar, fecha timestamp, esaf varchar, valor numeric)
language plpgsql
as $$
declare
    v_valor numeric(18,4) := coalesce(a31_saldos.valor, 0);
    v_descargo numeric(18,4) := 0;
begin
    if v_valor > 0 then
        with candidatas as (
            select e.entradaskey, e.fecha, e.saldo,
                   coalesce(sum(e.saldo) over (order by e.fecha, e.entradaskey
                                               rows between unbounded preceding and 1 preceding), 0) as antes
              from dbo.a31_entradas e
             where e.descarga = 'SI'
               and e.fecha <= a31_saldos.fecha
               and e.saldo > 0
               and e.fracccion = a31_saldos.fraccion
               and e.esaf = a31_saldos.esaf
        ), consumos as (
            select c.entradaskey, c.fecha, least(c.saldo, v_valor - c.antes) as consumo
              from candidatas c
             where c.antes < v_valor
        ), escritas as (
            insert into dbo.a31_descargas (entradalink, fraccion, valordescargado, a31_fraccionlink)
            select k.entradaskey, a31_saldos.fraccion, k.consumo, a31_saldos.fkey
              from consumos k
             order by k.fecha, k.entradaskey
            returning entradalink, valordescargado
        ), bajadas as (
            update dbo.a31_entradas e
               set saldo = e.saldo - w.valordescargado
              from escritas w
             where e.entradaskey = w.entradalink
            returning w.valordescargado
        )
        select coalesce(sum(b.valordescargado), 0) into v_descargo from bajadas b;
    end if;

    insert into dbo.a31_trazo (fraccion, valorcomercial, descargo, falto, a31_fraccionkey)
    values (a31_saldos.fraccion, a31_saldos.valor, v_descargo, v_valor - v_descargo, a31_saldos.fkey);
end;
$$;

-- The whole run: every 03 record whose period the period list holds, by year and then by the
-- month its period starts in.
create or replace procedure dbo.descargas_a31()
language plpgsql
as $$
declare
    r record;
begin
    perform dbo.a31_candado();
    delete from dbo.a31_trazo;
    delete from dbo.a31_descargas;
    update dbo.a31_entradas set saldo = valocomercial;

    for r in
        select d.a31_fraccionkey, d.fraccion, d.af, d.valor,
               case when dbo.a31_ejercicio_valido(d.ejercicio) then (dbo.fechasperiodo(d.ejercicio, d.periodo)).hasta end as hasta
          from dbo.a31_descargasf d
          join lateral (select min(l.linea) as linea from dbo.listadoperiodo l where l.clave = d.periodo) l on l.linea is not null
         where dbo.a31_ejercicio_valido(d.ejercicio)
         order by d.ejercicio collate "C", l.linea, d.a31_fraccionkey
    loop
        call dbo.a31_saldos(r.a31_fraccionkey::integer, r.fraccion, r.hasta, r.af, r.valor);
    end loop;
end;
$$;

-- The balance history of every consumed entry: its head row with its current balance, then each
-- consumption rounded to cents with the running balance of those rounded consumptions.
create or replace procedure dbo.descagara31()
language plpgsql
as $$
begin
    perform dbo.a31_candado();
    delete from dbo.a31_historiadescargas;

    insert into dbo.a31_historiadescargas (origen, pedimentoarmado, fecha, fracccion, valocomercial, valorsaldo,
                                           periodo, ejercicio, valord, clavepedimento)
    select h.origen, h.pedimentoarmado, h.fecha, h.fracccion, h.valocomercial, h.valorsaldo,
           h.periodo, h.ejercicio, h.valord, h.clavepedimento
      from (
        select case when e.tipooperacion in ('01', '09') then 'II' else 'DS' end as origen,
               e.pedimentoarmado, e.fecha, e.fracccion, e.valocomercial, e.saldo as valorsaldo,
               null::integer as periodo, null::integer as ejercicio, null::numeric as valord, null::varchar as clavepedimento,
               e.fecha as orden_fecha, e.entradaskey as orden_entrada, 0::bigint as orden_consumo
          from dbo.a31_entradas e
         where exists (select 1 from dbo.a31_descargas d where d.entradalink = e.entradaskey)
        union all
        select case when e.tipooperacion in ('01', '09') then 'II' else 'DS' end,
               e.pedimentoarmado, e.fecha, e.fracccion, null,
               round(e.valocomercial - sum(round(d.valordescargado, 2))
                                          over (partition by e.entradaskey order by d.a31_descargakey), 2),
               case when f.periodo collate "C" ~ '^ *[0-9]{1,9} *$' then trim(f.periodo)::integer end,
               case when f.ejercicio collate "C" ~ '^ *[0-9]{1,9} *$' then trim(f.ejercicio)::integer end,
               round(d.valordescargado, 2), f.clavepedimento,
               e.fecha, e.entradaskey, d.a31_descargakey
          from dbo.a31_descargas d
          join dbo.a31_entradas e on e.entradaskey = d.entradalink
          left join dbo.a31_descargasf f on f.a31_fraccionkey = d.a31_fraccionlink
      ) h
     order by h.orden_fecha, h.orden_entrada, h.orden_consumo;
end;
$$;

-- The dates of a filed period as the comparison takes them: a period starting in January 2017
-- starts on the certification start (the first fechavigencia, 1 January 2015 when none).
create or replace function dbo.a31_fechascomparativa(p_ejercicio varchar, p_periodo varchar,
                                                     out desde timestamp, out hasta timestamp)
language plpgsql stable
as $$
begin
    select f.desde, f.hasta into desde, hasta from dbo.fechasperiodo(p_ejercicio, p_periodo) f;
    if desde >= timestamp '2017-01-01' and desde < timestamp '2017-02-01' then
        desde := coalesce((select g.fechavigencia from dbo.datosgenerales g
                            where g.fechavigencia is not null order by g.fechavigencia limit 1),
                          timestamp '2015-01-01');
    end if;
end;
$$;

-- The filed values per fraction, year and period against the values of the Annex 24 discharges
-- of the outgoing documents of the same period, and their differences.
create or replace procedure dbo.comparativadescarga31()
language plpgsql
as $$
begin
    perform dbo.a31_candado();
    delete from dbo.descarga31;
    delete from dbo.comparativa31;
    delete from dbo.diferenciasa31;

    insert into dbo.descarga31 (fraccion, valor, periodo, unico, ejercicio)
    select d.fraccion, sum(d.valor), d.periodo, d.fraccion || '-' || d.periodo || '-' || d.ejercicio, d.ejercicio
      from dbo.a31_descargasf d
     where dbo.a31_ejercicio_valido(d.ejercicio)
     group by d.fraccion, d.periodo, d.ejercicio;

    insert into dbo.comparativa31 (fraccion, valor, periodo, unico, ejercicio)
    select left(p.fraccion, 8), sum(trunc(p.val_comercial::numeric * (coalesce(x.cantutil, 0) + coalesce(x.merma, 0)) / p.cantidad, 2)),
           q.periodo, left(p.fraccion, 8) || '-' || q.periodo || '-' || q.ejercicio, q.ejercicio
      from (select distinct d.ejercicio, d.periodo from dbo.descarga31 d) q
      cross join lateral dbo.a31_fechascomparativa(q.ejercicio, q.periodo) f
      join dbo.salidas s on s.fecha between f.desde and f.hasta
      join dbo.descarga x on x.salidalink = s.salidakey
      join dbo.partidas p on p.partidakey = x.pentradalink and p.cantidad > 0
     group by left(p.fraccion, 8), q.periodo, q.ejercicio;

    insert into dbo.diferenciasa31 (fracciona31, valora31, periodoa31, ejercicioa31, fracciona24, valora24, periodoa24,
                                    ejercicioa24, diferencias)
    select a.fraccion, a.valor, a.periodo, a.ejercicio, b.fraccion, b.valor, b.periodo, b.ejercicio,
           coalesce(a.valor, 0) - coalesce(b.valor, 0)
      from dbo.descarga31 a
      full join dbo.comparativa31 b on b.unico = a.unico;
end;
$$;

-- The same for one filed period and year (compared as text with the loaded files), per document
-- key: the Annex 24 side takes only the outgoing documents of the filed key.
create or replace procedure dbo.comparativadescarga31_detalle(periodo varchar, anio varchar)
language plpgsql
as $$
begin
    perform dbo.a31_candado();
    delete from dbo.descarga31_detalle;
    delete from dbo.comparativa31_detalle;
    delete from dbo.diferenciasa31_detalle;

    insert into dbo.descarga31_detalle (fraccion, valor, periodo, unico, ejercicio, clavepedimento)
    select d.fraccion, sum(d.valor), d.periodo,
           d.fraccion || '-' || d.periodo || '-' || d.ejercicio || '-' || d.clavepedimento, d.ejercicio, d.clavepedimento
      from dbo.a31_descargasf d
     where d.periodo collate "C" = comparativadescarga31_detalle.periodo collate "C"
       and d.ejercicio collate "C" = comparativadescarga31_detalle.anio collate "C"
       and dbo.a31_ejercicio_valido(d.ejercicio)
     group by d.fraccion, d.periodo, d.ejercicio, d.clavepedimento;

    insert into dbo.comparativa31_detalle (fraccion, valor, periodo, unico, ejercicio, clavepedimento)
    select left(p.fraccion, 8), sum(trunc(p.val_comercial::numeric * (coalesce(x.cantutil, 0) + coalesce(x.merma, 0)) / p.cantidad, 2)),
           q.periodo, left(p.fraccion, 8) || '-' || q.periodo || '-' || q.ejercicio || '-' || q.clavepedimento,
           q.ejercicio, q.clavepedimento
      from (select distinct d.ejercicio, d.periodo, d.clavepedimento from dbo.descarga31_detalle d) q
      cross join lateral dbo.a31_fechascomparativa(q.ejercicio, q.periodo) f
      join dbo.salidas s on s.fecha between f.desde and f.hasta and trim(s.cve_pedimento) = trim(q.clavepedimento)
      join dbo.descarga x on x.salidalink = s.salidakey
      join dbo.partidas p on p.partidakey = x.pentradalink and p.cantidad > 0
     group by left(p.fraccion, 8), q.periodo, q.ejercicio, q.clavepedimento;

    insert into dbo.diferenciasa31_detalle (fracciona31, valora31, periodoa31, ejercicioa31, clavepedimentoa31,
                                            fracciona24, valora24, periodoa24, ejercicioa24, clavepedimentoa24, diferencias)
    select a.fraccion, a.valor, a.periodo, a.ejercicio, a.clavepedimento,
           b.fraccion, b.valor, b.periodo, b.ejercicio, b.clavepedimento,
           round(coalesce(a.valor, 0) - coalesce(b.valor, 0), 2)
      from dbo.descarga31_detalle a
      full join dbo.comparativa31_detalle b on b.unico = a.unico;
end;
$$;

-- The operation numbers of the entries: the documents walked by date, document and the document
-- each rectifies; a document takes a number of its own unless the document it rectifies was
-- walked before it, whose number it then shares. Set-based: whether a step is new depends only
-- on whether its rectified document came earlier in the walk, so the new steps are numbered by
-- a running count and the others follow their chain back to a new one. A document walked more
-- than once (entries of several dates) keeps the number of its last step.
create or replace procedure dbo.indicaoperacion()
language plpgsql
as $$
begin
    with recursive pasos as (
        select row_number() over (order by x.fecha, x.pedimento, x.original) as k, x.pedimento, x.original
          from (select distinct e.pedimentoarmado as pedimento, coalesce(e.pedimentooriginal, '') as original, e.fecha
                  from dbo.a31_entradas e) x
    ), eventos as (
        -- Each step as a step of its document and as a look-up of its rectified document; the
        -- look-up sorts before the step of the same number, so it sees the earlier steps only.
        select s.k, s.pedimento as clave, s.k as paso from pasos s
        union all
        select s.k, s.original, null from pasos s where s.original <> ''
    ), anteriores as (
        select v.k, v.paso,
               max(v.paso) over (partition by v.clave order by v.k, v.paso is not null
                                 rows between unbounded preceding and current row) as previo
          from eventos v
    ), padres as (
        -- The last step of the rectified document before this one.
        select p.k, p.pedimento, a.previo as padre
          from pasos p
          left join anteriores a on a.k = p.k and a.paso is null
    ), contados as (
        select d.k, d.pedimento, d.padre, count(*) filter (where d.padre is null) over (order by d.k) as contador
          from padres d
    ), numeros as (
        select c.k, c.pedimento, c.contador::integer as numero from contados c where c.padre is null
        union all
        select c.k, c.pedimento, n.numero from contados c join numeros n on c.padre = n.k
    ), finales as (
        select distinct on (n.pedimento) n.pedimento, n.numero from numeros n order by n.pedimento, n.k desc
    )
    update dbo.a31_entradas e
       set operacion = coalesce(u.numero, 0)
      from (select x.entradaskey, f.numero
              from dbo.a31_entradas x
              left join finales f on f.pedimento = x.pedimentoarmado) u
     where u.entradaskey = e.entradaskey
       and e.operacion is distinct from coalesce(u.numero, 0);
end;
$$;

-- The entries of the Data Stage extract's imports that the review does not hold yet: one per
-- document, fraction and item sequence paying VAT with form 21 or 22 and paid from 2015 on, with
-- its value and its VAT per payment form; then the rectified documents left out of the
-- discharge, the rectifications dated as what they rectify, the operation numbers and the
-- permitted months of every import. One call is one transaction; the lookups are of the entries
-- as they were before it, so a second call inserts nothing more.
create or replace procedure dbo.insertafaltantesa31()
language plpgsql
as $$
begin
    perform dbo.a31_candado();
    -- The new entries are read whole before any is written: a look-up of the entries planned
    -- while they are few would otherwise read again, for every line, all that this insert adds.
    create temp table a31_nuevas on commit drop as
    select l.pedimentoarmado, h.fecha_pago::date as fecha, l.fraccion, l.valor, h.cve_pedimento,
           c.fp21, c.fp22, r.original,
           case when btrim(h.cve_pedimento) = 'AF'
                  or exists (select 1 from dbo.v_identificadores_generales g
                              where g.pedimentoarmado = l.pedimentoarmado and g.clave_identificador = 'AF')
                then 'S' else 'N' end as esaf,
           l.secuencia
      from (select p.pedimentoarmado, p.fraccion, btrim(p.secuenciafraccion) as secuencia,
                   sum(dbo.texto_numero(p.valorcomercial)) as valor
              from dbo.v_partidas p
             group by p.pedimentoarmado, p.fraccion, btrim(p.secuenciafraccion)) l
      cross join lateral (select e.fecha_pago, e.cve_pedimento from dbo.v_encabezado e
                           where e.pedimentoarmado = l.pedimentoarmado
                           order by e.fecha_pago, e.cve_pedimento limit 1) h
      cross join lateral (select coalesce(sum(v.importe) filter (where v.forma_de_pago = '21'), 0) as fp21,
                                 coalesce(sum(v.importe) filter (where v.forma_de_pago = '22'), 0) as fp22,
                                 count(*) filter (where v.forma_de_pago in ('21', '22')) as pagos
                            from dbo.v_contribuciones_partida v
                           where v.pedimentoarmado = l.pedimentoarmado and v.partida = l.secuencia
                             and v.clave_contribucion = 'IVA') c
      -- A document named as its own original rectifies nothing.
      left join lateral (select nullif(x.original, l.pedimentoarmado) as original from dbo.v_r1 x
                          where x.pedimentoarmado = l.pedimentoarmado
                          order by x.original limit 1) r on true
     where c.pagos > 0
       and h.fecha_pago::date > date '2014-12-31'
       -- The view cuts the fraction to eight characters, which may end in a blank that the
       -- stored entry has not.
       and not exists (select 1 from dbo.a31_entradas e
                        where e.pedimentoarmado = l.pedimentoarmado and e.fracccion = rtrim(l.fraccion));

    insert into dbo.a31_entradas (descarga, tipooperacion, pedimentoarmado, fecha, fracccion, valocomercial, saldo,
                                  clavepedimento, ivafp21, ivafp22, pedimentooriginal, esaf, partida)
    select 'SI', '02', n.pedimentoarmado, n.fecha, n.fraccion, n.valor, n.valor, n.cve_pedimento, n.fp21, n.fp22,
           n.original, n.esaf, n.secuencia
      from a31_nuevas n
     order by n.fecha, n.pedimentoarmado, n.secuencia;
    drop table a31_nuevas;

    -- A document that has been rectified is not discharged; its rectification is.
    update dbo.a31_entradas e
       set descarga = 'NO'
     where e.descarga is distinct from 'NO'
       and exists (select 1 from dbo.a31_entradas r where r.pedimentooriginal = e.pedimentoarmado);

    -- A rectification keeps the payment date of what it rectifies.
    update dbo.a31_entradas e
       set fechaoriginal = o.fecha_original,
           fecha = coalesce(o.fecha_original, e.fecha)
      from (select x.entradaskey,
                   (select h.fecha_pago::date from dbo.v_encabezado h
                     where h.pedimentoarmado = x.pedimentooriginal
                     order by h.fecha_pago limit 1) as fecha_original
              from dbo.a31_entradas x
             where x.pedimentooriginal is not null or x.fechaoriginal is not null) o
     where o.entradaskey = e.entradaskey
       and (e.fechaoriginal is distinct from o.fecha_original
            or (o.fecha_original is not null and e.fecha is distinct from o.fecha_original));

    call dbo.indicaoperacion();

    insert into dbo.temporalidades_a31 (pedimentoarmado, meses)
    select distinct rtrim(i.numero_ped), c.meses
      from dbo.importaciones i
      join dbo.partidas p on p.importacionlink = i.ipedimentokey
      join dbo.categorias c on c.categoria = rtrim(p.categoria)
     where btrim(i.numero_ped) <> ''
       and not exists (select 1 from dbo.temporalidades_a31 t where t.pedimentoarmado = rtrim(i.numero_ped));
end;
$$;
