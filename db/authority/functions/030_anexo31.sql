-- A destination or period added without a key takes the next one of its table's counter, the
-- one the catalogue screens take theirs from.
create or replace trigger destinatario_clave before insert on destinatario
    for each row execute function dbo.clave_de_generador('destinatariokey');
create or replace trigger periodo_clave before insert on periodo
    for each row execute function dbo.clave_de_generador('periodokey');

-- The dates of an Annex 31 period of a year, for every procedure that takes a period key.
-- desde and hasta of the period row are four digits, day then month. An end in February after
-- the 20th is that February's last day, decided before the date is built (the table says 28).
-- The end is the last instant of the last day, so a document stamped with a time on that day
-- belongs to the period; both ends compare inclusively. A key the table does not hold gives
-- no dates, and then no row is selected.
create or replace function dbo.fechasperiodo(p_anio varchar, p_periodo varchar,
                                             out desde timestamp, out hasta timestamp)
language plpgsql stable
as $$
declare
    v_desde text;
    v_hasta text;
    v_anio integer;
    v_dia integer;
    v_mes integer;
begin
    select p.desde, p.hasta into v_desde, v_hasta
      from dbo.periodo p
     where p.clave = p_periodo
     order by p.periodokey
     limit 1;
    if not found then
        return;
    end if;
    if coalesce(btrim(p_anio), '') collate "C" !~ '^[0-9]{4}$' then
        raise exception 'El año % no es válido', coalesce(p_anio, '') using errcode = '22007';
    end if;
    if coalesce(v_desde, '') collate "C" !~ '^[0-9]{4}$' or coalesce(v_hasta, '') collate "C" !~ '^[0-9]{4}$' then
        raise exception 'El periodo % tiene fechas erróneas: % a %', p_periodo, v_desde, v_hasta using errcode = '22007';
    end if;
    v_anio := btrim(p_anio)::integer;
    desde := make_date(v_anio, substr(v_desde, 3, 2)::integer, substr(v_desde, 1, 2)::integer);
    v_dia := substr(v_hasta, 1, 2)::integer;
    v_mes := substr(v_hasta, 3, 2)::integer;
    if v_mes = 2 and v_dia > 20 then
        v_dia := extract(day from make_date(v_anio, 3, 1) - 1)::integer;
    end if;
    hasta := make_date(v_anio, v_mes, v_dia) + interval '1 day' - interval '1 microsecond';
end;
$$;

-- The quantity of an import line consumed up to a date: what its discharge rows took for
-- outgoing documents dated on or before it, and the waste regularised on them by directed lines
-- of documents dated on or before it. Missing terms count 0.
create or replace function dbo.descargado_g5(partidakey bigint, fecha timestamp)
returns numeric(28,10)
language sql stable
as $$
    select (coalesce((select sum(coalesce(d.cantutil, 0) + coalesce(d.merma, 0))
                        from dbo.descarga d
                        join dbo.salidas s on s.salidakey = d.salidalink
                       where d.pentradalink = $1 and s.fecha <= $2), 0)
          + coalesce((select sum(coalesce(dd.cantidad, 0))
                        from dbo.descdirdesperdicios dd
                        join dbo.descarga d on d.descargakey = dd.descargakey
                        join dbo.dirigido g on g.dirigidokey = dd.dirigidokey
                        join dbo.salidas s on s.salidakey = g.salidakey
                       where d.pentradalink = $1 and s.fecha <= $2), 0))::numeric(28,10)
$$;
