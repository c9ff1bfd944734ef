-- The bill of materials in force for a product code on a date: the structure with the latest
-- start on or before the date; -1 when there is none.
create or replace function dbo.getproductstruct(p_producto varchar, p_fecha timestamp)
returns double precision
language sql stable
as $$
    select coalesce((
        select case when e.estructurakey = 0 then -1 else e.estructurakey end
          from dbo.productos p
          join dbo.estructuras e on e.productolink = p.productokey
         where p.cve_producto = p_producto
           and e.inicio <= p_fecha
         order by e.inicio desc, e.estructurakey desc
         limit 1), -1)::double precision
$$;
