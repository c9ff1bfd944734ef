-- The Annex 31 destinations and periods a company database starts with, under explicit keys.
-- A row is added only when its key is missing, so re-running keeps what the users changed; the
-- key counters are then raised past the seeded keys.

insert into destinatario (destinatariokey, clave, descripcion, clave_pedimento)
select v.k, v.clave, v.descripcion, v.clave_pedimento
  from (values
    (1, '01', 'A1 - Retorno de envases y empaques, etiquetas y folletos importados temporalmente', 'A1'),
    (2, '02', 'A3 - Regularización de mercancía fuera de plazo', 'A3-B'),
    (3, '03', 'A3 - Regularización por ROBO', 'A3-A'),
    (4, '04', 'AJ', 'AJ'),
    (5, '05', 'Aviso de destrucción', 'DES'),
    (6, '06', 'Aviso de donación', 'DON'),
    (7, '07', 'BA', 'BA'),
    (8, '08', 'BB', 'BB'),
    (9, '09', 'BE', 'BE'),
    (10, '10', 'BP', 'BP'),
    (11, '11', 'BR', 'BR'),
    (12, '12', 'CFDI regla 3.8.8', 'CFDI'),
    (13, '13', 'CTM (apartado B-C)', 'CTM'),
    (14, '14', 'F3', 'F3'),
    (15, '15', 'F4', 'F4'),
    (16, '16', 'F5', 'F5'),
    (17, '17', 'H1', 'H1'),
    (18, '18', 'H8', 'H8'),
    (19, '19', 'I1', 'I1'),
    (20, '20', 'J3', 'J3'),
    (21, '21', 'J4', 'J4'),
    (22, '22', 'K1', 'K1'),
    (23, '23', 'RT', 'RT'),
    (24, '24', 'V1', 'V1'),
    (25, '25', 'V2', 'V2'),
    (26, '26', 'V3', 'V3'),
    (27, '27', 'V4', 'V4'),
    (28, '28', 'V5', 'V5'),
    (29, '29', 'V6', 'V6'),
    (30, '30', 'V7', 'V7'),
    (31, '31', 'V9', 'V9'),
    (32, '32', 'BO', 'BO')
  ) as v(k, clave, descripcion, clave_pedimento)
 where not exists (select 1 from destinatario d where d.destinatariokey = v.k);

-- Months, fortnights and two-month periods; February ends on the 28th here, the period dates
-- move an end after the 20th of February to the month's last day (fechasperiodo).
insert into periodo (periodokey, clave, descripcion, desde, hasta)
select v.k, v.clave, v.descripcion, v.desde, v.hasta
  from (values
    (1, '01', 'ENE', '0101', '3101'),
    (2, '02', 'FEB', '0102', '2802'),
    (3, '03', 'MAR', '0103', '3103'),
    (4, '04', 'ABR', '0104', '3004'),
    (5, '05', 'MAY', '0105', '3105'),
    (6, '06', 'JUN', '0106', '3006'),
    (7, '07', 'JUL', '0107', '3107'),
    (8, '08', 'AGO', '0108', '3108'),
    (9, '09', 'SEP', '0109', '3009'),
    (10, '10', 'OCT', '0110', '3110'),
    (11, '11', 'NOV', '0111', '3011'),
    (12, '12', 'DIC', '0112', '3112'),
    (13, '13', 'ENE (Quincena 1)', '0101', '1501'),
    (14, '14', 'ENE (Quincena 2)', '1601', '3101'),
    (15, '15', 'FEB (Quincena 1)', '0102', '1502'),
    (16, '16', 'FEB (Quincena 2)', '1602', '2802'),
    (17, '17', 'MAR (Quincena 1)', '0103', '1503'),
    (18, '18', 'MAR (Quincena 2)', '1603', '3103'),
    (19, '19', 'ABR (Quincena 1)', '0104', '1504'),
    (20, '20', 'ABR (Quincena 2)', '1604', '3004'),
    (21, '21', 'MAY (Quincena 1)', '0105', '1505'),
    (22, '22', 'MAY (Quincena 2)', '1605', '3105'),
    (23, '23', 'JUN (Quincena 1)', '0106', '1506'),
    (24, '24', 'JUN (Quincena 2)', '1606', '3006'),
    (25, '25', 'JUL (Quincena 1)', '0107', '1507'),
    (26, '26', 'JUL (Quincena 2)', '1607', '3107'),
    (27, '27', 'AGO (Quincena 1)', '0108', '1508'),
    (28, '28', 'AGO (Quincena 2)', '1608', '3108'),
    (29, '29', 'SEP (Quincena 1)', '0109', '1509'),
    (30, '30', 'SEP (Quincena 2)', '1609', '3009'),
    (31, '31', 'OCT (Quincena 1)', '0110', '1510'),
    (32, '32', 'OCT (Quincena 2)', '1610', '3110'),
    (33, '33', 'NOV (Quincena 1)', '0111', '1511'),
    (34, '34', 'NOV (Quincena 2)', '1611', '3011'),
    (35, '35', 'DIC (Quincena 1)', '0112', '1512'),
    (36, '36', 'DIC (Quincena 2)', '1612', '3112'),
    (37, '37', 'ENE-FEB', '0101', '2802'),
    (38, '38', 'MAR-ABR', '0103', '3004'),
    (39, '39', 'MAY-JUN', '0105', '3006'),
    (40, '40', 'JUL-AGO', '0107', '3108'),
    (41, '41', 'SEP.OCT', '0109', '3110'),
    (42, '42', 'NOV-DIC', '0111', '3112')
  ) as v(k, clave, descripcion, desde, hasta)
 where not exists (select 1 from periodo p where p.periodokey = v.k);

insert into listadoperiodo (linea, clave)
select v.linea, v.clave
  from (values
    (1, '01'),
    (2, '02'),
    (3, '03'),
    (4, '04'),
    (5, '05'),
    (6, '06'),
    (7, '07'),
    (8, '08'),
    (9, '09'),
    (10, '10'),
    (11, '11'),
    (12, '12'),
    (1, '13'),
    (1, '14'),
    (2, '15'),
    (2, '16'),
    (3, '17'),
    (3, '18'),
    (4, '19'),
    (4, '20'),
    (5, '21'),
    (5, '22'),
    (6, '23'),
    (6, '24'),
    (7, '25'),
    (7, '26'),
    (8, '27'),
    (8, '28'),
    (9, '29'),
    (9, '30'),
    (10, '31'),
    (10, '32'),
    (11, '33'),
    (11, '34'),
    (12, '35'),
    (12, '36'),
    (1, '37'),
    (3, '38'),
    (5, '39'),
    (7, '40'),
    (9, '41'),
    (11, '42')
  ) as v(linea, clave)
 where not exists (select 1 from listadoperiodo l where l.clave = v.clave);

-- New rows of the catalogue screens take their keys from the counters.
select setval(s.seq, greatest(s.ultimo, s.maximo), true)
  from (select c.oid::regclass as seq, pg_sequence_last_value(c.oid::regclass) as ultimo, m.maximo
          from (select 'generador_destinatario' as nombre, (select max(destinatariokey) from destinatario) as maximo
                union all
                select 'generador_periodo', (select max(periodokey) from periodo)) m
          join pg_class c on c.relname = m.nombre and c.relkind = 'S'
          join pg_namespace n on n.oid = c.relnamespace and n.nspname = 'dbo') s
 where s.ultimo is null or s.ultimo < s.maximo;
