-- The batch discharge as it stood before the needs were walked in memory: one search, one
-- discharge row and one balance update per consumption. Installed in schema anterior of a test
-- database only, so that a test can hold the present run against it row by row. It splits what
-- each line gives as the present run does: taken to 4 places, the bounds between the parts
-- rounded, each part the difference of two bounds.
create schema if not exists anterior;

create index if not exists partidas_anterior_ix on dbo.partidas (clave, pfechaimpo, ordendescarga)
    where pdescarga = 'SI' and saldo > 0.001;

create or replace function anterior.saldos_necesidad(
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
    v_alternos varchar[];
    v_codigos varchar[];
    v_tipos varchar[];
    v_tipo varchar(2) := '';
    v_falto numeric;
    v_factor numeric;
    v_unitario numeric;
    v_cant numeric;
    v_util numeric;
    v_util_desp numeric;
    v_pesos numeric;
    v_pesos_desp numeric;
    v_util_t numeric;
    v_util_desp_t numeric;
    c record;
begin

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

    while v_resto >= 0.00005 loop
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
        v_cant := least(c.saldo, round(v_resto, 4));
        v_util := round(p_inc * v_cant / v_inicial, 4);
        v_util_desp := round((p_inc + p_desp) * v_cant / v_inicial, 4);
        v_pesos := round(v_util * v_unitario, 4);
        v_pesos_desp := round(v_util_desp * v_unitario, 4);
        v_util_t := round(v_util * v_factor, 4);
        v_util_desp_t := round(v_util_desp * v_factor, 4);
        insert into dbo.descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, desperdicio,
                                  merma, unidad, unidadt, origen, valor_pesos, valor_dolares,
                                  val_desperdicio, val_merma, cantutilt, mermat, desperdiciot, tasa,
                                  impuestos_causados, linea, orden, promkey, originalitem, tipoitem)
        values (c.importacionlink, c.partidakey, p_salidalink, p_psalidalink, v_util, v_util_desp - v_util,
                v_cant - v_util_desp, c.unidad::char(5), c.unidadt, c.origen::char(5), v_pesos,
                round(v_pesos / nullif(c.ptc, 0), 4),
                v_pesos_desp - v_pesos, round(v_cant * v_unitario, 4) - v_pesos_desp,
                v_util_t, round(v_cant * v_factor, 4) - v_util_desp_t, v_util_desp_t - v_util_t,
                0, 0, p_linea, 1, p_prodmatkey, p_item, c.tipo);
        update dbo.partidas set saldo = saldo - v_cant where partidakey = c.partidakey;

        v_tipo := c.tipo;
        if v_cant = round(v_resto, 4) then
            v_resto := 0;
        else
            v_resto := v_resto - v_cant;
        end if;
    end loop;

    v_falto := case when v_resto < 0.001 then 0 else v_resto end;
    insert into dbo.trazo (psalidakey, producto, cantidad, linea, descargo, falto, padre, salidakey,
                           observacion, prodmatkey, claveoriginal)
    values (p_psalidalink, p_item, v_inicial, p_linea, round(v_inicial - v_resto, 4), v_falto, 'EST',
            p_salidalink, v_tipo, p_prodmatkey, p_item);
    return v_falto;
end;
$$;

create or replace procedure anterior.descargaxfecha51(p_hasta timestamp)
language plpgsql
as $$
declare
    v_total bigint;
    v_linea bigint := 0;
    v_falto numeric;
    v_commit timestamptz;
    v_sal record;
    v_ent record;
begin
    perform dbo.descarga_exclusiva(true);

    delete from dbo.mensajedescarga;
    delete from dbo.alternativo where clave is null or trim(clave) = '';
    update dbo.salidas set tipodescarga = ''
     where coalesce(trim(tipodescarga), '') = '' and tipodescarga is distinct from '';
    delete from dbo.dirigido d
     where not exists (select 1 from dbo.psalidas ps join dbo.salidas s on s.salidakey = ps.salidalink
                        where s.salidakey = d.salidakey and ps.psalidakey = d.psalidakey);
    delete from dbo.partidas p
     where p.importacionlink is not null
       and not exists (select 1 from dbo.importaciones i where i.ipedimentokey = p.importacionlink);
    delete from dbo.psalidas ps
     where ps.salidalink is not null
       and not exists (select 1 from dbo.salidas s where s.salidakey = ps.salidalink);

    delete from dbo.settings
     where settings in ('ESTADO_DESCARGA_', 'TOTAL_REGISTROS_DESCARGA_',
                        'REGISTRO_ACTUAL_DESCARGA_', 'DOCUMENTO_ACTUAL_DESCARGA_');
    insert into dbo.settings (settings, value)
    values ('ESTADO_DESCARGA_', 'INICIANDO'), ('TOTAL_REGISTROS_DESCARGA_', ''),
           ('REGISTRO_ACTUAL_DESCARGA_', ''), ('DOCUMENTO_ACTUAL_DESCARGA_', '');

    delete from dbo.descarga d
     where not exists (select 1 from dbo.psalidas ps join dbo.salidas s on s.salidakey = ps.salidalink
                        where s.salidakey = d.salidalink and ps.psalidakey = d.psalidalink);
    delete from dbo.alternativo where clave is null or trim(clave) = '';
    delete from dbo.dirigido d
     where not exists (select 1 from dbo.psalidas ps join dbo.salidas s on s.salidakey = ps.salidalink
                        where s.salidakey = d.salidakey and ps.psalidakey = d.psalidakey);
    commit;

    call dbo.descarga_estado('Guardando descarga anterior');
    commit;
    truncate dbo.descargarespaldo;
    insert into dbo.descargarespaldo (entradalink, pentradalink, salidalink, psalidalink, cantutil, unidad,
                                      valor_pesos, valor_dolares, origen, impuestos_causados, desperdicio,
                                      val_desperdicio, val_merma, tasa, cantutilt, unidadt, mermat,
                                      desperdiciot, desperdiciolink, saldodesperdicio, linea, orden, merma,
                                      importacion, clave, salida, pt)
    select entradalink, pentradalink, salidalink, psalidalink, cantutil, unidad,
           valor_pesos, valor_dolares, origen, impuestos_causados, desperdicio,
           val_desperdicio, val_merma, tasa, cantutilt, unidadt, mermat,
           desperdiciot, desperdiciolink, saldodesperdicio, linea, orden, merma,
           importacion, clave, salida, pt
      from dbo.descarga
     order by descargakey;
    commit;

    call dbo.descarga_estado('Validando operaciones');
    commit;
    call dbo.descarga_valida();
    commit;

    call dbo.descarga_estado('Creando auxiliar de estructuras');
    commit;
    truncate dbo.estructurasml;
    insert into dbo.estructurasml (producto, padre, cveproducto, cve_material, unidad, cantidad, merma,
                                   desperdicio, lineapadre, estructuralink, productolink, revisado, linea)
    select pr.cve_producto, pr.cve_producto, pr.cve_producto::char(50), pm.cve_material, trim(pm.unidad),
           coalesce(pm.cant_utilizada, 0), coalesce(pm.cant_mermada, 0), coalesce(pm.cant_desperdiciada, 0),
           0, pm.estructuralink, pm.productolink, 1, pm.prodmatkey
      from dbo.productomaterial pm
      left join dbo.productos pr on pr.productokey = pm.productolink
     where coalesce(pm.cant_utilizada, 0) + coalesce(pm.cant_mermada, 0)
           + coalesce(pm.cant_desperdiciada, 0) > 0
       -- A line outside every structure can never be exploded.
       and pm.estructuralink is not null;
    commit;

    call dbo.descarga_estado('Calcula estructura para exportaciones');
    commit;
    update dbo.psalidas ps
       set fechadescarga = s.fecha
      from dbo.salidas s
     where s.salidakey = ps.salidalink
       and ps.fechadescarga is distinct from s.fecha;
    update dbo.psalidas ps
       set estructurakey = n.estructurakey
      from (select x.psalidakey,
                   coalesce((select e.estructurakey
                               from dbo.productos pr
                               join dbo.estructuras e on e.productolink = pr.productokey
                              where pr.cve_producto = x.clave
                                and e.inicio <= x.fechadescarga
                              order by e.inicio desc, e.estructurakey desc
                              limit 1), 0) as estructurakey
              from dbo.psalidas x) n
     where n.psalidakey = ps.psalidakey
       and ps.estructurakey is distinct from n.estructurakey;
    commit;

    call dbo.descarga_estado('Ordena importaciones');
    commit;
    update dbo.partidas p
       set pnumero_ped = n.pnumero_ped, ptc = n.ptc, pdescarga = n.pdescarga,
           pfechaimpo = n.pfechaimpo, pfechavence = n.pfechavence
      from (select pa.partidakey, rtrim(i.numero_ped) as pnumero_ped, i.tc::numeric(18,5) as ptc,
                   case when coalesce(i.fechaoriginal, i.fecha) + make_interval(months => c.meses) is null
                        then 'NO' else i.descarga end as pdescarga,
                   coalesce(i.fechaoriginal, i.fecha) as pfechaimpo,
                   coalesce(i.fechaoriginal, i.fecha) + make_interval(months => c.meses) as pfechavence
              from dbo.partidas pa
              join dbo.importaciones i on i.ipedimentokey = pa.importacionlink
              left join dbo.categorias c on c.categoria = pa.categoria) n
     where n.partidakey = p.partidakey
       and (p.pnumero_ped, p.ptc, p.pdescarga, p.pfechaimpo, p.pfechavence)
           is distinct from (n.pnumero_ped, n.ptc, n.pdescarga, n.pfechaimpo, n.pfechavence);
    update dbo.partidas set pdescarga = 'NO'
     where pfechavence is null and pdescarga is distinct from 'NO';
    update dbo.partidas p
       set ordendescarga = n.orden
      from (select partidakey,
                   case when (pdescarga = 'SI' or pdescarga is null) and pfechavence is not null
                        then row_number() over (
                                 partition by (pdescarga = 'SI' or pdescarga is null) and pfechavence is not null
                                 order by pfechaimpo, importacionlink, partidakey)
                        else -1 end as orden
              from dbo.partidas) n
     where n.partidakey = p.partidakey
       and p.ordendescarga is distinct from n.orden;
    commit;

    call dbo.descarga_estado('Ordenando exportaciones');
    commit;
    update dbo.psalidas ps
       set ordendescarga = coalesce(n.orden, 0)
      from dbo.psalidas x
      left join (select q.psalidakey,
                        row_number() over (order by s.fecha, s.salidakey, q.psalidakey) as orden
                   from dbo.psalidas q
                   join dbo.salidas s on s.salidakey = q.salidalink
                  where q.cantidad > 0
                    and coalesce(q.bloqueado, 0) = 0
                    and not exists (select 1 from dbo.dirigido d
                                     where d.salidakey = q.salidalink and d.psalidakey = q.psalidakey)
                    and s.descarga = 'SI'
                    and s.tipodescarga = ''
                    and coalesce(s.fechadescarga, s.fecha) < p_hasta) n on n.psalidakey = x.psalidakey
     where x.psalidakey = ps.psalidakey
       and ps.ordendescarga is distinct from coalesce(n.orden, 0);
    commit;

    call dbo.descarga_estado('DESCARGANDO DIRIGIDOS');
    commit;
    call dbo.descargatodosdirigidos();
    commit;

    call dbo.descarga_estado('BORRANDO EL TRAZO');
    commit;
    delete from dbo.trazo t
     where not exists (select 1 from dbo.psalidas ps
                        where ps.psalidakey = t.psalidakey
                          and (coalesce(ps.bloqueado, 0) <> 0
                               or exists (select 1 from dbo.dirigido d
                                           where d.salidakey = ps.salidalink
                                             and d.psalidakey = ps.psalidakey)));
    commit;

    call dbo.descarga_estado('BORRANDO DESCARGAS NO BLOQUEADAS');
    commit;
    delete from dbo.descarga t
     where not exists (select 1 from dbo.psalidas ps
                        where ps.psalidakey = t.psalidalink
                          and (coalesce(ps.bloqueado, 0) <> 0
                               or exists (select 1 from dbo.dirigido d
                                           where d.salidakey = ps.salidalink
                                             and d.psalidakey = ps.psalidakey)));
    commit;

    call dbo.descarga_estado('ACTUALIZANDO SALDOS');
    commit;
    call dbo.descarga_saldos();
    -- Lines without bill of materials. A blocked line keeps its trace rows, so it gets one only
    -- while it has none yet.
    insert into dbo.trazo (psalidakey, producto, cantidad, linea, descargo, falto, padre, salidakey,
                           observacion)
    select ps.psalidakey, ps.clave, ps.cantidad, 0, 0, ps.cantidad, 'SE', ps.salidalink, 'SIN ESTRUCTURA'
      from dbo.psalidas ps
     where not exists (select 1 from dbo.productomaterial pm where pm.estructuralink = ps.estructurakey)
       and not exists (select 1 from dbo.dirigido d
                        where d.salidakey = ps.salidalink and d.psalidakey = ps.psalidakey)
       and (coalesce(ps.bloqueado, 0) = 0
            or not exists (select 1 from dbo.trazo t where t.psalidakey = ps.psalidakey and t.padre = 'SE'))
     order by ps.psalidakey;
    commit;

    call dbo.descarga_estado('EXPLOSIONANDO PEDIMENTOS');
    commit;
    call dbo.descarga_estado('DESCARGANDO PEDIMENTOS PEPS');
    commit;
    select coalesce(max(ordendescarga), 0) + 1 into v_total from dbo.psalidas;
    update dbo.settings set value = v_total::text where settings = 'TOTAL_REGISTROS_DESCARGA_';
    commit;
    v_commit := clock_timestamp();

    for v_sal in
        select ps.psalidakey, ps.salidalink, ps.cantidad, ps.estructurakey, ps.fechadescarga,
               ps.ordendescarga
          from dbo.psalidas ps
         where ps.ordendescarga > 0
         order by ps.ordendescarga
    loop
        -- Progress is published about once a second; between commits nobody could see it.
        if clock_timestamp() - v_commit >= interval '1 second' then
            update dbo.settings set value = (v_sal.ordendescarga + 1)::text
             where settings = 'REGISTRO_ACTUAL_DESCARGA_';
            commit;
            v_commit := clock_timestamp();
        end if;
        if v_sal.cantidad > 0.01 and v_sal.estructurakey > 0 then
            for v_ent in
                select m.cve_material, m.linea,
                       round(v_sal.cantidad::numeric(18,8) * coalesce(m.cantidad::numeric(18,8), 0), 6) as inc,
                       round(v_sal.cantidad::numeric(18,8) * coalesce(m.desperdicio::numeric(18,8), 0), 6) as desp,
                       round(v_sal.cantidad::numeric(18,8) * coalesce(m.merma::numeric(18,8), 0), 6) as merma,
                       exists (select 1 from dbo.alternativo a where a.prodmatkey = m.linea) as alternos
                  from dbo.estructurasml m
                 where m.estructuralink = v_sal.estructurakey
                 order by m.linea desc
            loop
                v_linea := v_linea + 1;
                if v_ent.inc + v_ent.desp + v_ent.merma > 0.0001 then
                    v_falto := anterior.saldos_necesidad(v_ent.cve_material, v_ent.inc, v_ent.desp, v_ent.merma,
                                                    v_sal.salidalink, v_sal.psalidakey, v_sal.fechadescarga,
                                                    v_linea, v_ent.linea, v_ent.alternos);
                end if;
            end loop;
        end if;
    end loop;
    update dbo.settings set value = v_total::text
     where settings = 'REGISTRO_ACTUAL_DESCARGA_' and v_total > 1;

    update dbo.partidas set saldo = 0 where saldo <= 0.01 and saldo <> 0;
    commit;

    call dbo.descarga_estado('DESCARGANDO DESPERDICIO');
    commit;
    call dbo.ligadesperdicios();
    commit;

    if exists (select 1 from dbo.mensajedescarga) then
        call dbo.descarga_estado('PROCESO FINALIZADO CON ERRORES VER LOG');
    else
        call dbo.descarga_estado('PROCESO FINALIZADO');
    end if;
    commit;
    perform dbo.descarga_libera();
end;
$$;
