-- The balance reports that take a period or a cut-off date.

-- The lines of v_informe_saldos of a period; a declaration number reports that declaration
-- whatever its date. An empty number is no number, a null date no bound.
create or replace function dbo.pr_informe_saldos(p_desde timestamp, p_hasta timestamp, p_documento varchar)
returns setof dbo.v_informe_saldos
language sql stable parallel safe
as $$
    select s.*
      from dbo.v_informe_saldos s
     where (nullif(trim(p_documento), '') is not null
            or ((p_desde is null or s."Fecha de Pago" >= p_desde::date)
                and (p_hasta is null or s."Fecha de Pago" < p_hasta::date + 1)))
       and (nullif(trim(p_documento), '') is null or s."Documento" = trim(p_documento))
     order by s."Fecha de Pago", s."Documento", s.partida
$$;

-- The balance of every line of a discharging declaration (a missing flag counts as one) as it
-- stood at the end of a day: only discharges of exits dated by then have consumed it.
create or replace function dbo.informe_saldos_a_fecha(p_fecha date)
returns table ("PEDIMENTO" text, "FECHA DE PAGO" timestamp, "CLAVE DEL PEDIMENTO" text, "CLAVE PROVEEDOR" text,
               "FACTURA" text, "FRACCION" text, "MATERIAL" text, "DESCRIPCION" text, "CANTIDAD IMPORTADA" numeric,
               "VALOR COMERCIAL IMPORTADO" numeric, "DESCARGADO" numeric, "SALDO" numeric,
               "VALOR ADUANAL SALDO" numeric, "UNIDAD" text, "ORIGEN" text, "PU VALOR COMERCIAL" numeric,
               "PU VALOR DOLARES" numeric(18,4), "PU VALOR ADUANAL" numeric(18,4), "DESCARGA" text, "PARTIDA" integer,
               "Tipo Operacion" text, "Tipo de cambio" double precision, "Temporalidad (meses)" integer,
               "Fecha de Vencimiento" timestamp, "Categoria" text)
language sql stable parallel safe
as $$
    select i.numero_ped, i.fecha, i.cve_pedimento, p.proveedor, p.factura,
           p.fraccion || coalesce(p.nico, ''), p.clave, p.descripcion, p.cantidad, p.val_comercial::numeric,
           d.descargado,
           case when round(p.cantidad - d.descargado, 4) < 0.009 then 0 else round(p.cantidad - d.descargado, 4) end,
           case when round(p.cantidad - d.descargado, 4) < 0 then 0
                else round(p.cantidad - d.descargado, 4) * (p.val_aduanal / nullif(p.cantidad, 0))::numeric(18,4) end,
           p.unidad, p.origen,
           round(p.val_comercial::numeric / nullif(p.cantidad, 0), 4),
           (p.val_dolares / nullif(p.cantidad, 0))::numeric(18,4),
           (p.val_aduanal / nullif(p.cantidad, 0))::numeric(18,4),
           i.descarga, coalesce(p.partida, 0), i.tipooper, i.tc, c.meses,
           i.fecha + make_interval(months => coalesce(c.meses, 0)), p.categoria
      from dbo.partidas p
      join dbo.importaciones i on i.ipedimentokey = p.importacionlink
      left join lateral (select c.meses from dbo.categorias c where c.categoria = p.categoria limit 1) c on true
      cross join lateral (select coalesce(sum(coalesce(x.cantutil, 0) + coalesce(x.merma, 0) + coalesce(x.desperdicio, 0)), 0)
                                 as descargado
                            from dbo.descarga x
                            join dbo.salidas s on s.salidakey = x.salidalink
                           where x.pentradalink = p.partidakey
                             and s.fecha < p_fecha + 1) d
     where i.fecha < p_fecha + 1
       and coalesce(i.descarga, 'SI') = 'SI'
     order by i.fecha, i.numero_ped, p.partida
$$;

-- The consolidated balances of the lines of the declarations of a period, one row per line in
-- the declarations' date and number order, numbered from 1: the balance still imported, what CTM
-- discharges took less what was regularised since, and the waste balance. Line by line through
-- the declarations' date index, so a grid has its first rows at once.
create or replace function dbo.concentrado_saldos(p_desde date, p_hasta date, p_sesion integer default pg_backend_pid())
returns table (sesion integer, linea integer, tipocolumna varchar, documento varchar, fecha timestamp, anexo varchar,
               importacion varchar, tc numeric, valorcomercial numeric, fletes numeric, seguros numeric,
               embalajes numeric, otros numeric, fechaentrada timestamp, fechapago timestamp,
               fechavencimiento timestamp, clavepedimento varchar, temporalidadmeses integer, factura varchar,
               fechafactura timestamp, nombreproveedor varchar, partida integer, fraccion varchar, tasaiva numeric,
               paisvendedor varchar, origen varchar, clave varchar, descripcion varchar, categoria varchar,
               cantidadimportada numeric, saldoimportado numeric, saldoctm numeric, saldodesperdicio numeric,
               saltototal numeric, unidad varchar, preciounitario numeric, valoraduana numeric, valordolares numeric)
language sql stable
as $$
    select p_sesion,
           (row_number() over (order by i.fecha, i.numero_ped, p.partida, p.partidakey))::integer,
           null::varchar, null::varchar, null::timestamp, null::varchar,
           i.numero_ped::varchar, i.tc::numeric(18,4), p.val_comercial::numeric(18,4), i.fletes::numeric(18,4),
           i.seguros::numeric(18,4), i.embalajes::numeric(18,4), i.otrosincrementables::numeric(18,4),
           i.fecha::timestamp, i.fecha::timestamp, (i.fecha + make_interval(months => coalesce(c.meses, 0)))::timestamp,
           i.cve_pedimento::varchar,
           coalesce(c.meses, 0)::integer, p.factura::varchar, p.fechafactura::timestamp,
           (select pr.nombre::varchar from dbo.proveedores pr where pr.clave = p.proveedor order by pr.pkey limit 1),
           p.partida, p.fraccion, p.tasaiva::numeric(18,4), p.paisvendedor, p.origen, p.clave, p.descripcion,
           p.categoria::varchar, p.cantidad, p.saldo, ctm.saldoctm::numeric(18,4),
           coalesce(d.saldodesperdicio, 0)::numeric(18,4),
           (coalesce(p.saldo, 0) + ctm.saldoctm + coalesce(d.saldodesperdicio, 0))::numeric(18,4),
           p.unidad, (p.val_comercial::numeric / nullif(p.cantidad, 0))::numeric(18,4), p.val_aduanal, p.val_dolares
      from dbo.importaciones i
      join dbo.partidas p on p.importacionlink = i.ipedimentokey
      left join lateral (select c.meses from dbo.categorias c where c.categoria = p.categoria limit 1) c on true
      left join lateral (select sum(x.saldodesperdicio) as saldodesperdicio
                           from dbo.descarga x where x.pentradalink = p.partidakey) d on true
      cross join lateral (select coalesce(sum(x.cantutil), 0)
                                 - coalesce(sum((select sum(r.cantidad) from dbo.descdirctma r
                                                  where r.descargakey = x.descargakey)), 0) as saldoctm
                            from dbo.descarga x
                            join dbo.psalidas ps on ps.psalidakey = x.psalidalink
                           where x.pentradalink = p.partidakey
                             and ps.anexo = 'A') ctm
     where i.fecha >= p_desde
       and i.fecha < p_hasta + 1
     order by i.fecha, i.numero_ped, p.partida, p.partidakey
$$;

-- The same rows kept for one session: the session's earlier rows and those of ended sessions go
-- first.
create or replace procedure dbo.informe_concentradosaldos(p_desde date, p_hasta date,
                                                          p_sesion integer default pg_backend_pid())
language plpgsql
as $$
begin
    delete from dbo.concentradosaldos
     where sesion = p_sesion
        or sesion not in (select pid from pg_stat_activity);
    insert into dbo.concentradosaldos (sesion, linea, importacion, tc, valorcomercial, fletes, seguros, embalajes, otros,
                                       fechaentrada, fechapago, fechavencimiento, clavepedimento, temporalidadmeses,
                                       factura, fechafactura, nombreproveedor, partida, fraccion, tasaiva, paisvendedor,
                                       origen, clave, descripcion, categoria, cantidadimportada, saldoimportado, saldoctm,
                                       saldodesperdicio, saltototal, unidad, preciounitario, valoraduana, valordolares)
    select c.sesion, c.linea, c.importacion, c.tc, c.valorcomercial, c.fletes, c.seguros, c.embalajes, c.otros,
           c.fechaentrada, c.fechapago, c.fechavencimiento, c.clavepedimento, c.temporalidadmeses, c.factura,
           c.fechafactura, c.nombreproveedor, c.partida, c.fraccion, c.tasaiva, c.paisvendedor, c.origen, c.clave,
           c.descripcion, c.categoria, c.cantidadimportada, c.saldoimportado, c.saldoctm, c.saldodesperdicio,
           c.saltototal, c.unidad, c.preciounitario, c.valoraduana, c.valordolares
      from dbo.concentrado_saldos(p_desde, p_hasta, p_sesion) c;
end
$$;
