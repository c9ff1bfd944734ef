-- Dismantling of an import line: the line is replaced by the components of the article's
-- dismantling structure in force at the declaration's date (the structure of greatest key among
-- those valid then). Each component takes the line's quantity times its quantity per article
-- and an equal share of the line's values; every other column is the line's. A line already
-- discharged, or whose article has no structure with components, is left whole.
-- Answers 0 when the line was dismantled, 1 when it has discharges, 2 when it has no structure.
-- Runs in its caller's transaction: the components are never written without the line's delete.
create or replace function dbo.sp_desensamble(material varchar(50), pkey bigint)
returns integer
language plpgsql
as $$
declare
    v_linea dbo.partidas;
    v_fecha timestamp;
    v_estructura bigint;
    v_componentes integer;
    v_primera bigint;
begin
    if exists (select 1 from dbo.descarga d where d.pentradalink = sp_desensamble.pkey) then
        return 1;
    end if;
    select p.* into v_linea from dbo.partidas p where p.partidakey = sp_desensamble.pkey for update;
    if not found then
        return 2;
    end if;
    select i.fecha into v_fecha from dbo.importaciones i where i.ipedimentokey = v_linea.importacionlink;
    select max(e.desensamblekey) into v_estructura
      from dbo.estdesensamble e
      join dbo.material m on m.materialkey = e.materialkey
     where m.clave = sp_desensamble.material
       and e.vigencia <= v_fecha;
    select count(*) into v_componentes
      from dbo.materialdesensamble md where md.desensamblelink = v_estructura;
    if v_estructura is null or v_componentes = 0 then
        return 2;
    end if;

    v_primera := dbo.generador_bloque('partidas', 'partidakey', v_componentes);
    insert into dbo.partidas
    select (jsonb_populate_record(v_linea, jsonb_build_object(
               'partidakey', v_primera + c.n - 1,
               'clave', c.clave,
               'descripcion', rtrim(m.descripcion),
               'fraccion', rtrim(m.fraccion),
               'unidad', rtrim(m.unidad),
               'cantidad', c.cantidad,
               'saldo', c.cantidad,
               'cantidadt', c.cantidad * v_linea.cantidadt / nullif(v_linea.cantidad, 0),
               'val_aduanal', v_linea.val_aduanal / v_componentes,
               'val_dolares', v_linea.val_dolares / v_componentes,
               'val_comercial', v_linea.val_comercial / v_componentes,
               'lote', v_linea.clave))).*
      from (select row_number() over (order by md.clave, md.mdkey) as n, md.clave,
                   v_linea.cantidad * md.cantidad::numeric as cantidad
              from dbo.materialdesensamble md
             where md.desensamblelink = v_estructura) c
      left join lateral (select x.descripcion, x.fraccion, x.unidad from dbo.material x
                          where x.clave = c.clave order by x.materialkey limit 1) m on true;
    delete from dbo.partidas p where p.partidakey = sp_desensamble.pkey;
    return 0;
end;
$$;
