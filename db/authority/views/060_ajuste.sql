-- The annual adjustment per material: what the year's invoices carried, what the certificates
-- loaded from a spreadsheet carried, and the difference.
create or replace view dbo.v_ajuste as
select coalesce(f.material, c.clave) as material, coalesce(f.total, 0) as "TOTAL FACTURADO",
       coalesce(c.total, 0) as ctm, coalesce(f.total, 0) - coalesce(c.total, 0) as ctm13
  from (select v.material, sum(v.billedquantity) as total from dbo.facturasventa v group by v.material) f
  full join (select t.clave, sum(t.cantidad) as total from dbo.ctm t group by t.clave) c on c.clave = f.material;
