-- CFDI invoices loaded from their XML files: the header with its stamp, issuer, taxes, lines,
-- receiver, the lines of the ECFD addenda, and the file itself. Every row carries the stamp's
-- UUID (empty for an invoice without a stamp) and the header's key, which tells apart the rows
-- of unstamped invoices. A stamped invoice is one per UUID, an unstamped one per issuer, series
-- and folio: the unique indexes keep one copy when two workstations load the same invoice at
-- once. Amounts are kept as exactly as the file writes them.
create table if not exists cfdifactura (
    cfdifacturakey bigint not null,
    certificado text collate ci,
    fecha varchar(30) collate ci,
    folio varchar(40) collate ci,
    formadepago varchar(100) collate ci,
    lugarexpedicion varchar(100) collate ci,
    metododepago varchar(100) collate ci,
    moneda varchar(20) collate ci,
    nocertificado varchar(30) collate ci,
    sello text collate ci,
    serie varchar(40) collate ci,
    subtotal numeric,
    tipodecomprobante varchar(20) collate ci,
    total numeric,
    fechatimbrado varchar(30) collate ci,
    nocertificadosat varchar(30) collate ci,
    sellocfd text collate ci,
    sellosat text collate ci,
    uuid varchar(50) collate ci not null,
    emisorrfc varchar(20) collate ci   -- the issuer's, also here for the unstamped invoices' key
);
alter table cfdifactura add column if not exists emisorrfc varchar(20) collate ci;
create unique index if not exists cfdifactura_cfdifacturakey_ux on cfdifactura (cfdifacturakey);
drop index if exists cfdifactura_uuid_ux;
create unique index if not exists cfdifactura_timbre_ux on cfdifactura (uuid) where uuid <> '';
create unique index if not exists cfdifactura_sintimbre_ux on cfdifactura (emisorrfc, serie, folio) nulls not distinct
    where uuid = '';

create table if not exists cfdi_emisorfactura (
    cfdi_emisorfacturakey bigint not null,
    cfdifacturakey bigint,
    uuid varchar(50) collate ci not null,
    emisornombre varchar(300) collate ci,
    emisorrfc varchar(20) collate ci,
    emisordomiciliofiscalcalle varchar(200) collate ci,
    emisordomiciliofiscalcodigopostal varchar(20) collate ci,
    emisordomiciliofiscalcolonia varchar(200) collate ci,
    emisordomiciliofiscalestado varchar(100) collate ci,
    emisordomiciliofiscalmunicipio varchar(100) collate ci,
    emisordomiciliofiscalnoexterior varchar(50) collate ci,
    emisordomiciliofiscalnointerior varchar(50) collate ci,
    emisordomiciliofiscalpais varchar(100) collate ci,
    emisorexpedidoencalle varchar(200) collate ci,
    emisorexpedidoencodigopostal varchar(20) collate ci,
    emisorexpedidoencolonia varchar(200) collate ci,
    emisorexpedidoenestado varchar(100) collate ci,
    emisorexpedidoenmunicipio varchar(100) collate ci,
    emisorexpedidoennoexterior varchar(50) collate ci,
    emisorexpedidoennointerior varchar(50) collate ci,
    emisorexpedidoenpais varchar(100) collate ci,
    emisorregimen varchar(300) collate ci
);
alter table cfdi_emisorfactura add column if not exists cfdifacturakey bigint;
create unique index if not exists cfdi_emisorfactura_key_ux on cfdi_emisorfactura (cfdi_emisorfacturakey);
create index if not exists cfdi_emisorfactura_factura_ix on cfdi_emisorfactura (cfdifacturakey);
create index if not exists cfdi_emisorfactura_uuid_ix on cfdi_emisorfactura (uuid);

create table if not exists cfdi_impuestofactura (
    cfdi_impuestofacturakey bigint not null,
    cfdifacturakey bigint,
    uuid varchar(50) collate ci not null,
    impuestostotalimpuestostrasladados numeric,
    impuestostrasladoimporte numeric,
    impuestostrasladoimpuesto varchar(20) collate ci,
    impuestotrasladotasa numeric
);
alter table cfdi_impuestofactura add column if not exists cfdifacturakey bigint;
create unique index if not exists cfdi_impuestofactura_key_ux on cfdi_impuestofactura (cfdi_impuestofacturakey);
create index if not exists cfdi_impuestofactura_factura_ix on cfdi_impuestofactura (cfdifacturakey);
create index if not exists cfdi_impuestofactura_uuid_ix on cfdi_impuestofactura (uuid);

create table if not exists cfdi_impuestoretenidofactura (
    cfdi_impuestoretenidofacturakey bigint not null,
    cfdifacturakey bigint,
    uuid varchar(50) collate ci not null,
    impuestostotalimpuestosretenidos numeric,
    impuestosretenidoimporte numeric,
    impuestosretenidoimpuesto varchar(20) collate ci,
    impuestoretenidotasa numeric
);
alter table cfdi_impuestoretenidofactura add column if not exists cfdifacturakey bigint;
create unique index if not exists cfdi_impuestoretenidofactura_key_ux on cfdi_impuestoretenidofactura (cfdi_impuestoretenidofacturakey);
create index if not exists cfdi_impuestoretenidofactura_factura_ix on cfdi_impuestoretenidofactura (cfdifacturakey);
create index if not exists cfdi_impuestoretenidofactura_uuid_ix on cfdi_impuestoretenidofactura (uuid);

create table if not exists cfdi_conceptofactura (
    cfdi_conceptofacturakey bigint not null,
    cfdifacturakey bigint,
    uuid varchar(50) collate ci not null,
    cantidad numeric,
    descripcion varchar(1000) collate ci,
    importe numeric,
    unidad varchar(50) collate ci,
    valorunitario numeric
);
alter table cfdi_conceptofactura add column if not exists cfdifacturakey bigint;
create unique index if not exists cfdi_conceptofactura_key_ux on cfdi_conceptofactura (cfdi_conceptofacturakey);
create index if not exists cfdi_conceptofactura_factura_ix on cfdi_conceptofactura (cfdifacturakey);
create index if not exists cfdi_conceptofactura_uuid_ix on cfdi_conceptofactura (uuid);

create table if not exists cfdi_receptorfactura (
    cfdi_receptorfacturakey bigint not null,
    cfdifacturakey bigint,
    uuid varchar(50) collate ci not null,
    receptornombre varchar(300) collate ci,
    receptorrfc varchar(20) collate ci,
    receptordomiciliocalle varchar(200) collate ci,
    receptordomiciliocodigopostal varchar(20) collate ci,
    receptordomicilioestado varchar(100) collate ci,
    receptordomiciliomunicipio varchar(100) collate ci,
    receptordomicilionoexterior varchar(50) collate ci,
    receptordomicilionointerior varchar(50) collate ci,
    receptordomiciliopais varchar(100) collate ci
);
alter table cfdi_receptorfactura add column if not exists cfdifacturakey bigint;
create unique index if not exists cfdi_receptorfactura_key_ux on cfdi_receptorfactura (cfdi_receptorfacturakey);
create index if not exists cfdi_receptorfactura_factura_ix on cfdi_receptorfactura (cfdifacturakey);
create index if not exists cfdi_receptorfactura_uuid_ix on cfdi_receptorfactura (uuid);

-- One row per line of the ECFD addenda, with the values in dollars at the addenda's rate.
create table if not exists tfacturacfdi (
    tfacturacfdikey bigint not null,
    cfdifacturakey bigint,
    codigo varchar(100) collate ci,
    codigobarras varchar(100) collate ci,
    descripcion varchar(1000) collate ci,
    factura varchar(100) collate ci,
    fecha varchar(30) collate ci,
    tc numeric,
    cant numeric,
    um varchar(50) collate ci,
    cliente varchar(20) collate ci,
    nombre_cliente varchar(300) collate ci,
    uuid varchar(50) collate ci not null,
    valorpesos numeric,
    valordolares numeric(28,6)
);
alter table tfacturacfdi add column if not exists cfdifacturakey bigint;
create unique index if not exists tfacturacfdi_key_ux on tfacturacfdi (tfacturacfdikey);
create index if not exists tfacturacfdi_factura_ix on tfacturacfdi (cfdifacturakey);
create index if not exists tfacturacfdi_uuid_ix on tfacturacfdi (uuid);

-- Each loaded file, whole.
create table if not exists cfdi_filesfactura (
    cfdi_filesfacturakey bigint not null,
    cfdifacturakey bigint,
    cfdifilename varchar(250) collate ci not null,
    cfditipo varchar(10) collate ci,
    cfdifechacarga timestamp(3),
    procesado varchar(15) collate ci,
    observaciones varchar(250) collate ci,
    cfdiarchivo bytea,
    username varchar(50) collate ci,
    tipoarchivo varchar(50) collate ci,
    uuid varchar(50) collate ci
);
alter table cfdi_filesfactura add column if not exists cfdifacturakey bigint;
create unique index if not exists cfdi_filesfactura_key_ux on cfdi_filesfactura (cfdi_filesfacturakey);
create index if not exists cfdi_filesfactura_factura_ix on cfdi_filesfactura (cfdifacturakey);
create index if not exists cfdi_filesfactura_nombre_ix on cfdi_filesfactura (cfdifilename);
