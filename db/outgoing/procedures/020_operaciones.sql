-- Records the identifier the special-operations service returned for an operation; an
-- operation that already has one is refused, so it is never sent twice.
create or replace procedure dbo.op_update_operacion(operacionkey bigint, uid varchar)
language plpgsql
set search_path = dbo, public, pg_temp
as $$
#variable_conflict use_column
declare
    v_clave constant bigint := op_update_operacion.operacionkey;
    v_uid constant text := btrim(op_update_operacion.uid);
    v_actual text;
begin
    select o.serverid into v_actual from operaciones o where o.operacionkey = v_clave for update;
    if not found then
        raise exception 'No existe la operacion %', v_clave;
    end if;
    if coalesce(v_uid, '') = '' then
        raise exception 'El servicio no devolvio el identificador de la operacion %', v_clave;
    end if;
    if coalesce(btrim(v_actual), '') <> '' then
        raise exception 'El folio ya tiene una solicitud';
    end if;
    update operaciones o set serverid = v_uid, estado = 'Enviado' where o.operacionkey = v_clave;
end;
$$;

-- Completes the goods lines of an operation from the lines they came from: what the dialogs
-- left empty is taken from the import line and its declaration and, for discharges of a
-- transfer certificate, from the outgoing line and its document. What is already there stays.
create or replace procedure dbo.update_temp_mercancias(operacionlink bigint)
language plpgsql
set search_path = dbo, public, pg_temp
as $$
#variable_conflict use_column
declare
    v_operacion constant bigint := update_temp_mercancias.operacionlink;
begin
    update temp_mercancia t
       set aduana_expo = coalesce(t.aduana_expo, nullif(rtrim(s.aduana), '')),
           factura_expo = coalesce(t.factura_expo, nullif(rtrim(ps.factura), '')),
           fecha_factura_expo = coalesce(t.fecha_factura_expo, ps.fecha::date),
           producto = coalesce(t.producto, ps.clave),
           cant_exportada = coalesce(t.cant_exportada, ps.cantidad),
           pais_expo = coalesce(t.pais_expo, nullif(rtrim(s.pais), '')),
           anexo = coalesce(t.anexo, nullif(rtrim(ps.anexo), '')),
           pu_factura = coalesce(t.pu_factura, ps.pu),
           factor_moneda = coalesce(t.factor_moneda, s.factorme::numeric),
           uom_expo = coalesce(t.uom_expo, nullif(rtrim(ps.unidad), '')),
           fraccion_expo = coalesce(t.fraccion_expo, nullif(rtrim(ps.fraccion), '')),
           tipo_cambio = coalesce(t.tipo_cambio, s.tc::numeric)
      from psalidas ps
      join salidas s on s.salidakey = ps.salidalink
     where t.operacion_link = v_operacion and ps.psalidakey = t.psalidakey;

    update temp_mercancia t
       set aduana_impo = coalesce(t.aduana_impo, nullif(rtrim(i.aduana), '')),
           clave_impo = coalesce(t.clave_impo, nullif(rtrim(i.cve_pedimento), '')),
           fecha_impo = coalesce(t.fecha_impo, i.fecha::date),
           fecha_permanencia = coalesce(t.fecha_permanencia, p.fechavence::date),
           no_factura = coalesce(t.no_factura, nullif(rtrim(p.factura), '')),
           fecha_factura = coalesce(t.fecha_factura, p.fechafactura::date),
           importado = coalesce(t.importado, p.cantidad),
           saldo_inicial = coalesce(t.saldo_inicial, p.saldo),
           saldo_final = coalesce(t.saldo_final, p.saldo - coalesce(t.cant_utilizada, 0)),
           uom = coalesce(t.uom, nullif(rtrim(p.unidad), '')),
           fraccion_impo = coalesce(t.fraccion_impo, p.fraccion),
           tipo_cambio = coalesce(t.tipo_cambio, i.tc::numeric),
           factor_moneda = coalesce(t.factor_moneda, i.factorme::numeric),
           proveedor = coalesce(t.proveedor, nullif(rtrim(p.proveedor), '')),
           document_id = coalesce(t.document_id, gen_random_uuid())
      from partidas p
      join importaciones i on i.ipedimentokey = p.importacionlink
     where t.operacion_link = v_operacion and p.partidakey = t.partidakey;
end;
$$;
