-- Where each outgoing line stands: discharged or not, directed or not, the value its discharge
-- rows carry, and the bill of materials in force at its document's date.
create or replace view dbo.v_status_descargas as
select s.salidakey,
       ps.psalidakey,
       rtrim(s.documento) as "DOCUMENTO",
       s.fecha as "FECHA SALIDA",
       rtrim(s.cve_pedimento) as "CLAVE PEDIMENTO",
       coalesce(ps.partida, 0) as "Sec",
       ps.clave as "PRODUCTO",
       ps.cantidad,
       rtrim(ps.factura) as "NUMERO FACTURA",
       case when v.filas > 0 then 'SI' else 'NO' end::varchar collate ci as "DESCARGO",
       case when exists (select 1 from dbo.dirigido d where d.salidakey = s.salidakey and d.psalidakey = ps.psalidakey)
            then 'SI' else 'NO' end::varchar collate ci as "DIRIGIDO",
       s.descarga as "DESCARGA",
       round(coalesce(v.dolares, 0), 4) as "VALOR DESCARGA DOLARES",
       round(coalesce(v.pesos, 0), 4) as "VALOR DESCARGA PESOS",
       case when e.elink = -1 then 'NO' else 'SI' end::varchar collate ci as "TIENE ESTRUCTURA",
       e.elink as "Elink",
       (select count(*) from dbo.productomaterial pm where pm.estructuralink = e.elink) as "NUMERO MATERIALES"
  from dbo.salidas s
  join dbo.psalidas ps on ps.salidalink = s.salidakey
 cross join lateral (select count(*) as filas, sum(d.valor_dolares) as dolares, sum(d.valor_pesos) as pesos
                       from dbo.descarga d
                      where d.psalidalink = ps.psalidakey) v
 cross join lateral (select dbo.getproductstruct(ps.clave, s.fecha)::bigint as elink) e;
