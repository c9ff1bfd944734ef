-- A small demo company: general data, warehouses, suppliers, customers, brokers and materials.
-- Keys come from the counters, as every writer's do.

insert into datosgenerales (denominacion, rfc, registroimmex, callenumero, codigopostal, colonia, entidad,
                            telefono, correo, actividad, sector, pais, municipio, localidad, planta)
values ('MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V.', 'MND950301AB1', '1234-2006', 'AV. INDUSTRIAL 1450',
        '32575', 'PARQUE INDUSTRIAL RIO BRAVO', 'CHIHUAHUA', '656 123 4567', 'comex@mnd-demo.mx',
        'ENSAMBLE DE ARNESES ELECTRICOS', '8', 'MEX', 'JUAREZ', 'CIUDAD JUAREZ', 'PLANTA 1');

-- The general warehouse is division 0, the one every new declaration and document proposes.
insert into almacen (almacenkey, almacen, descripcion) values (0, 'GENERAL', 'ALMACEN GENERAL');
insert into almacen (almacenkey, almacen, descripcion)
values (dbo.generador('almacen', 'almacenkey'), 'PLANTA 2', 'DIVISION ARNESES PLANTA 2');

insert into proveedores (clave, nombre, idfiscal, pais, callenumero, codigo, entidad, proveedorkey)
select c, n, i, p, cn, cp, e, dbo.generador('proveedores', 'proveedorkey')
  from (values
        ('PROV-001', 'TEXAS WIRE & CABLE INC', '74-2231456', 'USA', '1200 INDUSTRIAL BLVD', '79936', 'TEXAS'),
        ('PROV-002', 'CONECTORES DEL PACIFICO LTD', '98-1123344', 'CHN', 'NO. 88 XINGYE ROAD', '518000', 'GUANGDONG'),
        ('PROV-003', 'PLASTICOS Y TERMINALES DE JUAREZ SA DE CV', 'PTJ010203QW4', 'MEX', 'CALLE ACERO 220', '32690', 'CHIHUAHUA')
       ) v(c, n, i, p, cn, cp, e);

insert into clientes (clave, nombre, idfiscal, pais, callenumero, codigo, entidad, clientekey)
select c, n, i, p, cn, cp, e, dbo.generador('clientes', 'clientekey')
  from (values
        ('CLI-001', 'DETROIT AUTOMOTIVE SYSTEMS LLC', '38-5566778', 'USA', '4500 WOODWARD AVE', '48201', 'MICHIGAN'),
        ('CLI-002', 'ELECTRO HOGAR DE MEXICO SA DE CV', 'EHM120505KL9', 'MEX', 'BLVD. LAS TORRES 90', '32330', 'CHIHUAHUA')
       ) v(c, n, i, p, cn, cp, e);

insert into agentes (clave, nombre, rfc, patente, agenciaaduanal, telefono)
values ('3210', 'LIC. ROBERTO SALAZAR MENDEZ', 'SAMR700812AB3', '3210', 'AGENCIA ADUANAL SALAZAR', '656 600 1020');

insert into material (materialkey, clave, descripcion, fraccion, unidad, unidadt, tipomaterial, tipo, factorum, almacenkey,
                      tipom, claveproveedor, familia, nico)
select dbo.generador('material', 'materialkey'), c, d, f, u, ut, tm, 'MAT', 1, 0, 'IMPORTADO', cp, fa, '00'
  from (values
        ('CAB-18AWG-R', 'CABLE CALIBRE 18 AWG ROJO', '85444999', 'MT', 'KG', 'MATERIA PRIMA', 'TWC-18R', 'CABLE'),
        ('CAB-18AWG-N', 'CABLE CALIBRE 18 AWG NEGRO', '85444999', 'MT', 'KG', 'MATERIA PRIMA', 'TWC-18N', 'CABLE'),
        ('TERM-250-F', 'TERMINAL HEMBRA 250 ESTAÑADA', '85369099', 'PZA', 'PZA', 'MATERIA PRIMA', 'CP-T250F', 'TERMINALES'),
        ('CONN-6P-GR', 'CONECTOR 6 POSICIONES GRIS', '85366999', 'PZA', 'PZA', 'MATERIA PRIMA', 'CP-6PG', 'CONECTORES'),
        ('TUBO-TERM-6', 'TUBO TERMOCONTRACTIL 6 MM', '39173299', 'MT', 'KG', 'MATERIA PRIMA', 'PTJ-TT6', 'AISLANTES'),
        ('CINTA-AIS-19', 'CINTA AISLANTE 19 MM', '39191001', 'PZA', 'PZA', 'MATERIA PRIMA', 'PTJ-CA19', 'AISLANTES'),
        ('CAJA-CART-40', 'CAJA DE CARTON 40X30X20', '48191001', 'PZA', 'PZA', 'EMPAQUE', 'PTJ-C403020', 'EMPAQUE')
       ) v(c, d, f, u, ut, tm, cp, fa);

insert into productos (productokey, cve_producto, nombre, unidad, fraccion, tipo, almacenkey)
select dbo.generador('productos', 'productokey'), c, n, 'PZA', f, 'NACIONAL', 0
  from (values
        ('ARN-DAS-100', 'ARNES TABLERO AUTOMOTRIZ DAS-100', '85443002'),
        ('ARN-LAV-220', 'ARNES PARA LAVADORA LAV-220', '85444204')
       ) v(c, n, f);
