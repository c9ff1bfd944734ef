-- Special operations sent to the special-operations web service, and their goods lines.
-- serverid is the identifier the service returns (unbounded: its format is the service's).

create table if not exists operaciones (
    operacionkey bigint not null,
    foliooperacion varchar(50) collate ci,
    fechacreacion timestamp(3),
    codigousuariocreo varchar(50) collate ci,
    codigoagencia varchar(50) collate ci,
    tipooperacion varchar(100) collate ci,
    estado varchar(50) collate ci,
    fechacierre timestamp(3),
    foliointernoagenciaaduanal varchar(50) collate ci,
    estatus text collate ci,
    aduanaoperacion varchar(3) collate ci,
    patenteoperacion varchar(4) collate ci,
    serverid text collate ci
);
create unique index if not exists operaciones_key_ux on operaciones (operacionkey);
create index if not exists operaciones_fechacreacion_ix on operaciones (fechacreacion);

create table if not exists temp_mercancia (
    id_key bigint not null,
    secuencia integer,
    pedimento_impo varchar(50) collate ci,
    aduana_impo varchar(15) collate ci,
    clave_impo varchar(30) collate ci,
    fecha_impo date,
    fecha_permanencia date,
    no_factura varchar(150) collate ci,
    fecha_factura date,
    insumo varchar(150) collate ci,
    importado numeric(18,6),
    saldo_inicial numeric(18,6),
    saldo_final numeric(18,6),
    uom varchar(15) collate ci,
    pedimento_expo varchar(50) collate ci,
    clave_expo varchar(30) collate ci,
    aduana_expo varchar(15) collate ci,
    factura_expo varchar(150) collate ci,
    fecha_factura_expo date,
    producto varchar(150) collate ci,
    cant_exportada numeric(18,6),
    cant_utilizada numeric(18,6),
    cant_incorporado numeric(18,6),
    cant_desperdicio numeric(18,6),
    pais_expo varchar(100) collate ci,
    anexo varchar(10) collate ci,
    pu_factura numeric(18,6),
    moneda varchar(15) collate ci,
    factor_moneda numeric(18,9),
    uom_expo varchar(25) collate ci,
    factor_incrementable numeric(18,9),
    fraccion_impo varchar(50) collate ci,
    aplica_as varchar(10) collate ci,
    fraccion_expo varchar(50) collate ci,
    tipo_cambio numeric(18,9),
    proveedor varchar(150) collate ci,
    document_id uuid,
    operacion_link bigint,
    cantidad_regularizar_umc_o numeric(18,6),
    umc_original varchar(3) collate ci,
    factor_umc numeric(18,9),
    cantidad_regularizar_umt_o numeric(18,6),
    umt_original varchar(3) collate ci,
    partidakey bigint,
    psalidakey bigint,
    descargakey bigint
);
create unique index if not exists temp_mercancia_key_ux on temp_mercancia (id_key);
create index if not exists temp_mercancia_operacion_ix on temp_mercancia (operacion_link);
