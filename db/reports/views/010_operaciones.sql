-- The declaration lines of both directions, one row per declaration, line and the columns they
-- are grouped by; the glosa comparisons and the reconciliations read it.
create or replace view v_operaciones as
select coalesce(i.patente, '-') as patente, i.numero_ped as pedimento, coalesce(i.aduana, '-') as sadu,
       i.fecha as feccpagoreal, p.fraccion, coalesce(p.partida, 0) as sec, coalesce(p.origen, '-') as paisod,
       coalesce(p.paisvendedor, '-') as paiscv,
       sum(coalesce(p.val_aduanal, 0)) as valorenaduana, sum(coalesce(p.val_comercial::numeric, 0)) as valorcomercial,
       sum(coalesce(p.cantidad, 0)) as cantidadenumc, sum(coalesce(p.cantidadt::numeric, 0)) as cantidadenumt,
       i.cve_pedimento as cvedocto, i.descarga, i.pedimentooriginal
  from partidas p
  join importaciones i on i.ipedimentokey = p.importacionlink
 group by i.patente, i.numero_ped, i.aduana, i.fecha, p.fraccion, p.partida, p.origen, p.paisvendedor,
          i.cve_pedimento, i.descarga, i.pedimentooriginal
union
select s.agente, s.documento, s.aduana, s.fecha, ps.fraccion, coalesce(ps.partida, 0)::integer, ps.paisd, ps.paisc,
       0, sum(coalesce(ps.val_pesos, 0)), sum(coalesce(ps.cantidad, 0)), sum(coalesce(ps.cantidadt::numeric, 0)),
       s.cve_pedimento, s.descarga, s.pedimentooriginal
  from psalidas ps
  join salidas s on s.salidakey = ps.salidalink
 where coalesce(s.cve_pedimento, '') not in ('F4', 'A3', 'F5')
 group by s.agente, s.documento, s.aduana, s.fecha, ps.partida, s.pais, s.origen, ps.fraccion, s.cve_pedimento,
          s.descarga, s.pedimentooriginal, ps.paisc, ps.paisd;
