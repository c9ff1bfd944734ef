-- The key counters are sequences (db/shell/functions/generador.sql); creating one waits on this
-- table, which holds no rows.
create table if not exists generadores_alta (
    tabla char(40) collate ci
);
