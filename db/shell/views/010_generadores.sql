-- The key counters, one row per table: its name and the last key handed out. Writing the view
-- sets, creates or drops counters.

-- A company database made before the counters were sequences keeps its counters.
do $$
declare
    r record;
begin
    if exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace
                where n.nspname = 'dbo' and c.relname = 'generadores' and c.relkind = 'r') then
        for r in execute 'select tabla, consecutivo from dbo.generadores' loop
            perform dbo.generador_contador(r.tabla, r.consecutivo);
        end loop;
        drop table dbo.generadores;
    end if;
end
$$;

create or replace view generadores as
select cast(substr(c.relname, 11) as char(40)) collate ci as tabla,
       dbo.generador_ultimo(c.oid::regclass) as consecutivo
  from pg_class c
  join pg_namespace n on n.oid = c.relnamespace
 where n.nspname = 'dbo'
   and c.relkind = 'S'
   and c.relname like 'generador\_%';

create or replace trigger generadores_escritura
    instead of insert or update or delete on generadores
    for each row execute function dbo.generadores_escritura();
