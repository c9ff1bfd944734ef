-- The waste discharge of one waste document: the waste still uncovered of the discharges of a
-- period, oldest first, taken from what that document's directed rows have left, by
-- declaration and part number. Balances move as the waste linking moves them.
create or replace procedure dbo.wasteperiodo(desde timestamp, hasta timestamp, salidakey bigint)
language plpgsql
as $$
declare
    r record;
    f record;
    v_resto numeric;
    v_tomado numeric;
begin
    perform dbo.descarga_exclusiva(false);
    for r in
        select dd.descargakey, coalesce(d.saldodesperdicio, 0) as pendiente, dd."DOCUMENTO IMPORTACION" as importacion,
               dd.clave
          from dbo.descarga_desperdicio dd
          join dbo.descarga d on d.descargakey = dd.descargakey
         where dd.fecha >= wasteperiodo.desde
           and dd.fecha < wasteperiodo.hasta + interval '1 day'
           and coalesce(d.saldodesperdicio, 0) > 0
           and exists (select 1 from dbo.v_f4desp v
                        where v.salidakey = wasteperiodo.salidakey
                          and v.importacion = dd."DOCUMENTO IMPORTACION" and v.clave = dd.clave and v.saldo > 0)
         order by dd.fecha, dd.salida, dd.descargakey
    loop
        v_resto := r.pendiente;
        for f in
            select v.dirigidokey, v.saldo
              from dbo.v_f4desp v
             where v.salidakey = wasteperiodo.salidakey
               and v.importacion = r.importacion and v.clave = r.clave and v.saldo > 0
             order by v.dirigidokey
        loop
            exit when v_resto <= 0;
            v_tomado := least(v_resto, f.saldo);
            insert into dbo.descdirdesperdicios (dirigidokey, descargakey, cantidad)
            values (f.dirigidokey, r.descargakey, v_tomado);
            update dbo.dirigido set saldo = saldo - v_tomado where dirigidokey = f.dirigidokey;
            v_resto := v_resto - v_tomado;
        end loop;
        update dbo.descarga set saldodesperdicio = v_resto where descargakey = r.descargakey;
    end loop;
end;
$$;

-- The discharge of one outgoing document by its invoices: each unblocked line with directed
-- rows gives back what it took and is discharged again from the lines of the declarations and
-- invoices its directed rows name.
create or replace procedure dbo.descargafact(skey bigint)
language plpgsql
as $$
declare
    r record;
begin
    perform dbo.descarga_exclusiva(false);
    for r in
        select ps.psalidakey
          from dbo.psalidas ps
         where ps.salidalink = descargafact.skey
           and coalesce(ps.bloqueado, 0) = 0
           and exists (select 1 from dbo.dirigido d where d.salidakey = ps.salidalink and d.psalidakey = ps.psalidakey)
         order by ps.psalidakey
    loop
        perform dbo.descarga_devuelve_linea(r.psalidakey);
        delete from dbo.trazo t where t.psalidakey = r.psalidakey;
        call dbo.descdirigida(descargafact.skey, r.psalidakey);
    end loop;
end;
$$;
