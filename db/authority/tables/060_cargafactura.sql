-- Sales invoice lines as the generic table load leaves them; nothing else reads them. Sheet
-- numbers are kept as exact decimals.
create table if not exists cargafactura (
    cargafacturakey bigint,
    numerofactura varchar(50) collate ci,
    fechafactura timestamp(3),
    codigocliente varchar(50) collate ci,
    nombrecliente varchar(50) collate ci,
    codigoproducto varchar(50) collate ci,
    descripcionproducto varchar(150) collate ci,
    cantidad numeric,
    unidad varchar(5) collate ci,
    valordolares numeric,
    valorpesos numeric,
    paisdestino varchar(15) collate ci,
    po varchar(50) collate ci,
    fraccion varchar(20) collate ci,
    cantidadtarifa numeric,
    unidadtarifa varchar(5) collate ci,
    partida integer
);
