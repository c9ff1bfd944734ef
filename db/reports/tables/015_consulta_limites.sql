-- The largest limits a run of a user's query file may carry. The runner gives every run its
-- own (the installation's settings); dbo.consulta_usuario refuses a run whose limits pass these,
-- so a login of the runner's role cannot raise its own with a client of its own. Only the
-- owner of the design changes them; the query role may read them.
create table if not exists consulta_limites (
    uno boolean not null default true constraint pk_consulta_limites primary key constraint ck_consulta_limites_uno check (uno),
    segundos_maximo integer not null,
    temporales_maximo_kb bigint not null
);
