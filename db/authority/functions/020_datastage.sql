-- The authority's files hold numbers and dates as text. An empty text is no value; a number may
-- group its whole part in thousands with commas (1,234.50); a date may be written yyyy-mm-dd or
-- yyyy.mm.dd, with or without its time. Anything else is refused with the server's own text, so a
-- load never stores a value it could not read (the archive loads refuse it first, by its row).
create or replace function dbo.texto_numero(p_texto text) returns numeric
language sql immutable as $$
    select case when strpos(p_texto collate "C", ',') = 0 then nullif(btrim(p_texto collate "C"), '')::numeric
                when btrim(p_texto collate "C") ~ '^[+-]?[0-9]{1,3}(,[0-9]{3})+(\.[0-9]*)?$'
                then replace(btrim(p_texto collate "C"), ',', '')::numeric
                else btrim(p_texto collate "C")::numeric end
$$;

create or replace function dbo.texto_fecha(p_texto text) returns timestamp(3)
language sql immutable as $$
    select case when btrim(p_texto collate "C") ~ '^[0-9]{4}\.[0-9]{1,2}\.[0-9]{1,2}'
                then (translate(split_part(btrim(p_texto collate "C"), ' ', 1), '.', '-')
                      || substr(btrim(p_texto collate "C"), length(split_part(btrim(p_texto collate "C"), ' ', 1)) + 1))::timestamp(3)
                else nullif(btrim(p_texto collate "C"), '')::timestamp(3) end
$$;
