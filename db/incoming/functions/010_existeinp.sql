-- 'SI' when the quick capture's part-number detail holds rows of the declaration, else 'NO'.
create or replace function dbo.existeinp(p_pedimento varchar)
returns varchar(2)
language sql stable
as $$
    select case when exists (select 1 from dbo.i_detallenp d where d.pedimento = p_pedimento)
                then 'SI' else 'NO' end;
$$;
