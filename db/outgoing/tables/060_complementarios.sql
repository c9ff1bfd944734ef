-- Complementary declarations (key CT) and their item lines.

create table if not exists complementario (
    complementariokey bigint not null,
    aduana varchar(10) collate ci,
    patente varchar(10) collate ci,
    documento varchar(30) collate ci,
    fechapago timestamp(3),
    cve_pedimento varchar(5) collate ci,
    paisdestino varchar(10) collate ci,
    dta numeric(18,4),
    fechaoriginal timestamp(3),
    fechaimpeuacan timestamp(3),
    prv numeric(18,4),
    i303 numeric(18,4),
    pedimentooriginal varchar(30) collate ci,
    pedimentoeuacan varchar(30) collate ci,
    cve_pedimento_original varchar(5) collate ci,
    r1documento varchar(30) collate ci,
    pruebasuficiente varchar(50) collate ci
);
create unique index if not exists complementario_complementariokey_ux on complementario (complementariokey);
create index if not exists complementario_fechapago_ix on complementario (fechapago);
create index if not exists complementario_documento_ix on complementario (documento);

create table if not exists detalle_complementario (
    detalle_complementariokey bigint not null,
    complementariolink bigint,
    sec integer,
    fraccion varchar(15) collate ci,
    valormercancianoorig numeric(18,4),
    montoigi numeric(18,4),
    totalaraneuacan numeric(18,4),
    montoexento numeric(18,4),
    umt varchar(10) collate ci,
    cantumt numeric(18,4),
    fracceuacan varchar(15) collate ci,
    tasaeuacan numeric(18,6),
    araneuacan numeric(18,4),
    fp integer,
    importe numeric(18,4)
);
create unique index if not exists detalle_complementario_key_ux on detalle_complementario (detalle_complementariokey);
create index if not exists detalle_complementario_link_ix on detalle_complementario (complementariolink, sec);
