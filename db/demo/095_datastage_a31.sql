-- The payment dates of the demo company's Data Stage declarations (record 506, date type 2), so
-- that the Annex 31 review can take their imports as entries.
insert into t506 (patente, pedimento, seccionaduanera, tipofecha, fechaoperacion, pedimentoarmado)
select h.patente, h.pedimento, h.seccionaduanera, '2', h.fechapagoreal, h.pedimentoarmado
  from t501 h
 where not exists (select 1 from t506 f where f.pedimentoarmado = h.pedimentoarmado);
