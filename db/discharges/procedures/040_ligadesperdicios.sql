-- Every discharge row's waste not yet linked back to its whole waste.
create or replace procedure dbo.descarga_reinicia_desperdicio()
language sql
as $$
    update dbo.descarga
       set saldodesperdicio = desperdicio
     where coalesce(saldodesperdicio, 0) <> desperdicio;
$$;

-- Waste linking: every waste quantity of the discharges is covered, oldest first, by the directed
-- quantities of the waste documents of the same declaration and part number. Rebuilt from
-- scratch at every run. With p_reiniciada the caller has already left every row's unlinked waste
-- as its whole waste (the batch run does so before it writes its own rows, which carry it so).
drop procedure if exists dbo.ligadesperdicios();
create or replace procedure dbo.ligadesperdicios(p_reiniciada boolean default false)
language plpgsql
as $$
declare
    r record;
    f record;
    v_resto numeric;
begin
    perform dbo.descarga_exclusiva(false);

    delete from dbo.descdirdesperdicios;

    update dbo.dirigido d
       set saldo = d.incorporado
      from dbo.psalidas ps
      join dbo.salidas s on s.salidakey = ps.salidalink
     where ps.psalidakey = d.psalidakey
       and s.salidakey = d.salidakey
       and s.tipodescarga = 'DESP';

    if not p_reiniciada then
        call dbo.descarga_reinicia_desperdicio();
    end if;

    for r in
        select dd.descargakey, dd.desperdicio, dd."DOCUMENTO IMPORTACION" as importacion, dd.clave
          from dbo.descarga_desperdicio dd
         where exists (select 1 from dbo.v_f4desp v
                        where v.importacion = dd."DOCUMENTO IMPORTACION" and v.clave = dd.clave)
         order by dd.fecha, dd.salida, dd.descargakey
    loop
        v_resto := r.desperdicio;
        for f in
            select v.dirigidokey, v.saldo
              from dbo.v_f4desp v
             where v.importacion = r.importacion and v.clave = r.clave and v.saldo > 0
             order by v.fecha, v.f4, v.dirigidokey
        loop
            if v_resto > f.saldo then
                insert into dbo.descdirdesperdicios (dirigidokey, descargakey, cantidad)
                values (f.dirigidokey, r.descargakey, f.saldo);
                update dbo.dirigido set saldo = saldo - f.saldo where dirigidokey = f.dirigidokey;
                v_resto := v_resto - f.saldo;
            else
                insert into dbo.descdirdesperdicios (dirigidokey, descargakey, cantidad)
                values (f.dirigidokey, r.descargakey, v_resto);
                update dbo.dirigido set saldo = saldo - v_resto where dirigidokey = f.dirigidokey;
                v_resto := 0;
                exit;
            end if;
        end loop;
        update dbo.descarga set saldodesperdicio = v_resto where descargakey = r.descargakey;
    end loop;
end;
$$;
