-- The demo company's temporary-import declarations (IMMEX, key IN), dated back from today:
--   the oldest, whose goods reach the end of their legal stay next month and still have balance;
--   one that the exports consume whole;
--   one half consumed;
--   one that has just arrived.
-- Every line carries its commercial value (pesos), its dollar value and its tariff quantity.
do $$
declare
    d record;
    v_ped bigint;
    v_fecha timestamp(3);
begin
    for d in
        select * from (values
            (1, interval '17 months', 17.1532::numeric, '6000412', 'PROV-001', 'TEXAS WIRE & CABLE INC', 'TWC-24-0871'),
            (2, interval '14 months', 17.0417, '6001138', 'PROV-001', 'TEXAS WIRE & CABLE INC', 'TWC-24-1204'),
            (3, interval '7 months', 18.3260, '6002674', 'PROV-002', 'CONECTORES DEL PACIFICO LTD', 'CDP-25-0316'),
            (4, interval '20 days', 18.9045, '6003921', 'PROV-001', 'TEXAS WIRE & CABLE INC', 'TWC-25-2210')
        ) v(n, antiguedad, tc, consecutivo, proveedor, nombre, factura)
        order by n
    loop
        v_ped := dbo.generador('importaciones', 'ipedimentokey');
        v_fecha := date_trunc('day', localtimestamp) - d.antiguedad;
        insert into importaciones (ipedimentokey, aduana, patente, numero_ped, fecha, tipooper, cveproveedor,
                                   cve_pedimento, tc, descarga, nombreproveedor, almacenkey, fecha_ad,
                                   fechapresentacion, usuario)
        values (v_ped, '470', '3210', '470-3210-' || d.consecutivo, v_fecha, 'IMPORTACION',
                d.proveedor, 'IN', d.tc, 'SI', d.nombre, 0, v_fecha, v_fecha, 'ADMIN');
        insert into partidas (partidakey, partida, clave, descripcion, fraccion, cantidad, unidad, cantidadt, unidadt,
                              val_comercial, val_dolares, val_aduanal, origen, importacionlink, saldo, categoria,
                              proveedor, tipomat, factura, almacenkey, fechaimpo, tc, arancel)
        select dbo.generador('partidas', 'partidakey'), l.partida, m.clave, m.descripcion, m.fraccion, l.cantidad,
               m.unidad, round(l.cantidad * l.peso, 3), m.unidadt,
               round(l.cantidad * l.precio * d.tc, 2), round(l.cantidad * l.precio, 2),
               round(l.cantidad * l.precio * d.tc * 1.015, 2), l.origen, v_ped, l.cantidad,
               case when m.tipomaterial = 'EMPAQUE' then 'EM' else 'MP' end, d.proveedor,
               m.tipomaterial, d.factura, 0, v_fecha, d.tc, 0
          from (values
                -- declaration, line, material, quantity, dollars per unit, tariff units per unit, origin
                (1, 1, 'CAB-18AWG-R', 4000.0, 0.085, 0.018, 'USA'),
                (1, 2, 'TERM-250-F', 60000.0, 0.012, 1.0, 'USA'),
                (1, 3, 'CONN-6P-GR', 6000.0, 0.145, 1.0, 'CHN'),
                (1, 4, 'TUBO-TERM-6', 600.0, 0.210, 0.004, 'USA'),
                (1, 5, 'CAJA-CART-40', 150.0, 0.950, 1.0, 'USA'),
                (2, 1, 'CAB-18AWG-N', 2500.0, 0.085, 0.018, 'USA'),
                (2, 2, 'CINTA-AIS-19', 40.0, 1.350, 1.0, 'USA'),
                (3, 1, 'CAB-18AWG-R', 6000.0, 0.088, 0.018, 'CHN'),
                (3, 2, 'CAB-18AWG-N', 8000.0, 0.088, 0.018, 'CHN'),
                (3, 3, 'TERM-250-F', 25000.0, 0.011, 1.0, 'CHN'),
                (3, 4, 'CONN-6P-GR', 3000.0, 0.139, 1.0, 'CHN'),
                (3, 5, 'TUBO-TERM-6', 1200.0, 0.205, 0.004, 'CHN'),
                (3, 6, 'CINTA-AIS-19', 150.0, 1.300, 1.0, 'CHN'),
                (3, 7, 'CAJA-CART-40', 200.0, 0.900, 1.0, 'CHN'),
                (4, 1, 'CAB-18AWG-R', 5000.0, 0.086, 0.018, 'USA'),
                (4, 2, 'CAB-18AWG-N', 5000.0, 0.086, 0.018, 'USA'),
                (4, 3, 'TERM-250-F', 40000.0, 0.012, 1.0, 'USA'),
                (4, 4, 'CONN-6P-GR', 6000.0, 0.142, 1.0, 'USA'),
                (4, 5, 'TUBO-TERM-6', 800.0, 0.210, 0.004, 'USA'),
                (4, 6, 'CAJA-CART-40', 300.0, 0.950, 1.0, 'USA')
               ) l(declaracion, partida, clave, cantidad, precio, peso, origen)
          join material m on m.clave = l.clave
         where l.declaracion = d.n
         order by l.partida;
    end loop;
end
$$;
