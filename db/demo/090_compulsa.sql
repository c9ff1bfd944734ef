-- The demo company's Data Stage extract: the authority's record of its first import, so that the
-- reconciliation with Annex 24 has something to compare. One item's dollar value differs by a
-- cent and the processing fee by 90 cents (within the tolerance of one peso).
insert into t501 (patente, pedimento, seccionaduanera, tipooperacion, clavedocumento, tipopedimento,
                  fechapagoreal, pedimentoarmado, fecha)
select split_part(rtrim(i.numero_ped) collate "C", '-', 2), split_part(rtrim(i.numero_ped) collate "C", '-', 3), '470', '1',
       rtrim(i.cve_pedimento), '1', to_char(i.fecha, 'YYYY.MM.DD'), rtrim(i.numero_ped), i.fecha
  from importaciones i
 where i.ipedimentokey = (select min(x.ipedimentokey) from importaciones x where x.tipooper = 'Importacion');

insert into t551 (pedimento, fraccion, secuenciafraccion, valoraduana, valorcomercial, valordolares,
                  cantidadumcomercial, unidadmedidacomercial, cantidadumtarifa, unidadmedidatarifa,
                  paisorigendestino, paiscompradorvendedor, tipooperacion, clavedocumento, fechapagoreal,
                  pedimentoarmado, fecha)
select h.pedimento, p.fraccion, p.partida::text, p.val_aduanal::text, p.val_comercial::text,
       (p.val_dolares + case when p.partida = 1 then 0.01 else 0 end)::text, p.cantidad::text, rtrim(p.unidad),
       p.cantidadt::text, rtrim(p.unidadt), p.origen, p.paisvendedor, '1', h.clavedocumento, h.fechapagoreal,
       h.pedimentoarmado, h.fecha
  from t501 h
  join importaciones i on rtrim(i.numero_ped) = h.pedimentoarmado
  join partidas p on p.importacionlink = i.ipedimentokey
 order by p.partida;

insert into t510 (pedimentoarmado, clavecontribucion, formapago, importepago)
select h.pedimentoarmado, '1', '0', (coalesce(i.dta, 0) + 0.90)::text
  from t501 h join importaciones i on rtrim(i.numero_ped) = h.pedimentoarmado;

insert into t557 (pedimentoarmado, secuenciafraccion, clavecontribucion, formapago, importepago)
select h.pedimentoarmado, p.partida::text, '3', '21', coalesce(p.montoiva, 0)::text
  from t501 h
  join importaciones i on rtrim(i.numero_ped) = h.pedimentoarmado
  join partidas p on p.importacionlink = i.ipedimentokey;
