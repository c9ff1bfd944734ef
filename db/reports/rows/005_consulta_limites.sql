-- An hour of time and the installation's default of temporary files (2 GB), until the
-- administrator sets others.
insert into consulta_limites (uno, segundos_maximo, temporales_maximo_kb)
select true, 3600, 2097152
 where not exists (select 1 from consulta_limites);
