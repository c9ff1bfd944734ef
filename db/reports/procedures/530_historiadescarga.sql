-- The discharge histories of the reports, built as the declaration's own history is
-- (db/discharges/procedures/060_historiadescargasp.sql).

-- The history of the declarations of a period, of the lines whose part number contains the code.
create or replace procedure dbo.historiadescargasf(desde timestamp, hasta timestamp, codigo varchar(50),
                                                   sesion integer default pg_backend_pid())
language plpgsql
as $$
begin
    call dbo.historiadescarga_llenar('F', null, historiadescargasf.desde, historiadescargasf.hasta,
                                     historiadescargasf.codigo, historiadescargasf.sesion);
end;
$$;

-- The whole history: every line of every declaration and its discharges.
create or replace procedure dbo.historiadescargas(sesion integer default pg_backend_pid())
language plpgsql
as $$
begin
    call dbo.historiadescarga_llenar('T', null, null, null, null, historiadescargas.sesion);
end;
$$;
