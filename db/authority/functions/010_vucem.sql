-- A number the VUCEM data holds as text: blanks around it ignored, an empty text is no number.
create or replace function dbo.numero_vucem(p_texto text) returns numeric
language sql immutable as $$
    select nullif(btrim(p_texto collate "C"), '')::numeric
$$;
