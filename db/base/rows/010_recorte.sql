-- Every table of the design trims its varchar columns (db/base/functions/010_recorte.sql).
select dbo.textos_recortar_todas();
