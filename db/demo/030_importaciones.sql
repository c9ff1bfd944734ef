-- Three temporary-import declarations of the demo company: one recent, one whose goods reach
-- the end of their legal stay within the next two months, one already discharged.
do $$
declare
    v_ped bigint;
    v_fecha timestamp(3);
    v_num text;
    v_saldo numeric;
    i integer;
begin
    for i in 1..3 loop
        v_ped := dbo.generador('importaciones', 'ipedimentokey');
        v_fecha := case i when 1 then date_trunc('day', localtimestamp) - interval '20 days'
                          when 2 then date_trunc('day', localtimestamp) - interval '17 months'
                          else date_trunc('day', localtimestamp) - interval '8 months' end;
        v_num := '26  47  3210  600' || i::text;
        insert into importaciones (ipedimentokey, aduana, patente, numero_ped, fecha, tipooper, cveproveedor,
                                   cve_pedimento, tc, descarga, nombreproveedor, almacenkey, fecha_ad, usuario)
        values (v_ped, '470', '3210', v_num, v_fecha, 'IMPORTACION', 'PROV-001', 'IN', 17.2354, 'SI',
                'TEXAS WIRE & CABLE INC', 1, v_fecha, 'ADMIN');
        v_saldo := case i when 3 then 0 else 1 end;
        insert into partidas (partidakey, clave, descripcion, fraccion, cantidad, unidad, val_aduanal, val_dolares,
                              origen, importacionlink, saldo, categoria, proveedor, tipomat, factura, partida,
                              almacenkey, fechaimpo, tc, ordendescarga)
        select dbo.generador('partidas', 'partidakey'), m.clave, m.descripcion, m.fraccion, q.cantidad, m.unidad,
               round(q.cantidad * q.precio * 17.2354, 4), round(q.cantidad * q.precio, 4), 'USA', v_ped,
               q.cantidad * v_saldo, m.tipo, 'PROV-001', m.tipomaterial, 'INV-2026-' || lpad(i::text, 3, '0'),
               q.n, 1, v_fecha, 17.23540, q.n
          from (values (1, 'CAB-18AWG-R', 12000.0, 0.085), (2, 'TERM-250-F', 50000.0, 0.012),
                       (3, 'CONN-6P-GR', 8000.0, 0.145), (4, 'CAJA-CART-40', 600.0, 0.95)) q(n, clave, cantidad, precio)
          join material m on m.clave = q.clave;
    end loop;
end
$$;
