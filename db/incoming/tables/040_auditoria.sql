-- The audit copies keep every column of a deleted declaration and of its lines.
alter table importacionesborradas add column if not exists multas numeric(18,4);
alter table importacionesborradas add column if not exists recargos numeric(18,4);
alter table importacionesborradas add column if not exists iva_pre numeric(18,4);
alter table importacionesborradas add column if not exists fechamodificacion timestamp(3);
alter table importacionesborradas add column if not exists fcreacion timestamp(3);
alter table importacionesborradas add column if not exists fechaentrada timestamp(3);
create index if not exists importacionesborradas_ipedimentokey_ix on importacionesborradas (ipedimentokey);

alter table partidasborradas add column if not exists aplicaa integer;
alter table partidasborradas add column if not exists incoterm varchar(5) collate ci;
alter table partidasborradas add column if not exists fraccionpermiso varchar(50) collate ci;
alter table partidasborradas add column if not exists fechamodificacion timestamp(3);
alter table partidasborradas add column if not exists unidadpedimento varchar(10) collate ci;
alter table partidasborradas add column if not exists cantidadpedimento numeric(18,4);
alter table partidasborradas add column if not exists fcreacion timestamp(3);
alter table partidasborradas add column if not exists sbm bigint;
alter table partidasborradas add column if not exists pkoriginal bigint;
alter table partidasborradas add column if not exists clavesubmaquila varchar(50) collate ci;
alter table partidasborradas add column if not exists nico varchar(10) collate ci;
alter table partidasborradas add column if not exists fpieps numeric(18,0);
alter table partidasborradas add column if not exists montoieps numeric(18,4);
alter table partidasborradas add column if not exists po varchar(50) collate ci;
alter table partidasborradas add column if not exists cantidadfactura numeric(18,7);
alter table partidasborradas add column if not exists unidadfactura varchar(10) collate ci;
create index if not exists partidasborradas_partidakey_ix on partidasborradas (partidakey);
