-- Units of measure and categories of incoming goods of the demo company.
insert into unidad (cve_unidad, nombre, alias)
values ('PZA', 'PIEZA', '6'), ('KG', 'KILOGRAMO', '1'), ('MT', 'METRO LINEAL', '8'), ('LT', 'LITRO', '7'),
       ('JGO', 'JUEGO', '10'), ('M2', 'METRO CUADRADO', '9')
on conflict do nothing;

insert into categorias (categoria, descripcion, meses, dias_validos)
values ('MP', 'MATERIA PRIMA', 18, 540), ('EM', 'EMPAQUE', 18, 540), ('AF', 'ACTIVO FIJO', 120, 3600),
       ('REF', 'REFACCIONES', 18, 540),
       -- What the capture screens give their new lines: temporary imports, national purchases
       -- and fixed-asset imports; without them a line captured there would never be discharged.
       ('I', 'IMPORTACION TEMPORAL', 18, 540), ('CN', 'COMPRA NACIONAL', 18, 540),
       ('IV', 'ACTIVO FIJO IMPORTADO', 120, 3600)
on conflict do nothing;
