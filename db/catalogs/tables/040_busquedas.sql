-- The materials and products catalogues open over tens of thousands of rows: the list is read
-- through (tipo, clave), a structure's lines through their product, and the "contains" searches
-- of the grids' filter rows through trigram indexes, written as the filter row writes them.
create index if not exists material_tipo_clave_ix on material (tipo, clave);
create index if not exists material_clave_trgm_ix
    on material using gin ((clave::text collate "und-x-icu") gin_trgm_ops);
create index if not exists material_descripcion_trgm_ix
    on material using gin ((descripcion::text collate "und-x-icu") gin_trgm_ops);
create index if not exists material_claveproveedor_trgm_ix
    on material using gin ((claveproveedor::text collate "und-x-icu") gin_trgm_ops);
create index if not exists material_fraccion_trgm_ix
    on material using gin ((fraccion::text collate "und-x-icu") gin_trgm_ops);
create index if not exists productos_cve_producto_trgm_ix
    on productos using gin ((cve_producto::text collate "und-x-icu") gin_trgm_ops);
create index if not exists productos_nombre_trgm_ix
    on productos using gin ((nombre::text collate "und-x-icu") gin_trgm_ops);
create index if not exists productomaterial_productolink_ix on productomaterial (productolink);
create index if not exists alternativo_productokey_ix on alternativo (productokey);
