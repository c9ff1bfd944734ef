-- The company's own schema, the case-insensitive collation every character column uses,
-- and the trigram index support of "contains" searches.
create schema if not exists dbo;

-- Case-insensitive, accent-sensitive comparison (as the firm's data has always been compared).
create collation if not exists dbo.ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

create extension if not exists pg_trgm with schema public;
