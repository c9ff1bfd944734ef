-- What the Data Stage reconciliation calls besides the unit functions.

-- The payment date of a declaration's original: the original its rectification record names (the
-- declaration itself when there is none), then that declaration's real payment date.
create or replace function dbo.fechaoriginal(p_pedimento varchar(20)) returns date
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select dbo.texto_fecha(h.fechapagoreal)::date
      from dbo.t501 h
     where h.pedimentoarmado = coalesce((select r.pedimentoarmadooriginal from dbo.t701 r
                                          where r.pedimentoarmado = p_pedimento
                                          order by r.t701key limit 1), p_pedimento)
     order by h.t501key
     limit 1
$$;

-- The factor that turns a quantity of a product from one unit into another: as dbo.factor, with
-- the product's own unit and the product's conversions.
create or replace function dbo.factorpt(p_unidad text, p_unidadconvertir text, p_producto text)
returns numeric(18,8)
language sql stable
set search_path = dbo, public, pg_temp
as $$
    with u as (
        select coalesce(nullif(rtrim(p_unidad), ''),
                        dbo.validunit((select rtrim(p.unidad) from dbo.productos p where p.cve_producto = p_producto
                                        order by p.productokey limit 1))) as desde)
    select case
               when dbo.validunit(u.desde) = dbo.validunit(p_unidadconvertir) then 1::numeric
               else coalesce((select f.factor::numeric(18,8) from dbo.factoresprod f
                               join dbo.productos p on p.productokey = f.productokey
                              where p.cve_producto = p_producto and f.unidad = u.desde
                                and f.unidadconvertir = dbo.validunit(p_unidadconvertir)
                                and f.factor <> 0
                              order by f.factoresprodkey limit 1), 0)
           end
      from u
$$;

-- One value of a declaration line as the reconciliation lists it: without surrounding blanks,
-- every blank written "[]", no value "[]".
create or replace function dbo.fraccion_texto(p_valor text) returns text
language sql immutable
as $$
    select coalesce(replace(btrim(p_valor collate "C"), ' ', '[]'), '[]')
$$;
