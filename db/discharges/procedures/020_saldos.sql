-- One material need of the batch discharge: consumes the open balances of the incoming lines of
-- the material (or of an alternative of the same unit), oldest import first, writes one
-- discharge row per line consumed and one trace row, and returns the shortfall.
-- Quantities arrive with 6 decimals, shares are taken to 6, amounts are kept to 5 while
-- computed and stored to 4.

-- The work of one need, as a function, so that the batch run calls it without the cost of a
-- procedure call per need. Returns the shortfall. A caller that knows the bill-of-materials line
-- has no alternatives says so, which spares the look-up.
create or replace function dbo.saldos_necesidad(
    p_item varchar,
    p_inc numeric,
    p_desp numeric,
    p_merma numeric,
    p_salidalink bigint,
    p_psalidalink bigint,
    p_fechaexport timestamp,
    p_linea bigint,
    p_prodmatkey bigint,
    p_alternos boolean default true)
returns numeric
language plpgsql
-- The searches differ only in their parameters: one plan serves them all, instead of planning
-- each search anew.
set plan_cache_mode = force_generic_plan
as $$
declare
    v_inicial numeric := p_inc + p_desp + p_merma;
    v_resto numeric := p_inc + p_desp + p_merma;
    v_pinc numeric := 0;
    v_pdesp numeric := 0;
    v_pmerma numeric := 0;
    v_alternos varchar[];
    v_codigos varchar[];
    v_tipos varchar[];
    v_tipo varchar(2) := '';
    v_falto numeric;
    v_factor numeric;
    v_unitario numeric;
    v_cant numeric;
    v_util numeric;
    v_des numeric;
    v_mer numeric;
    v_pesos numeric;
    c record;
begin
    if v_inicial > 0 then
        v_pinc := round(p_inc * 100 / v_inicial, 6);
        v_pdesp := round(p_desp * 100 / v_inicial, 6);
        v_pmerma := round(p_merma * 100 / v_inicial, 6);
    end if;

    -- Alternatives of this line of this product whose catalogue unit is the need's unit.
    if p_alternos and exists (select 1 from dbo.alternativo a where a.prodmatkey = p_prodmatkey) then
        select array_agg(x.clave order by x.clave)
          into v_alternos
          from (select distinct trim(a.clave) as clave
                  from dbo.alternativo a
                  join dbo.material m on m.clave = a.clave
                 where a.prodmatkey = p_prodmatkey
                   and a.productokey = (select pm.productolink from dbo.productomaterial pm
                                         where pm.prodmatkey = p_prodmatkey limit 1)
                   and trim(a.clave) <> ''
                   and a.clave <> p_item
                   and m.unidad = (select mi.unidad from dbo.material mi
                                    where mi.clave = p_item limit 1)) x;
        if v_alternos is not null then
            v_codigos := array[p_item::varchar] || v_alternos;
            v_tipos := array['BO'::varchar] || array_fill('AL'::varchar, array[cardinality(v_alternos)]);
        end if;
    end if;

    while v_resto > 0.00001 loop
        if v_codigos is null then
            select p.partidakey, p.importacionlink, p.saldo, p.cantidad, p.cantidadt, p.val_comercial,
                   p.unidad, p.unidadt, p.origen, p.ptc, 'BO'::varchar as tipo
              into c
              from dbo.partidas p
             where p.clave = p_item
               and p.pdescarga = 'SI'
               and p.saldo > 0.001
               and p.pfechaimpo <= p_fechaexport
               and p.pfechavence >= p_fechaexport
             order by p.pfechaimpo, p.ordendescarga
             limit 1;
        else
            -- One index lookup per candidate code; the oldest line of any of them comes first.
            select l.*, u.tipo
              into c
              from unnest(v_codigos, v_tipos) with ordinality as u(codigo, tipo, n)
             cross join lateral (
                    select p.partidakey, p.importacionlink, p.saldo, p.cantidad, p.cantidadt,
                           p.val_comercial, p.unidad, p.unidadt, p.origen, p.ptc, p.pfechaimpo,
                           p.ordendescarga
                      from dbo.partidas p
                     where p.clave = u.codigo collate dbo.ci
                       and p.pdescarga = 'SI'
                       and p.saldo > 0.001
                       and p.pfechaimpo <= p_fechaexport
                       and p.pfechavence >= p_fechaexport
                     order by p.pfechaimpo, p.ordendescarga
                     limit 1) l
             order by l.pfechaimpo, l.ordendescarga, u.n
             limit 1;
        end if;
        exit when not found;

        -- The line takes the whole need or its whole balance. A line without quantity has no
        -- tariff factor nor unit value, and without an exchange rate the dollar value is
        -- unknown: neither stops the run.
        v_factor := coalesce(round(c.cantidadt::numeric / nullif(c.cantidad, 0), 4), 0);
        v_unitario := coalesce(round(c.val_comercial::numeric / nullif(c.cantidad, 0), 4), 0);
        v_cant := least(c.saldo, v_resto);
        v_util := round(v_cant * v_pinc / 100, 5);
        v_des := round(v_cant * v_pdesp / 100, 5);
        v_mer := round(v_cant * v_pmerma / 100, 5);
        v_pesos := round(v_util * v_unitario, 5);
        insert into dbo.descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, desperdicio,
                                  merma, unidad, unidadt, origen, valor_pesos, valor_dolares,
                                  val_desperdicio, val_merma, cantutilt, mermat, desperdiciot, tasa,
                                  impuestos_causados, linea, orden, promkey, originalitem, tipoitem)
        values (c.importacionlink, c.partidakey, p_salidalink, p_psalidalink, v_util, v_des,
                v_mer, c.unidad::char(5), c.unidadt, c.origen::char(5), v_pesos,
                round(v_pesos / nullif(c.ptc, 0), 5),
                round(v_des * v_unitario, 5), round(v_mer * v_unitario, 5),
                round(v_util * v_factor, 5), round(v_mer * v_factor, 5), round(v_des * v_factor, 5),
                0, 0, p_linea, 1, p_prodmatkey, p_item, c.tipo);
        if c.saldo >= v_resto then
            update dbo.partidas set saldo = saldo - v_resto where partidakey = c.partidakey;
        else
            update dbo.partidas set saldo = 0 where partidakey = c.partidakey;
        end if;

        v_tipo := c.tipo;
        v_resto := greatest(v_resto - c.saldo, 0);
    end loop;

    v_falto := case when v_resto < 0.001 then 0 else v_resto end;
    insert into dbo.trazo (psalidakey, producto, cantidad, linea, descargo, falto, padre, salidakey,
                           observacion, prodmatkey, claveoriginal)
    values (p_psalidalink, p_item, v_inicial, p_linea, round(v_inicial - v_resto, 4), v_falto, 'EST',
            p_salidalink, v_tipo, p_prodmatkey, p_item);
    return v_falto;
end;
$$;

create or replace procedure dbo.saldos(
    p_item varchar,
    p_totincorporado numeric,
    p_totdesperdiciado numeric,
    p_totmermado numeric,
    p_salidalink bigint,
    p_psalidalink bigint,
    p_tipo char,
    p_fechaexport timestamp,
    p_linea bigint,
    p_prodmatkey bigint,
    out p_faltodescarga numeric)
language plpgsql
as $$
begin
    p_faltodescarga := dbo.saldos_necesidad(p_item, coalesce(round(p_totincorporado, 6), 0),
                                            coalesce(round(p_totdesperdiciado, 6), 0),
                                            coalesce(round(p_totmermado, 6), 0), p_salidalink, p_psalidalink,
                                            p_fechaexport, p_linea, p_prodmatkey);
end;
$$;
