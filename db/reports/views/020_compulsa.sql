-- The glosa beside the firm's Annex 24 lines: v_glosa lists the glosa, v_compulsa compares the
-- two line by line (declaration number and line number) with a status per compared field.
create or replace view v_glosa as
select g.glosakey as partidasglosakey, g.pedimentoarmado, g.patente, g.s_adu as sadu, g.t_oper as toper,
       g.cve_docto as cvedocto, g.r_f_c as rfc, g.contribuyente, g.fec_pago_real as fecpagoreal,
       g.tipo_ped as tipoped, g.fraccion,
       case when trim(g.sec) collate "C" ~ '^[0-9]+$' then trim(g.sec)::integer else 0 end as sec,
       g.pais_od as paisod, g.pais_cv as paiscv, g.valor_en_aduana as valorenaduana,
       g.valor_comercial as valorcomercial, g.cantu_m_c as cantidadenumc, g.cantu_m_t as cantidadenumt,
       g.pedimento, left(g.descripcion, 199) as descripcion
  from glosa g;

create or replace view v_compulsa as
with c as (
    select g.pedimentoarmado as g_ped, g.sec as g_sec, o.pedimento as o_ped, o.sec as o_sec,
           coalesce(g.cvedocto, '-') as g_cve, coalesce(o.cvedocto, '-') as o_cve,
           g.fecpagoreal::date as g_fecha, o.feccpagoreal::date as o_fecha,
           coalesce(g.fraccion, '-') as g_fra, coalesce(o.fraccion, '-') as o_fra,
           coalesce(g.paisod, '') as g_od, coalesce(o.paisod, '') as o_od,
           coalesce(g.paiscv, '') as g_cv, coalesce(o.paiscv, '') as o_cv,
           round(coalesce(g.valorenaduana, 0)) as g_va, round(coalesce(o.valorenaduana, 0)) as o_va,
           round(coalesce(g.valorcomercial, 0)) as g_vc, round(coalesce(o.valorcomercial, 0)) as o_vc,
           round(coalesce(g.cantidadenumc::numeric, 0)) as g_umc, round(coalesce(o.cantidadenumc, 0)) as o_umc,
           round(coalesce(g.cantidadenumt, 0)) as g_umt, round(coalesce(o.cantidadenumt, 0)) as o_umt,
           g.toper, g.tipoped
      from v_glosa g
      full outer join v_operaciones o on o.sec = g.sec and o.pedimento = g.pedimentoarmado
)
select coalesce(c.g_ped, 'FALTA CARGAR GLOSA') as "PedimentoGlosa", c.g_sec as "SEC GLOSA",
       coalesce(c.o_ped, 'FALTA CAPTURAR A24') as "PedimentoA24", c.o_sec as "SEC A24",
       c.g_cve as "Clave Pedimento Glosa", c.o_cve as "Clave Pedimento A24",
       case when c.g_cve = c.o_cve then 'OK' else 'DIFERENCIA EN CLAVE PEDIMENTO' end collate ci as "STATUS CLAVE PEDIMENTO",
       c.g_fecha as "FechaGlosa", c.o_fecha as "FechaA24",
       case when to_char(coalesce(c.g_fecha, date '1899-12-30'), 'MM/DD/YYYY')
                 = to_char(coalesce(c.o_fecha, date '1899-12-30'), 'MM/DD/YYYY')
            then 'OK' else 'DIFERENCIA EN FECHAS' end collate ci as "STATUS FECHAS",
       c.g_fra as "Fraccion Glosa", c.o_fra as "Fraccion A24",
       case when c.g_fra = c.o_fra then 'OK' else 'DIFERENCIA EN FRACCION' end collate ci as "STATUS FRACCION",
       c.g_od as "Pais OD Glosa", c.o_od as "Pais OD A24",
       case when c.g_od = c.o_od then 'OK' else 'DIFERENCIA EN PAIS OD' end collate ci as "STATUS PAIS OD",
       c.g_cv as "Pais CV Glosa", c.o_cv as "Pais CV A24",
       case when c.g_cv = c.o_cv then 'OK' else 'DIFERENCIA EN PAIS CV' end collate ci as "STATUS PAIS CV",
       c.g_va as "Valor Aduana Glosa", c.o_va as "Valor Aduana A24",
       case when c.g_va = c.o_va then 'OK' else 'DIFERENCIA VALOR ADUANA' end collate ci as "STATUS VALOR ADUANAL",
       c.g_vc as "Valor Comercial Glosa", c.o_vc as "Valor Comercial A24",
       case when c.g_vc = c.o_vc then 'OK' else 'DIFERENCIA VALOR COMERCIAL' end collate ci as "STATUS VALOR COMERCIAL",
       c.g_umc as "Cantidad UMC Glosa", c.o_umc as "Cantidad UMC A24",
       case when c.g_umc = c.o_umc then 'OK' else 'DIFERENCIA CANTIDAD COMERCIAL' end collate ci as "STATUS CANTIDAD COMERCIAL",
       c.g_umt as "Cantidad UMT Glosa", c.o_umt as "Cantidad UMT A24",
       case when c.g_umt = c.o_umt then 'OK' else 'DIFERENCIA CANTIDAD TARIFA' end collate ci as "STATUS CANTIDAD TARIFA",
       c.toper, c.tipoped
  from c
 order by c.g_fecha, c.o_fecha;

-- By declaration and tariff item only, each pair once.
create or replace view v_compulsa_gen as
select distinct coalesce(g.pedimentoarmado, '-') as "Pedimento Glosa", coalesce(o.pedimento, '-') as "Pedimento A24",
       g.fecpagoreal::date as "Fecha Glosa", o.feccpagoreal::date as "Fecha A24",
       g.cvedocto as "Clave Glosa", o.cvedocto as "Clave A24", g.fraccion as "Fraccion Glosa", o.fraccion as "Fraccion A24"
  from v_glosa g
  full outer join v_operaciones o on o.fraccion = g.fraccion and o.pedimento = g.pedimentoarmado;

-- Declaration totals: each side summed over its own lines before the two are set side by side,
-- so a declaration with several lines on both sides is not counted once per pair.
create or replace view v_glosa_pedimentos as
with g as (
    select pedimentoarmado as pedimento, sum(coalesce(valor_comercial, 0)) as valor from glosa group by pedimentoarmado
), o as (
    select pedimento, sum(coalesce(valorcomercial, 0)) as valor from v_operaciones group by pedimento
)
select coalesce(g.valor, 0) as "ValorGlosa", coalesce(o.valor, 0) as "ValorSistema",
       coalesce(g.pedimento, '') as "PedimentoGlosa", coalesce(o.pedimento, '') as "PedimentoSistema"
  from g
  full outer join o on o.pedimento = g.pedimento;
