-- Destruction certificates.

-- The certificates staged in acta: one certificate (family DESPERDICIOS) per folio that has none
-- yet, and one line per folio and line number that its certificate does not hold yet; then a
-- directed discharge for every outgoing line that names an import declaration and has none.
-- Existing certificates and lines are never changed, so loading a sheet again adds nothing.
-- Keys come from the counters. Runs in its caller's transaction under the staging table's load
-- lock: a load that fails leaves nothing behind.
create or replace procedure dbo.cargaactas()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevas integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('acta');

    -- Certificates: the first staged row of a new folio gives its date.
    if to_regclass('pg_temp.cargaactas_folios') is not null then
        drop table pg_temp.cargaactas_folios;
    end if;
    create temp table cargaactas_folios on commit drop as
    select distinct on (a.folio) a.folio, a.fecha
      from dbo.acta a
     where a.folio is not null
       and not exists (select 1 from dbo.salidas s
                        where s.documento = a.folio and s.tipo_operacion = 'DESPERDICIOS')
     order by a.folio, a.actakey;
    select count(*) into v_nuevas from cargaactas_folios;
    if v_nuevas > 0 then
        v_primera := dbo.generador_bloque('salidas', 'salidakey', v_nuevas);
        insert into dbo.salidas (salidakey, documento, fecha, tipo_operacion, cve_pedimento, cve_cliente, aduana,
                                 agente, pais, tc, bloqueado)
        select v_primera - 1 + row_number() over (order by f.folio), f.folio, f.fecha, 'DESPERDICIOS', 'DESP',
               '-', '-', '-', '-', 0, 0
          from cargaactas_folios f;
    end if;

    -- Lines: one per folio and line number (the first staged row of them), unless the folio's
    -- certificate already has that line. A folio held by more than one certificate takes the
    -- oldest.
    if to_regclass('pg_temp.cargaactas_lineas') is not null then
        drop table pg_temp.cargaactas_lineas;
    end if;
    create temp table cargaactas_lineas on commit drop as
    select r.*
      from (select distinct on (a.folio, a.linea) a.actakey, a.folio, a.fecha, a.clave, a.linea, a.cantidad,
                   a.descargadirigida, a.valorcomercial,
                   (select min(s.salidakey) from dbo.salidas s
                     where s.documento = a.folio and s.tipo_operacion = 'DESPERDICIOS') as salidakey
              from dbo.acta a
             where a.folio is not null
             order by a.folio, a.linea, a.actakey) r
     where not exists (select 1 from dbo.psalidas l
                        where l.salidalink = r.salidakey and l.partida is not distinct from r.linea);
    select count(*) into v_nuevas from cargaactas_lineas;
    if v_nuevas > 0 then
        v_primera := dbo.generador_bloque('psalidas', 'psalidakey', v_nuevas);
        insert into dbo.psalidas (psalidakey, clave, descripcion, fraccion, unidad, cantidad, salidalink, partida,
                                  descargadirigida, fecha, val_pesos)
        select v_primera - 1 + row_number() over (order by l.folio, l.linea, l.actakey),
               l.clave,
               coalesce(nullif(m.descripcion, ''), p.nombre),
               coalesce(nullif(m.fraccion, ''), p.fraccion),
               coalesce(nullif(m.unidad, ''), p.unidad),
               l.cantidad, l.salidakey, l.linea, l.descargadirigida, l.fecha, round(l.valorcomercial, 4)
          from cargaactas_lineas l
          left join lateral (select m.descripcion, m.fraccion, m.unidad from dbo.material m
                              where m.clave = l.clave order by m.materialkey limit 1) m on true
          left join lateral (select p.nombre, p.fraccion, p.unidad from dbo.productos p
                              where p.cve_producto = l.clave order by p.productokey limit 1) p on true;
    end if;

    -- Directed discharges of the lines that name a declaration and have none yet.
    if to_regclass('pg_temp.cargaactas_dirigidos') is not null then
        drop table pg_temp.cargaactas_dirigidos;
    end if;
    create temp table cargaactas_dirigidos on commit drop as
    select l.psalidakey, l.salidalink, l.clave, l.cantidad, l.descargadirigida
      from dbo.psalidas l
     where l.descargadirigida is not null and l.descargadirigida <> ''
       and not exists (select 1 from dbo.dirigido d where d.psalidakey = l.psalidakey);
    select count(*) into v_nuevas from cargaactas_dirigidos;
    if v_nuevas > 0 then
        v_primera := dbo.generador_bloque('dirigido', 'dirigidokey', v_nuevas);
        insert into dbo.dirigido (dirigidokey, documento, clave, incorporado, desperdicio, merma, salidakey, psalidakey)
        select v_primera - 1 + row_number() over (order by d.psalidakey), d.descargadirigida, d.clave, d.cantidad,
               0, 0, d.salidalink, d.psalidakey
          from cargaactas_dirigidos d;
    end if;
end;
$$;

-- Flags every regularisation that has discharges (the document-level flag; the screens' blocked
-- rule reads the lines' flags). Answers how many were flagged.
create or replace function dbo.bloquear_regularizaciones_descargadas()
returns integer
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_cuantas integer;
begin
    update dbo.salidas s
       set bloqueado = 1
     where s.tipo_operacion = 'Regularizacion'
       and exists (select 1 from dbo.descarga d where d.salidalink = s.salidakey);
    get diagnostics v_cuantas = row_count;
    return v_cuantas;
end;
$$;

-- Clears the document-level flag of every regularisation.
create or replace function dbo.desbloquear_regularizaciones()
returns integer
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_cuantas integer;
begin
    update dbo.salidas s set bloqueado = 0 where s.tipo_operacion = 'Regularizacion';
    get diagnostics v_cuantas = row_count;
    return v_cuantas;
end;
$$;
