-- The VUCEM validation of a period and the quantity comparison of the items against the single
-- window's data. Both read the company's VUCEM schema (datosgenerales.basevucem): a name that is
-- no schema is refused, and it reaches the statements only quoted as an identifier, in the two
-- statements that copy what a run needs of it. Each run is one transaction; every step is one
-- statement over those copies. Declaration numbers and tariff items are digits and blanks: the
-- copies compare them as bytes, which the case-insensitive collation would make several times
-- dearer over a year of items.

-- The VUCEM schema, refused when the company names none that exists.
create or replace function dbo.esquema_vucem_requerido() returns name
language plpgsql stable
set search_path = dbo, public, pg_temp
as $$
declare
    v_base text;
    v_esquema name := dbo.esquema_vucem();
begin
    if v_esquema is null then
        select btrim(coalesce(x.basevucem, '')) into v_base from dbo.datosgenerales x order by x.dgkey limit 1;
        if coalesce(v_base, '') = '' then
            raise exception 'No tiene configurada la base VUCEM' using errcode = '3F000';
        end if;
        raise exception 'La base VUCEM % no existe en este servidor', v_base using errcode = '3F000';
    end if;
    return v_esquema;
end;
$$;

-- The validation of the declarations of a period whose key is to review (a key of
-- clavearevisar that contains `clave`; empty: any of them). Refills validacionvu and leaves
-- the status of every declaration of the period on importaciones and salidas.
create or replace procedure dbo.validacionesvu(desde timestamp, hasta timestamp, clave varchar(10))
language plpgsql
set search_path = dbo, public, pg_temp
set work_mem = '64MB'
as $$
#variable_conflict use_column
declare
    v_desde timestamp := validacionesvu.desde;
    v_hasta timestamp := validacionesvu.hasta;
    v_clave text := btrim(coalesce(validacionesvu.clave, ''));
    v_base name;
    v_tabla text;
begin
    -- One validation at a time: its table is the company's.
    perform dbo.carga_candado('validación vucem');
    v_base := dbo.esquema_vucem_requerido();

    -- A run earlier in the same transaction left its copies.
    for v_tabla in select unnest(array['vu_revisar', 'vu_sis', 'vu_enc', 'vu_par', 'vu_ops', 'vu_imp', 'vu_sal',
                                       'vu_noexiste']) loop
        if to_regclass('pg_temp.' || v_tabla) is not null then
            execute format('drop table pg_temp.%I', v_tabla);
        end if;
    end loop;

    create temporary table vu_revisar on commit drop as
    select distinct (btrim(c.clave))::text collate dbo.ci as clave
      from dbo.clavearevisar c
     where v_clave = '' or strpos(lower(c.clave collate "C"), lower(v_clave collate "C")) > 0;

    -- The system's declarations of the period.
    create temporary table vu_sis on commit drop as
    select (btrim(i.numero_ped))::text collate "C" as ped from dbo.importaciones i where i.fecha between v_desde and v_hasta
    union
    select btrim(s.documento) collate "C" from dbo.salidas s where s.fecha between v_desde and v_hasta;

    -- What VUCEM holds of the period and of those declarations.
    create temporary table vu_enc (
        ped text collate "C", fecha timestamp(3), clave text collate dbo.ci, fechapago timestamp(3), tc numeric,
        tipo text collate dbo.ci
    ) on commit drop;
    -- Each value is read once per row (offset 0 keeps the inner query apart).
    execute format(
        'insert into pg_temp.vu_enc (ped, fecha, clave, fechapago, tc, tipo)'
        ' select x.ped, x.fecha, x.clave, x.fechapago, x.tc, x.tipo'
        '   from (select btrim(e.pedimentoarmado::text) collate "C" as ped, e.fecha::timestamp as fecha,'
        '                btrim(e."clave pedimento"::text) collate dbo.ci as clave,'
        '                e."fecha pago original"::timestamp as fechapago,'
        '                dbo.numero_vucem(e."tipo de cambio"::text) as tc,'
        '                btrim(e."tipo de operacion"::text) collate dbo.ci as tipo'
        '           from %I.v_encabezado e offset 0) x'
        '   left join pg_temp.vu_sis s on s.ped = x.ped'
        '  where x.fecha between $1 and $2 or x.fechapago between $1 and $2 or s.ped is not null', v_base)
        using v_desde, v_hasta;

    create temporary table vu_par (
        ped text collate "C", sec integer, fraccion text collate "C", fecha date, clave text collate dbo.ci,
        valor numeric(18,4)
    ) on commit drop;
    execute format(
        'insert into pg_temp.vu_par (ped, sec, fraccion, fecha, clave, valor)'
        ' select x.ped, x.sec, x.fraccion, x.fecha, x.clave, x.valor'
        '   from (select btrim(p.pedimentoarmado::text) collate "C" as ped,'
        '                dbo.numero_vucem(p.secuenciafraccion::text)::integer as sec,'
        '                btrim(p.fraccion::text) collate "C" as fraccion, dbo.fecha_vucem(p.fecha::text) as fecha,'
        '                btrim(p.clavedocumento::text) collate dbo.ci as clave,'
        '                dbo.numero_vucem(p.valorcomercial::text)::numeric(18,4) as valor'
        '           from %I.v_partidas p offset 0) x'
        '   left join pg_temp.vu_sis s on s.ped = x.ped'
        '  where x.fecha between $1 and $2 or s.ped is not null', v_base)
        using v_desde, v_hasta;
    create index on vu_enc (ped);
    create index on vu_par (ped, sec);
    analyze vu_enc;
    analyze vu_par;

    -- The system's lines (v_operaciones) of the period and of the declarations VUCEM holds.
    create temporary table vu_ops on commit drop as
    select (btrim(o.pedimento))::text collate "C" as ped, o.sec::integer as sec,
           (btrim(o.fraccion))::text collate "C" as fraccion, o.valorcomercial::numeric as valor,
           o.feccpagoreal as fecha, (btrim(o.cvedocto))::text collate dbo.ci as clave
      from dbo.v_operaciones o
      left join (select e.ped from vu_enc e union select p.ped from vu_par p) k
        on k.ped = btrim(o.pedimento) collate "C"
     where o.feccpagoreal between v_desde and v_hasta
        or k.ped is not null;
    create temporary table vu_imp on commit drop as
    select (btrim(i.numero_ped))::text collate "C" as ped, i.tc::numeric as tc, i.ipedimentokey as llave
      from dbo.importaciones i
     where btrim(i.numero_ped) collate "C" in (select e.ped from vu_enc e);
    create temporary table vu_sal on commit drop as
    select (btrim(s.documento))::text collate "C" as ped, s.tc::numeric as tc, s.salidakey as llave
      from dbo.salidas s
     where btrim(s.documento) collate "C" in (select e.ped from vu_enc e);
    create index on vu_ops (ped, sec);
    create index on vu_imp (ped);
    create index on vu_sal (ped);
    analyze vu_ops;
    analyze vu_imp;
    analyze vu_sal;

    -- 1. The last validation's rows go.
    delete from dbo.validacionvu;

    -- 2. Declarations that VUCEM holds and the system lacks.
    create temporary table vu_noexiste (ped text collate "C") on commit drop;
    with nuevas as (
        insert into dbo.validacionvu (pedimento, sec, error)
        select e.ped, 0, 'EL PEDIMENTO: ' || e.ped || ' NO EXISTE EN WEXA CLAVE:' || e.clave
          from vu_enc e
         where e.fecha between v_desde and v_hasta
           and e.clave in (select r.clave from vu_revisar r)
           and not exists (select 1 from vu_imp i where i.ped = e.ped)
           and not exists (select 1 from vu_sal s where s.ped = e.ped)
         order by e.ped
        returning pedimento
    )
    insert into vu_noexiste (ped) select distinct n.pedimento from nuevas n;

    -- 3. Payment dates.
    insert into dbo.validacionvu (pedimento, sec, error)
    select e.ped, 0, 'LAS FECHAS DE VUCEM  NO CONCUERDAN CON LAS DEL PEDIMENTO'
      from vu_enc e
     where e.fechapago between v_desde and v_hasta
       and e.clave in (select r.clave from vu_revisar r)
       and not exists (select 1 from vu_ops o where o.ped = e.ped and o.fecha = e.fechapago)
       and not exists (select 1 from vu_noexiste n where n.ped = e.ped)
     order by e.ped;

    -- 4. Exchange rates of imports (a declaration the system lacks gets no text).
    insert into dbo.validacionvu (pedimento, sec, error)
    select e.ped, 0,
           'DIFERENCIA EN EL TIPO DE CAMBIO '
           || (select i.tc::text from vu_imp i where i.ped = e.ped order by i.llave limit 1)
           || ' DEBE SER ' || e.tc::text
      from vu_enc e
     where e.fecha between v_desde and v_hasta
       and e.tipo = '1'
       and e.clave in (select r.clave from vu_revisar r)
       and e.clave not in ('F4', 'A3', 'F5')
       and not exists (select 1 from vu_imp i where i.ped = e.ped and i.tc = e.tc)
     order by e.ped;

    -- 5. Exchange rates of exports, regime changes and regularisations.
    insert into dbo.validacionvu (pedimento, sec, error)
    select e.ped, 0,
           'DIFERENCIAS EN EL TIPO DE CAMBIO '
           || (select s.tc::text from vu_sal s where s.ped = e.ped order by s.llave limit 1)
           || ' DEBE SER ' || e.tc::text
      from vu_enc e
     where e.fecha between v_desde and v_hasta
       and (e.tipo = '2' or e.clave in ('F4', 'A3', 'F5'))
       and e.clave in (select r.clave from vu_revisar r)
       and not exists (select 1 from vu_sal s where s.ped = e.ped and s.tc = e.tc)
     order by e.ped;

    -- 6. Tariff items of VUCEM that no line of the declaration has.
    insert into dbo.validacionvu (pedimento, sec, error)
    select p.ped, p.sec, 'HAY FRACCION FALTANTES POR CAPTURAR'
      from vu_par p
     where p.fecha between v_desde and v_hasta
       and p.clave in (select r.clave from vu_revisar r)
       and not exists (select 1 from vu_ops o where o.ped = p.ped and o.fraccion = p.fraccion)
       and not exists (select 1 from vu_noexiste n where n.ped = p.ped)
     order by p.ped, p.sec;

    -- 7. Items of VUCEM that the declaration lacks.
    insert into dbo.validacionvu (pedimento, sec, error)
    select p.ped, p.sec, 'HAY PARTIDAS FALTANTES POR CAPTURAR'
      from vu_par p
     where p.fecha between v_desde and v_hasta
       and p.clave in (select r.clave from vu_revisar r)
       and not exists (select 1 from vu_ops o where o.ped = p.ped and o.sec = p.sec)
       and not exists (select 1 from vu_noexiste n where n.ped = p.ped)
     order by p.ped, p.sec;

    -- 8. Commercial values more than one peso apart.
    insert into dbo.validacionvu (pedimento, sec, error)
    select p.ped, p.sec, 'HAY DIFERENCIAS EN EL VALOR COMERCIAL ' || s.suma::text || ' CORRECTO ' || p.valor::text
      from vu_par p
      join (select o.ped, o.sec, sum(o.valor) as suma from vu_ops o group by o.ped, o.sec) s
        on s.ped = p.ped and s.sec = p.sec
     where p.fecha between v_desde and v_hasta
       and p.clave in (select r.clave from vu_revisar r)
       and abs(s.suma - p.valor) > 1
     order by p.ped, p.sec;

    -- 9. Declarations of the system that VUCEM does not hold at all: one row each, saying so ...
    insert into dbo.validacionvu (pedimento, sec, error)
    select d.ped, 0, 'EL PEDIMENTO: ' || d.ped || ' NO EXISTE EN VUCEM CLAVE:' || d.clave
      from (select distinct on (o.ped) o.ped, o.clave
              from vu_ops o
             where o.fecha between v_desde and v_hasta
               and o.clave in (select r.clave from vu_revisar r)
               and not exists (select 1 from vu_enc e where e.ped = o.ped)
               and not exists (select 1 from vu_par p where p.ped = o.ped)
             order by o.ped, o.sec) d
     order by d.ped;

    -- ... and the lines of the others whose item and tariff item VUCEM does not have.
    insert into dbo.validacionvu (pedimento, sec, error)
    select o.ped, o.sec, 'LA FRACCION ' || o.fraccion || ' NO EXISTE'
      from vu_ops o
     where o.fecha between v_desde and v_hasta
       and o.clave in (select r.clave from vu_revisar r)
       and not exists (select 1 from vu_par p where p.ped = o.ped and p.sec = o.sec and p.fraccion = o.fraccion)
       and (exists (select 1 from vu_enc e where e.ped = o.ped) or exists (select 1 from vu_par p where p.ped = o.ped))
     order by o.ped, o.sec;

    -- 10, 11. The status of each declaration of the period: not in VUCEM, with differences,
    -- validated, or not reviewed.
    update dbo.importaciones i
       set validadovu = x.estado
      from (select d.ipedimentokey,
                   case when not exists (select 1 from vu_enc e where e.ped = btrim(d.numero_ped) collate "C") then 'NO'
                        when exists (select 1 from dbo.validacionvu v where v.pedimento = btrim(d.numero_ped)) then 'ERROR'
                        when btrim(d.cve_pedimento) in (select r.clave from vu_revisar r) then 'OK'
                        else 'S/R' end as estado
              from dbo.importaciones d
             where d.fecha between v_desde and v_hasta) x
     where i.ipedimentokey = x.ipedimentokey
       and i.validadovu is distinct from x.estado;

    update dbo.salidas s
       set validadovu = x.estado
      from (select d.salidakey,
                   case when not exists (select 1 from vu_enc e where e.ped = btrim(d.documento) collate "C") then 'NO'
                        when exists (select 1 from dbo.validacionvu v where v.pedimento = btrim(d.documento)) then 'ERROR'
                        when btrim(d.cve_pedimento) in (select r.clave from vu_revisar r) then 'OK'
                        else 'S/R' end as estado
              from dbo.salidas d
             where d.fecha between v_desde and v_hasta) x
     where s.salidakey = x.salidakey
       and s.validadovu is distinct from x.estado;

    -- 12. A declaration the system lacks keeps only its "NO EXISTE" row.
    delete from dbo.validacionvu v
     where v.error is null
       and v.pedimento collate "C" in (select n.ped from vu_noexiste n);
end;
$$;

-- The quantities of every item of the system (imports and outgoing documents) beside those of
-- VUCEM, and the items of VUCEM (of the keys to review) that the system lacks. A null filter
-- matches every value. The rows are this connection's (sesion), or the screen's whose job runs it.
create or replace procedure dbo.pr_compulsacantidades(año bigint, mes bigint, pedimento varchar(50),
                                                      sesion integer default null)
language plpgsql
set search_path = dbo, public, pg_temp
set work_mem = '64MB'
as $$
#variable_conflict use_column
declare
    v_anio bigint := pr_compulsacantidades.año;
    v_mes bigint := pr_compulsacantidades.mes;
    v_ped text := nullif(btrim(pr_compulsacantidades.pedimento), '');
    v_sesion integer := coalesce(pr_compulsacantidades.sesion, pg_backend_pid());
    v_base name;
    v_tabla text;
begin
    v_base := dbo.esquema_vucem_requerido();

    delete from dbo.compulsacantidades t
     where t.sesion = v_sesion or not exists (select 1 from pg_stat_activity a where a.pid = t.sesion);

    for v_tabla in select unnest(array['vc_lineas', 'vc_par', 'vc_ops']) loop
        if to_regclass('pg_temp.' || v_tabla) is not null then
            execute format('drop table pg_temp.%I', v_tabla);
        end if;
    end loop;

    -- The system's lines of the filter.
    create temporary table vc_lineas on commit drop as
    select 'ENTRADAS'::text as tipo, (btrim(i.numero_ped))::text collate "C" as ped, i.fecha,
           (btrim(i.cve_pedimento))::text collate dbo.ci as clave, i.descarga::text collate dbo.ci as descarga,
           coalesce(p.partida, 0)::integer as sec, (btrim(p.unidad))::text collate dbo.ci as unidad,
           p.clave::text collate dbo.ci as material, p.cantidad, p.val_comercial::numeric as valor
      from dbo.importaciones i
      join dbo.partidas p on p.importacionlink = i.ipedimentokey
     where (v_ped is null or btrim(i.numero_ped) = v_ped)
       and (v_anio is null or extract(year from i.fecha) = v_anio)
       and (v_mes is null or extract(month from i.fecha) = v_mes)
    union all
    select 'SALIDAS', btrim(s.documento) collate "C", s.fecha, btrim(s.cve_pedimento), s.descarga, coalesce(ps.partida, 0)::integer,
           btrim(ps.unidad), ps.clave, ps.cantidad, ps.val_pesos
      from dbo.salidas s
      join dbo.psalidas ps on ps.salidalink = s.salidakey
     where (v_ped is null or btrim(s.documento) = v_ped)
       and (v_anio is null or extract(year from s.fecha) = v_anio)
       and (v_mes is null or extract(month from s.fecha) = v_mes);

    -- VUCEM's items of those declarations and of the filter, in the order VUCEM gives them.
    create temporary table vc_par (
        orden bigint, ped text collate "C", sec integer, fecha date, clave text collate dbo.ci,
        cantidad numeric(18,4), valor numeric(18,4), unidad text collate dbo.ci
    ) on commit drop;
    execute format(
        'insert into pg_temp.vc_par (orden, ped, sec, fecha, clave, cantidad, valor, unidad)'
        ' select x.orden, x.ped, x.sec, x.fecha, x.clave, x.cantidad, x.valor, x.unidad'
        '   from (select row_number() over () as orden, btrim(p.pedimentoarmado::text) collate "C" as ped,'
        '                dbo.numero_vucem(p.secuenciafraccion::text)::integer as sec,'
        '                dbo.fecha_vucem(p.fecha::text) as fecha, btrim(p.clavedocumento::text) collate dbo.ci as clave,'
        '                dbo.numero_vucem(p.cantidadumcomercial::text)::numeric(18,4) as cantidad,'
        '                dbo.numero_vucem(p.valorcomercial::text)::numeric(18,4) as valor,'
        '                btrim(p.unidadmedidacomercial::text) collate dbo.ci as unidad'
        '           from %I.v_partidas p offset 0) x'
        '   left join (select distinct l.ped from pg_temp.vc_lineas l) l on l.ped = x.ped'
        '  where l.ped is not null'
        '     or (($1::text is null or x.ped = $1::text) and ($2::bigint is null or extract(year from x.fecha) = $2::bigint)'
        '         and ($3::bigint is null or extract(month from x.fecha) = $3::bigint))', v_base)
        using v_ped, v_anio, v_mes;
    create index on vc_par (ped, sec);
    analyze vc_lineas;
    analyze vc_par;

    -- 2 to 9. One row per declaration, date, key, discharge flag, item and unit of the system,
    -- with the first VUCEM item of its declaration and sequence and its quantity converted to
    -- that item's unit; the unit functions run once per distinct value.
    insert into dbo.compulsacantidades (sesion, tipomovimiento, linea, pedimentoarmadoa24, fechaa24, clavepedimentoa24,
                                        descargaa24, año, mes, secuenciaa24, cantidada24, cantidadfactorconversion,
                                        valorcomerciala24, unidada24, unidadanexo22, cantidadvucem, unidadvucem,
                                        valorcomercialvucem, tieneerror, observaciones, a24, vucem)
    with primera as (
        select distinct on (p.ped, p.sec) p.ped, p.sec, p.cantidad, p.valor, p.unidad
          from vc_par p
         order by p.ped, p.sec, p.orden
    ), unidades as (
        -- Every spelling apart, as the lines look their unit up by its exact text (one spelling per
        -- unit would leave a line written in the other case without one), and byte for byte,
        -- which is also far cheaper than the case-insensitive comparison.
        select u.unidad, coalesce(u.unidad, '') as llave, dbo.validunit(u.unidad collate dbo.ci)::text as valida
          from (select distinct l.unidad collate "C" as unidad from vc_lineas l
                union select distinct f.unidad collate "C" from primera f) u
    ), destino as (
        select f.ped, f.sec, f.cantidad, f.valor, uv.valida as unidad
          from primera f
          left join unidades uv on uv.llave = coalesce(f.unidad collate "C", '')
    ), lineas as (
        select l.tipo, l.ped, l.sec, l.cantidad, l.unidad,
               coalesce(l.unidad collate "C", '') as llaveunidad, coalesce(l.material collate "C", '') as llavematerial,
               l.material, coalesce(d.unidad, dbo.validunit(null)) collate "C" as destino
          from vc_lineas l
          left join destino d on d.ped = l.ped and d.sec = l.sec
    ), factores as materialized (
        select t.llaveunidad, t.llavematerial, t.destino, dbo.factor(t.unidad, t.destino, t.material) as factor
          from (select distinct on (x.llaveunidad, x.llavematerial, x.destino) x.llaveunidad, x.llavematerial, x.destino,
                       x.unidad, x.material
                  from lineas x) t
    ), convertida as (
        select l.tipo, l.ped, l.sec, sum(l.cantidad / fa.factor) filter (where fa.factor <> 0) as cantidad
          from lineas l
          join factores fa on fa.llaveunidad = l.llaveunidad and fa.llavematerial = l.llavematerial
                          and fa.destino = l.destino
         group by l.tipo, l.ped, l.sec
    ), grupos as (
        select l.tipo, l.ped, l.fecha, l.clave, l.descarga, l.sec, l.unidad, sum(l.cantidad) as cantidad,
               sum(l.valor) as valor,
               row_number() over (partition by l.tipo, l.ped, l.sec order by l.fecha, l.clave, l.descarga, l.unidad) as linea
          from vc_lineas l
         group by l.tipo, l.ped, l.fecha, l.clave, l.descarga, l.sec, l.unidad
    )
    select v_sesion, g.tipo, g.linea, g.ped, g.fecha, g.clave, g.descarga,
           extract(year from g.fecha)::integer, extract(month from g.fecha)::integer, g.sec, g.cantidad, c.cantidad,
           g.valor, g.unidad, case when g.tipo = 'ENTRADAS' then ug.valida else g.unidad end,
           d.cantidad, d.unidad, d.valor,
           case when coalesce(d.cantidad, 0) <> coalesce(c.cantidad::numeric(18,4), 0) then 'SI' else 'NO' end,
           '', 'SI', case when d.ped is null then 'NO' else 'SI' end
      from grupos g
      left join unidades ug on ug.llave = coalesce(g.unidad collate "C", '')
      left join destino d on d.ped = g.ped and d.sec = g.sec
      left join convertida c on c.tipo = g.tipo and c.ped = g.ped and c.sec = g.sec
     order by g.tipo, g.ped collate "C", g.sec, g.linea;

    -- 10. Items of VUCEM of the keys to review that no line of the system has.
    -- The lines of v_operaciones, read from their tables: its sums and groups are not needed here.
    create temporary table vc_ops on commit drop as
    select btrim(i.numero_ped)::text collate "C" as ped, coalesce(p.partida, 0)::integer as sec
      from dbo.partidas p
      join dbo.importaciones i on i.ipedimentokey = p.importacionlink
     where btrim(i.numero_ped) collate "C" in (select v.ped from vc_par v)
    union
    select btrim(s.documento)::text collate "C", coalesce(ps.partida, 0)::integer
      from dbo.psalidas ps
      join dbo.salidas s on s.salidakey = ps.salidalink
     where coalesce(s.cve_pedimento, '') not in ('F4', 'A3', 'F5')
       and btrim(s.documento) collate "C" in (select v.ped from vc_par v);

    insert into dbo.compulsacantidades (sesion, tipomovimiento, linea, pedimentoarmadoa24, fechaa24, clavepedimentoa24,
                                        descargaa24, año, mes, secuenciaa24, cantidada24, valorcomerciala24, unidada24,
                                        unidadanexo22, tieneerror, observaciones, a24, vucem)
    select v_sesion, 'FALTA',
           row_number() over (partition by g.ped, g.sec order by g.fecha, g.clave, g.unidad),
           g.ped, g.fecha, g.clave, '', extract(year from g.fecha)::integer, extract(month from g.fecha)::integer, g.sec,
           g.cantidad, g.valor, dbo.validunit(g.unidad), dbo.validunit(g.unidad), 'SI', '', 'NO', 'SI'
      from (select p.ped, p.fecha, p.clave, p.sec, p.unidad, sum(p.cantidad) as cantidad, sum(p.valor) as valor
              from vc_par p
             where (v_ped is null or p.ped = v_ped)
               and (v_anio is null or extract(year from p.fecha) = v_anio)
               and (v_mes is null or extract(month from p.fecha) = v_mes)
               and p.clave in (select c.clave from dbo.clavearevisar c)
               and not exists (select 1 from vc_ops o where o.ped = p.ped and o.sec = p.sec)
             group by p.ped, p.fecha, p.clave, p.sec, p.unidad) g
     order by g.ped collate "C", g.sec, g.fecha;
end;
$$;
