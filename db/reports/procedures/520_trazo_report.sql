-- The running balance of one material: its imported lines against what the exports that use
-- it consume by their bills of materials in force, in date order (imports before exports of
-- the same day, then by document and line), with the balance as it runs and as it would run if
-- it never stayed below 0. The rows go to analisis_materiales under the caller's session.
--
-- Exports are the unblocked lines with quantity of documents to discharge that have no directed
-- row; each of them counts once per bill-of-materials row of the material, so two equal lines
-- of one document both consume.
create or replace procedure dbo.trazo_report(material varchar, sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_material varchar := trazo_report.material;
    v_sesion integer := trazo_report.sesion;
begin
    delete from dbo.analisis_materiales a
     where a.sesion = v_sesion
        or not exists (select 1 from pg_stat_activity x where x.pid = a.sesion);

    insert into dbo.analisis_materiales (sesion, linea, clave, descripcion, unidad, fecha, tipo, documento, salida,
                                         importado, exportado, orden, saldo, saldo2)
    with movimientos as (
        select i.fecha, 1.0 as orden, i.numero_ped::varchar as documento, p.partidakey as llave, 0::bigint as llave2,
               p.descripcion::varchar as descripcion, p.unidad::varchar as unidad, 'IM' as tipo,
               i.numero_ped::varchar as doc_im, ''::varchar as doc_aa,
               p.cantidad as importado, 0::numeric(18,5) as exportado
          from dbo.partidas p
          join dbo.importaciones i on i.ipedimentokey = p.importacionlink
         where p.clave = v_material
           and i.descarga = 'SI'
        union all
        select s.fecha, 2.0, s.documento::varchar, ps.psalidakey, pm.prodmatkey,
               left(ps.clave || '  |  ' || coalesce(left(ps.descripcion, 50), ''), 250), left(pm.unidad, 10), 'AA',
               '', rtrim(s.documento),
               0::numeric(18,4),
               round(ps.cantidad * (coalesce(pm.cant_utilizada, 0) + coalesce(pm.cant_desperdiciada, 0)
                                    + coalesce(pm.cant_mermada, 0))::numeric, 5)
          from dbo.productomaterial pm
          join dbo.estructuras e on e.estructurakey = pm.estructuralink
          join dbo.productos pr on pr.productokey = e.productolink
          join dbo.psalidas ps on ps.clave = pr.cve_producto
          join dbo.salidas s on s.salidakey = ps.salidalink
         where pm.cve_material = v_material
           and pm.estructuralink = dbo.getproductstruct(ps.clave, s.fecha)::bigint
           and ps.cantidad > 0
           and coalesce(ps.bloqueado, 0) = 0
           and s.descarga = 'SI'
           and not exists (select 1 from dbo.dirigido d where d.salidakey = s.salidakey)
           and coalesce(pm.cant_utilizada, 0) + coalesce(pm.cant_desperdiciada, 0) + coalesce(pm.cant_mermada, 0) > 0
    ), numerados as (
        select m.*, row_number() over (order by m.fecha, m.orden, m.documento, m.llave, m.llave2) as linea
          from movimientos m
    ), corridos as (
        select n.*, sum(n.importado - n.exportado) over (order by n.linea) as corrido
          from numerados n
    )
    select v_sesion, c.linea, v_material, c.descripcion, c.unidad, c.fecha, c.tipo, c.doc_im, c.doc_aa,
           c.importado, c.exportado, c.orden, c.corrido,
           -- The balance that never stays below 0: what has run less the deepest it fell below 0.
           c.corrido - least(0, min(c.corrido) over (order by c.linea))
      from corridos c
     order by c.linea;
end;
$$;
