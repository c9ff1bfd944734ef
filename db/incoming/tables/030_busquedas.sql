-- What the declaration screens need to stay fast on a full company: the period list and the
-- headers of a month are read through (tipooper, fecha); the "contains" searches through
-- trigram indexes on the searched columns, as the searches write them.
create index if not exists importaciones_tipooper_fecha_ix on importaciones (tipooper, fecha);
-- The reports list the declarations' lines in date and number order, and stream them so.
create index if not exists importaciones_fecha_numero_ix on importaciones (fecha, numero_ped);
create index if not exists importaciones_numero_ped_trgm_ix
    on importaciones using gin ((numero_ped::text collate "und-x-icu") gin_trgm_ops);
create index if not exists partidas_factura_trgm_ix
    on partidas using gin ((factura::text collate "und-x-icu") gin_trgm_ops);
create index if not exists partidas_descripcion_trgm_ix
    on partidas using gin ((descripcion::text collate "und-x-icu") gin_trgm_ops);
create index if not exists partidas_fraccion_trgm_ix
    on partidas using gin ((fraccion::text collate "und-x-icu") gin_trgm_ops);
create index if not exists rectificacionimport_pedimento_trgm_ix
    on rectificacionimport using gin ((pedimento::text collate "und-x-icu") gin_trgm_ops);
