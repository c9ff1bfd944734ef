-- Each part-number detail row of a staged declaration with its item: the values of the line it
-- becomes, in dollars at the invoice's factor and in pesos at the declaration's exchange rate.
create or replace view dbo.v_i_pedimentos as
select row_number() over (order by d.pedimento, d.sec, d.i_npkey) as partidakey,
       d.i_npkey, d.codigo, d.descripcion_comercial, d.cantidad, d.unidad_medida, d.factura, d.fecha_factura, d.sec,
       d.pedimento, p.fraccion, p.pais_od, p.pais_cv, p.unidad_t, p.pfpigie, p.piva, p.pfpiva, p.pcc, p.pfpcc,
       d.cantidad * (p.cantidad_t / nullif(p.cantidad, 0)) as cantidad_t,
       v.facinc,
       v.valor_dolares,
       d.valor_factura as valor_me,
       round(v.valor_dolares * round(p.tc, 4), 0) as valor_comercial_mx,
       v.facinc * round(v.valor_dolares * p.tc, 0) as valor_aduana,
       case when d.valor_factura > 0 then p.pigie / nullif(p.valor_aduana, 0) * d.cantidad else 0 end as montoigie,
       case when d.valor_factura > 0 then p.piva / nullif(p.valor_aduana, 0) * d.cantidad else 0 end as montoiva,
       case when d.valor_factura > 0 then p.pcc / nullif(p.valor_aduana, 0) * d.cantidad else 0 end as montocc,
       f.id_fiscal as tax_id,
       (select rtrim(c.clave) from dbo.clientes c where rtrim(c.idfiscal) = f.id_fiscal order by c.clave limit 1) as clavecp
  from dbo.i_detallenp d
  join dbo.i_pedimento p on p.documento = d.pedimento and p.partida = d.sec
  left join lateral (select x.id_fiscal from dbo.i_factura x
                      where x.pedimento = d.pedimento and x.numero_factura = d.factura
                      order by x.i_facturakey limit 1) f on true
 cross join lateral (select round(p.valor_aduana / nullif(p.valor_comercial, 0), 4) as facinc,
                            round(d.valor_factura * d.fme, 2) as valor_dolares) v;
