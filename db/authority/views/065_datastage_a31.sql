-- The Data Stage views under the names the Annex 31 review's import of entries reads: the item
-- contributions with the authority's contribution code as its name (3 is "IVA") and the amount
-- as a number, the rectifications with the document each one rectifies, and the identifiers.
create or replace view v_contribuciones_partida as
select c.pedimentoarmado,
       btrim(c.secuenciafraccion) as partida,
       (case btrim(c.clavecontribucion)
            when '1' then 'DTA' when '2' then 'CC' when '3' then 'IVA' when '4' then 'ISAN'
            when '5' then 'IEPS' when '6' then 'IGI/IGE' when '15' then 'PRV'
            else btrim(c.clavecontribucion) end)::varchar(50) collate ci as clave_contribucion,
       btrim(c.formapago) as forma_de_pago,
       dbo.texto_numero(c.importepago) as importe
  from t557 c;

create or replace view v_r1 as
select r.pedimentoarmado, r.pedimentoarmadooriginal as original from t701 r;

create or replace view v_identificadores_generales as
select i.pedimentoarmado, btrim(i.clavecaso) as clave_identificador from t507 i;
