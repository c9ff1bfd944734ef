-- The incoming lines the manual discharge offers, with what its balance lists show and check:
-- only lines whose category is in the catalogue.
create or replace view dbo.saldosdescargamanual as
select i.ipedimentokey,
       rtrim(i.numero_ped) as numero_ped,
       i.patente,
       i.fecha,
       rtrim(i.cve_pedimento) as cve_pedimento,
       i.descarga,
       p.partidakey,
       p.clave,
       p.descripcion,
       p.cantidad,
       p.unidad,
       p.cantidadt,
       p.unidadt,
       p.origen,
       p.saldo,
       p.val_aduanal,
       p.val_dolares,
       p.arancel,
       p.lote,
       coalesce(nullif(p.lote, ''), 'SIN LOTE') as lotesaldo,
       c.categoria,
       c.dias_validos,
       i.fecha + make_interval(months => c.meses) as fechavencimiento,
       p.cantidad * i.porcentaje::numeric / 100 as saldopitex,
       p.val_dolares / nullif(p.cantidad, 0) as valunitario
  from dbo.partidas p
  join dbo.importaciones i on i.ipedimentokey = p.importacionlink
  join dbo.categorias c on c.categoria = p.categoria;

-- The error rows of the last batch run with the documents, products and materials they name
-- (the first match of each, empty when none).
create or replace view dbo.erroresdescarga as
select m.*,
       (select rtrim(s.documento) from dbo.salidas s where s.salidakey = m.salidakey
         order by s.salidakey limit 1) as "DOCUMENTO EXPORTACION",
       (select ps.clave from dbo.psalidas ps where ps.psalidakey = m.psalidakey
         order by ps.psalidakey limit 1) as "PRODUCTO",
       (select rtrim(i.numero_ped) from dbo.importaciones i where i.ipedimentokey = m.entradakey
         order by i.ipedimentokey limit 1) as "IMPORTACION",
       (select p.clave from dbo.partidas p where p.partidakey = m.partidakey
         order by p.partidakey limit 1) as "MATERIAL"
  from dbo.mensajedescarga m;
