-- The demo company's bills of materials, in force since before its first import: per harness,
-- the quantity incorporated and the waste of cutting and crimping.
do $$
declare
    p record;
    v_estructura bigint;
begin
    for p in select productokey, cve_producto from productos order by productokey loop
        v_estructura := dbo.generador('estructuras', 'estructurakey');
        insert into estructuras (estructurakey, inicio, productolink, orden)
        values (v_estructura, date_trunc('year', localtimestamp) - interval '3 years', p.productokey, '1');
        insert into productomaterial (prodmatkey, cve_material, cant_utilizada, cant_mermada, cant_desperdiciada,
                                      productolink, descripcion, unidad, estructuralink, tipom)
        select dbo.generador('productomaterial', 'prodmatkey'), m.clave, b.utilizada, 0, b.desperdicio,
               p.productokey, m.descripcion, m.unidad, v_estructura, m.tipom
          from (values
                ('ARN-DAS-100', 1, 'CAB-18AWG-R', 2.40, 0.06),
                ('ARN-DAS-100', 2, 'CAB-18AWG-N', 2.40, 0.06),
                ('ARN-DAS-100', 3, 'TERM-250-F', 12.0, 0.10),
                ('ARN-DAS-100', 4, 'CONN-6P-GR', 2.0, 0),
                ('ARN-DAS-100', 5, 'TUBO-TERM-6', 0.30, 0.02),
                ('ARN-DAS-100', 6, 'CINTA-AIS-19', 0.05, 0),
                ('ARN-DAS-100', 7, 'CAJA-CART-40', 0.04, 0),
                ('ARN-LAV-220', 1, 'CAB-18AWG-R', 1.10, 0.04),
                ('ARN-LAV-220', 2, 'CAB-18AWG-N', 1.10, 0.04),
                ('ARN-LAV-220', 3, 'TERM-250-F', 6.0, 0),
                ('ARN-LAV-220', 4, 'CONN-6P-GR', 1.0, 0),
                ('ARN-LAV-220', 5, 'TUBO-TERM-6', 0.15, 0),
                ('ARN-LAV-220', 6, 'CAJA-CART-40', 0.02, 0)
               ) b(producto, orden, material, utilizada, desperdicio)
          join material m on m.clave = b.material
         where b.producto = p.cve_producto
         order by b.orden;
    end loop;
end
$$;
