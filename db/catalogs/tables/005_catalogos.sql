-- Master data: materials, products and their bills of materials, suppliers, customers,
-- customs brokers and warehouses.

create table if not exists material (
    materialkey bigint not null,
    clave varchar(50) collate ci,
    descripcion varchar(250) collate ci,
    fraccion char(10) collate ci,
    unidad char(5) collate ci,
    unidadt char(5) collate ci,
    tipomaterial varchar(400) collate ci,
    tipo char(5) collate ci,
    factorum double precision,
    igie bigint,
    certnafta varchar(50) collate ci,
    claveproveedor varchar(40) collate ci,
    almacenkey bigint,
    tipom varchar(10) collate ci,
    familia varchar(20) collate ci,
    numero_serie varchar(50) collate ci,
    marca varchar(50) collate ci,
    modelo varchar(50) collate ci,
    nico varchar(5) collate ci,
    um_americana varchar(50) collate ci,
    factor_um_americana numeric(18,4),
    pesounitario double precision,
    cve_proveedor varchar(15) collate ci,
    cve_pedimento varchar(2) collate ci,
    observaciones varchar(250) collate ci
);
create unique index if not exists material_materialkey_ux on material (materialkey);
create index if not exists material_clave_ix on material (clave);

create table if not exists productos (
    productokey bigint not null,
    cve_producto varchar(150) collate ci,
    nombre varchar(250) collate ci,
    unidad char(100) collate ci,
    fraccion char(120) collate ci,
    cve_producto_cliente varchar(130) collate ci,
    almacenkey bigint,
    auxiliar varchar(150) collate ci,
    tipo varchar(20) collate ci,
    unidadt varchar(100) collate ci,
    nico varchar(5) collate ci,
    um_americana varchar(50) collate ci,
    factor_um_americana numeric(18,4),
    pesounitario double precision,
    cve_cliente varchar(15) collate ci,
    cve_pedimento varchar(2) collate ci,
    observaciones varchar(250) collate ci
);
create unique index if not exists productos_productokey_ux on productos (productokey);
create index if not exists productos_cve_producto_ix on productos (cve_producto);

create table if not exists estructuras (
    estructurakey bigint not null,
    inicio timestamp(3),
    productolink bigint,
    orden varchar(50) collate ci,
    cantidad_producida numeric(18,7),
    saldo numeric(18,7)
);
create unique index if not exists estructuras_estructurakey_ux on estructuras (estructurakey);
create index if not exists estructuras_productolink_ix on estructuras (productolink, inicio);

create table if not exists productomaterial (
    prodmatkey bigint not null,
    cve_material varchar(50) collate ci,
    cant_utilizada numeric(18,7),
    cant_mermada numeric(18,7),
    cant_desperdiciada numeric(18,7),
    productolink bigint,
    descripcion varchar(250) collate ci,
    unidad char(10) collate ci,
    vmax double precision,
    vmin double precision,
    auxiliar char(50) collate ci,
    estructuralink bigint,
    tipom varchar(10) collate ci
);
create unique index if not exists productomaterial_prodmatkey_ux on productomaterial (prodmatkey);
create index if not exists productomaterial_estructuralink_ix on productomaterial (estructuralink);

create table if not exists estructurasml (
    producto varchar(255) collate ci,
    linea bigint not null,
    padre varchar(255) collate ci,
    cve_material varchar(255) collate ci,
    cantidad double precision,
    unidad varchar(255) collate ci,
    lineapadre integer,
    importe double precision,
    moneda char(10) collate ci,
    cveproducto char(50) collate ci,
    estructuralink bigint not null,
    productolink bigint,
    revisado integer,
    merma double precision,
    desperdicio double precision,
    nivel bigint
);
create unique index if not exists estructurasml_linea_ux on estructurasml (estructuralink, linea);
-- linea holds a bill-of-materials key (productomaterial.prodmatkey), so it is as wide.
do $$
begin
    if (select format_type(atttypid, atttypmod) from pg_attribute
         where attrelid = 'dbo.estructurasml'::regclass and attname = 'linea') <> 'bigint' then
        alter table dbo.estructurasml alter column linea type bigint;
    end if;
end
$$;

-- tipomaterial holds the fixed-asset categories whole (the longest has about 330 characters).
-- The views over it are dropped here and made again by the views phase.
do $$
declare
    v_vista regclass;
begin
    if (select format_type(atttypid, atttypmod) from pg_attribute
         where attrelid = 'dbo.material'::regclass and attname = 'tipomaterial') <> 'character varying(400)' then
        for v_vista in
            select distinct r.ev_class::regclass
              from pg_depend d
              join pg_rewrite r on r.oid = d.objid
              join pg_attribute a on a.attrelid = d.refobjid and a.attnum = d.refobjsubid
             where d.classid = 'pg_rewrite'::regclass and d.refobjid = 'dbo.material'::regclass
               and a.attname = 'tipomaterial' and r.ev_class <> 'dbo.material'::regclass
        loop
            execute format('drop view if exists %s cascade', v_vista);
        end loop;
        alter table dbo.material alter column tipomaterial type varchar(400);
    end if;
end
$$;

create table if not exists proveedores (
    clave char(150) collate ci not null,
    nombre varchar(150) collate ci,
    idfiscal char(150) collate ci,
    tipone char(20) collate ci,
    programa char(50) collate ci,
    callenumero char(150) collate ci,
    codigo char(100) collate ci,
    colonia char(150) collate ci,
    entidad char(150) collate ci,
    pais char(150) collate ci,
    telefono char(25) collate ci,
    correo char(40) collate ci,
    fax char(25) collate ci,
    proveedorkey bigint,
    almacenkey bigint,
    apellidopaterno varchar(50) collate ci,
    apellidomaterno varchar(50) collate ci,
    calle varchar(150) collate ci,
    callenumerointerior integer,
    localidad char(150) collate ci,
    referencia varchar(100) collate ci,
    municipio char(150) collate ci,
    tipoidentificador varchar(50) collate ci,
    codigopostal varchar(50) collate ci,
    pkey bigint generated by default as identity not null
);
create unique index if not exists proveedores_clave_ux on proveedores (clave);
create unique index if not exists proveedores_pkey_ux on proveedores (pkey);

create table if not exists clientes (
    clave char(150) collate ci not null,
    nombre varchar(250) collate ci,
    idfiscal char(50) collate ci,
    tipone char(20) collate ci,
    programa char(20) collate ci,
    callenumero char(50) collate ci,
    codigo char(15) collate ci,
    colonia char(30) collate ci,
    entidad char(30) collate ci,
    pais char(15) collate ci,
    telefono char(25) collate ci,
    correo char(40) collate ci,
    fax char(25) collate ci,
    clientekey bigint,
    apellidopaterno varchar(50) collate ci,
    apellidomaterno varchar(50) collate ci,
    calle varchar(50) collate ci,
    callenumerointerior integer,
    localidad varchar(50) collate ci,
    referencia varchar(100) collate ci,
    municipio varchar(50) collate ci,
    tipoidentificador varchar(50) collate ci,
    codigopostal varchar(50) collate ci,
    ckey bigint generated by default as identity not null,
    almacenkey bigint
);
create unique index if not exists clientes_clave_ux on clientes (clave);
create unique index if not exists clientes_ckey_ux on clientes (ckey);

create table if not exists agentes (
    clave char(10) collate ci not null,
    nombre varchar(100) collate ci,
    domicilio varchar(150) collate ci,
    rfc char(20) collate ci,
    patente char(10) collate ci,
    domicilio2 char(60) collate ci,
    agenciaaduanal varchar(60) collate ci,
    rfcagencia varchar(50) collate ci,
    telefono varchar(50) collate ci,
    contacto varchar(100) collate ci,
    altaimportacion varchar(50) collate ci,
    altaexportacion varchar(50) collate ci,
    "proveedor/cliente" varchar(250) collate ci,
    agkey bigint generated by default as identity not null,
    curp varchar(50) collate ci
);
create unique index if not exists agentes_clave_ux on agentes (clave);
create unique index if not exists agentes_agkey_ux on agentes (agkey);

create table if not exists almacen (
    almacenkey bigint not null,
    almacen char(40) collate ci,
    descripcion varchar(50) collate ci
);
create unique index if not exists almacen_almacenkey_ux on almacen (almacenkey);
