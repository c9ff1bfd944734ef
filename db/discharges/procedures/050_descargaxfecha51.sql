-- The batch discharge up to a date: checks the data, rebuilds the discharges of every unblocked
-- outgoing line (directed lines against their declarations, the others first in, first out
-- through their bill of materials) and links the waste.
-- It commits as it goes, so that other sessions follow its progress rows: call it with CALL on
-- a connection of its own, outside a transaction. One run at a time: a second start from another
-- session is refused at once. The lock is given back at the end; after a failure it goes with
-- the session (or with the next run of the same session).
create or replace procedure dbo.descargaxfecha51(p_hasta timestamp)
language plpgsql
as $$
declare
    v_total bigint;
    -- The batch run leaves its shortfalls in the trace only.
    v_falto numeric;
    v_work_mem text := current_setting('work_mem');
    v_jit text := current_setting('jit');
    v_borradas bigint;
begin
    perform dbo.descarga_exclusiva(true);
    -- The run works on whole tables at once: its sorts and hashes stay in memory, and its plans
    -- are not compiled, which would cost more than it saves. Both are given back at the end (a
    -- failed run leaves them to its session, which is the run's own).
    perform set_config('work_mem', '256MB', false);
    perform set_config('jit', 'off', false);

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
    -- The lines' dates and structures are written with their places in the queue, below, in one
    -- pass over the lines.
    call dbo.descarga_estado('Ordena importaciones');
    commit;
    -- The declarations' data is copied onto the incoming lines by the first-in first-out step
    -- below, together with their balances, so that each line is written once.

    call dbo.descarga_estado('Ordenando exportaciones');
    commit;
    -- Every line takes its document's date (a line without document keeps its own) and, of all
    -- the structures of its product code started on or before that date, the latest; and its
    -- place in the queue, 0 when it is not queued.
    update dbo.psalidas ps
       set fechadescarga = n.fecha, estructurakey = n.estructurakey, ordendescarga = n.orden
      from (select f.psalidakey, f.fecha, f.estructurakey, coalesce(c.orden, 0) as orden
              from (select distinct on (y.psalidakey) y.psalidakey,
                           case when s.salidakey is null then y.fechadescarga else s.fecha end as fecha,
                           coalesce(e.estructurakey, 0) as estructurakey
                      from dbo.psalidas y
                      left join dbo.salidas s on s.salidakey = y.salidalink
                      left join (dbo.productos pr join dbo.estructuras e on e.productolink = pr.productokey)
                             on pr.cve_producto = y.clave
                            and e.inicio <= case when s.salidakey is null then y.fechadescarga else s.fecha end
                     order by y.psalidakey, e.inicio desc, e.estructurakey desc) f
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
                            and coalesce(s.fechadescarga, s.fecha) < p_hasta) c on c.psalidakey = f.psalidakey) n
     where n.psalidakey = ps.psalidakey
       and (ps.fechadescarga, ps.estructurakey, ps.ordendescarga) is distinct from (n.fecha, n.estructurakey, n.orden);
    analyze dbo.psalidas (ordendescarga, estructurakey);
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
    get diagnostics v_borradas = row_count;
    commit;

    call dbo.descarga_estado('ACTUALIZANDO SALDOS');
    commit;
    -- The directed step has just set every balance by the rule and lowered it by exactly what its
    -- rows take; only rows deleted since would change it.
    if v_borradas > 0 then
        call dbo.descarga_saldos();
    end if;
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

    -- Every queued line with a quantity and a structure is exploded; its needs are numbered
    -- through the whole run, and those of 0.0001 or less keep their number but consume nothing.
    call dbo.peps_entrada();
    insert into pg_temp.peps_salida (s, psalidakey, salidalink, orden, fecha, cantidad, estructura)
    select row_number() over (order by ps.ordendescarga), ps.psalidakey, ps.salidalink, ps.ordendescarga,
           ps.fechadescarga, ps.cantidad::numeric(18,8), ps.estructurakey
      from dbo.psalidas ps
     where ps.ordendescarga > 0
       and ps.cantidad > 0.01
       and ps.estructurakey > 0;
    insert into pg_temp.peps_estructura (estructura, prodmatkey, item, cantidad, desperdicio, merma)
    select m.estructuralink, m.linea, m.cve_material, coalesce(m.cantidad::numeric(18,8), 0),
           coalesce(m.desperdicio::numeric(18,8), 0), coalesce(m.merma::numeric(18,8), 0)
      from dbo.estructurasml m;
    -- Every line with the declaration's data it is to carry: "NO" where it has no expiry, and its
    -- place among the lines that may be discharged, -1 for the others. A line without declaration
    -- (the lines naming a missing one went above) has no dates, so it is never dischargeable,
    -- whatever an earlier run copied onto it. The consumption picks the lines by it and writes it
    -- onto every line where it differs, with the balances.
    create temp table peps_copia as
    select m.partidakey, m.pnumero_ped, m.ptc, m.pdescarga, m.pfechaimpo, m.pfechavence,
           case when (m.pdescarga = 'SI' or m.pdescarga is null) and m.pfechavence is not null
                then row_number() over (
                         partition by (m.pdescarga = 'SI' or m.pdescarga is null) and m.pfechavence is not null
                         order by m.pfechaimpo, m.importacionlink, m.partidakey)
                else -1 end as orden
      from (select pa.partidakey, pa.importacionlink,
                   rtrim(i.numero_ped) as pnumero_ped,
                   i.tc::numeric(18,5) as ptc,
                   case when coalesce(i.fechaoriginal, i.fecha) + make_interval(months => c.meses) is null
                        then 'NO'
                        else i.descarga end as pdescarga,
                   coalesce(i.fechaoriginal, i.fecha) as pfechaimpo,
                   coalesce(i.fechaoriginal, i.fecha) + make_interval(months => c.meses) as pfechavence
              from dbo.partidas pa
              left join dbo.importaciones i on i.ipedimentokey = pa.importacionlink
              left join dbo.categorias c on c.categoria = pa.categoria) m;
    -- Balances of 0.01 or less end the run as 0, written with the last balances.
    call dbo.descarga_peps(true, 0, 0.0001, v_falto);
    update dbo.settings set value = v_total::text
     where settings = 'REGISTRO_ACTUAL_DESCARGA_' and v_total > 1;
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
    perform set_config('work_mem', v_work_mem, false);
    perform set_config('jit', v_jit, false);
    perform dbo.descarga_libera();
end;
$$;

-- The state row of the run.
create or replace procedure dbo.descarga_estado(p_estado varchar)
language sql
as $$
    update dbo.settings set value = p_estado where settings = 'ESTADO_DESCARGA_';
$$;
