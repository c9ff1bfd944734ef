-- Adds to a regime-change request what the request service needs of the declaration of one of
-- its lines: the declaration (pedimentoss, pedkey = the declaration's key) with its suppliers
-- and invoices (proveedoress, facturass, pkey = that key) the first time the request takes a
-- line of it, and the declaration item of the line (t505) the first time the request takes a
-- line of that item. Called after each line is added, in the same transaction.
create or replace procedure dbo.wservicef4(pakey bigint, pkey bigint, skey bigint)
language plpgsql
set search_path = dbo, public, pg_temp
as $$
#variable_conflict use_column
declare
    v_partida constant bigint := wservicef4.pakey;
    v_pedimento constant bigint := wservicef4.pkey;
    v_solicitud constant bigint := wservicef4.skey;
    v_secuencia integer;
    v_nuevas integer;
begin
    if not exists (select 1 from solicitudes s where s.skey = v_solicitud) then
        raise exception 'No existe la solicitud %', v_solicitud;
    end if;
    select p.partida into v_secuencia
      from partidas p
     where p.partidakey = v_partida and p.importacionlink = v_pedimento;
    if not found then
        raise exception 'La partida % no pertenece al pedimento %', v_partida, v_pedimento;
    end if;

    insert into pedimentoss (skey, pedkey, pedimento, fechadespacho, fechapago, cve_pedimento, tc, pesobruto,
                             vinculacion, rfcimportador, razonsocial, direccion, observaciones)
    select v_solicitud, i.ipedimentokey, rtrim(i.numero_ped), i.fecha_ad::date, i.fecha::date, rtrim(i.cve_pedimento),
           i.tc::numeric, i.pesototalbruto::numeric, null, rtrim(e.rfc), rtrim(e.denominacion),
           nullif(concat_ws(' ', nullif(rtrim(e.callenumero), ''), nullif(rtrim(e.callenumerointerior), ''),
                            nullif(rtrim(e.colonia), ''), nullif(rtrim(e.codigopostal), ''),
                            nullif(rtrim(e.municipio), ''), nullif(rtrim(e.entidad), ''), nullif(rtrim(e.pais), '')), ''),
           rtrim(i.observaciones)
      from importaciones i
      left join lateral (select * from datosgenerales d order by d.dgkey limit 1) e on true
     where i.ipedimentokey = v_pedimento
    on conflict (skey, pedkey) do nothing;
    get diagnostics v_nuevas = row_count;

    if v_nuevas > 0 then
        insert into proveedoress (pkey, skey, rfc, razonsocial, direccion)
        select v_pedimento, v_solicitud,
               coalesce(nullif(rtrim(pr.idfiscal), ''), case when c.clave = rtrim(i.cveproveedor) then rtrim(i.taxid) end),
               coalesce(pr.nombre, case when c.clave = rtrim(i.cveproveedor) then rtrim(i.nombreproveedor) end, c.clave),
               nullif(concat_ws(' ', nullif(rtrim(pr.calle), ''), nullif(rtrim(pr.callenumero), ''),
                                nullif(rtrim(pr.colonia), ''), nullif(rtrim(pr.codigopostal), ''),
                                nullif(rtrim(pr.municipio), ''), nullif(rtrim(pr.entidad), ''),
                                nullif(rtrim(pr.pais), '')), '')
          from importaciones i
          cross join lateral (select distinct rtrim(x.clave) as clave
                                from (select i.cveproveedor as clave
                                      union all
                                      select p.proveedor from partidas p where p.importacionlink = i.ipedimentokey) x
                               where nullif(rtrim(x.clave), '') is not null) c
          left join proveedores pr on pr.clave = c.clave
         where i.ipedimentokey = v_pedimento
         order by c.clave;

        insert into facturass (pkey, skey, numero, fecha, incoterm, vme, moneda, factor, val_dolares)
        select v_pedimento, v_solicitud, f.numero, f.fecha, f.incoterm, f.vme, null, f.factor, f.val_dolares
          from (select rtrim(p.factura) as numero, min(p.fechafactura)::date as fecha, max(p.incoterm) as incoterm,
                       sum(p.valorme) as vme, max(i.factorme)::numeric as factor, sum(p.val_dolares) as val_dolares
                  from partidas p
                  join importaciones i on i.ipedimentokey = p.importacionlink
                 where p.importacionlink = v_pedimento and nullif(rtrim(p.factura), '') is not null
                 group by rtrim(p.factura)) f
         order by f.numero;
    end if;

    -- The declaration item: the lines of the declaration that share the line's item number.
    if not exists (select 1 from t505 t
                    where t.skey = v_solicitud and t.pedkey = v_pedimento
                      and t.secuencia is not distinct from v_secuencia::text) then
        insert into t505 (skey, pedkey, pedimento, fraccion, secuencia, subdivision, drescripcion, preciounitario,
                          valoraduana, valorcomercial, valordolares, cantidadumc, umc, cantidadumt, umt,
                          valoragregado, vinculacion, metodovaloracion, codigoproducto, marca, modelo, paisorigen,
                          pasisdestino, paisvendedor)
        select v_solicitud, v_pedimento, min(rtrim(i.numero_ped)), min(p.fraccion), v_secuencia::text, null,
               min(p.descripcion),
               trim_scale(round(sum(p.val_comercial::numeric) / nullif(sum(p.cantidad), 0), 6))::text,
               sum(p.val_aduanal), sum(p.val_comercial::numeric), sum(p.val_dolares), sum(p.cantidad),
               min(rtrim(p.unidad)), sum(p.cantidadt::numeric), min(rtrim(p.unidadt)), 0, null, null,
               min(p.clave), min(p.marca), min(p.modelo), min(p.origen), null, min(p.paisvendedor)
          from partidas p
          join importaciones i on i.ipedimentokey = p.importacionlink
         where p.importacionlink = v_pedimento
           and (p.partidakey = v_partida or (v_secuencia is not null and p.partida = v_secuencia));
    end if;
end;
$$;
