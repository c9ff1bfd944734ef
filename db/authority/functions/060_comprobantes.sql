-- The dollar factor of a currency at a date: the factor of the latest date on or before it;
-- null when none is known.
create or replace function dbo.fme_moneda(fecha timestamp, moneda varchar)
returns numeric(18,6) language sql stable as $$
    select f.factor from dbo.factormoneda f
     where f.moneda = fme_moneda.moneda and f.fecha <= fme_moneda.fecha::date
     order by f.fecha desc limit 1
$$;
