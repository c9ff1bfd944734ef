-- The merges into the unified glosa. Each runs in its caller's transaction under the glosa's load
-- lock, so two workstations never add the same declaration twice, and takes the keys of the new
-- rows from the table's counter (generador_bloque). glosa only grows: a declaration item already
-- there is never added again.

-- The staged glosa items that glosa does not hold yet (same declaration, customs section, agent
-- number and sequence).
create or replace procedure dbo.glosa_agregar_partidas()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_filas bigint;
    v_primera bigint;
begin
    perform dbo.carga_candado('glosa');
    select count(*) into v_filas
      from partidasglosa p
     where not exists (select 1 from glosa g
                        where g.pedimento = p.pedimento and g.s_adu = p.sadu and g.patente = p.patente
                          and g.sec = p.sec::text);
    if v_filas = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('glosa', 'glosakey', v_filas::integer);
    insert into glosa (glosakey, patente, pedimento, s_adu, t_oper, cve_docto, r_f_c, contribuyente, fec_pago_real,
                       tipo_ped, fraccion, sec, descripcion, pais_od, pais_cv, valor_en_aduana, valor_comercial,
                       cantu_m_t, cantu_m_c)
    select v_primera + row_number() over (order by p.partidasglosakey) - 1,
           p.patente, p.pedimento, p.sadu, p.toper, p.cvedocto, p.rfc, p.contribuyente, p.fecpagoreal,
           p.tipoped, p.fraccion, p.sec, left(p.descripcion, 200), p.paisod, p.paiscv, p.valorenaduana,
           p.valorcomercial, p.cantidadenumt, p.cantidadenumc
      from partidasglosa p
     where not exists (select 1 from glosa g
                        where g.pedimento = p.pedimento and g.s_adu = p.sadu and g.patente = p.patente
                          and g.sec = p.sec::text);
end;
$$;

-- The composed declaration number of rows that have none: customs section (3 characters), agent
-- number and declaration number.
create or replace procedure dbo.glosa_pedimentoarmado()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('glosa');
    update glosa
       set pedimentoarmado = left(s_adu, 3) || '-' || patente || '-' || pedimento
     where pedimentoarmado is null or pedimentoarmado collate "C" in ('', 'x', 'X');
end;
$$;

-- After a Data Stage load: the composed numbers of the loaded rows, then the staged glosa items
-- and every loaded declaration whose composed number glosa does not hold yet.
create or replace procedure dbo.glosa_agregar_datastage()
language plpgsql
set search_path = dbo, public, pg_temp
set jit = off
set work_mem = '64MB'
as $$
declare
    v_filas bigint;
    v_primera bigint;
begin
    perform dbo.carga_candado('glosa');
    update t501 set pedimentoarmado = seccionaduanera || '-' || patente || '-' || pedimento where pedimentoarmado is null;
    update t551 set pedimentoarmado = seccionaduanera || '-' || patente || '-' || pedimento where pedimentoarmado is null;
    -- Only the composed number is joined on; the other thirty columns need no statistics.
    analyze t501 (pedimentoarmado);
    analyze t551 (pedimentoarmado);
    call dbo.glosa_agregar_partidas();

    -- The new declarations with their header values converted once; their items are counted for
    -- the block of keys, then numbered as the join returns them (in the order of t551) by a
    -- counter of this session that starts at the block and hands its numbers out from memory. The
    -- composed numbers are digits and dashes written by the load itself, so they are matched byte
    -- for byte (which hashes a million of them far more cheaply than the case-insensitive
    -- comparison).
    if to_regclass('pg_temp.glosa_datastage') is not null then
        drop table pg_temp.glosa_datastage;
    end if;
    create temp table glosa_datastage on commit drop as
    select h.pedimentoarmado, h.patente, h.pedimento, h.seccionaduanera, dbo.texto_numero(h.tipooperacion) as t_oper,
           h.clavedocumento, h.rfc, h.nombrecontribuyente, dbo.texto_fecha(h.fechapagoreal) as fec_pago_real,
           dbo.texto_numero(h.tipopedimento) as tipo_ped
      from t501 h
     where h.pedimentoarmado is not null
       and not exists (select 1 from glosa g where g.pedimentoarmado = h.pedimentoarmado);
    analyze glosa_datastage;
    select count(*) into v_filas
      from glosa_datastage d join t551 i on i.pedimentoarmado collate "C" = d.pedimentoarmado collate "C";
    if v_filas > 0 then
        v_primera := dbo.generador_bloque('glosa', 'glosakey', v_filas::integer);
        create temp sequence if not exists glosa_datastage_claves as bigint minvalue 0 cache 100000;
        perform setval('pg_temp.glosa_datastage_claves', v_primera, false);
        insert into glosa (glosakey, patente, pedimento, s_adu, t_oper, cve_docto, r_f_c, contribuyente, fec_pago_real,
                           tipo_ped, fraccion, sec, descripcion, pais_od, pais_cv, valor_en_aduana, valor_comercial,
                           cantu_m_t, cantu_m_c, pedimentoarmado)
        select nextval('pg_temp.glosa_datastage_claves'), d.patente, d.pedimento, d.seccionaduanera, d.t_oper,
               d.clavedocumento, d.rfc, d.nombrecontribuyente, d.fec_pago_real, d.tipo_ped, i.fraccion,
               i.secuenciafraccion, left(i.descripcionmercancia, 200), i.paisorigendestino, i.paiscompradorvendedor,
               dbo.texto_numero(i.valoraduana), dbo.texto_numero(i.valorcomercial), dbo.texto_numero(i.cantidadumtarifa),
               dbo.texto_numero(i.cantidadumcomercial)::double precision, d.pedimentoarmado
          from t551 i
          join glosa_datastage d on d.pedimentoarmado collate "C" = i.pedimentoarmado collate "C";
        if currval('pg_temp.glosa_datastage_claves') <> v_primera + v_filas - 1 then
            raise exception 'La alta en glosa no usó las claves que reservó.';
        end if;
    end if;
    drop table pg_temp.glosa_datastage;
    call dbo.glosa_pedimentoarmado();
end;
$$;

-- The eleven contribution columns of glosa, each from the staged contribution rows of its code
-- and payment form: a glosa row whose composed number and sequence match such a row gets the
-- amount of the first row of the same agent number, declaration, customs section and sequence
-- (0 when there is none); other rows keep their value.
create or replace procedure dbo.glosa_contribuciones()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    r record;
begin
    perform dbo.carga_candado('glosa');
    for r in select * from (values (1, 'c2fp15', 2, 15), (2, 'c2fp0', 2, 0), (3, 'c3fp0', 3, 0), (4, 'c3fp9', 3, 9),
                                   (5, 'c3fp15', 3, 15), (6, 'c6fp0', 6, 0), (7, 'c6fp3', 6, 3), (8, 'c6fp5', 6, 5),
                                   (9, 'c6fp9', 6, 9), (10, 'c6fp12', 6, 12), (11, 'c6fp15', 6, 15)) v(orden, columna, k, f)
              order by orden loop
        execute format(
            'update glosa g set %I = coalesce((select c.importe from contribuciones c'
            '  where c.patente = g.patente and c.pedimento = g.pedimento and c.sadu = g.s_adu'
            '    and c.sec::text = g.sec and c.contribucion = $1 and c.formadepago = $2'
            '  order by c.contribucionkey limit 1), 0)'
            ' where g.pedimentoarmado || left(g.sec, 5) in'
            '  (select c.sadu || ''-'' || c.patente || ''-'' || c.pedimento || c.sec::text from contribuciones c'
            '    where c.contribucion = $1 and c.formadepago = $2)', r.columna)
        using r.k, r.f;
    end loop;
end;
$$;

-- "Agregar pedimentos nuevos a la glosa unida": new staged items, their composed numbers, then
-- the contribution amounts.
create or replace procedure dbo.glosa_agregar_nuevos()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    call dbo.glosa_agregar_partidas();
    call dbo.glosa_pedimentoarmado();
    call dbo.glosa_contribuciones();
end;
$$;

-- After a sheet load of glosa items: the declaration key cut to two characters; F4 and F5 are
-- exports.
create or replace procedure dbo.glosa_partidas_ajustar()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    update partidasglosa set cvedocto = substring(cvedocto, 1, 2);
    update partidasglosa set toper = 2 where cvedocto collate "und-x-icu" ilike 'F4%' or cvedocto collate "und-x-icu" ilike 'F5%';
end;
$$;

-- The reconciliation of the glosa against the firm's declaration lines: every glosa item of the
-- listed declaration keys is looked up by declaration number and line number among the incoming
-- lines (operation 1) or the outgoing ones (any other), and each finding becomes an errorglosa
-- row. va24 holds the firm's (Annex 24) value and vglosa the glosa's.
create or replace procedure dbo.compulsaglosafinal()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('errorglosa');
    delete from errorglosa;
    insert into errorglosa (glosakey, error, va24, vglosa, diferencia)
    with g as (
        select x.glosakey, x.t_oper, x.pedimentoarmado, x.fraccion, x.valor_en_aduana, x.cantu_m_t,
               case when btrim(x.sec collate "C") ~ '^[0-9]{1,9}$' then btrim(x.sec collate "C")::integer end as sec
          from glosa x
         where x.cve_docto in ('A2', 'IN', 'V1', 'RT', 'F4', 'K1', 'H1', 'K5')
    ), l as (
        select g.glosakey, g.t_oper, g.valor_en_aduana, g.cantu_m_t,
               count(m.existe) as lineas,
               bool_or(coalesce(m.fraccion, '') <> coalesce(g.fraccion, '')) as otra_fraccion,
               sum(m.va) as va, sum(m.ct) as ct
          from g
          left join lateral (
              select true as existe, rtrim(p.fraccion) as fraccion, p.val_aduanal as va, p.cantidadt::numeric as ct
                from partidas p join importaciones i on i.ipedimentokey = p.importacionlink
               where g.t_oper = 1 and i.numero_ped = g.pedimentoarmado and p.partida = g.sec
              union all
              select true, rtrim(ps.fraccion), null, ps.cantidadt::numeric
                from psalidas ps join salidas s on s.salidakey = ps.salidalink
               where g.t_oper is distinct from 1 and s.documento = g.pedimentoarmado and ps.partida = g.sec
          ) m on true
         group by g.glosakey, g.t_oper, g.valor_en_aduana, g.cantu_m_t
    ), e as (
        select l.glosakey, 1 as orden, 'LA PARTIDA NO EXISTE EN EL SISTEMA' as error,
               null::double precision as va24, null::double precision as vglosa, null::double precision as diferencia
          from l where l.lineas = 0
        union all
        select l.glosakey, 2, 'LA FRACCION ARANCELARIA NO COINCIDE CON LA PARTIDA', null, null, null
          from l where l.lineas > 0 and l.otra_fraccion
        union all
        select l.glosakey, 3, 'DIFERENCIA EN VALOR ADUANA.', round(coalesce(l.va, 0), 3)::double precision,
               round(coalesce(l.valor_en_aduana, 0), 3)::double precision,
               trunc(abs(coalesce(l.va, 0) - coalesce(l.valor_en_aduana, 0)))::double precision
          from l where l.lineas > 0 and l.t_oper = 1 and trunc(abs(coalesce(l.va, 0) - coalesce(l.valor_en_aduana, 0))) > 1
        union all
        select l.glosakey, 4, 'DIFERENCIA EN CANTIDAD TARIFA.', round(coalesce(l.ct, 0), 3)::double precision,
               round(coalesce(l.cantu_m_t, 0), 3)::double precision,
               trunc(abs(coalesce(l.ct, 0) - coalesce(l.cantu_m_t, 0)))::double precision
          from l where l.lineas > 0 and l.t_oper = 1 and trunc(abs(coalesce(l.ct, 0) - coalesce(l.cantu_m_t, 0))) > 1
    )
    select e.glosakey, e.error, e.va24, e.vglosa, e.diferencia from e order by e.glosakey, e.orden;
end;
$$;
