-- The staged glosa items as the glosa screen lists them.
create or replace view v_glosa_p as
select p.partidasglosakey, p.patente, p.pedimento, p.sadu, p.toper, p.cvedocto, p.rfc, p.contribuyente,
       p.fecpagoreal, p.tipoped, p.fraccion, p.sec, left(p.descripcion, 100)::varchar(100) as descripcion,
       p.paisod, p.paiscv, p.valorenaduana, p.valorcomercial, p.cantidadenumt
  from partidasglosa p;

-- The downloaded authority files as screens and exports may show them: every column but the
-- downloader's key.
create or replace view v_files as
select f.filekey, f.filename, f.tipo, f.fecha, f.procesado, f.observaciones, f.fileid, f.empresa,
       f.username, f.tipoarchivo, f.error
  from files f;
