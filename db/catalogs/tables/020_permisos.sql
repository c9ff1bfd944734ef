-- Import permits and what each covers: which quantity of which tariff item in which unit.
create table if not exists permisos (
    permisokey bigint not null,
    numerodepermiso varchar(50) collate ci,
    fechaexpedicion timestamp(3),
    numerosolicitud varchar(50) collate ci,
    numeroformato varchar(50) collate ci,
    permisovalidodesde timestamp(3),
    permisovalidohasta timestamp(3)
);
create unique index if not exists permisos_permisokey_ux on permisos (permisokey);

create table if not exists detallepermiso (
    detallepermisokey bigint not null,
    permisokey bigint,
    linea integer,
    cantidad double precision,
    unidad varchar(10) collate ci,
    descripcion varchar(250) collate ci,
    fraccion varchar(15) collate ci,
    preciounitusd double precision,
    total double precision
);
create unique index if not exists detallepermiso_detallepermisokey_ux on detallepermiso (detallepermisokey);
create index if not exists detallepermiso_permisokey_ix on detallepermiso (permisokey);
