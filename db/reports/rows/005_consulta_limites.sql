-- A day of time and the installation's default of temporary files (2 GB), until the owner
-- sets others.
insert into consulta_limites (uno, segundos_maximo, temporales_maximo_kb)
select true, 86400, 2097152
 where not exists (select 1 from consulta_limites);
