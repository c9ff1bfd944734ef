-- The Annex 31 review's reports over its entries, and the VAT and IEPS certification.

-- Every entry with the VAT still open in its balance and the value it has against Annex 24.
-- An entry worth 0 has no VAT balance (0, never a division by zero).
create or replace view dbo.v_a31_entradas as
select e.*,
       s.saldo_iva_fp21, s.saldo_iva_fp22,
       coalesce(e.ivafp21, 0) - s.saldo_iva_fp21 as valor_descarga_iva_fp21,
       coalesce(e.ivafp22, 0) - s.saldo_iva_fp22 as valor_descarga_iva_fp22,
       a.valor_a24,
       case when not a.hay_documento then 'FALTA'
            when e.tipooperacion <> '02' then 'OK'
            when a.valor_a24 is not null and abs(a.valor_a24 - e.valocomercial) <= 1 then 'OK'
            else 'ERROR' end::varchar(5) collate ci as ena24_1,
       case when a.hay_documento and e.tipooperacion = '02'
                 and not (a.valor_a24 is not null and abs(a.valor_a24 - e.valocomercial) <= 1)
            then e.valocomercial - a.valor_a24
            else 0 end as diferencia
  from dbo.a31_entradas e
  cross join lateral (
      select case when coalesce(e.valocomercial, 0) = 0 then 0::numeric
                  else round(coalesce(e.saldo, 0) * coalesce(e.ivafp21, 0) / e.valocomercial, 4) end as saldo_iva_fp21,
             case when coalesce(e.valocomercial, 0) = 0 then 0::numeric
                  else round(coalesce(e.saldo, 0) * coalesce(e.ivafp22, 0) / e.valocomercial, 4) end as saldo_iva_fp22
  ) s
  cross join lateral (
      select exists (select 1 from dbo.importaciones i where i.numero_ped = e.pedimentoarmado) as hay_documento,
             (select sum(p.val_comercial::numeric)
                from dbo.importaciones i
                join dbo.partidas p on p.importacionlink = i.ipedimentokey
               where i.numero_ped = e.pedimentoarmado
                 and p.fraccion = e.fracccion
                 and p.partida::varchar collate ci = e.partida) as valor_a24
  ) a;

-- Temporary imports with an open balance, per payment date, document, key and fraction, with the
-- commercial and customs values of that balance.
create or replace view dbo.v_certificacion_de_iva_ieps as
select i.fecha as fecha_pago,
       rtrim(i.numero_ped)::varchar(20) as numero_pedimento,
       rtrim(i.cve_pedimento)::varchar(5) as clave_pedimento,
       p.fraccion,
       sum(p.cantidad) as cantidad_importada,
       sum(p.val_comercial::numeric) as valor_comercial,
       sum(p.val_aduanal) as valor_aduanal,
       sum(p.saldo) as saldo,
       round(sum(p.val_comercial::numeric * p.saldo / nullif(p.cantidad, 0)), 4) as valor_comercial_saldo,
       round(sum(p.val_aduanal * p.saldo / nullif(p.cantidad, 0)), 4) as valor_aduanal_saldo
  from dbo.importaciones i
  join dbo.partidas p on p.importacionlink = i.ipedimentokey
 where p.saldo > 0
   and i.cve_pedimento in ('IN', 'E1', 'E2', 'E3', 'E4', 'V1', 'V2', 'V3')
   and i.descarga = 'SI'
 group by i.fecha, i.numero_ped, i.cve_pedimento, p.fraccion;

-- The operations of the authority's extract that belong in the Annex 31 discharge files, and the
-- company's CTM transfers: whether Annex 24 holds each and whether a loaded file names it. A
-- document loaded from more than one file shows the smallest file key.
create or replace view dbo.compulsavucema24a31 as
select x.pedimentoarmado, x.fecha, x.clave_pedimento, x.pedimento_original, x.en_a24,
       case when a.archivo is null then 'NO' else 'SI' end::varchar(2) collate ci as en_a31,
       a.archivo
  from (
    select h.pedimentoarmado::varchar(50) collate ci as pedimentoarmado, h.fecha_pago as fecha,
           h.cve_pedimento::varchar(10) collate ci as clave_pedimento,
           coalesce((select nullif(r.pedimentoarmadooriginal, h.pedimentoarmado) from dbo.t701 r
                      where r.pedimentoarmado = h.pedimentoarmado order by r.t701key limit 1), '')::varchar(50) collate ci
               as pedimento_original,
           case when exists (select 1 from dbo.salidas s where rtrim(s.documento) = h.pedimentoarmado)
                then 'SI' else 'NO' end::varchar(2) collate ci as en_a24
      from dbo.v_encabezado h
     where btrim(h.cve_pedimento) in ('A3', 'F4', 'F5')
        or (btrim(h.cve_pedimento) in ('F3', 'H1', 'H8', 'I1', 'J3', 'K1', 'RT', 'BB', 'A5', 'V1', 'V2', 'V3', 'V4',
                                       'V5', 'V6', 'V7', 'V9')
            and btrim(h.tipo_operacion) = '2')
    union
    select rtrim(s.documento)::varchar(50) collate ci, s.fecha, rtrim(s.cve_pedimento)::varchar(10) collate ci,
           ''::varchar(50) collate ci, 'SI'::varchar(2) collate ci
      from dbo.salidas s
     where btrim(s.cve_pedimento) = 'CT'
  ) x
  left join lateral (select min(p.archivo) as archivo from dbo.a31_pedimentoss p
                      where p.pedimento = x.pedimentoarmado) a on true;
