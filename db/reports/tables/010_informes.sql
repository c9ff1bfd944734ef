-- Work tables that report procedures fill per run. Each row carries the backend of the
-- connection whose screen asked for it (sesion), so one user's run never replaces the rows
-- another is reading; a run first removes its own rows and those of sessions that are gone.

create table if not exists informeestructuras (
    sesion integer not null,
    codigoproducto varchar(150) collate ci,
    descripcionproducto varchar(250) collate ci,
    unidadmedida varchar(100) collate ci,
    fechainicio timestamp(3),
    codigomp varchar(50) collate ci,
    cantidadincorporada numeric(18,8),
    cantidadmermada numeric(18,8),
    cantidaddesperdiciada numeric(18,8),
    codigoa24 bigint,
    descripcionmp varchar(250) collate ci,
    unidadmp varchar(10) collate ci,
    fraccionmp varchar(10) collate ci,
    ultimasalida timestamp(3),
    fechafin timestamp(3),
    prodmatkey bigint,
    estructurakey bigint
);
create index if not exists informeestructuras_sesion_ix on informeestructuras (sesion, codigoa24, codigoproducto, fechainicio);
