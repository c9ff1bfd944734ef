-- Dismantling structures from the dismantling rows captured on the import declarations: for
-- every dismantled line whose article has no structure valid from the declaration's date yet,
-- one structure of that date whose components are the rows captured for the line, each in the
-- quantity one article yields (the captured quantity over the line's quantity). Answers the
-- number of structures made; running it again makes none.
create or replace function dbo.estructuras1a1()
returns integer
language plpgsql
as $$
declare
    r record;
    v_estructura bigint;
    v_hechas integer := 0;
begin
    -- A structure is made where none is yet: one workstation at a time, or both would make it.
    perform dbo.carga_candado('estdesensamble');
    for r in
        select distinct on (m.materialkey, date_trunc('day', i.fecha))
               m.materialkey, date_trunc('day', i.fecha) as vigencia, p.partidakey, p.cantidad,
               d.importacionlink, d.partida
          from dbo.desensamble d
          join dbo.importaciones i on i.ipedimentokey = d.importacionlink
          join dbo.partidas p on p.importacionlink = d.importacionlink and p.partida = d.partida
          join dbo.material m on m.clave = p.clave
         where i.fecha is not null
           and not exists (select 1 from dbo.estdesensamble e
                            where e.materialkey = m.materialkey
                              and e.vigencia = date_trunc('day', i.fecha))
         order by m.materialkey, date_trunc('day', i.fecha), p.partidakey
    loop
        insert into dbo.estdesensamble (vigencia, materialkey)
        values (r.vigencia, r.materialkey)
        returning desensamblekey into v_estructura;
        insert into dbo.materialdesensamble (clave, cantidad, materialkey, desensamblelink)
        select d.clave,
               case when coalesce(r.cantidad, 0) = 0 then d.cantidad else d.cantidad / r.cantidad end,
               r.materialkey, v_estructura
          from dbo.desensamble d
         where d.importacionlink = r.importacionlink
           and d.partida = r.partida
           and coalesce(trim(d.clave), '') <> ''
         order by d.clave;
        v_hechas := v_hechas + 1;
    end loop;
    return v_hechas;
end;
$$;
