-- What the demo company's own checks and its customers' reports read besides its operations:
--   a transfer certificate (CT) directed against the connectors' terminals of the half-consumed
--   declaration, with a little waste;
--   the newest declaration rectifies the half-consumed one, and both discharge;
--   an import permit of connectors used by three declarations, more than it allowed;
--   the warehouse's receipts of the last two declarations, one short, and one receipt of a
--   material never imported;
--   the data that two customer firms keep of these declarations: the origin notes of their
--   lines and the incoterms and incrementables of their invoices.
do $$
declare
    v_ped3 varchar;
    v_ped4 varchar;
    v_fecha3 timestamp(3);
    v_fecha4 timestamp(3);
    v_salida bigint;
    v_psalida bigint;
    v_permiso bigint;
begin
    select rtrim(numero_ped), fecha into v_ped3, v_fecha3 from importaciones order by fecha offset 2 limit 1;
    select rtrim(numero_ped), fecha into v_ped4, v_fecha4 from importaciones order by fecha offset 3 limit 1;

    v_salida := dbo.generador('salidas', 'salidakey');
    insert into salidas (salidakey, tipo_operacion, aduana, agente, documento, fecha, cve_cliente, cve_pedimento,
                         pais, tc, descarga, tipodescarga, bloqueado, almacenkey, fechadepresentacion, usuario)
    values (v_salida, 'Const Transferencia', '470', '3210',
            'CT-' || to_char(localtimestamp, 'YY') || '-0014', date_trunc('day', localtimestamp) - interval '10 days',
            'CLI-002', 'CT', 'MEX', 18.9220, 'SI', '', 0, 0, date_trunc('day', localtimestamp) - interval '10 days',
            'ADMIN');
    v_psalida := dbo.generador('psalidas', 'psalidakey');
    insert into psalidas (psalidakey, salidalink, partida, factura, fecha, clave, descripcion, fraccion, cantidad,
                          unidad, cantidadt, unidadt, val_dolares, val_pesos, valorcomercial, cve_cliente,
                          codproveedor, paisd, bloqueado, almacenkey, anexo)
    select v_psalida, v_salida, 1, 'MND-CT-0014', date_trunc('day', localtimestamp) - interval '10 days', m.clave,
           m.descripcion, m.fraccion, 1020, m.unidad, 1020, m.unidadt, 12.24, 231.61, 12.24, 'CLI-002', 'CLI-002',
           'MEX', 0, 0, 'A'
      from material m where m.clave = 'TERM-250-F';
    insert into dirigido (dirigidokey, documento, clave, incorporado, desperdicio, merma, salidakey, psalidakey)
    values (dbo.generador('dirigido', 'dirigidokey'), v_ped3, 'TERM-250-F', 1000, 20, 0, v_salida, v_psalida);

    -- Outgoing lines name their customer as the interface loads leave it.
    update psalidas set codproveedor = cve_cliente where codproveedor is null;

    update importaciones set pedimentooriginal = v_ped3 where rtrim(numero_ped) = v_ped4;

    v_permiso := dbo.generador('permisos', 'permisokey');
    insert into permisos (permisokey, numerodepermiso, fechaexpedicion, numerosolicitud, numeroformato,
                          permisovalidodesde, permisovalidohasta)
    values (v_permiso, 'SE-P8-2024-0331', date_trunc('day', localtimestamp) - interval '18 months', 'SOL-88120',
            'FORMATO 8', date_trunc('day', localtimestamp) - interval '18 months',
            date_trunc('day', localtimestamp) + interval '6 months');
    insert into detallepermiso (detallepermisokey, permisokey, linea, cantidad, unidad, descripcion, fraccion,
                                preciounitusd, total)
    values (dbo.generador('detallepermiso', 'detallepermisokey'), v_permiso, 1, 14000, 'PZA',
            'CONECTORES ELECTRICOS DE 6 POSICIONES', '85366999', 0.145, 2030);
    update partidas set permiso = 'SE-P8-2024-0331', fraccionpermiso = '85366999' where clave = 'CONN-6P-GR';

    insert into entradasalmacen (facturacompra, fechafactura, codigomaterial, cveproveedor, cantidad, umc, archivo, usuario)
    select p.factura, i.fecha, p.clave, p.proveedor,
           case when p.clave = 'CONN-6P-GR' and rtrim(i.numero_ped) = v_ped4 then p.cantidad - 150 else p.cantidad end,
           p.unidad, 'recepciones_almacen.xlsx', 'ADMIN'
      from partidas p join importaciones i on i.ipedimentokey = p.importacionlink
     where rtrim(i.numero_ped) in (v_ped3, v_ped4)
     order by i.fecha, p.partida;
    insert into entradasalmacen (facturacompra, fechafactura, codigomaterial, cveproveedor, cantidad, umc, archivo, usuario)
    values ('PTJ-25-0077', v_fecha4, 'ETIQ-ADH-50', 'PROV-003', 5000, 'PZA', 'recepciones_almacen.xlsx', 'ADMIN');

    create schema if not exists brevon_m;
    create table if not exists brevon_m.t558 (
        pedimentoarmado varchar(30) collate dbo.ci,
        v5584 integer,
        v5586 varchar(250) collate dbo.ci
    );
    insert into brevon_m.t558 (pedimentoarmado, v5584, v5586)
    select rtrim(i.numero_ped), p.partida, 'FRACCION DE ORIGEN ' || substr(p.fraccion, 1, 4) || '.'
           || substr(p.fraccion, 5, 2) || '.' || substr(p.fraccion, 7, 2) || ' SEGUN CERTIFICADO DEL PROVEEDOR'
      from partidas p join importaciones i on i.ipedimentokey = p.importacionlink
     where rtrim(i.numero_ped) = v_ped3;

    create schema if not exists calvero_kvx_fs;
    create table if not exists calvero_kvx_fs.facturas (
        facturas_numero bigint,
        facturas_terminofacturacion_clave varchar(5) collate dbo.ci
    );
    create table if not exists calvero_kvx_fs.facturacovesat (
        fcsat_covenumero bigint,
        fcsat_factura varchar(150) collate dbo.ci
    );
    create table if not exists calvero_kvx_fs.v_partidas (
        pedimentoarmado varchar(30) collate dbo.ci,
        totalfletes numeric(18,2),
        totalseguros numeric(18,2),
        totalincrementables numeric(18,2)
    );
    insert into calvero_kvx_fs.facturas (facturas_numero, facturas_terminofacturacion_clave)
    select row_number() over (order by f), case when left(f, 3) = 'CDP' then 'FOB' else 'FCA' end
      from (select distinct rtrim(factura) as f from partidas) x;
    insert into calvero_kvx_fs.facturacovesat (fcsat_covenumero, fcsat_factura)
    select row_number() over (order by f), f from (select distinct rtrim(factura) as f from partidas) x;
    insert into calvero_kvx_fs.v_partidas (pedimentoarmado, totalfletes, totalseguros, totalincrementables)
    select rtrim(numero_ped), round(tc::numeric * 85, 2), round(tc::numeric * 12, 2), round(tc::numeric * 7.5, 2)
      from importaciones;
end
$$;
