-- The company's own schema, the case-insensitive collation every character column uses,
-- the trigram index support of "contains" searches and the accent folding of unaccent.
create schema if not exists dbo;

-- Case-insensitive, accent-sensitive comparison (as the firm's data has always been compared).
create collation if not exists dbo.ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

create extension if not exists pg_trgm with schema public;
-- Operation types typed with or without accents ("Importación", "IMPORTACION") compare alike.
create extension if not exists unaccent with schema public;
