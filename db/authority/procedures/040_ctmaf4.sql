-- Links every CTM A discharge, oldest first, to the directed lines that regularise it. The links
-- and balances belong to the whole company: one run at a time.
create or replace procedure dbo.ligactma()
language plpgsql
as $$
declare
    d record;
    f record;
    v_resto numeric(18,4);
begin
    perform pg_advisory_xact_lock(61020003);
    delete from dbo.descdirctma;
    update dbo.dirigido set saldo = coalesce(incorporado, 0)::numeric(18,4);
    update dbo.descarga set saldoctma = null where saldoctma is not null;
    for d in select c.descargakey, c."DOCUMENTO IMPORTACION" as importacion, c.clave, coalesce(c.cantutil, 0) as cantutil
               from dbo.descarga_ctma c
              order by c.fecha, c.ctma collate "C", c.descargakey
    loop
        v_resto := d.cantutil;
        for f in select v.dirigidokey, v.saldo
                   from dbo.v_f4ctma v
                  where v.importacion = d.importacion and v.clave = d.clave and v.saldo > 0
                  order by v.fecha, v.f4 collate "C", v.dirigidokey
        loop
            exit when v_resto <= 0;
            if v_resto > f.saldo then
                insert into dbo.descdirctma (dirigidokey, descargakey, cantidad) values (f.dirigidokey, d.descargakey, f.saldo);
                update dbo.dirigido set saldo = 0 where dirigidokey = f.dirigidokey;
                v_resto := v_resto - f.saldo;
            else
                insert into dbo.descdirctma (dirigidokey, descargakey, cantidad) values (f.dirigidokey, d.descargakey, v_resto);
                update dbo.dirigido set saldo = saldo - v_resto where dirigidokey = f.dirigidokey;
                v_resto := 0;
            end if;
        end loop;
        update dbo.descarga set saldoctma = v_resto where descargakey = d.descargakey;
    end loop;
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
