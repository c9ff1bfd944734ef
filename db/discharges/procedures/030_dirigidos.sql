-- Directed discharges: an outgoing line discharged against a named import declaration and part
-- number (and, when given, invoice) instead of first in, first out.

-- One directed row: consumes the need from the lines of that declaration and part number with
-- a balance above 0.01, oldest declaration first, and leaves one trace row. The need is taken to
-- the 4 places its rows are stored with, and each line's share is split like the need, its
-- values and tariff quantities with it (dbo.reparto), so that the rows add up to what they take
-- and a balance goes down by exactly that.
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
    v_pedida numeric;
    v_resto numeric;
    v_factura varchar := nullif(trim(p_facturai), '');
    v_cant numeric;
    q record;
    v record;
    t record;
    c record;
begin
    v_necesidad := v_inc + v_desp + v_merma;
    v_pedida := round(v_necesidad, 4);
    v_resto := v_pedida;
    -- A row without quantities (only a bulk load writes one) discharges nothing.
    if v_necesidad > 0 then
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
            exit when v_resto <= 0;
            v_cant := least(c.saldo, v_resto);
            select * into q from dbo.reparto(v_inc, v_desp, v_merma, v_cant, v_necesidad);
            -- A line without quantity has no unit value nor tariff factor: its amounts stay 0.
            select * into v from dbo.reparto(q.a, q.b, q.c, coalesce(c.val_comercial::numeric, 0), c.cantidad);
            select * into t from dbo.reparto(q.a, q.b, q.c, coalesce(c.cantidadt::numeric, 0), c.cantidad);

            insert into dbo.descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,
                                      desperdicio, merma, unidad, valor_pesos, valor_dolares, origen,
                                      tasa, impuestos_causados, val_desperdicio, val_merma, cantutilt,
                                      desperdiciot, mermat, unidadt, linea, originalitem, tipoitem)
            values (c.importacionlink, c.partidakey, p_salidalink, p_psalidalink, q.a,
                    q.b, q.c, c.unidad::char(5), coalesce(v.a, 0),
                    -- Without an exchange rate the dollar value is unknown.
                    round(coalesce(v.a, 0) / nullif(c.tc::numeric, 0), 4), c.origen::char(5),
                    c.arancel, (coalesce(v.a, 0) * c.arancel::numeric / 100)::double precision,
                    coalesce(v.b, 0), coalesce(v.c, 0), coalesce(t.a, 0), coalesce(t.b, 0), coalesce(t.c, 0),
                    c.unidadt, case when c.saldo >= v_resto then null else 0 end, p_item, 'DI');

            update dbo.partidas set saldo = saldo - v_cant where partidakey = c.partidakey;
            v_resto := v_resto - v_cant;
        end loop;
    end if;

    insert into dbo.trazo (psalidakey, producto, cantidad, linea, descargo, falto, padre, salidakey)
    values (p_psalidalink, p_item, v_necesidad, null, v_pedida - v_resto,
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
