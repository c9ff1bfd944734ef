-- Links every CTM A discharge, oldest first, to the directed lines that regularise it, the
-- oldest of its import and material first. Set-based: in each import and material, a discharge
-- takes the stretch of the regularised quantity that follows what the earlier discharges took,
-- and a directed line gives the stretch that follows the earlier lines; a link is where the two
-- stretches overlap. The links and balances belong to the whole company: one run at a time.
create or replace procedure dbo.ligactma()
language plpgsql
as $$
begin
    perform dbo.carga_candado('ctm a');
    delete from dbo.descdirctma;
    update dbo.dirigido set saldo = coalesce(incorporado, 0)::numeric(18,4);
    update dbo.descarga set saldoctma = null where saldoctma is not null;

    insert into dbo.descdirctma (dirigidokey, descargakey, cantidad)
    with d as (
        select c.descargakey, c."DOCUMENTO IMPORTACION" as importacion, c.clave, c.fecha, c.ctma,
               greatest(coalesce(c.cantutil, 0), 0) as q,
               sum(greatest(coalesce(c.cantutil, 0), 0))
                   over (partition by c."DOCUMENTO IMPORTACION", c.clave order by c.fecha, c.ctma collate "C", c.descargakey
                         rows between unbounded preceding and current row) as fin
          from dbo.descarga_ctma c
    ), f as (
        select v.dirigidokey, v.importacion, v.clave, v.fecha, v.f4, v.saldo as q,
               sum(v.saldo) over (partition by v.importacion, v.clave order by v.fecha, v.f4 collate "C", v.dirigidokey
                                  rows between unbounded preceding and current row) as fin
          from dbo.v_f4ctma v
         where v.saldo > 0
    )
    select f.dirigidokey, d.descargakey, least(d.fin, f.fin) - greatest(d.fin - d.q, f.fin - f.q)
      from d
      join f on f.importacion = d.importacion and f.clave = d.clave
            and f.fin > d.fin - d.q and f.fin - f.q < d.fin
     where d.q > 0
     order by d.fecha, d.ctma collate "C", d.descargakey, f.fecha, f.f4 collate "C", f.dirigidokey;

    update dbo.dirigido r set saldo = r.saldo - t.cantidad
      from (select l.dirigidokey, sum(l.cantidad) as cantidad from dbo.descdirctma l group by l.dirigidokey) t
     where r.dirigidokey = t.dirigidokey;
    -- What each discharge could not have regularised.
    update dbo.descarga x set saldoctma = c.cantutil - coalesce(t.cantidad, 0)
      from (select c.descargakey, coalesce(c.cantutil, 0) as cantutil from dbo.descarga_ctma c) c
      left join (select l.descargakey, sum(l.cantidad) as cantidad from dbo.descdirctma l group by l.descargakey) t
             on t.descargakey = c.descargakey
     where x.descargakey = c.descargakey;
end;
$$;

-- The history of the last linking, under this connection.
create or replace procedure dbo.llenahistoriadescargosf4ctma(sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_sesion integer := coalesce(llenahistoriadescargosf4ctma.sesion, pg_backend_pid());
begin
    delete from dbo.historiaf4ctma t where t.sesion = v_sesion or not exists (select 1 from pg_stat_activity a where a.pid = t.sesion);
    insert into dbo.historiaf4ctma (sesion, tipocolumna, descargakey, documento, fecha, anexo, clavepedimento, saldoctma,
                                    utilizado, regularizado, material, fraccion, partida, umc, importacion)
    select v_sesion, 'DESCARGA CTM', d.descargakey, btrim(s.documento), s.fecha, btrim(ps.anexo), s.cve_pedimento,
           coalesce(d.saldoctma, d.cantutil), d.cantutil,
           coalesce((select sum(l.cantidad) from dbo.descdirctma l where l.descargakey = d.descargakey), 0),
           p.clave, p.fraccion, p.partida::text, p.unidad, i.numero_ped
      from dbo.descarga d
      join dbo.salidas s on s.salidakey = d.salidalink
      join dbo.psalidas ps on ps.psalidakey = d.psalidalink
      join dbo.partidas p on p.partidakey = d.pentradalink
      join dbo.importaciones i on i.ipedimentokey = p.importacionlink
     where s.cve_pedimento = 'CT' and coalesce(btrim(ps.anexo), '') in ('A', '');
    insert into dbo.historiaf4ctma (sesion, tipocolumna, descargakey, documento, fecha, documentoregularizacion,
                                    cantidadregularizada)
    select v_sesion, 'REGULARIZACIÓN', l.descargakey, btrim(s.documento), s.fecha, btrim(sr.documento), l.cantidad
      from dbo.descdirctma l
      join dbo.descarga d on d.descargakey = l.descargakey
      join dbo.salidas s on s.salidakey = d.salidalink
      join dbo.dirigido r on r.dirigidokey = l.dirigidokey
      join dbo.salidas sr on sr.salidakey = r.salidakey;
end;
$$;
