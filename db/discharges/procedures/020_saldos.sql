-- The first-in first-out consumption of material needs. Each need takes the open balances of the
-- incoming lines of its material (or of an alternative of the same unit), oldest import first,
-- writes one discharge row per line consumed and one trace row, and leaves the shortfall in the
-- trace. Needs are taken to 6 decimals; what a line gives is taken to the 4 places it is stored
-- with, and split like its need so that its parts, their values and their tariff quantities add
-- up exactly to it (dbo.reparto). A balance is lowered by exactly what its rows take.
--
-- The outgoing lines to explode go into the session's table peps_salida, numbered 1, 2, ... in
-- the order in which they consume, and the lines of their bills of materials into
-- peps_estructura; descarga_peps then serves all their needs at once: it reads the candidate
-- incoming lines of every material once, walks the needs against them in memory and writes
-- the rows in bulk.

-- Drops this session's work tables of the consumption, those a run that failed left too.
create or replace procedure dbo.peps_limpia()
language plpgsql
as $$
declare
    v_tabla text;
begin
    foreach v_tabla in array array['peps_salida', 'peps_estructura', 'peps_bom', 'peps_cola', 'peps_alterno',
                                   'peps_grupo', 'peps_linea', 'peps_lista', 'peps_copia'] loop
        -- Asked first, so that a session without work tables gets no notice.
        if to_regclass('pg_temp.' || v_tabla) is not null then
            execute format('drop table pg_temp.%I', v_tabla);
        end if;
    end loop;
end;
$$;

-- Empty lists for this session.
create or replace procedure dbo.peps_entrada()
language plpgsql
as $$
begin
    call dbo.peps_limpia();
    create temp table peps_salida (
        s integer,
        psalidakey bigint,
        salidalink bigint,
        -- The outgoing line's place in the queue, for the progress row.
        orden bigint,
        fecha timestamp,
        cantidad numeric,
        estructura bigint
    );
    -- Quantities per unit of product.
    create temp table peps_estructura (
        estructura bigint,
        prodmatkey bigint,
        item varchar collate dbo.ci,
        cantidad numeric,
        desperdicio numeric,
        merma numeric
    );
end;
$$;

-- Writes the balances of p_saldo (beside their lines' keys, p_partida) that differ from those last
-- written, p_escrito. The batch run's last write (p_final) also puts the declaration's data of
-- peps_copia onto every line where it differs, in the same pass, so that a line is written once
-- for both, and ends every balance of 0.01 or less, but 0, as 0.
create or replace procedure dbo.peps_saldos(p_partida bigint[], p_saldo numeric[], p_escrito numeric[],
                                            p_final boolean)
language plpgsql
as $$
begin
    if p_final then
        update dbo.partidas p
           set pnumero_ped = c.pnumero_ped, ptc = c.ptc, pdescarga = c.pdescarga, pfechaimpo = c.pfechaimpo,
               pfechavence = c.pfechavence, ordendescarga = c.orden,
               saldo = coalesce(u.saldo, case when p.saldo <= 0.01 and p.saldo <> 0 then 0 else p.saldo end)
          from pg_temp.peps_copia c
          left join (select x.partidakey, case when x.saldo <= 0.01 then 0 else x.saldo end as saldo
                       from (select unnest(p_partida) as partidakey, unnest(p_saldo) as saldo,
                                    unnest(p_escrito) as escrito) x
                      where x.saldo <> x.escrito) u on u.partidakey = c.partidakey
         where p.partidakey = c.partidakey
           and (u.saldo is not null
                or (p.saldo <= 0.01 and p.saldo <> 0)
                or (p.pnumero_ped, p.ptc, p.pdescarga, p.pfechaimpo, p.pfechavence, p.ordendescarga)
                   is distinct from (c.pnumero_ped, c.ptc, c.pdescarga, c.pfechaimpo, c.pfechavence, c.orden));
    else
        update dbo.partidas p
           set saldo = x.saldo
          from (select unnest(p_partida) as partidakey, unnest(p_saldo) as saldo, unnest(p_escrito) as escrito) x
         where p.partidakey = x.partidakey
           and x.saldo <> x.escrito;
    end if;
end;
$$;

-- Explodes every outgoing line of peps_salida into the lines of its structure, in descending
-- order of the bill-of-materials key, numbers the needs on from p_linea and serves each one
-- above p_minimo (all of them when it is null). The batch run (p_corrida) publishes the position
-- it has reached about once a second, commits what it writes, and gives in peps_copia the
-- declaration's data of every incoming line, which it picks the lines by and writes onto them
-- with their last balances. p_falto returns the shortfall of the last need.
create or replace procedure dbo.descarga_peps(p_corrida boolean, p_linea bigint, p_minimo numeric,
                                              inout p_falto numeric default null)
language plpgsql
as $$
declare
    v_salidas integer;
    -- The outgoing lines: quantity, date, the earliest date of this and every later line, place
    -- in the queue, and their lines of bill of materials.
    q_cant numeric[];
    q_fecha timestamp[];
    q_piso timestamp[];
    q_orden bigint[];
    q_ini integer[];
    q_fin integer[];
    -- The lines of bill of materials: quantities per unit, and where the need finds its incoming
    -- lines: the group of the material (0 when it has none), or, as a negative number, the start
    -- of its list of candidate groups when it has alternatives.
    b_cant numeric[];
    b_desp numeric[];
    b_merma numeric[];
    b_clase integer[];
    b_lista_fin integer[];
    -- The candidate lists: the material's group, then its alternatives'.
    a_grupo integer[];
    a_alterno boolean[];
    -- The candidate incoming lines, grouped by material code and oldest first within a group.
    l_partida bigint[];
    l_saldo numeric[];
    l_impo timestamp[];
    l_vence timestamp[];
    l_orden bigint[];
    -- Per group: the first line that may still serve a need, and the last line.
    g_sig integer[];
    g_fin integer[];
    -- Per need since the last write: outgoing line and line of bill of materials (one number, the
    -- first times 2^32 plus the second, so that each is one store), quantity, what it left
    -- uncovered and the kind of its last line (0 none, 1 of the material, 2 an alternative).
    t_par bigint[] := '{}';
    t_total numeric[] := '{}';
    t_resto numeric[] := '{}';
    t_tipo integer[] := '{}';
    -- Per consumption since the last write: outgoing line and line of bill of materials (as for
    -- the needs), incoming line, quantity and the bounds of its split (the incorporated part,
    -- then the incorporated and waste parts together; shrinkage is the rest).
    c_par bigint[] := '{}';
    c_linea integer[] := '{}';
    c_cant numeric[] := '{}';
    c_util numeric[] := '{}';
    c_util_desp numeric[] := '{}';
    -- The balances of the candidate lines as last written.
    l_escrito numeric[];
    v_necesidades integer := 0;
    v_tomas integer := 0;
    v_control integer := 1024;
    -- The rows are written at once, so that the lists of lines are read for them once and a line
    -- taken from by many needs has its balance written once; a very large run in batches of about
    -- a million consumptions, so that a batch stays within about a hundred megabytes. A session
    -- may ask for smaller batches (wexa.descarga_lote), so that a small run is written in many.
    v_lote constant integer := coalesce(nullif(current_setting('wexa.descarga_lote', true), '')::integer,
                                        1048576);
    v_commit timestamptz;
    v_q numeric;
    v_inc numeric;
    v_desp numeric;
    v_total numeric;
    v_resto numeric;
    v_cant numeric;
    v_s numeric;
    v_fecha timestamp;
    v_piso timestamp;
    v_g integer;
    v_grupo integer;
    v_j integer;
    v_fin integer;
    v_mejor integer;
    v_alterno boolean;
    v_clave bigint;
    v_par bigint;
    v_nestloop text := current_setting('enable_nestloop');
begin
    -- The lines of bill of materials of the structures to explode, in explosion order, each with
    -- its place in its structure.
    create temp table peps_bom as
    select (row_number() over (order by e.estructura, e.prodmatkey desc))::integer as b,
           row_number() over (partition by e.estructura order by e.prodmatkey desc) as pos,
           0 as grupo, e.*
      from pg_temp.peps_estructura e
     where e.estructura in (select s.estructura from pg_temp.peps_salida s);
    analyze pg_temp.peps_bom;

    -- The outgoing lines, each with the explosion number before its first need.
    create temp table peps_cola as
    select s.s, s.psalidakey, s.salidalink, s.orden, s.fecha, s.cantidad, r.ini, r.fin,
           p_linea + coalesce(sum(r.fin - r.ini + 1) over (order by s.s rows between unbounded preceding
                                                                            and 1 preceding), 0) as base
      from pg_temp.peps_salida s
      left join (select estructura, min(b) as ini, max(b) as fin from pg_temp.peps_bom group by estructura) r
             on r.estructura = s.estructura;
    analyze pg_temp.peps_cola;

    -- Alternatives of each line whose catalogue unit is the material's.
    create temp table peps_alterno as
    select x.b, x.clave, row_number() over (partition by x.b order by x.clave) as pos
      from (select distinct k.b, trim(a.clave) as clave
              from pg_temp.peps_bom k
              join dbo.alternativo a on a.prodmatkey = k.prodmatkey
              join dbo.material m on m.clave = a.clave
             where a.productokey = (select pm.productolink from dbo.productomaterial pm
                                     where pm.prodmatkey = k.prodmatkey limit 1)
               and trim(a.clave) <> ''
               and a.clave <> k.item
               and m.unidad = (select mi.unidad from dbo.material mi where mi.clave = k.item limit 1)) x;

    -- One group per code that a need may consume (codes compare as the database compares
    -- text), and its open lines in first-in first-out order.
    create temp table peps_grupo as
    select (row_number() over ())::integer as grupo, c.clave
      from (select distinct z.clave
              from (select item as clave from pg_temp.peps_bom
                    union all
                    select clave from pg_temp.peps_alterno) z
             where z.clave is not null) c;
    update pg_temp.peps_bom k set grupo = g.grupo from pg_temp.peps_grupo g where g.clave = k.item;
    analyze pg_temp.peps_grupo;

    -- Outside the batch run, the lines of those codes carry what the last run copied onto them.
    if not p_corrida then
        create temp table peps_copia as
        select p.partidakey, p.pnumero_ped, p.ptc, p.pdescarga, p.pfechaimpo, p.pfechavence,
               p.ordendescarga as orden
          from dbo.partidas p
         where p.clave in (select g.clave from pg_temp.peps_grupo g);
    end if;

    -- A line without quantity has no tariff factor nor unit value, and without an exchange rate
    -- the dollar value is unknown: neither stops the run. The columns that pick the lines come
    -- from a table just written, of which the planner has no figures: hashing the codes stays
    -- right whatever it guesses, looping over them for each line would not.
    perform set_config('enable_nestloop', 'off', true);
    create temp table peps_linea as
    select (row_number() over (order by p.grupo, c.pfechaimpo, c.orden, p.partidakey))::integer as idx,
           p.grupo, p.partidakey, p.importacionlink, p.saldo, c.pfechaimpo, c.pfechavence,
           coalesce(c.orden, 9223372036854775807) as ordendescarga,
           p.unidad::char(5) as unidad, p.unidadt, p.origen::char(5) as origen, c.ptc,
           coalesce(round(p.cantidadt::numeric / nullif(p.cantidad, 0), 4), 0) as factor,
           coalesce(round(p.val_comercial::numeric / nullif(p.cantidad, 0), 4), 0) as unitario
      -- A code found as it is spares the comparison as the database compares text, which is dear;
      -- the groups' codes differ under it, so a line has one group either way.
      from (select q.*, g.grupo
              from dbo.partidas q
              join pg_temp.peps_grupo g on g.clave collate "C" = q.clave collate "C"
            union all
            select q.*, g.grupo
              from dbo.partidas q
              join pg_temp.peps_grupo g on g.clave = q.clave
             where not exists (select 1 from pg_temp.peps_grupo e where e.clave collate "C" = q.clave collate "C")) p
      join pg_temp.peps_copia c on c.partidakey = p.partidakey
     where c.pdescarga = 'SI'
       -- A line that names no declaration is never consumed, whatever its copied columns say.
       and p.importacionlink is not null
       and p.saldo > 0.001
       and c.pfechaimpo is not null
       and c.pfechavence is not null;
    perform set_config('enable_nestloop', v_nestloop, true);
    -- Its rows are joined by their number only; sampling its texts too would cost more than it
    -- tells the planner.
    analyze pg_temp.peps_linea (idx);

    select array_agg(partidakey order by idx), array_agg(saldo order by idx), array_agg(pfechaimpo order by idx),
           array_agg(pfechavence order by idx), array_agg(ordendescarga order by idx)
      into l_partida, l_saldo, l_impo, l_vence, l_orden
      from pg_temp.peps_linea;
    l_escrito := l_saldo;
    select array_agg(coalesce(r.ini, 1) order by g.grupo), array_agg(coalesce(r.fin, 0) order by g.grupo)
      into g_sig, g_fin
      from pg_temp.peps_grupo g
      left join (select grupo, min(idx) as ini, max(idx) as fin from pg_temp.peps_linea group by grupo) r
             on r.grupo = g.grupo;

    -- The candidate lists of the lines with alternatives.
    create temp table peps_lista as
    select (row_number() over (order by c.b, c.pos))::integer as idx, c.b, c.pos > 0 as alterno,
           coalesce(g.grupo, 0) as grupo
      from (select b, pos, clave from pg_temp.peps_alterno
            union all
            select k.b, 0, k.item from pg_temp.peps_bom k
             where exists (select 1 from pg_temp.peps_alterno a where a.b = k.b)) c
      left join pg_temp.peps_grupo g on g.clave = c.clave;
    select array_agg(grupo order by idx), array_agg(alterno order by idx)
      into a_grupo, a_alterno
      from pg_temp.peps_lista;

    select array_agg(k.cantidad order by k.b), array_agg(k.desperdicio order by k.b),
           array_agg(k.merma order by k.b), array_agg(coalesce(-l.ini, k.grupo) order by k.b),
           array_agg(coalesce(l.fin, 0) order by k.b)
      into b_cant, b_desp, b_merma, b_clase, b_lista_fin
      from pg_temp.peps_bom k
      left join (select b, min(idx) as ini, max(idx) as fin from pg_temp.peps_lista group by b) l on l.b = k.b;

    select count(*), array_agg(s.cantidad order by s.s), array_agg(s.fecha order by s.s),
           array_agg(s.orden order by s.s), array_agg(coalesce(s.ini, 1) order by s.s),
           array_agg(coalesce(s.fin, 0) order by s.s)
      into v_salidas, q_cant, q_fecha, q_orden, q_ini, q_fin
      from pg_temp.peps_cola s;
    q_piso := q_fecha;
    for i in reverse v_salidas - 1 .. 1 loop
        q_piso[i] := least(q_fecha[i], q_piso[i + 1]);
    end loop;

    v_commit := clock_timestamp();
    for s in 1 .. v_salidas loop
        v_q := q_cant[s];
        v_par := s::bigint << 32;
        v_fecha := q_fecha[s];
        v_piso := q_piso[s];
        for b in q_ini[s] .. q_fin[s] loop
            v_inc := round(v_q * b_cant[b], 6);
            v_desp := round(v_q * b_desp[b], 6);
            v_total := v_inc + v_desp + round(v_q * b_merma[b], 6);
            continue when v_total <= p_minimo;
            v_resto := v_total;
            v_necesidades := v_necesidades + 1;
            v_g := b_clase[b];
            if v_g > 0 then
                v_fin := g_fin[v_g];
                v_mejor := g_sig[v_g];
                -- Lines used up, or expired for this and every later need, are passed for good.
                while v_mejor <= v_fin and (l_saldo[v_mejor] <= 0.001 or l_vence[v_mejor] < v_piso) loop
                    v_mejor := v_mejor + 1;
                end loop;
                g_sig[v_g] := v_mejor;
            end if;
            -- The line takes what is left of the need, to 4 places, or its whole balance, then the
            -- next line is found; less than half of the last place is nothing to take.
            while v_resto >= 0.00005 loop
                if v_g > 0 then
                    -- The first line of the group imported by the outgoing date and open on it.
                    while v_mejor <= v_fin and l_impo[v_mejor] <= v_fecha
                          and not (l_saldo[v_mejor] > 0.001 and l_vence[v_mejor] >= v_fecha) loop
                        v_mejor := v_mejor + 1;
                    end loop;
                    exit when v_mejor > v_fin or l_impo[v_mejor] > v_fecha;
                else
                    exit when v_g = 0;
                    -- The oldest line of any candidate group comes first; on equal dates and
                    -- order, the material before its alternatives.
                    v_mejor := 0;
                    for q in -v_g .. b_lista_fin[b] loop
                        v_grupo := a_grupo[q];
                        continue when v_grupo = 0;
                        v_fin := g_fin[v_grupo];
                        v_j := g_sig[v_grupo];
                        while v_j <= v_fin and (l_saldo[v_j] <= 0.001 or l_vence[v_j] < v_piso) loop
                            v_j := v_j + 1;
                        end loop;
                        g_sig[v_grupo] := v_j;
                        while v_j <= v_fin loop
                            if l_impo[v_j] > v_fecha then
                                v_j := v_fin + 1;
                                exit;
                            end if;
                            exit when l_saldo[v_j] > 0.001 and l_vence[v_j] >= v_fecha;
                            v_j := v_j + 1;
                        end loop;
                        if v_j <= v_fin
                           and (v_mejor = 0 or l_impo[v_j] < l_impo[v_mejor]
                                or (l_impo[v_j] = l_impo[v_mejor] and l_orden[v_j] < l_orden[v_mejor])) then
                            v_mejor := v_j;
                            v_alterno := a_alterno[q];
                        end if;
                    end loop;
                    exit when v_mejor = 0;
                end if;
                v_cant := round(v_resto, 4);
                v_s := l_saldo[v_mejor];
                v_tomas := v_tomas + 1;
                c_par[v_tomas] := v_par + b;
                c_linea[v_tomas] := v_mejor;
                if v_s >= v_cant then
                    l_saldo[v_mejor] := v_s - v_cant;
                    c_cant[v_tomas] := v_cant;
                    -- A line that gives the whole need gives its split: the scaling by v_cant / v_total
                    -- is exact then, and the division is spared.
                    if v_cant = v_total then
                        c_util[v_tomas] := round(v_inc, 4);
                        c_util_desp[v_tomas] := round(v_inc + v_desp, 4);
                    else
                        c_util[v_tomas] := round(v_inc * v_cant / v_total, 4);
                        c_util_desp[v_tomas] := round((v_inc + v_desp) * v_cant / v_total, 4);
                    end if;
                    v_resto := 0;
                    exit;
                end if;
                l_saldo[v_mejor] := 0;
                c_cant[v_tomas] := v_s;
                c_util[v_tomas] := round(v_inc * v_s / v_total, 4);
                c_util_desp[v_tomas] := round((v_inc + v_desp) * v_s / v_total, 4);
                v_resto := v_resto - v_s;
            end loop;
            -- The kind of the last line taken from, none when nothing was (every line taken from
            -- lowers what is left).
            t_tipo[v_necesidades] := case when v_resto = v_total then 0 when v_g > 0 or not v_alterno then 1 else 2 end;
            t_par[v_necesidades] := v_par + b;
            t_total[v_necesidades] := v_total;
            t_resto[v_necesidades] := v_resto;
        end loop;

        -- About once a second the position reached is published; the rows wait for their batch.
        if s < v_salidas and v_tomas < v_lote then
            continue when not p_corrida or v_necesidades < v_control;
            v_control := v_necesidades + 1024;
            continue when clock_timestamp() - v_commit < interval '1 second';
            update dbo.settings set value = (q_orden[s + 1] + 1)::text
             where settings = 'REGISTRO_ACTUAL_DESCARGA_';
            commit;
            v_commit := clock_timestamp();
            continue;
        end if;

        -- The rows are numbered in the order of their consumptions and needs, so they are
        -- written as the joins give them, unsorted.
        v_clave := dbo.descarga_claves('descarga', 'descargakey', v_tomas) - 1;
        insert into dbo.descarga (descargakey, entradalink, pentradalink, salidalink, psalidalink, cantutil,
                                  desperdicio, merma, unidad, unidadt, origen, valor_pesos, valor_dolares,
                                  val_desperdicio, val_merma, cantutilt, mermat, desperdiciot, tasa,
                                  impuestos_causados, linea, orden, promkey, originalitem, tipoitem,
                                  saldodesperdicio)
        -- Quantities, values and tariff quantities are split as dbo.reparto splits them, written
        -- out here: the bounds of each row are computed once, behind the fence, and its parts are
        -- their differences. A line of the material itself is consumed as such, any other as an
        -- alternative.
        select v_clave + x.k, x.importacionlink, x.partidakey, x.salidalink, x.psalidakey, x.util,
               x.desperdicio, x.cant - x.util_desp, x.unidad, x.unidadt, x.origen,
               x.valor, round(x.valor / nullif(x.ptc, 0), 4), x.valor_desp - x.valor, x.valor_cant - x.valor_desp,
               x.tarifa, x.tarifa_cant - x.tarifa_desp, x.tarifa_desp - x.tarifa,
               0, 0, x.linea, 1, x.prodmatkey, x.item, x.tipo,
               -- The waste not yet linked, as the waste linking leaves it.
               nullif(x.desperdicio, 0)
          from (select x.k, x.cant, x.util, x.util_desp, x.util_desp - x.util as desperdicio, l.importacionlink,
                       l.partidakey, l.unidad, l.unidadt, l.origen, l.ptc, sa.salidalink, sa.psalidakey,
                       sa.base + e.pos as linea, e.prodmatkey, e.item,
                       case when l.grupo = e.grupo then 'BO' else 'AL' end as tipo,
                       -- Written as they stand, these two are rounded by their columns' type.
                       (x.util * l.unitario)::numeric(18,4) as valor, round(x.util_desp * l.unitario, 4) as valor_desp,
                       round(x.cant * l.unitario, 4) as valor_cant, (x.util * l.factor)::numeric(18,4) as tarifa,
                       round(x.util_desp * l.factor, 4) as tarifa_desp, round(x.cant * l.factor, 4) as tarifa_cant
                  -- Unnested in the select list, side by side, without a store for each list.
                  from (select generate_series(1, v_tomas) as k, unnest(c_par) as par,
                               unnest(c_linea) as idx, unnest(c_cant) as cant, unnest(c_util) as util,
                               unnest(c_util_desp) as util_desp) x
                  join pg_temp.peps_cola sa on sa.s = x.par >> 32
                  join pg_temp.peps_bom e on e.b = x.par & 4294967295
                  join pg_temp.peps_linea l on l.idx = x.idx
                offset 0) x;

        v_clave := dbo.descarga_claves('trazo', 'trazokey', v_necesidades) - 1;
        insert into dbo.trazo (trazokey, psalidakey, producto, cantidad, linea, descargo, falto, padre, salidakey,
                               observacion, prodmatkey, claveoriginal)
        select v_clave + u.m, sa.psalidakey, e.item, u.total, sa.base + e.pos, round(u.total - u.resto, 4),
               -- The column's type in both branches: a need covered converts nothing.
               case when u.resto < 0.001 then 0::double precision else u.resto::double precision end,
               'EST', sa.salidalink, case u.tipo when 1 then 'BO' when 2 then 'AL' else '' end,
               e.prodmatkey, e.item
          from (select generate_series(1, v_necesidades) as m, unnest(t_par) as par,
                       unnest(t_total) as total, unnest(t_resto) as resto, unnest(t_tipo) as tipo) u
          join pg_temp.peps_cola sa on sa.s = u.par >> 32
          join pg_temp.peps_bom e on e.b = u.par & 4294967295;

        call dbo.peps_saldos(l_partida, l_saldo, l_escrito, p_corrida and s = v_salidas);
        l_escrito := l_saldo;

        if s = v_salidas then
            p_falto := case when v_resto < 0.001 then 0 else v_resto end;
        end if;
        t_par := '{}';
        t_total := '{}';
        t_resto := '{}';
        t_tipo := '{}';
        c_par := '{}';
        c_linea := '{}';
        c_cant := '{}';
        c_util := '{}';
        c_util_desp := '{}';
        v_necesidades := 0;
        v_tomas := 0;
        v_control := 1024;

        if p_corrida then
            if s < v_salidas then
                update dbo.settings set value = (q_orden[s + 1] + 1)::text
                 where settings = 'REGISTRO_ACTUAL_DESCARGA_';
            end if;
            commit;
            v_commit := clock_timestamp();
        end if;
    end loop;
    if p_corrida and v_salidas = 0 then
        call dbo.peps_saldos(l_partida, l_saldo, l_escrito, true);
    end if;

    call dbo.peps_limpia();
end;
$$;

-- One material need on its own: consumes it and returns the shortfall.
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
    -- One unit of a product whose bill of materials is the need itself.
    call dbo.peps_entrada();
    insert into pg_temp.peps_salida (s, psalidakey, salidalink, orden, fecha, cantidad, estructura)
    values (1, p_psalidalink, p_salidalink, 0, p_fechaexport, 1, 0);
    insert into pg_temp.peps_estructura (estructura, prodmatkey, item, cantidad, desperdicio, merma)
    values (0, p_prodmatkey, p_item, coalesce(round(p_totincorporado, 6), 0),
            coalesce(round(p_totdesperdiciado, 6), 0), coalesce(round(p_totmermado, 6), 0));
    call dbo.descarga_peps(false, p_linea - 1, null, p_faltodescarga);
end;
$$;
