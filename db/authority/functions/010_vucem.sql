-- A number the VUCEM data holds as text: blanks around it ignored, an empty text is no number.
create or replace function dbo.numero_vucem(p_texto text) returns numeric
language sql immutable as $$
    select nullif(btrim(p_texto collate "C"), '')::numeric
$$;

-- A date the VUCEM data holds as text: dd/mm/yyyy as downloaded, or yyyy-mm-dd.
create or replace function dbo.fecha_vucem(p_texto text) returns date
language sql immutable as $$
    select case when btrim(p_texto collate "C") ~ '^[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}'
                then to_date(split_part(btrim(p_texto collate "C"), ' ', 1), 'DD/MM/YYYY')
                else nullif(btrim(p_texto collate "C"), '')::date end
$$;

-- The company's VUCEM schema: the one datosgenerales.basevucem names (as an unquoted name folds,
-- when no schema has it exactly), or null when it names none.
create or replace function dbo.esquema_vucem() returns name
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select n.nspname
      from (select btrim(g.basevucem collate "C") as base
              from (select x.basevucem from dbo.datosgenerales x order by x.dgkey limit 1) g) d
      join pg_namespace n on n.nspname = d.base or n.nspname = lower(d.base)
     order by n.nspname = d.base desc
     limit 1
$$;
