-- Annex 31: the records of the inventory file (g5) and of the discharge file (g6), the F4 check
-- and the work sheets of the discharge reports. Every run writes under the caller's session
-- and first removes its own earlier rows and those of connections that are gone. Amounts are
-- numeric throughout; file values are truncated or rounded (half away from zero) where the
-- file asks, and every order that decides the file's order compares bytes ("C").

-- The rows a run of this session replaces, and those that no live connection owns any more.
create or replace procedure dbo.anexo31_limpiar(p_sesion integer)
language plpgsql
as $$
begin
    delete from dbo.g5 t where t.sesion = p_sesion or not exists (select 1 from pg_stat_activity a where a.pid = t.sesion);
    delete from dbo.hojatrabajog5 t where t.sesion = p_sesion or not exists (select 1 from pg_stat_activity a where a.pid = t.sesion);
end;
$$;

-- The inventory at a cut-off date: the remaining commercial value of every import line that takes
-- part in discharges, one record per document, date, fraction and asset flag; and its detailed
-- work sheet. The cut-off day counts whole.
create or replace procedure dbo.sp_g5(hasta timestamp, sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_sesion integer := coalesce(sp_g5.sesion, pg_backend_pid());
    v_hasta timestamp := sp_g5.hasta::date + interval '1 day' - interval '1 microsecond';
begin
    call dbo.ligadesperdicios();
    call dbo.anexo31_limpiar(v_sesion);

    insert into dbo.g5 (sesion, tipo, patente, pedimento, aduana, fecha, fraccion, valorcomercial,
                        identificadoractivofijo, fechacreacion, usuario)
    select v_sesion, v.tipo, v.patente, v.pedimento, v.aduana, v.fecha, v.fraccion,
           sum(v.pu * (v.importado - c.consumido))::numeric(18,2)::text, v.esactivo, localtimestamp(3), ''
      from dbo.v_g5 v
      cross join lateral (select dbo.descargado_g5(v.partidakey, v_hasta) as consumido) c
     where v.descarga = 'SI'
       and v.fdt <= v_hasta
       and v.pu * (v.importado - c.consumido)::numeric(18,2) > 0.01
     group by v.tipo, v.patente, v.pedimento, v.aduana, v.fecha, v.fraccion, v.esactivo, v.fdt
     order by v.fdt, v.aduana collate "C", v.patente collate "C", v.pedimento collate "C",
              v.fraccion collate "C", v.esactivo collate "C";

    insert into dbo.hojatrabajog5 (sesion, tipo, patente, pedimento, aduana, fecha, fraccion, pu, importado,
                                   partidakey, esactivo, clavepedimento, descarga, pedimentooriginal, fdt,
                                   valorcomercialsaldo)
    select v_sesion, v.tipo, v.patente, v.pedimento, v.aduana, v.fecha, v.fraccion, v.pu, v.importado,
           v.partidakey, v.esactivo, v.clavepedimento, v.descarga, v.pedimentooriginal, v.fdt, x.saldo
      from dbo.v_g5 v
      cross join lateral (select v.pu * (v.importado - dbo.descargado_g5(v.partidakey, v_hasta))::numeric(18,2) as saldo) x
     where v.fdt <= v_hasta
       and x.saldo > 0
     order by v.fdt, v.partidakey;
end;
$$;

-- The document keys of the destinations whose documents may be regularised through directed lines.
create or replace function dbo.anexo31_clave_f4(p_destino varchar)
returns varchar
language sql immutable
as $$
    select case p_destino when '02' then 'A3' when '15' then 'F4' when '05' then 'DESP' end::varchar
$$;

-- The records of the directed lines of the CTM A and waste regularisations of the period
-- (tipodescarga CTMAPAA or DESP), added to g6 by sp_g6 for destinations 02, 05 and 15. Each
-- directed line first gets the unit value, commercial value and fraction of the first line of
-- its import document with its part number.
create or replace procedure dbo.sp_g6_f4(anio varchar, periodo varchar, sustituye varchar, clave_destino varchar,
                                         sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_sesion integer := coalesce(sp_g6_f4.sesion, pg_backend_pid());
    v_anio varchar := left(sp_g6_f4.anio, 4);
    v_periodo varchar := left(sp_g6_f4.periodo, 10);
    v_sust varchar := coalesce(left(sp_g6_f4.sustituye, 60), '');
    v_clave varchar := dbo.anexo31_clave_f4(left(sp_g6_f4.clave_destino, 20));
    v_desde timestamp;
    v_hasta timestamp;
    r record;
    v_anterior varchar;
    v_primera boolean := true;
begin
    select f.desde, f.hasta into v_desde, v_hasta from dbo.fechasperiodo(v_anio, v_periodo) f;

    -- The directed lines' values are shared by every user's run: one run writes them at a time.
    perform dbo.carga_candado('f4 dirigidos');
    create temporary table if not exists anexo31_dirigidos (dirigidokey bigint) on commit drop;
    truncate anexo31_dirigidos;
    insert into anexo31_dirigidos
    select g.dirigidokey
      from dbo.dirigido g
      join dbo.salidas s on s.salidakey = g.salidakey
     where s.fecha between v_desde and v_hasta
       and s.tipodescarga in ('CTMAPAA', 'DESP');
    update dbo.dirigido g
       set pu = (select (p.val_comercial::numeric / nullif(p.cantidad, 0))::numeric(18,8)
                   from dbo.partidas p
                   join dbo.importaciones i on i.ipedimentokey = p.importacionlink
                  where i.numero_ped = g.documento and p.clave = g.clave
                  order by p.partidakey
                  limit 1)
     where g.dirigidokey in (select a.dirigidokey from anexo31_dirigidos a);
    update dbo.dirigido g
       set valorcomercial = ((coalesce(g.incorporado, 0) + coalesce(g.desperdicio, 0) + coalesce(g.merma, 0))::numeric
                             * g.pu)::numeric(14,2)
     where g.dirigidokey in (select a.dirigidokey from anexo31_dirigidos a);
    update dbo.dirigido g
       set fraccion = (select left(p.fraccion, 10)
                         from dbo.partidas p
                         join dbo.importaciones i on i.ipedimentokey = p.importacionlink
                        where i.numero_ped = g.documento and p.clave = g.clave
                        order by p.partidakey
                        limit 1)
     where g.dirigidokey in (select a.dirigidokey from anexo31_dirigidos a);

    if v_clave is null then
        return;
    end if;
    for r in
        select btrim(s.documento)::varchar as documento,
               case when s.cve_pedimento = 'A3' then coalesce(nullif(btrim(s.cve_a31), ''), 'A3-B')
                    when s.cve_pedimento = 'DESP' then 'DES'
                    else rtrim(s.cve_pedimento) end::varchar as clave_archivo,
               g.fraccion, round(g.valorcomercial, 2) as valor,
               coalesce((select nullif(p.esactivo, '')
                           from dbo.partidas p
                           join dbo.importaciones i on i.ipedimentokey = p.importacionlink
                          where i.numero_ped = g.documento and p.fraccion = g.fraccion
                          order by p.partidakey
                          limit 1), 'N')::varchar as esactivo
          from dbo.dirigido g
          join dbo.salidas s on s.salidakey = g.salidakey
         where s.fecha between v_desde and v_hasta
           and s.tipodescarga in ('CTMAPAA', 'DESP')
           and s.cve_pedimento = v_clave
           and not exists (select 1 from dbo.errorf4g6 e where e.sesion = v_sesion and e.f4 = btrim(s.documento))
         order by btrim(s.documento) collate "C", g.dirigidokey
    loop
        if v_primera or r.documento <> v_anterior then
            if v_clave in ('F4', 'A3') then
                if not v_primera or not exists (select 1 from dbo.g6 t where t.sesion = v_sesion and t.tipo = '04'
                                                    and t.campo1 = substr(r.documento, 5, 4)
                                                    and t.campo2 = substr(r.documento, 10, 7)
                                                    and t.campo3 = substr(r.documento, 1, 3)) then
                    insert into dbo.g6 (sesion, tipo, campo1, campo2, campo3)
                    values (v_sesion, '04', substr(r.documento, 5, 4), substr(r.documento, 10, 7), substr(r.documento, 1, 3));
                end if;
            elsif not v_primera or not exists (select 1 from dbo.g6 t where t.sesion = v_sesion and t.tipo = '05'
                                                   and t.campo1 = r.documento) then
                insert into dbo.g6 (sesion, tipo, campo1) values (v_sesion, '07', r.documento);
            end if;
            if not exists (select 1 from dbo.g6 t where t.sesion = v_sesion and t.tipo = '02' and t.campo1 = r.clave_archivo
                              and t.campo2 = v_anio and t.campo3 = v_periodo and coalesce(t.campo4, '') = v_sust) then
                insert into dbo.g6 (sesion, tipo, campo1, campo2, campo3, campo4)
                values (v_sesion, '02', r.clave_archivo, v_anio, v_periodo, v_sust);
            end if;
        end if;
        insert into dbo.g6 (sesion, tipo, campo1, campo2, campo3)
        values (v_sesion, '03', r.fraccion, r.valor::text, r.esactivo);
        v_anterior := r.documento;
        v_primera := false;
    end loop;
    if not v_primera then
        if v_clave in ('F4', 'A3') then
            if not exists (select 1 from dbo.g6 t where t.sesion = v_sesion and t.tipo = '04'
                              and t.campo1 = substr(v_anterior, 5, 4) and t.campo2 = substr(v_anterior, 10, 7)
                              and t.campo3 = substr(v_anterior, 1, 3)) then
                insert into dbo.g6 (sesion, tipo, campo1, campo2, campo3)
                values (v_sesion, '04', substr(v_anterior, 5, 4), substr(v_anterior, 10, 7), substr(v_anterior, 1, 3));
            end if;
        elsif not exists (select 1 from dbo.g6 t where t.sesion = v_sesion and t.tipo = '05' and t.campo1 = v_anterior) then
            insert into dbo.g6 (sesion, tipo, campo1) values (v_sesion, '05', v_anterior);
        end if;
    end if;
end;
$$;

-- Why an outgoing document (every outgoing document of that number) contributes nothing to the
-- discharge file: it has no discharges, or each of its discharges fails one of the conditions of
-- v_g6 (the first, in the view's order), named with the import declarations concerned.
create or replace function dbo.anexo31_motivo_faltante(p_documento varchar)
returns varchar
language sql stable
as $$
    with filas as (
        select case when ps.psalidakey is null then 1
                    when p.partidakey is null then 2
                    when coalesce(p.cantidad, 0) <= 0 then 3
                    when coalesce(ps.anexo, '') = 'A' then 4
                    when not (coalesce(p.fpiva in (21, 22), false)
                              or coalesce(p.pfechaimpo < (select g.fechavigencia from dbo.datosgenerales g limit 1), false))
                         then 5
                    when coalesce(p.pdescarga, '') = 'NO' then 6
                    when coalesce(i.descarga, '') = 'NO' then 7
               end as falla,
               btrim(i.numero_ped)::varchar as importacion
          from dbo.salidas s
          join dbo.descarga d on d.salidalink = s.salidakey
          left join dbo.psalidas ps on ps.psalidakey = d.psalidalink and ps.salidalink = s.salidakey
          left join dbo.partidas p on p.partidakey = d.pentradalink
          left join dbo.importaciones i on i.ipedimentokey = p.importacionlink
         where btrim(s.documento) = btrim(p_documento)
    ), fallas as (
        select f.falla, string_agg(distinct f.importacion collate "C", ', ') as importaciones
          from filas f
         where f.falla is not null
         group by f.falla
    )
    select case when not exists (select 1 from filas) then 'No tiene descargas'
                else (select upper(left(m.texto, 1)) || substr(m.texto, 2) from (select string_agg(
                                 case x.falla
                                      when 1 then 'sus descargas no corresponden a sus partidas'
                                      when 2 then 'la partida de importación que descarga ya no existe'
                                      when 3 then 'las partidas de importación que descarga no tienen cantidad'
                                      when 4 then 'sus partidas son del apartado A'
                                      when 5 then 'las partidas de importación que descarga no tienen "Fp iva" 21 o 22'
                                      when 6 then 'las partidas de importación que descarga tienen Descarga NO'
                                      when 7 then 'los pedimentos de importación que descarga tienen Descarga NO'
                                 end || coalesce(' (' || x.importaciones || ')', ''), '; ' order by x.falla) as texto
                        from fallas x) m)
           end::varchar
$$;

-- The discharge file of a year, a period and a destination: one 02 header, the discharged
-- commercial value per fraction and asset flag (each discharge row's value truncated to cents
-- before it is added), and the documents that covered it, as 04 records of their customs
-- number or, for destruction, donation, CFDI and CTM, as 07 records of the whole number.
-- salidasa31key lists the outgoing documents of the period that contribute nothing.
create or replace procedure dbo.sp_g6(anio varchar, periodo varchar, sustituye varchar, clave_destino varchar,
                                      sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_sesion integer := coalesce(sp_g6.sesion, pg_backend_pid());
    v_anio varchar := left(sp_g6.anio, 4);
    v_periodo varchar := left(sp_g6.periodo, 10);
    -- The same text reaches sp_g6_f4, so both write one identical header.
    v_sust varchar := coalesce(left(sp_g6.sustituye, 60), '');
    v_destino varchar := left(sp_g6.clave_destino, 20);
    v_desde timestamp;
    v_hasta timestamp;
    v_clave varchar;
begin
    select f.desde, f.hasta into v_desde, v_hasta from dbo.fechasperiodo(v_anio, v_periodo) f;

    delete from dbo.salidasa31key t where t.sesion = v_sesion or not exists (select 1 from pg_stat_activity a where a.pid = t.sesion);
    delete from dbo.g6 t where t.sesion = v_sesion or not exists (select 1 from pg_stat_activity a where a.pid = t.sesion);

    with del_periodo as materialized (
        select s.salidakey, btrim(s.documento)::varchar as documento, s.fecha, s.cve_pedimento
          from dbo.salidas s
         where s.fecha between v_desde and v_hasta
    ), mismos as materialized (
        select t.salidakey, btrim(t.documento)::varchar as documento, t.tipodescarga
          from dbo.salidas t
         where btrim(t.documento) in (select p.documento from del_periodo p)
    )
    insert into dbo.salidasa31key (sesion, documento, fecha, clave, motivo)
    select v_sesion, p.documento, p.fecha, p.cve_pedimento, dbo.anexo31_motivo_faltante(p.documento)
      from del_periodo p
     where not exists (select 1 from mismos m where m.documento = p.documento and coalesce(m.tipodescarga, '') <> '')
       and not exists (select 1 from mismos m
                        cross join lateral (select 1 from dbo.v_g6 v where v.salidakey = m.salidakey limit 1) v
                        where m.documento = p.documento)
     order by p.fecha, p.documento collate "C", p.salidakey;

    select d.clave_pedimento into v_clave
      from dbo.destinatario d
     where d.clave = v_destino and coalesce(d.clave_pedimento, '') <> ''
     order by d.destinatariokey
     limit 1;

    -- The VUCEM check of the period, where the company has it (the check and a VUCEM schema of
    -- its own); it refills validacionvu.
    if v_desde is not null
       and exists (select 1 from pg_proc p where p.proname = 'validacionesvu' and p.pronamespace = 'dbo'::regnamespace)
       and dbo.esquema_vucem() is not null then
        execute 'call dbo.validacionesvu($1, $2, $3)' using v_desde, v_hasta, v_clave;
    end if;

    if v_clave is not null and v_desde is not null then
        create temporary table if not exists anexo31_filas (
            documento varchar, fraccion varchar, esactivo varchar, valor numeric
        ) on commit drop;
        truncate anexo31_filas;
        -- Document by document: the view's rows of each are found through its lines' indexes,
        -- which the planner, misled by the row's two links to its document, would not choose.
        insert into anexo31_filas (documento, fraccion, esactivo, valor)
        select v.documento, v.fraccion, v.esactivo, trunc(v.valorcomercial, 2)
          from dbo.salidas o
         cross join lateral (select * from dbo.v_g6 v where v.salidakey = o.salidakey offset 0) v
         where o.fecha between v_desde and v_hasta
           and v.cve_pedimento = v_clave
           -- The document number is that of an outgoing document without discharge type.
           and (coalesce(o.tipodescarga, '') = ''
                or exists (select 1 from dbo.salidas s
                            where btrim(s.documento) = btrim(o.documento) and coalesce(s.tipodescarga, '') = ''));

        insert into dbo.g6 (sesion, tipo, campo1, campo2, campo3, campo4)
        select v_sesion, '02', v_clave, v_anio, v_periodo, v_sust
         where exists (select 1 from anexo31_filas);
        insert into dbo.g6 (sesion, tipo, campo1, campo2, campo3)
        select v_sesion, '03', f.fraccion, sum(f.valor)::text, f.esactivo
          from anexo31_filas f
         group by f.fraccion, f.esactivo
         order by f.fraccion collate "C", f.esactivo collate "C";
        if v_clave in ('DES', 'DON', 'CFDI', 'CTM') then
            insert into dbo.g6 (sesion, tipo, campo1)
            select v_sesion, '07', d.documento
              from (select distinct f.documento collate "C" as documento from anexo31_filas f) d
             order by d.documento;
        else
            insert into dbo.g6 (sesion, tipo, campo1, campo2, campo3)
            select v_sesion, '04', substr(d.documento, 5, 4), substr(d.documento, 10, 7), substr(d.documento, 1, 3)
              from (select distinct f.documento collate "C" as documento from anexo31_filas f) d
             order by d.documento;
        end if;
    end if;

    if v_destino in ('15', '02', '05')
       and exists (select 1 from dbo.salidas s
                    where s.fecha between v_desde and v_hasta and s.tipodescarga in ('CTMAPAA', 'DESP')) then
        call dbo.sp_g6_f4(v_anio, v_periodo, v_sust, v_destino, v_sesion);
    end if;

    -- Headers first, the values summed per fraction and asset flag, then the documents; records
    -- without a first field are left out.
    with antes as (
        delete from dbo.g6 t where t.sesion = v_sesion returning t.*
    )
    insert into dbo.g6 (sesion, tipo, campo1, campo2, campo3, campo4, resultado)
    select v_sesion, x.tipo, x.campo1, x.campo2, x.campo3, x.campo4, x.resultado
      from (select 1 as grupo, a.g6key::numeric as orden, null::text as fraccion, a.tipo, a.campo1, a.campo2, a.campo3,
                   a.campo4, a.resultado
              from antes a where a.tipo = '02'
            union all
            select 2, min(a.g6key), a.campo1::text collate "C" || '|' || coalesce(a.campo3, '')::text collate "C",
                   a.tipo, a.campo1, sum(a.campo2::numeric(18,2))::numeric(18,2)::text, a.campo3, a.campo4, a.resultado
              from antes a where a.tipo = '03'
             group by a.tipo, a.campo1, a.campo3, a.campo4, a.resultado
            union all
            select 3, a.g6key, null, a.tipo, a.campo1, a.campo2, a.campo3, a.campo4, a.resultado
              from antes a where a.tipo = '04'
            union all
            select 4, a.g6key, null, a.tipo, a.campo1, a.campo2, a.campo3, a.campo4, a.resultado
              from antes a where a.tipo = '07') x
     where coalesce(x.campo1, '') <> ''
     order by x.grupo, x.fraccion collate "C", x.orden;
end;
$$;

-- The F4 check of a period: what stops the F4 report (errors of the CTM A and waste
-- regularisations) and what it lists only (errors of ordinary F4 documents). The destination is
-- not used.
create or replace procedure dbo.validaf4(anio varchar, periodo varchar, clave_destino varchar,
                                         sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_sesion integer := coalesce(validaf4.sesion, pg_backend_pid());
    v_desde timestamp;
    v_hasta timestamp;
begin
    select f.desde, f.hasta into v_desde, v_hasta from dbo.fechasperiodo(left(validaf4.anio, 4), left(validaf4.periodo, 10)) f;
    delete from dbo.errorf4g6 t where t.sesion = v_sesion or not exists (select 1 from pg_stat_activity a where a.pid = t.sesion);

    create temporary table if not exists anexo31_f4 (
        salidakey bigint, documento varchar, fecha timestamp(3), regularizacion boolean
    ) on commit drop;
    truncate anexo31_f4;
    insert into anexo31_f4
    select s.salidakey, btrim(s.documento), s.fecha, coalesce(s.tipodescarga, '') <> ''
      from dbo.salidas s
     where s.cve_pedimento = 'F4'
       and s.fecha between v_desde and v_hasta
       and (coalesce(s.tipodescarga, '') = '' or s.tipodescarga in ('CTMAPAA', 'DESP'));

    insert into dbo.errorf4g6 (sesion, f4, fecha, mensaje)
    select v_sesion, x.f4, x.fecha, x.mensaje
      from (
        -- 1 and 5: no directed line.
        select distinct 1 as paso, s.documento as f4, s.fecha, 'EL PEDIMENTO NO SE ENCUENTRA DIRIGIDO'::text as mensaje
          from anexo31_f4 s
         where not exists (select 1 from dbo.dirigido g where g.salidakey = s.salidakey)
        union
        -- 2 and 6: the import document does not exist.
        select distinct 2, s.documento, null::timestamp, 'EL PEDIMENTO DE IMPORTACIÓN NO EXISTE' || coalesce(g.documento, '')
          from anexo31_f4 s
          join dbo.dirigido g on g.salidakey = s.salidakey
         where not exists (select 1 from dbo.importaciones i where i.numero_ped = g.documento)
        union
        -- 3 and 7: the part number is on no line of the import document.
        select distinct 3, s.documento, s.fecha,
               case when s.regularizacion then 'LA CLAVE NO ESTA EN EL PEDIMENTO DE IMPORTACIÓN: '
                    else 'LA CLAVE NO ESTA EN EL PEDIMENTO DE IMPORTACIÓN :' end
               || coalesce(g.documento, '') || ' CLAVE: ' || coalesce(g.clave, '')
          from anexo31_f4 s
          join dbo.dirigido g on g.salidakey = s.salidakey
         where not exists (select 1 from dbo.partidas p join dbo.importaciones i on i.ipedimentokey = p.importacionlink
                            where i.numero_ped = g.documento and p.clave = g.clave)
        union
        -- 4: an ordinary F4 document whose discharges fell short.
        select distinct 4, s.documento, s.fecha, 'EL PEDIMENTO TIENE DESCARGAS CON FALTANTE'
          from anexo31_f4 s
         where not s.regularizacion
           and exists (select 1 from dbo.dirigido g where g.salidakey = s.salidakey)
           and exists (select 1 from dbo.trazo t join dbo.psalidas ps on ps.psalidakey = t.psalidakey
                        where ps.salidalink = s.salidakey and t.falto > 0)
      ) x
     order by x.paso, x.f4 collate "C", x.mensaje collate "C";
end;
$$;

-- The rows of the F4 check that stop the F4 report: those of documents that are no ordinary F4
-- document (empty tipodescarga) of the company.
create or replace function dbo.erroresf4_bloqueantes(sesion integer default pg_backend_pid())
returns bigint
language sql stable
as $$
    select count(*)
      from dbo.errorf4g6 e
     where e.sesion = coalesce($1, pg_backend_pid())
       and not exists (select 1 from dbo.salidas s where btrim(s.documento) = e.f4 and coalesce(s.tipodescarga, '') = '')
$$;

-- The discharge history of the period's documents of one destination, as the report's work sheet.
create or replace procedure dbo.hojatrabajodescargosa31(anio varchar, periodo varchar, clave varchar,
                                                        sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_sesion integer := coalesce(hojatrabajodescargosa31.sesion, pg_backend_pid());
    v_desde timestamp;
    v_hasta timestamp;
    v_clave varchar;
begin
    select f.desde, f.hasta into v_desde, v_hasta
      from dbo.fechasperiodo(left(hojatrabajodescargosa31.anio, 4), left(hojatrabajodescargosa31.periodo, 10)) f;
    select case when d.clave_pedimento = 'CTM' then 'CT'
                when d.clave_pedimento in ('A3-A', 'A3-B') then 'A3'
                when d.clave_pedimento = 'DES' then 'DESP'
                else d.clave_pedimento end
      into v_clave
      from dbo.destinatario d
     where d.clave = left(hojatrabajodescargosa31.clave, 5) and coalesce(d.clave_pedimento, '') <> ''
     order by d.destinatariokey
     limit 1;
    if v_clave is null or v_desde is null then
        -- A destination without a document key, or a period the table does not hold, covers nothing.
        delete from dbo.historiadescargasalida h where h.sesion = v_sesion;
        return;
    end if;
    call dbo.proc_historiadescargasalida(v_desde, v_hasta, '', v_clave, '', v_sesion);
end;
$$;

create or replace procedure dbo.hojatrabajoctmdespa31(anio varchar, periodo varchar,
                                                      sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_desde timestamp;
    v_hasta timestamp;
begin
    select f.desde, f.hasta into v_desde, v_hasta
      from dbo.fechasperiodo(left(hojatrabajoctmdespa31.anio, 4), left(hojatrabajoctmdespa31.periodo, 10)) f;
    call dbo.proc_descargasf4ctma(v_desde, v_hasta, '', coalesce(hojatrabajoctmdespa31.sesion, pg_backend_pid()));
end;
$$;

-- The CTM A and waste regularisations of a period line by line: each outgoing line, then what
-- its directed lines take from which import document. A document number replaces the period by
-- the last ten years and the next one.
create or replace procedure dbo.proc_descargasf4ctma(desde timestamp, hasta timestamp, documento varchar,
                                                     sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_sesion integer := coalesce(proc_descargasf4ctma.sesion, pg_backend_pid());
    v_desde timestamp := proc_descargasf4ctma.desde;
    v_hasta timestamp := proc_descargasf4ctma.hasta;
begin
    delete from dbo.descargasf4ctma t where t.sesion = v_sesion or not exists (select 1 from pg_stat_activity a where a.pid = t.sesion);
    if coalesce(proc_descargasf4ctma.documento, '') <> '' then
        v_desde := localtimestamp - interval '10 years';
        v_hasta := localtimestamp + interval '1 year';
    end if;

    insert into dbo.descargasf4ctma (sesion, tipooperacion, tipocolumna, pedimentosalida, salida, fechasalida,
                                     clavepedimentosalida, codigoproducto, partidasalida, fraccionsalida, descripcion,
                                     descripcionsalida, cantidadsalida, destino, facturaexportacion,
                                     fechafacturaexportacion, apartado)
    select v_sesion, left(s.tipo_operacion, 30), 'SALIDA', rtrim(s.documento), rtrim(s.documento), s.fecha, s.cve_pedimento,
           left(ps.clave, 50), ps.psalidakey, left(ps.fraccion, 10), left(ps.descripcion, 100), left(ps.descripcion, 150),
           ps.cantidad, left(ps.paisd, 10), left(ps.factura, 30), ps.fecha, ps.anexo
      from dbo.salidas s
      join dbo.psalidas ps on ps.salidalink = s.salidakey
     where exists (select 1 from dbo.dirigido g where g.salidakey = s.salidakey)
       and not exists (select 1 from dbo.errorf4g6 e where e.sesion = v_sesion and e.f4 = btrim(s.documento))
       and s.tipodescarga in ('CTMAPAA', 'DESP')
       and s.fecha between v_desde and v_hasta
     order by s.fecha, s.documento collate "C", ps.psalidakey;

    insert into dbo.descargasf4ctma (sesion, tipocolumna, tipooperacion, incorporado, desperdiciado, mermado,
                                     totaldescargado, numeropedimentoentrada, fechaentrada, clavepedimentoentrada,
                                     codigoentrada, cantidadimportada, facturaimportacion, fechafacturaimportacion,
                                     descripcionentrada, salida, partidasalida, fechasalida, valordeladescarga,
                                     valorcomercialdeladescarga)
    select v_sesion, left(i.tipooper, 39), 'DESCARGA', round(q.incorporado, 4), round(q.desperdicio, 4), round(q.merma, 4),
           round(q.incorporado, 4) + round(q.desperdicio, 4) + round(q.merma, 4),
           left(i.numero_ped, 30), i.fecha, i.cve_pedimento, left(g.clave, 20),
           (select sum(p.cantidad) from dbo.partidas p where p.importacionlink = i.ipedimentokey and p.clave = g.clave),
           left(p1.factura, 30), p1.fechafactura, left(p1.descripcion, 150), rtrim(s.documento), g.psalidakey, s.fecha,
           p1.val_aduanal / nullif(p1.cantidad, 0) * (q.incorporado + q.desperdicio + q.merma),
           p1.val_comercial::numeric / nullif(p1.cantidad, 0) * (q.incorporado + q.desperdicio + q.merma)
      from dbo.dirigido g
      join dbo.psalidas ps on ps.psalidakey = g.psalidakey
      join dbo.salidas s on s.salidakey = ps.salidalink
      join lateral (select i.* from dbo.importaciones i where i.numero_ped = g.documento
                     order by i.ipedimentokey limit 1) i on true
      cross join lateral (select coalesce(g.incorporado, 0)::numeric as incorporado,
                                 coalesce(g.desperdicio, 0)::numeric as desperdicio,
                                 coalesce(g.merma, 0)::numeric as merma) q
      left join lateral (select p.* from dbo.partidas p where p.importacionlink = i.ipedimentokey and p.clave = g.clave
                          order by p.partidakey limit 1) p1 on true
     where exists (select 1 from dbo.dirigido d where d.salidakey = s.salidakey)
       and not exists (select 1 from dbo.errorf4g6 e where e.sesion = v_sesion and e.f4 = btrim(s.documento))
       and s.tipodescarga in ('CTMAPAA', 'DESP')
       and s.fecha between v_desde and v_hasta
     order by i.numero_ped collate "C", i.fecha, g.clave collate "C", g.dirigidokey;
end;
$$;
