-- The capture preview's work rows: the lines of one opening of the capture screen linked to the
-- folio's saved header, numbered in the order of the goods key, with the header, the broker
-- (matched by licence number), the firm's IMMEX registration, both parties, the pro-forma
-- declaration and the tariff item and description of each goods key. The opening's earlier
-- rows are replaced; other openings' rows are never touched. Answers the number of lines.
create or replace function dbo.factura_vista_previa(
    p_captura text, p_folio text, p_patente text, p_emisor text, p_destinatario text, p_fecha timestamp)
returns integer
language plpgsql volatile
set search_path = dbo, public, pg_temp
as $$
declare
    v_n integer;
begin
    delete from facttemp where captura = p_captura;
    insert into facttemp (
        captura, fkey, foliofact, tipooperacion, comentarios, tc, pedimentoarmado, moneda, subdivision, vinculacion,
        incoterm, seguros, fletes, embalajes, otros, bultos, patente, agente, registroimmex,
        emisornombre, emisortaxid, destinatarionombre, destinatariotaxid, firmaelectronica, aduana, cvedocto, fecha,
        origen, clavemercancia, cantidad, unidad, importe, val_mp, val_agregado, peso, serial, marca, modelo,
        submodelo, packingslip, po, fraccion, descripcion)
    select p_captura,
           row_number() over (order by t.clavemercancia, t.tempfacturasmanuales_key),
           e.foliofactura, e.tipooperacion, e.comentarios, e.tc, e.pedimento, e.moneda, e.subdivision, e.vinculacion,
           e.incoterm, e.seguros, e.fletes, e.embalajes, e.otros, e.bultos, ag.patente, ag.nombre,
           (select g.registroimmex from datosgenerales g order by g.dgkey limit 1),
           em.nombre, em.idfiscal, de.nombre, de.idfiscal, pf.firmaelectronica, pf.aduana, coalesce(pf.clave, e.cvedocto),
           p_fecha,
           t.origen, t.clavemercancia, t.cantidad, t.unidad, t.importe, t.importe - coalesce(t.valor_agregado, 0),
           t.valor_agregado, t.peso, t.serial, t.marca, t.modelo, t.submodelo, t.packingslip, t.po,
           case dbo.factura_tipo(e.tipooperacion)
               when 'I' then (select m.fraccion from material m where m.clave = t.clavemercancia order by m.materialkey limit 1)
               when 'E' then (select p.fraccion from productos p where p.cve_producto = t.clavemercancia
                               order by p.productokey limit 1)
           end,
           case dbo.factura_tipo(e.tipooperacion)
               when 'I' then (select m.descripcion from material m where m.clave = t.clavemercancia
                               order by m.materialkey limit 1)
               when 'E' then (select p.nombre from productos p where p.cve_producto = t.clavemercancia
                               order by p.productokey limit 1)
           end
      from tempfacturasmanuales t
      join facturasmanualencabezado e on e.facturamanualenckey = t.facturalink
      left join lateral (select a.patente, a.nombre from agentes a where a.patente = p_patente
                          order by a.agkey limit 1) ag on true
      left join lateral (select * from v_emisor_destinatario v where v.clave = p_emisor order by v.nombre limit 1) em on true
      left join lateral (select * from v_emisor_destinatario v where v.clave = p_destinatario
                          order by v.nombre limit 1) de on true
      left join lateral (select * from proformaped x where x.proformapedimento = e.pedimento
                          order by x.proformapedkey limit 1) pf on true
     where e.foliofactura = p_folio and t.captura = p_captura;
    get diagnostics v_n = row_count;
    if v_n = 0 then
        raise exception 'No hay mercancias ligadas al encabezado de la factura %: guarde el encabezado con sus mercancias capturadas.', p_folio
            using errcode = '22023';
    end if;
    return v_n;
end;
$$;
