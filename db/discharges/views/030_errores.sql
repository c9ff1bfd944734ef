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
