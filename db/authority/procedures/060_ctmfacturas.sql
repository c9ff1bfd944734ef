-- The transfer certificates of a year, the linking of certificate lines to the sales invoices
-- and the report of the materials their discharges consumed. The tables are the company's: one
-- run at a time, each a single transaction.

-- The certificate lines (outgoing documents "CONST TRANSFERENCIA") of a year. A year that is
-- not a number is refused.
create or replace procedure dbo.cargactmfacturas(p_anio text)
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_anio integer := btrim(p_anio)::integer;
begin
    perform dbo.carga_candado('ctm facturas');
    delete from dbo.ctmfacturas;
    insert into dbo.ctmfacturas (ctmkey, folio, fecha, partida, clave, descripcion, cantidad, val_pesos, psalidakey, cliente)
    select row_number() over (order by s.fecha, s.documento collate "C", ps.clave collate "C", ps.psalidakey),
           btrim(s.documento), coalesce(s.fechadescarga, s.fecha), ps.partida, ps.clave, ps.descripcion, ps.cantidad,
           ps.val_pesos, ps.psalidakey, btrim(s.cve_cliente)
      from dbo.salidas s
      join dbo.psalidas ps on ps.salidalink = s.salidakey
     where btrim(s.tipo_operacion) = 'CONST TRANSFERENCIA'
       and extract(year from coalesce(s.fechadescarga, s.fecha)) = v_anio;
end;
$$;

-- Links every certificate line, in date and folio order, to the invoices of its product and
-- customer dated on or before it, oldest first. Set-based: each certificate line takes the
-- stretch of its group's invoiced quantity that follows what the earlier lines took, never
-- beyond what was invoiced by its date; what a line cannot cover is missing, not carried on.
create or replace procedure dbo.ligactmfactura()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('ctm facturas');
    update dbo.facturasventa set saldo = billedquantity where saldo is distinct from billedquantity;
    delete from dbo.trazoctm;
    delete from dbo.descargactmf;
    delete from dbo.facturasctm;

    if to_regclass('pg_temp.tmp_ligactm_f') is not null then
        drop table pg_temp.tmp_ligactm_f;
    end if;
    if to_regclass('pg_temp.tmp_ligactm_c') is not null then
        drop table pg_temp.tmp_ligactm_c;
    end if;
    create temporary table tmp_ligactm_f on commit drop as
    select f.fvkey, f.material, f.customercode, f.billingdate, f.billdoc,
           greatest(coalesce(f.billedquantity, 0), 0) as q,
           sum(greatest(coalesce(f.billedquantity, 0), 0))
               over (partition by f.material, f.customercode order by f.billingdate, f.billdoc collate "C", f.fvkey) as fin
      from dbo.facturasventa f
     where f.material is not null and f.customercode is not null and f.billingdate is not null
       and coalesce(f.billedquantity, 0) > 0;
    create index on tmp_ligactm_f (material, customercode, billingdate);
    analyze tmp_ligactm_f;

    -- a: what the group had invoiced by the line's date; pos: where the group stands after the line.
    create temporary table tmp_ligactm_c on commit drop as
    with c as (
        select c.ctmkey, c.psalidakey, c.clave, c.cliente, c.fecha, coalesce(c.cantidad, 0) as q,
               greatest(coalesce(c.cantidad, 0), 0) as qp, c.fecha as f0, c.folio
          from dbo.ctmfacturas c
    ), a as (
        select c.*, coalesce(d.fin, 0) as disponible,
               sum(c.qp) over w as acumulado
          from c
          left join lateral (select f.fin from tmp_ligactm_f f
                              where f.material = c.clave and f.customercode = c.cliente and f.billingdate <= c.fecha
                              order by f.billingdate desc, f.billdoc collate "C" desc, f.fvkey desc
                              limit 1) d on true
        window w as (partition by c.clave, c.cliente order by c.fecha, c.folio collate "C", c.ctmkey)
    ), p as (
        select a.*, a.acumulado + least(0, min(a.disponible - a.acumulado) over w) as pos
          from a
        window w as (partition by a.clave, a.cliente order by a.fecha, a.folio collate "C", a.ctmkey)
    )
    select p.*, coalesce(lag(p.pos) over w, 0) as desde
      from p
    window w as (partition by p.clave, p.cliente order by p.fecha, p.folio collate "C", p.ctmkey);

    insert into dbo.descargactmf (ctmkey, facturakey, cantidad, pskey)
    select c.ctmkey, f.fvkey, least(c.pos, f.fin) - greatest(c.desde, f.fin - f.q), c.psalidakey
      from tmp_ligactm_c c
      join tmp_ligactm_f f on f.material = c.clave and f.customercode = c.cliente
                          and f.fin > c.desde and f.fin - f.q < c.pos
     order by c.fecha, c.folio collate "C", c.ctmkey, f.fin;

    update dbo.facturasventa v set saldo = v.billedquantity - t.cantidad
      from (select facturakey, sum(cantidad) as cantidad from dbo.descargactmf group by facturakey) t
     where v.fvkey = t.facturakey;

    insert into dbo.trazoctm (facturakey, ctmkey, pordescargar, descargo, falto, clave)
    select (select d.facturakey from dbo.descargactmf d where d.ctmkey = c.ctmkey
             order by d.descargactmfkey desc limit 1),
           c.ctmkey, c.q, c.pos - c.desde,
           case when c.q - (c.pos - c.desde) < 0.01 then 0 else c.q - (c.pos - c.desde) end, c.clave
      from tmp_ligactm_c c
     order by c.fecha, c.folio collate "C", c.ctmkey;

    insert into dbo.facturasctm (folio, fecha, fechactm, clave, clave_cliente, descripcion, cantidad, precio, monto_total,
                                 factura, fecha_factura, anexo)
    select c.folio, c.fecha,
           (select coalesce(s.fechadescarga, s.fecha)::date from dbo.salidas s
             where s.documento = c.folio order by s.salidakey limit 1),
           c.clave,
           (select pr.cve_producto_cliente from dbo.productos pr where pr.cve_producto = c.clave limit 1),
           c.descripcion, d.cantidad,
           round(f.netvalue / nullif(f.billedquantity, 0), 20),
           round(round(f.netvalue / nullif(f.billedquantity, 0), 20) * d.cantidad, 6),
           f.billdoc, f.billingdate,
           (select btrim(ps.anexo) from dbo.psalidas ps where ps.psalidakey = d.pskey)
      from dbo.descargactmf d
      join dbo.ctmfacturas c on c.ctmkey = d.ctmkey
      join dbo.facturasventa f on f.fvkey = d.facturakey
     order by c.fecha, c.folio collate "C", d.descargactmfkey;
end;
$$;

-- Report II: per certificate of report I, the discharges of its outgoing document.
create or replace procedure dbo.descargasctmf(sesion integer default pg_backend_pid())
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_sesion integer := coalesce(descargasctmf.sesion, pg_backend_pid());
begin
    perform dbo.carga_candado('ctm facturas');
    delete from dbo.ctmdescarga;
    insert into dbo.ctmdescarga (ctm, fecha_ctm, producto, descripcion_producto, material, descripcion_material,
                                 descargado, importacion, fecha_importacion, cve_pedimento, documentocr, pedimentosexport,
                                 fechapedimentoexport, fecha_pago_ctm, clave_cliente, anexo)
    select btrim(s.documento), s.fecha, ps.clave, ps.descripcion, p.clave, p.descripcion, coalesce(d.cantutil, 0),
           btrim(i.numero_ped), i.fecha, btrim(i.cve_pedimento),
           (select h.documentoregularizacion from dbo.historiaf4ctma h
             where h.descargakey = d.descargakey and h.documentoregularizacion is not null
               and h.sesion = v_sesion
             order by h.historiaf4ctmakey limit 1),
           case btrim(ps.anexo) when 'B' then s.pedimentos when 'C' then s.pedimentosc else '' end,
           s.fechadescarga::date, ps.fechaexpctm::date,
           (select pr.cve_producto_cliente from dbo.productos pr where pr.cve_producto = ps.clave limit 1),
           btrim(ps.anexo)
      from (select distinct folio from dbo.facturasctm) t
      join dbo.salidas s on s.documento = t.folio
      join dbo.descarga d on d.salidalink = s.salidakey
      join dbo.psalidas ps on ps.psalidakey = d.psalidalink
      join dbo.partidas p on p.partidakey = d.pentradalink
      join dbo.importaciones i on i.ipedimentokey = d.entradalink
     order by s.fecha, s.documento collate "C", d.descargakey;
end;
$$;

-- Step 1 of the annual adjustment: the year's sales, inventory and certificates, all at once.
create or replace procedure dbo.limpiaajusteanual()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('ctm facturas');
    delete from dbo.facturasventa;
    delete from dbo.inventariofinal;
    delete from dbo.ctmfacturas;
end;
$$;

-- Hands a year's adjustment to the system. Nothing is recorded yet: the call accepts the year
-- as typed and returns.
create or replace procedure dbo.cargaajiusteanual(periodo text)
language plpgsql
as $$
begin
    return;
end;
$$;

-- The waiting sales load joins the store and leaves its table, both or neither. A key the store
-- already holds refuses the whole load.
create or replace procedure dbo.agregaalmacenventas()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('ctm facturas');
    insert into dbo.almacen_ventasctm (cargaventakey, planta, documento, factura, fechafact, no_partecli, no_partesap,
                                       descripcion, cantidad, pu, no_cliente, nom_cliente, periodo, cantidadcalculada)
    select v.cargaventakey, v.planta, v.documento, v.factura, v.fechafact, v.no_partecli, v.no_partesap, v.descripcion,
           v.cantidad, v.pu, v.no_cliente, v.nom_cliente, v.periodo, v.cantidadcalculada
      from dbo.ventasctm v
     order by v.cargaventakey;
    delete from dbo.ventasctm;
end;
$$;
