-- Users, the screens known to the permission system and their grants.

create table if not exists usuarios (
    userid char(15) collate ci not null,
    clave varchar(200) collate ci,
    nombre char(50) collate ci,
    plantalink char(20) collate ci,
    privilegios integer,
    conectados smallint,
    sendmessage char(70) collate ci,
    nuevomensaje smallint
);
create unique index if not exists usuarios_userid_ux on usuarios (userid);

create table if not exists pantallas (
    idpantalla varchar(50) collate ci not null,
    descripcion varchar(150) collate ci not null
);
create unique index if not exists pantallas_idpantalla_ux on pantallas (idpantalla);

create table if not exists pantallausuario (
    idusuario varchar(50) collate ci not null,
    idpantalla varchar(50) collate ci not null,
    idpantallausuario bigint not null
);
create unique index if not exists pantallausuario_idpantallausuario_ux on pantallausuario (idpantallausuario);
create index if not exists pantallausuario_idusuario_ix on pantallausuario (idusuario, idpantalla);

-- The program user signed in on each server connection (dbo.acceso_usuario): the functions that
-- administer users and grants ask it who is working there. A row holds the connection's process
-- and the digest of a random mark that only that connection keeps (in the setting wexa.sesion),
-- so a later connection that is given the same process number is not signed in. Only the
-- design's owner reads or writes it, through those functions.
create table if not exists acceso_sesiones (
    pid integer not null,
    testigo bytea not null,
    userid char(15) collate ci not null,
    desde timestamptz not null default now()
);
create unique index if not exists acceso_sesiones_pid_ux on acceso_sesiones (pid);
