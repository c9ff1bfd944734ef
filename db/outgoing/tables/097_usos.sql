-- Whether a material or a product is still named by an outgoing line is asked before it is deleted.
create index if not exists psalidas_clave_ix on psalidas (clave);
