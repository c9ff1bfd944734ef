-- Declarations that correct an earlier one. How many distinct declarations name each number as
-- the one they rectify, and each rectification against the declaration it names.
create or replace view v_total_rectificaciones as
select o.pedimentooriginal as pedimento, count(distinct o.pedimento) as "Total"
  from v_operaciones o
 where coalesce(trim(o.pedimentooriginal), '') <> ''
 group by o.pedimentooriginal;

create or replace view v_rectificaciones as
select r.pedimento as "Pedimento", r.cvedocto as "Clave Pedimento", r.descarga as "Descarga",
       r.pedimentooriginal as "Pedimento Original",
       (case when o.pedimento is not null then 'ENCONTRADO' else '' end)::varchar(10) collate ci as "Existe Pedimento",
       coalesce(o.cvedocto, '') as "Clave Pedimento Original", coalesce(o.descarga, '') as "Descarga Original",
       (case when r.descarga = o.descarga then 'CUIDADO AMBOS DESCARGAN' else '' end)::varchar(25) collate ci as "Status"
  from (select distinct v.pedimento, v.cvedocto, v.descarga, v.pedimentooriginal
          from v_operaciones v
         where coalesce(trim(v.pedimentooriginal), '') <> '') r
  left join lateral (select x.pedimento, x.cvedocto, x.descarga
                       from v_operaciones x
                      where x.pedimento = r.pedimentooriginal
                      order by x.feccpagoreal, x.sec
                      limit 1) o on true;
