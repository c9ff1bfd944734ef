-- The firm's permits under the eighth rule (regla octava), offered as the permit of a
-- fixed-asset import.
create table if not exists reglaoctava (
    reglaoctavakey bigint not null,
    numerodepermiso varchar(15) collate ci not null,
    fraccion varchar(10) collate ci,
    descripcion varchar(250) collate ci,
    fechainicio timestamp(3),
    fechafin timestamp(3)
);
create unique index if not exists reglaoctava_reglaoctavakey_ux on reglaoctava (reglaoctavakey);
