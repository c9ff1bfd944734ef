-- The demo company's returns of finished harnesses (key RT) to its customers, dated back from
-- today. The first left before the black cable had arrived, so its discharge falls short of it.
do $$
declare
    e record;
    v_salida bigint;
    v_fecha timestamp(3);
begin
    for e in
        select * from (values
            (1, interval '16 months', 17.2210::numeric, '6100233', 'CLI-002', 'MEX'),
            (2, interval '13 months', 16.9880, '6100918', 'CLI-001', 'USA'),
            (3, interval '6 months', 18.1745, '6101702', 'CLI-002', 'MEX'),
            (4, interval '4 months', 18.5120, '6102286', 'CLI-001', 'USA'),
            (5, interval '2 months', 18.7433, '6102951', 'CLI-001', 'USA'),
            (6, interval '5 days', 18.9610, '6103477', 'CLI-001', 'USA')
        ) v(n, antiguedad, tc, consecutivo, cliente, pais)
        order by n
    loop
        v_salida := dbo.generador('salidas', 'salidakey');
        v_fecha := date_trunc('day', localtimestamp) - e.antiguedad;
        insert into salidas (salidakey, tipo_operacion, aduana, agente, documento, fecha, cve_cliente, cve_pedimento,
                             pais, tc, descarga, tipodescarga, bloqueado, almacenkey, fechadepresentacion, usuario)
        values (v_salida, 'RETORNO', '470', '3210', '470-3210-' || e.consecutivo, v_fecha,
                e.cliente, 'RT', e.pais, e.tc, 'SI', '', 0, 0, v_fecha, 'ADMIN');
        insert into psalidas (psalidakey, salidalink, partida, factura, fecha, clave, descripcion, fraccion, cantidad,
                              unidad, cantidadt, unidadt, val_dolares, val_pesos, valorcomercial, cve_cliente, paisd,
                              bloqueado, almacenkey)
        select dbo.generador('psalidas', 'psalidakey'), v_salida, l.partida, 'MND-' || e.consecutivo, v_fecha,
               p.cve_producto, p.nombre, p.fraccion, l.cantidad, 'PZA', l.cantidad, 'PZA',
               round(l.cantidad * l.precio, 2), round(l.cantidad * l.precio * e.tc, 2),
               round(l.cantidad * l.precio, 2), e.cliente, e.pais, 0, 0
          from (values
                -- document, line, product, harnesses, dollars each
                (1, 1, 'ARN-LAV-220', 400.0, 9.80),
                (2, 1, 'ARN-DAS-100', 800.0, 18.50),
                (3, 1, 'ARN-LAV-220', 600.0, 9.80),
                (4, 1, 'ARN-DAS-100', 1000.0, 18.50),
                (5, 1, 'ARN-LAV-220', 700.0, 9.95),
                (5, 2, 'ARN-DAS-100', 300.0, 18.75),
                (6, 1, 'ARN-DAS-100', 500.0, 18.75)
               ) l(documento, partida, producto, cantidad, precio)
          join productos p on p.cve_producto = l.producto
         where l.documento = e.n
         order by l.partida;
    end loop;
end
$$;
