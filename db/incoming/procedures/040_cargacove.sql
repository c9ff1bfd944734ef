-- The goods of a value voucher added as lines of the open document: incoming lines of an import
-- ('TOCE.IMP') or outgoing lines of an export ('TOCE.EXP'), numbered by ascending quantity, with
-- keys reserved from the table's counter. The document's own lines stay. Answers how many lines
-- it wrote (0: the voucher has no goods, or the operation type is neither).
create or replace function dbo.cargacove(tipooper varchar(10), comprobantekey bigint, pedimentokey bigint,
                                         factorinc numeric(18,4), factorme numeric(18,4), proveedor varchar(50),
                                         tc numeric(18,4))
returns integer
language plpgsql
as $$
declare
    v_filas integer;
    v_primera bigint;
    v_factura varchar(50);
    v_fecha timestamp;
begin
    select count(*) into v_filas from dbo.mercancias m where m.comprobantekey = cargacove.comprobantekey;
    if v_filas = 0 or coalesce(cargacove.tipooper, '') not in ('TOCE.IMP', 'TOCE.EXP') then
        return 0;
    end if;
    select c.comprobante_numerofacturaoriginal, c.comprobante_fechaexpedicion into v_factura, v_fecha
      from dbo.comprobante c where c.comprobante_key = cargacove.comprobantekey;

    if cargacove.tipooper = 'TOCE.IMP' then
        v_primera := dbo.generador_bloque('partidas', 'partidakey', v_filas);
        insert into dbo.partidas (partidakey, clave, descripcion, cantidad, saldo, unidad, val_dolares, origen,
                                  importacionlink, val_comercial, factura, fechafactura, val_aduanal, unidadt,
                                  fraccion, proveedor)
        select v_primera + g.n - 1, g.mercancias_codigo, g.mercancias_descripciongenerica, g.mercancias_cantidad,
               g.mercancias_cantidad, coalesce(rtrim(x.unidad), ''), g.mercancias_valordolares, g.mercancias_origen,
               cargacove.pedimentokey, g.mercancias_valordolares * cargacove.tc, v_factura, v_fecha,
               g.mercancias_valordolares * cargacove.tc * cargacove.factorinc, coalesce(rtrim(x.unidadt), ''),
               coalesce(rtrim(x.fraccion), ''), cargacove.proveedor
          from (select row_number() over (order by m.mercancias_cantidad, m.mercancias_key) as n, m.*
                  from dbo.mercancias m where m.comprobantekey = cargacove.comprobantekey) g
          left join lateral (select mt.unidad, mt.unidadt, mt.fraccion from dbo.material mt
                              where mt.clave = g.mercancias_codigo order by mt.materialkey limit 1) x on true;
    else
        v_primera := dbo.generador_bloque('psalidas', 'psalidakey', v_filas);
        insert into dbo.psalidas (psalidakey, factura, fecha, descripcion, cantidad, unidad, val_pesos, val_dolares,
                                  salidalink, clave, fraccion, codproveedor)
        select v_primera + g.n - 1, v_factura, v_fecha, g.mercancias_descripciongenerica, g.mercancias_cantidad,
               coalesce(rtrim(x.unidad), ''), g.mercancias_valordolares * cargacove.tc, g.mercancias_valordolares,
               cargacove.pedimentokey, g.mercancias_codigo, coalesce(rtrim(x.fraccion), ''), cargacove.proveedor
          from (select row_number() over (order by m.mercancias_cantidad, m.mercancias_key) as n, m.*
                  from dbo.mercancias m where m.comprobantekey = cargacove.comprobantekey) g
          left join lateral (select p.unidad, p.fraccion from dbo.productos p
                              where p.cve_producto = g.mercancias_codigo order by p.productokey limit 1) x on true;
    end if;
    return v_filas;
end;
$$;
