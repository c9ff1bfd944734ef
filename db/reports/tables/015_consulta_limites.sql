-- The largest limits a run of a user's query file may carry. The runner gives every run its
-- own (the installation's settings); dbo.consulta_usuario refuses a run whose limits pass these,
-- so a login of the runner's role cannot raise its own with a client of its own. Only the
-- administrator's role (wexa_administradores) and the design's owner change them; the query
-- role may read them. A run's time stays within an hour, whatever is written here.
create table if not exists consulta_limites (
    uno boolean not null default true constraint pk_consulta_limites primary key constraint ck_consulta_limites_uno check (uno),
    segundos_maximo integer not null,
    temporales_maximo_kb bigint not null
);
-- A company installed when the maximum was a day comes down to the hour.
update consulta_limites set segundos_maximo = 3600 where segundos_maximo > 3600;
do $$
begin
    if not exists (select 1 from pg_constraint
                    where conrelid = 'dbo.consulta_limites'::regclass and conname = 'ck_consulta_limites_segundos') then
        alter table consulta_limites
            add constraint ck_consulta_limites_segundos check (segundos_maximo between 1 and 3600);
    end if;
end
$$;
