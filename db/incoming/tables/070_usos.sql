-- Whether a material is still named by an incoming line is asked before it is deleted.
create index if not exists partidas_clave_ix on partidas (clave);
