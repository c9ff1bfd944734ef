-- 'SI' when the quick capture's part-number detail holds rows of the declaration, else 'NO'.
create or replace function dbo.existeinp(p_pedimento varchar)
returns varchar(2)
language sql stable
as $$
    select case when exists (select 1 from dbo.i_detallenp d where d.pedimento = p_pedimento)
                then 'SI' else 'NO' end;
$$;

-- A staged text that holds a number (an item sequence, a form of payment), or null.
create or replace function dbo.i_numero(p_texto text)
returns numeric
language sql immutable
as $$
    select case when btrim(p_texto) collate "C" ~ '^-?[0-9]+(\.[0-9]+)?$' then btrim(p_texto)::numeric end
$$;
