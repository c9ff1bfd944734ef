-- The rest of the demo company's master data: its registrations, plants and warehouses, the
-- products' tariff units, unit factors and an alternative code.
update datosgenerales
   set registromaquila = '2006-1234', oficiocertificacion = '900-03-01-2022-0458',
       fechavigencia = date_trunc('year', localtimestamp) - interval '2 years', callenumerointerior = 'NAVE 3'
 where denominacion = 'MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V.';

update productos set unidadt = 'PZA', nico = '00', cve_producto_cliente = 'DAS-' || right(cve_producto, 3)
 where cve_producto in ('ARN-DAS-100', 'ARN-LAV-220');

insert into plantaindustrialbodega (nombre, calle, numero, numerointerior, codigopostal, colonia, entidadfederativa)
values ('PLANTA 1 ARNESES', 'AV. INDUSTRIAL', '1450', 'NAVE 3', '32575', 'PARQUE INDUSTRIAL RIO BRAVO', 'CHIHUAHUA'),
       ('BODEGA DE MATERIA PRIMA', 'CALLE ACERO', '220', NULL, '32690', 'PARQUE INDUSTRIAL AEROPUERTO', 'CHIHUAHUA');

-- Cable is bought by the metre and weighed at customs; a box of terminals holds 500 pieces.
insert into factoresmp (materialkey, clave, unidad, unidadconvertir, factor)
select m.materialkey, m.clave, m.unidad, f.convertir, f.factor
  from (values ('CAB-18AWG-R', 'KG', 0.01800000), ('CAB-18AWG-N', 'KG', 0.01800000),
               ('TUBO-TERM-6', 'KG', 0.00450000), ('TERM-250-F', 'CAJA', 0.00200000)) f(clave, convertir, factor)
  join material m on m.clave = f.clave;

insert into factoresprod (productokey, clave, unidad, unidadconvertir, factor)
select p.productokey, p.cve_producto, rtrim(p.unidad), 'KG', f.factor
  from (values ('ARN-DAS-100', 0.85), ('ARN-LAV-220', 0.42)) f(clave, factor)
  join productos p on p.cve_producto = f.clave;

-- Red cable of a second supplier may stand in for the usual one in the dashboard harness.
insert into material (materialkey, clave, descripcion, fraccion, unidad, unidadt, tipomaterial, tipo, factorum, almacenkey,
                      tipom, claveproveedor, familia, nico)
values (dbo.generador('material', 'materialkey'), 'CAB-18AWG-R2', 'CABLE CALIBRE 18 AWG ROJO (SEGUNDO PROVEEDOR)',
        '85444999', 'MT', 'KG', 'MATERIA PRIMA', 'MAT', 1, 0, 'IMPORTADO', 'CP-18R', 'CABLE', '00');
insert into alternativo (alternativokey, clave, productokey, prodmatkey)
select dbo.generador('alternativo', 'alternativokey'), 'CAB-18AWG-R2', pm.productolink, pm.prodmatkey
  from productomaterial pm join productos p on p.productokey = pm.productolink
 where p.cve_producto = 'ARN-DAS-100' and pm.cve_material = 'CAB-18AWG-R';
