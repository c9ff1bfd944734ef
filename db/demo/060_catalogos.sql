-- The rest of the demo company's catalogues: its registrations, plants and warehouses, material
-- types, unit factors, an alternative code, submanufacturers, plants and sensitive tariff items.
update datosgenerales
   set registromaquila = '2006-1234', oficiocertificacion = '900-03-01-2022-0458',
       fechavigencia = date_trunc('year', localtimestamp) - interval '2 years', callenumerointerior = 'NAVE 3'
 where denominacion = 'MANUFACTURAS DEL NORTE DEMO, S.A. DE C.V.';

update productos set unidadt = 'PZA', nico = '00', cve_producto_cliente = 'DAS-' || right(cve_producto, 3)
 where cve_producto in ('ARN-DAS-100', 'ARN-LAV-220');

insert into plantaindustrialbodega (nombre, calle, numero, numerointerior, codigopostal, colonia, entidadfederativa)
values ('PLANTA 1 ARNESES', 'AV. INDUSTRIAL', '1450', 'NAVE 3', '32575', 'PARQUE INDUSTRIAL RIO BRAVO', 'CHIHUAHUA'),
       ('BODEGA DE MATERIA PRIMA', 'CALLE ACERO', '220', NULL, '32690', 'PARQUE INDUSTRIAL AEROPUERTO', 'CHIHUAHUA');

insert into tipomaterial (tipomaterial)
values ('MATERIA PRIMA'), ('EMPAQUE'), ('REFACCIONES'), ('Pendiente Asignar')
on conflict do nothing;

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
        '85444999', 'MT', 'KG', 'MATERIA PRIMA', 'MAT', 1, 1, 'IMPORTADO', 'CP-18R', 'CABLE', '00');
insert into alternativo (alternativokey, clave, productokey, prodmatkey)
select dbo.generador('alternativo', 'alternativokey'), 'CAB-18AWG-R2', pm.productolink, pm.prodmatkey
  from productomaterial pm join productos p on p.productokey = pm.productolink
 where p.cve_producto = 'ARN-DAS-100' and pm.cve_material = 'CAB-18AWG-R';

insert into transformadores (clave, nombre, domicilio, numoficio, fecha)
values ('SM-01', 'ENSAMBLES Y CORTES DE JUAREZ SA CV', 'CALLE NIQUEL 45, CD. JUAREZ', 'IMMEX-SUB-2023-0112',
        date_trunc('year', localtimestamp) - interval '1 year')
on conflict do nothing;

insert into plantas (plantaid, nombre, ubicacion, folio, direccion1, direccion2, direccion3)
values ('1', 'PLANTA 1 ARNESES', 'CIUDAD JUAREZ', 1, 'AV. INDUSTRIAL 1450', 'PARQUE INDUSTRIAL RIO BRAVO', 'CP 32575'),
       ('2', 'PLANTA 2 ARNESES', 'CIUDAD JUAREZ', 2, 'CALLE ACERO 220', 'PARQUE INDUSTRIAL AEROPUERTO', 'CP 32690')
on conflict do nothing;

insert into fracciones_sensibles (desde, fraccion, meses)
values (date_trunc('year', localtimestamp) - interval '3 years', '72142001', 12),
       (date_trunc('year', localtimestamp) - interval '3 years', '73181599', 12);
