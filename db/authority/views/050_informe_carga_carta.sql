-- The bill-of-materials load as its screen shows it: each staged line with what the catalogues
-- know of its product and material, and whether the last merge refused the product.
create or replace view dbo.informe_carga_carta as
select case when exists (select 1 from dbo.errorcartamateriales e where e.codigoproducto = c.codigodeproducto)
            then 'SI' else 'NO' end::varchar(2) collate ci as "ERROR",
       c.codigodeproducto as "PRODUCTO",
       case when exists (select 1 from dbo.productos p where p.cve_producto = c.codigodeproducto)
            then 'SI' else 'NO' end::varchar(2) collate ci as "EXISTE EL PRODUCTO EN EL CATALOGO",
       c.iniciovigencia as "FECHA DE INICIO DE VIGENCIA",
       c.codigodematerial1 as "MATERIA PRIMA",
       coalesce(c.codigodematerial2, '') as "MATERIAL ALTERNATIVO",
       dbo.validunit(c.umc) collate ci as "UNIDAD DE MEDIDA",
       c.cantidadumc as "CANTIDAD INCORPORADA",
       c.desperdicio as "CANTIDAD DESPERDICIADA",
       c.merma as "CANTIDAD MERMADA",
       case when m.materialkey is not null then 'SI' else 'NO' end::varchar(2) collate ci as "EXISTE MATERIAL EN CATALOGO",
       case when m.materialkey is not null then dbo.validunit(m.unidad) else '' end::varchar(5) collate ci
           as "UNIDAD DE MEDIDA CATALOGO",
       dbo.factor('', c.umc, c.codigodematerial1) as "Factor Conversion",
       c.division as "DIVISION",
       coalesce(c.tipodematerial, '') as "TIPO DE MATERIAL"
  from dbo.cartademateriales c
  left join lateral (select x.materialkey, x.unidad from dbo.material x where x.clave = c.codigodematerial1
                      order by x.materialkey limit 1) m on true;
