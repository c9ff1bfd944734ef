-- Directed discharges: an outgoing line discharged against a named import declaration and part
-- number (and, when given, invoice) instead of first in, first out.

-- One directed row: consumes the need from the lines of that declaration and part number with
-- a balance above 0.01, oldest declaration first, and leaves one trace row.
create or replace procedure dbo.saldosdirigidos(
    p_item varchar,
    p_totincorporado double precision,
    p_totdesperdiciado double precision,
    p_totmermado double precision,
    p_salidalink bigint,
    p_psalidalink bigint,
    p_pedimento varchar,
    p_facturai varchar)
language plpgsql
as $$
declare
    v_inc numeric := coalesce(p_totincorporado, 0)::numeric;
    v_desp numeric := coalesce(p_totdesperdiciado, 0)::numeric;
    v_merma numeric := coalesce(p_totmermado, 0)::numeric;
    v_necesidad numeric;
    v_resto numeric;
    v_pinc numeric;
    v_pdesp numeric;
    v_pmerma numeric;
    v_factura varchar := nullif(trim(p_facturai), '');
    v_cant numeric;
    v_util numeric;
    v_des numeric;
    v_mer numeric;
    v_unitario numeric;
    v_factor numeric;
    v_pesos numeric;
    c record;
begin
    v_necesidad := v_inc + v_desp + v_merma;
    v_resto := v_necesidad;
    -- A row without quantities (only a bulk load writes one) discharges nothing.
    if v_necesidad > 0 then
        v_pinc := v_inc * 100 / v_necesidad;
        v_pdesp := v_desp * 100 / v_necesidad;
        v_pmerma := v_merma * 100 / v_necesidad;

        for c in
            select p.partidakey, p.importacionlink, p.saldo, p.cantidad, p.cantidadt, p.val_comercial,
                   p.unidad, p.unidadt, p.origen, p.arancel, i.tc
              from dbo.partidas p
              join dbo.importaciones i on i.ipedimentokey = p.importacionlink
             where p.clave = p_item
               and i.numero_ped = p_pedimento
               and p.saldo > 0.01
               and (v_factura is null or p.factura = v_factura)
             order by i.fecha, i.ipedimentokey, p.partidakey
        loop
            v_cant := least(c.saldo, v_resto);
            v_util := v_cant * v_pinc / 100;
            v_des := v_cant * v_pdesp / 100;
            v_mer := v_cant * v_pmerma / 100;
            -- A line without quantity has no unit value nor tariff factor: its amounts stay 0.
            v_unitario := coalesce(c.val_comercial::numeric / nullif(c.cantidad, 0), 0);
            v_factor := coalesce(c.cantidadt::numeric / nullif(c.cantidad, 0), 0);
            v_pesos := v_util * v_unitario;

            insert into dbo.descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,
                                      desperdicio, merma, unidad, valor_pesos, valor_dolares, origen,
                                      tasa, impuestos_causados, val_desperdicio, val_merma, cantutilt,
                                      desperdiciot, mermat, unidadt, linea, originalitem, tipoitem)
            values (c.importacionlink, c.partidakey, p_salidalink, p_psalidalink, v_util,
                    v_des, v_mer, c.unidad::char(5), v_pesos,
                    -- Without an exchange rate the dollar value is unknown.
                    v_pesos / nullif(c.tc::numeric, 0), c.origen::char(5),
                    c.arancel, (v_pesos * c.arancel::numeric / 100)::double precision,
                    v_des * v_unitario, v_mer * v_unitario, v_util * v_factor,
                    v_des * v_factor, v_mer * v_factor, c.unidadt,
                    case when c.saldo >= v_resto then null else 0 end, p_item, 'DI');

            if c.saldo >= v_resto then
                update dbo.partidas set saldo = saldo - v_resto where partidakey = c.partidakey;
                v_resto := 0;
                exit;
            end if;
            update dbo.partidas set saldo = 0 where partidakey = c.partidakey;
            v_resto := v_resto - c.saldo;
        end loop;
    end if;

    insert into dbo.trazo (psalidakey, producto, cantidad, linea, descargo, falto, padre, salidakey)
    values (p_psalidalink, p_item, v_necesidad, null, v_necesidad - v_resto,
            case when v_resto < 0.01 then 0 else v_resto end, 'DIR', p_salidalink);
end;
$$;

-- Every directed row of one outgoing line.
create or replace procedure dbo.descdirigida(p_salidakey bigint, p_psalidakey bigint)
language plpgsql
as $$
declare
    r record;
begin
    for r in
        select d.clave, d.incorporado, d.desperdicio, d.merma, d.documento, d.factura
          from dbo.dirigido d
         where d.salidakey = p_salidakey and d.psalidakey = p_psalidakey
         order by d.dirigidokey
    loop
        call dbo.saldosdirigidos(r.clave, r.incorporado, r.desperdicio, r.merma, p_salidakey,
                                 p_psalidakey, r.documento, r.factura);
    end loop;
end;
$$;

-- The directed discharge of all unblocked lines: clears what any run wrote for them, sets every
-- balance from the remaining discharge rows and discharges the directed lines.
create or replace procedure dbo.descargatodosdirigidos()
language plpgsql
as $$
declare
    r record;
begin
    perform dbo.descarga_exclusiva(false);

    delete from dbo.descarga d
     where not exists (select 1 from dbo.psalidas ps
                        where ps.psalidakey = d.psalidalink and coalesce(ps.bloqueado, 0) <> 0);
    delete from dbo.trazo t
     where not exists (select 1 from dbo.psalidas ps
                        where ps.psalidakey = t.psalidakey and coalesce(ps.bloqueado, 0) <> 0);
    call dbo.descarga_saldos();

    for r in
        select ps.salidalink, ps.psalidakey
          from dbo.psalidas ps
          join dbo.salidas s on s.salidakey = ps.salidalink
         where coalesce(ps.bloqueado, 0) = 0
           and (s.descarga = 'SI' or coalesce(trim(s.descarga), '') = '')
           and coalesce(trim(s.tipodescarga), '') = ''
           and exists (select 1 from dbo.dirigido d
                        where d.salidakey = ps.salidalink and d.psalidakey = ps.psalidakey)
         order by s.fecha, s.salidakey, ps.psalidakey
    loop
        call dbo.descdirigida(r.salidalink, r.psalidakey);
    end loop;
end;
$$;
