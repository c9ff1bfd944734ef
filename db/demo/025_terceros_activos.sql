-- The demo company's parties completed as their cards show them, a second broker, fixed
-- assets, dismantling structures, submanufacturers, material types, sensitive tariff items and
-- plants (its import permit stands with the reports' data).

update proveedores p
   set tipone = v.tipone, programa = v.programa, colonia = v.colonia, telefono = v.telefono, correo = v.correo,
       localidad = v.localidad, municipio = v.municipio
  from (values
        ('PROV-001', 'EXTRANJERO', 'N/A', 'MISSION DEL PASO', '915 778 2200', 'sales@txwire-demo.com', 'EL PASO', 'EL PASO'),
        ('PROV-002', 'EXTRANJERO', 'N/A', 'NANSHAN', '86 755 2661 0000', 'export@cdp-demo.cn', 'SHENZHEN', 'SHENZHEN'),
        ('PROV-003', 'NACIONAL', 'IMMEX', 'PARQUE INDUSTRIAL JUAREZ', '656 629 0400', 'ventas@ptj-demo.mx',
         'CIUDAD JUAREZ', 'JUAREZ')
       ) v(clave, tipone, programa, colonia, telefono, correo, localidad, municipio)
 where p.clave = v.clave;

update clientes c
   set tipone = v.tipone, colonia = v.colonia, telefono = v.telefono, correo = v.correo, localidad = v.localidad,
       municipio = v.municipio
  from (values
        ('CLI-001', 'EXTRANJERO', 'MIDTOWN', '313 555 0144', 'buyers@das-demo.com', 'DETROIT', 'WAYNE'),
        ('CLI-002', 'NACIONAL', 'LAS TORRES', '656 611 2030', 'compras@ehm-demo.mx', 'CIUDAD JUAREZ', 'JUAREZ')
       ) v(clave, tipone, colonia, telefono, correo, localidad, municipio)
 where c.clave = v.clave;

update agentes set domicilio = 'AV. DE LAS AMERICAS 1200, CIUDAD JUAREZ', domicilio2 = 'ADUANA 07 CD. JUAREZ'
 where clave = '3210';
insert into agentes (clave, nombre, domicilio, rfc, patente, domicilio2)
values ('1678', 'LIC. ANA MARIA TREVIÑO GARZA', 'BLVD. ZARAGOZA 4410, CIUDAD JUAREZ', 'TEGA680214RT5', '1678',
        'ADUANA 07 CD. JUAREZ')
on conflict do nothing;

-- Fixed assets: machinery and containers imported under the programme. The category keeps what
-- its column holds, as the screen stores it.
insert into material (materialkey, clave, descripcion, fraccion, unidad, unidadt, tipomaterial, tipo, factorum,
                      almacenkey, numero_serie, marca, modelo)
select dbo.generador('material', 'materialkey'), c, d, f, 'PZA', 'PZA', left(tm, 100), 'AF', 1, 0, s, m, mo
  from (values
        ('AF-CORT-001', 'MAQUINA CORTADORA Y PELADORA DE CABLE', '84624999',
         '8.4.2 Maquinaria, equipo, herramientas, instrumentos moldes y refacciones destinados al proceso productivo',
         'KM-355-01877', 'KOMAX', 'ALPHA 355'),
        ('AF-PREN-002', 'PRENSA APLICADORA DE TERMINALES 2 TON', '84624999',
         '8.4.2 Maquinaria, equipo, herramientas, instrumentos moldes y refacciones destinados al proceso productivo',
         'SC-2T-4410', 'SCHLEUNIGER', 'CP 2000'),
        ('AF-PROB-003', 'PROBADOR ELECTRICO DE CONTINUIDAD DE ARNESES', '90303399',
         '8.4.2 Equipos y aparatos para el control de la contaminacion, investigacion o capacitacion, de seguridad industrial de computo, de laboratorio, de medicion, de prueba de productos y control de calidad; asi como aquellos que intervengan en el manejo de materiales relacionados directamente con los bienes de exportacion y otros vinculados con el proceso productivo',
         'CT-8800-221', 'CIRRIS', 'CH2'),
        ('AF-CONT-004', 'CONTENEDOR METALICO RETORNABLE 48X40', '73090001',
         '8.4.1 Contenedores y cajas de trailer', 'CM-4840-0031', 'ORBIS', 'RM4840')
       ) v(c, d, f, tm, s, m, mo);

-- A connector that is taken apart into its housing and terminals, with a second period.
do $$
declare
    v_material bigint := (select materialkey from material where clave = 'CONN-6P-GR');
    v_periodo bigint;
begin
    if v_material is null then
        return;
    end if;
    insert into estdesensamble (vigencia, materialkey)
    values (date_trunc('day', localtimestamp) - interval '1 year', v_material) returning desensamblekey into v_periodo;
    insert into materialdesensamble (clave, cantidad, materialkey, desensamblelink)
    values ('TERM-250-F', 6, v_material, v_periodo);
    insert into estdesensamble (vigencia, materialkey)
    values (date_trunc('day', localtimestamp) - interval '2 months', v_material) returning desensamblekey into v_periodo;
    insert into materialdesensamble (clave, cantidad, materialkey, desensamblelink)
    values ('TERM-250-F', 6, v_material, v_periodo), ('TUBO-TERM-6', 0.05, v_material, v_periodo);
end
$$;

insert into transformadores (clave, nombre, domicilio, numoficio, fecha)
values ('SUB-01', 'RECUBRIMIENTOS DEL BRAVO SA DE CV', 'CALLE NIQUEL 45, PARQUE INDUSTRIAL ANTONIO J. BERMUDEZ',
        'OF-316-2024-0458', date_trunc('day', localtimestamp) - interval '10 months'),
       ('SUB-02', 'ENSAMBLES TECNICOS DE CHIHUAHUA SA', 'AV. TECNOLOGICO 7800, CHIHUAHUA',
        'OF-316-2025-0112', date_trunc('day', localtimestamp) - interval '3 months')
on conflict do nothing;

insert into tipomaterial (tipomaterial)
values ('MATERIA PRIMA'), ('EMPAQUE'), ('REFACCIONES'), ('Pendiente Asignar')
on conflict do nothing;

insert into fracciones_sensibles (desde, fraccion, meses)
values (date_trunc('year', localtimestamp) - interval '2 years', '85444999', 12),
       (date_trunc('year', localtimestamp) - interval '2 years', '73090001', 36);

insert into plantas (plantaid, nombre, ubicacion, folio, direccion1, direccion2, direccion3)
values ('PLANTA 1', 'MANUFACTURAS DEL NORTE PLANTA 1', 'CIUDAD JUAREZ', 1, 'AV. INDUSTRIAL 1450',
        'PARQUE INDUSTRIAL RIO BRAVO', 'CIUDAD JUAREZ, CHIH. 32575'),
       ('PLANTA 2', 'MANUFACTURAS DEL NORTE PLANTA 2', 'CIUDAD JUAREZ', 2, 'CALLE ACERO 310',
        'PARQUE INDUSTRIAL JUAREZ', 'CIUDAD JUAREZ, CHIH. 32690')
on conflict do nothing;
