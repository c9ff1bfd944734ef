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

-- The factor that turns a quantity of a material from one unit into another: with no unit, the
-- material's own unit; 1 when both are the same unit; else the first non-zero factor of the
-- material's conversions; 0 when there is none.
create or replace function dbo.factor(p_unidad text, p_unidadconvertir text, p_codigo text)
returns numeric
language sql stable
set search_path = dbo, public, pg_temp
as $$
    with u as (
        select coalesce(nullif(rtrim(p_unidad), ''),
                        dbo.validunit((select rtrim(m.unidad) from dbo.material m where m.clave = p_codigo
                                        order by m.materialkey limit 1))) as desde)
    select case
               when dbo.validunit(u.desde) = dbo.validunit(p_unidadconvertir) then 1::numeric
               else coalesce((select f.factor from dbo.factoresmp f
                               where f.clave = p_codigo and f.unidad = u.desde
                                 and f.unidadconvertir = dbo.validunit(p_unidadconvertir)
                                 and f.factor <> 0
                               order by f.factoresmpkey limit 1), 0)
           end
      from u
$$;

-- Whether a material can be turned from one unit into another: 1 for the same unit, else how
-- many non-zero conversions of the material the catalogue holds for the pair.
create or replace function dbo.existefactor(p_unidad text, p_unidadconvertir text, p_codigo text)
returns integer
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select case
               when dbo.validunit(p_unidad) = dbo.validunit(p_unidadconvertir) then 1
               else (select count(*)::integer from dbo.factoresmp f
                      where f.clave = p_codigo and f.unidad = p_unidad and f.unidadconvertir = p_unidadconvertir
                        and f.factor <> 0)
           end
$$;
