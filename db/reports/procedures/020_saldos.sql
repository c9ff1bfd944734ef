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

-- The consolidated balances of the lines of the declarations of a period, for one session: the
-- balance still imported, what CTM discharges took less what was regularised since, and the
-- waste balance. The session's earlier rows and those of ended sessions go first.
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
    select p_sesion,
           row_number() over (order by i.fecha, i.numero_ped, p.partida, p.partidakey),
           i.numero_ped, i.tc, p.val_comercial, i.fletes, i.seguros, i.embalajes, i.otrosincrementables,
           i.fecha, i.fecha, i.fecha + make_interval(months => coalesce(c.meses, 0)), i.cve_pedimento,
           coalesce(c.meses, 0), p.factura, p.fechafactura,
           (select pr.nombre from dbo.proveedores pr where pr.clave = p.proveedor order by pr.pkey limit 1),
           p.partida, p.fraccion, p.tasaiva, p.paisvendedor, p.origen, p.clave, p.descripcion, p.categoria,
           p.cantidad, p.saldo, ctm.saldoctm, coalesce(d.saldodesperdicio, 0),
           coalesce(p.saldo, 0) + ctm.saldoctm + coalesce(d.saldodesperdicio, 0),
           p.unidad, p.val_comercial::numeric / nullif(p.cantidad, 0), p.val_aduanal, p.val_dolares
      from dbo.partidas p
      join dbo.importaciones i on i.ipedimentokey = p.importacionlink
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
       and i.fecha < p_hasta + 1;
end
$$;
