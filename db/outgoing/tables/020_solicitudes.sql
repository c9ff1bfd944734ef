-- Regime-change requests (F4 and related keys) and the declaration data they carry to the
-- request service: the request, its lines taken from import lines (detalle), and what
-- wservicef4 adds for each declaration of those lines (pedimentoss, proveedoress, facturass,
-- t505). Keys come from generador (by the triggers of functions/010_solicitudes.sql); in
-- proveedoress, facturass and detalle, pkey is the declaration's key (pedimentoss.pedkey).

create table if not exists solicitudes (
    skey bigint not null,
    folio varchar(50) collate ci,
    fecha timestamp(3) default localtimestamp(3),
    estado varchar(20) collate ci,
    usuario varchar(100) collate ci,
    clavepedimento varchar(5) collate ci,
    uid varchar(100) collate ci
);
create unique index if not exists solicitudes_skey_ux on solicitudes (skey);
create index if not exists solicitudes_fecha_ix on solicitudes (fecha desc);

create table if not exists pedimentoss (
    pkey bigint not null,
    skey bigint not null,
    pedimento varchar(50) collate ci,
    fechadespacho date,
    cve_pedimento varchar(5) collate ci,
    tc numeric(18,6),
    pesobruto numeric(18,4),
    vinculacion varchar(10) collate ci,
    rfcimportador varchar(30) collate ci,
    razonsocial varchar(250) collate ci,
    direccion varchar(500) collate ci,
    fechapago date,
    observaciones varchar(250) collate ci,
    pedkey bigint not null
);
create unique index if not exists pedimentoss_pkey_ux on pedimentoss (pkey);
-- A request holds each declaration once.
create unique index if not exists pedimentoss_skey_pedkey_ux on pedimentoss (skey, pedkey);

create table if not exists proveedoress (
    proveedoresskey bigint not null,
    pkey bigint not null,
    rfc varchar(150) collate ci,
    razonsocial varchar(250) collate ci,
    direccion varchar(500) collate ci,
    skey bigint not null
);
create unique index if not exists proveedoress_key_ux on proveedoress (proveedoresskey);
create index if not exists proveedoress_skey_ix on proveedoress (skey, pkey);

create table if not exists facturass (
    facturasskey bigint not null,
    pkey bigint not null,
    numero varchar(150) collate ci,
    fecha date,
    incoterm varchar(5) collate ci,
    vme numeric(18,4),
    moneda varchar(5) collate ci,
    factor numeric(18,9),
    val_dolares numeric(18,4),
    skey bigint not null
);
create unique index if not exists facturass_key_ux on facturass (facturasskey);
create index if not exists facturass_skey_ix on facturass (skey, pkey);

create table if not exists detalle (
    detallekey bigint not null,
    pkey bigint,
    skey bigint not null,
    partkey bigint,
    numparte varchar(150) collate ci,
    descripcion varchar(250) collate ci,
    fraccion varchar(15) collate ci,
    vinculacion varchar(10) collate ci,
    umc varchar(10) collate ci,
    cantidadumc numeric(18,4),
    umt varchar(10) collate ci,
    cantidadumt numeric(18,4),
    paisvendedor varchar(150) collate ci,
    paisorigen varchar(50) collate ci,
    val_aduana numeric(18,4),
    val_dolares numeric(18,4),
    preciopagado numeric(18,4),
    pu numeric(18,6),
    iva numeric(18,4),
    factura varchar(150) collate ci,
    val_desp numeric(18,4),
    esdesp varchar(2) collate ci,
    uuid varchar(50) collate ci,
    sec integer
);
create unique index if not exists detalle_key_ux on detalle (detallekey);
create index if not exists detalle_skey_ix on detalle (skey, pkey);

-- The declaration's lines as the service's 551 record names them (two names spelt so).
create table if not exists t505 (
    "505key" bigint not null,
    skey bigint not null,
    pedimento varchar(50) collate ci,
    fraccion varchar(15) collate ci,
    secuencia varchar(10) collate ci,
    subdivision varchar(10) collate ci,
    drescripcion varchar(250) collate ci,
    preciounitario varchar(30) collate ci,
    valoraduana numeric(18,4),
    valorcomercial numeric(18,4),
    valordolares numeric(18,4),
    cantidadumc numeric(18,4),
    umc varchar(10) collate ci,
    cantidadumt numeric(18,4),
    umt varchar(10) collate ci,
    valoragregado numeric(18,4),
    vinculacion varchar(10) collate ci,
    metodovaloracion varchar(10) collate ci,
    codigoproducto varchar(150) collate ci,
    marca varchar(50) collate ci,
    modelo varchar(50) collate ci,
    paisorigen varchar(50) collate ci,
    pasisdestino varchar(50) collate ci,
    paisvendedor varchar(150) collate ci,
    entidadfederativaorigen varchar(10) collate ci,
    entidadfederativadestino varchar(10) collate ci,
    entidadfederativacomprador varchar(10) collate ci,
    entidadfederativavendedor varchar(10) collate ci,
    pedkey bigint
);
create unique index if not exists t505_key_ux on t505 ("505key");
-- One 551 line per declaration item of a request.
create unique index if not exists t505_skey_item_ux on t505 (skey, pedkey, secuencia);
