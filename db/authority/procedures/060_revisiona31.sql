-- The value discharge of the Annex 31 review: every filed 03 record consumes, oldest first, the
-- remaining value of the entries of its fraction and asset flag dated by the end of its period.
-- Each run starts from the entries' full values, so it can be repeated. numeric throughout.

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
    delete from dbo.a31_trazo;
    delete from dbo.a31_descargas;
    update dbo.a31_entradas set saldo = valocomercial;

    for r in
        select d.a31_fraccionkey, d.fraccion, d.af, d.valor, f.hasta
          from dbo.a31_descargasf d
          join lateral (select min(l.linea) as linea from dbo.listadoperiodo l where l.clave = d.periodo) l on l.linea is not null
          cross join lateral dbo.fechasperiodo(d.ejercicio, d.periodo) f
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
    delete from dbo.descarga31;
    delete from dbo.comparativa31;
    delete from dbo.diferenciasa31;

    insert into dbo.descarga31 (fraccion, valor, periodo, unico, ejercicio)
    select d.fraccion, sum(d.valor), d.periodo, d.fraccion || '-' || d.periodo || '-' || d.ejercicio, d.ejercicio
      from dbo.a31_descargasf d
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
    delete from dbo.descarga31_detalle;
    delete from dbo.comparativa31_detalle;
    delete from dbo.diferenciasa31_detalle;

    insert into dbo.descarga31_detalle (fraccion, valor, periodo, unico, ejercicio, clavepedimento)
    select d.fraccion, sum(d.valor), d.periodo,
           d.fraccion || '-' || d.periodo || '-' || d.ejercicio || '-' || d.clavepedimento, d.ejercicio, d.clavepedimento
      from dbo.a31_descargasf d
     where d.periodo collate "C" = comparativadescarga31_detalle.periodo collate "C"
       and d.ejercicio collate "C" = comparativadescarga31_detalle.anio collate "C"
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
