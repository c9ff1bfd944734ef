-- The pattern of a "contains" search: the typed text matched literally anywhere, its own
-- wildcard characters taken as text. Used as: col::text collate "und-x-icu" ilike dbo.patron_contiene(:texto)
create or replace function dbo.patron_contiene(p_texto text)
returns text
language sql immutable
as $$
    select '%' || replace(replace(replace(coalesce(p_texto, '') collate "C", '\', '\\'), '%', '\%'), '_', '\_') || '%';
$$;
