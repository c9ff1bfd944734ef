-- The Data Stage declarations as the declarations report reads them: one header row per 501 row
-- (v_encabezado) and one item row per 551 row (v_partidas). v_partidas offers the report's
-- column names and the Data Stage's own, so the report and the reconciliation read one view;
-- the contribution amounts of an item come from its glosa row.
create or replace view v_encabezado as
select h.pedimentoarmado, h.patente, h.pedimento, h.seccionaduanera as aduana,
       case when exists (select 1 from t701 r where r.pedimentoarmado = h.pedimentoarmado) then 2 else 1 end as tipo_movimiento,
       h.clavedocumento as cve_pedimento, h.rfc,
       dbo.texto_numero(h.tipocambio)::double precision as tc,
       dbo.texto_numero(h.totalfletes)::double precision as fletes,
       dbo.texto_numero(h.totalseguros)::double precision as seguros,
       dbo.texto_numero(h.totalembalajes)::double precision as embalajes,
       dbo.texto_numero(h.totalincrementables)::double precision as otros_inc,
       dbo.texto_numero(h.totaldeducibles)::double precision as deducibles,
       dbo.texto_numero(h.pesobrutomercancia)::double precision as peso_bruto,
       h.tipooperacion as tipo_operacion,
       (select dbo.texto_fecha(f.fechaoperacion) from t506 f
         where f.pedimentoarmado = h.pedimentoarmado and right(rtrim(f.tipofecha), 1) collate "C" = '2'
         order by f.t506key limit 1) as fecha_pago,
       h.nombrecontribuyente as nombre,
       (case btrim(h.mediotransporteentrada_salida collate "C")
            when '1' then 'MARITIMO' when '2' then 'FERROVIARIO DE DOBLE ESTIBA'
            when '3' then 'CARRETERO-FERROVIARIO' when '4' then 'AEREO' when '5' then 'POSTAL'
            when '6' then 'FERROVIARIO' when '7' then 'CARRETERO' when '8' then 'TUBERIA'
            when '10' then 'CABLES' when '11' then 'DUCTOS' when '98' then 'NO DECLARADO'
            when '99' then 'OTROS' else h.mediotransportesalida end) collate ci as via,
       '-'::varchar(1) collate ci as po
  from t501 h;

create or replace view v_partidas as
select i.pedimentoarmado,
       left(i.fraccion, 8) collate ci as fraccion,
       left(i.secuenciafraccion, 5) collate ci as sec,
       left(i.descripcionmercancia, 250) collate ci as descripcion,
       i.preciounitario as precio_unitario, i.valoraduana as valor_aduana,
       i.valorcomercial as importe_precio_pagado, i.valordolares as valor_factura_dolares,
       i.cantidadumcomercial as cantidad_comercial, i.unidadmedidacomercial as unidad_comercial,
       i.cantidadumtarifa as cantidad_tarifa, i.unidadmedidatarifa as unidad_tarifa,
       i.valoragregado as valor_agregado, i.clavevinculacion as existe_vinculacion,
       i.codigomercanciaproducto as codigo_producto, i.marcamercanciaproducto as marca,
       i.modelomercanciaproducto as modelo, i.paisorigendestino as pais_od, i.paiscompradorvendedor as pais_vc,
       g.c2fp0::text collate ci as c2fp0, g.c2fp15::text collate ci as c2fp15, g.c3fp0::text collate ci as c3fp0,
       g.c3fp9::text collate ci as c3fp9, g.c3fp15::text collate ci as c3fp15, g.c6fp0::text collate ci as c6fp0,
       g.c6fp3::text collate ci as c6fp3, g.c6fp5::text collate ci as c6fp5, g.c6fp9::text collate ci as c6fp9,
       g.c6fp12::text collate ci as c6fp12, g.c6fp15::text collate ci as c6fp15,
       i.metodovalorizacion as metodovaloracion,
       -- The Data Stage's own names.
       dbo.texto_fecha(h.fechapagoreal) as fecha, h.clavedocumento, h.tipopedimento, h.tipooperacion,
       i.secuenciafraccion, i.valordolares, i.valorcomercial, i.valoraduana, i.cantidadumcomercial,
       i.unidadmedidacomercial, i.cantidadumtarifa, i.unidadmedidatarifa, i.paisorigendestino,
       i.paiscompradorvendedor
  from t551 i
  left join t501 h on h.pedimentoarmado = i.pedimentoarmado
  left join lateral (select x.* from glosa x
                      where x.pedimentoarmado = i.pedimentoarmado and x.sec = btrim(i.secuenciafraccion)
                      order by x.glosakey limit 1) g on true;
