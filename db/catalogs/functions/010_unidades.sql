-- A unit as the catalogue writes it: the CVE_UNIDAD of the unit whose code or alias is the text
-- (the code first), 'SD' when the catalogue knows neither.
create or replace function dbo.validunit(p_unidad text)
returns varchar(5)
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select coalesce((select u.cve_unidad from dbo.unidad u
                      where u.cve_unidad = rtrim(left(p_unidad, 15)) or u.alias = rtrim(left(p_unidad, 15))
                      order by u.cve_unidad = rtrim(left(p_unidad, 15)) desc, u.cve_unidad
                      limit 1), 'SD')
$$;

-- How many units have the text as their code or alias (0: unknown).
create or replace function dbo.isvalidunit(p_unidad text)
returns integer
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select count(*)::integer from dbo.unidad u where u.cve_unidad = rtrim(p_unidad) or u.alias = rtrim(p_unidad)
$$;
