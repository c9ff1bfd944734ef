-- Whether a material is consumed by some bill of materials.
create or replace function tiene_boom(p_material varchar) returns varchar
language sql stable as $$
    select case when exists (select 1 from productomaterial pm where pm.cve_material = p_material) then 'SI' else 'NO' end
$$;

-- The description of a declaration's key as the company's single-window schema (named by the
-- company data) holds it; empty when that schema, its header view or the declaration is missing.
create or replace function descripcion_tipo_pedimento(p_pedimento varchar) returns varchar
language plpgsql stable as $$
declare
    v_esquema text;
    v_texto varchar;
begin
    select lower(trim(basevucem)) into v_esquema from datosgenerales limit 1;
    if coalesce(v_esquema, '') = '' or to_regclass(format('%I.v_encabezado', v_esquema)) is null then
        return '';
    end if;
    execute format('select "descripcion de la clave pedimento" from %I.v_encabezado where pedimentoarmado = $1 limit 1',
                   v_esquema)
       into v_texto using trim(p_pedimento);
    return coalesce(v_texto, '');
end
$$;
