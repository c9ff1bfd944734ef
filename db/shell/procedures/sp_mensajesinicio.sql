-- Refreshes the start messages. A company database may carry its own body for it (messages of
-- its own processes); the installed one keeps whatever rows the company has put there.
create or replace procedure dbo.sp_mensajesinicio()
language plpgsql
as $$
begin
    perform 1 from dbo.mensajesinicio limit 1;
end;
$$;
