-- A catalogue row that other rows name (by code, or a warehouse by its key) is not deleted while
-- they name it: the delete is refused with where the row is used, and the statement changes
-- nothing. The rows that belong to a catalogue row (a material's factors and dismantling lists, a
-- product's bills of materials and factors) go with it instead, through their foreign keys.
--
-- Each usos_* function lists, for one code, the places that still name it, or gives null.

-- Materials and products share their codes' places: a bill of materials or an outgoing line
-- names either by its code.
create or replace function dbo.usos_articulo(p_codigo text)
returns text
language sql stable
as $$
    select nullif(concat_ws(', ',
        case when exists (select 1 from dbo.productomaterial x where x.cve_material = p_codigo)
             then 'listas de materiales' end,
        case when exists (select 1 from dbo.alternativo x where x.clave = p_codigo) then 'codigos alternativos' end,
        case when exists (select 1 from dbo.materialdesensamble x where x.clave = p_codigo)
             then 'listados de desensamble' end,
        case when exists (select 1 from dbo.partidas x where x.clave = p_codigo) then 'partidas de importacion' end,
        case when exists (select 1 from dbo.psalidas x where x.clave = p_codigo) then 'partidas de salida' end,
        case when exists (select 1 from dbo.partidas x join dbo.descarga d on d.pentradalink = x.partidakey
                           where x.clave = p_codigo)
               or exists (select 1 from dbo.psalidas x join dbo.descarga d on d.psalidalink = x.psalidakey
                           where x.clave = p_codigo)
               or exists (select 1 from dbo.dirigido x where x.clave = p_codigo) then 'descargos' end), '')
$$;

create or replace function dbo.usos_proveedor(p_codigo text)
returns text
language sql stable
as $$
    select nullif(concat_ws(', ',
        case when exists (select 1 from dbo.importaciones x where x.cveproveedor = p_codigo)
             then 'pedimentos de importacion' end,
        case when exists (select 1 from dbo.partidas x where x.proveedor = p_codigo) then 'partidas de importacion' end,
        case when exists (select 1 from dbo.psalidas x where x.codproveedor = p_codigo) then 'partidas de salida' end), '')
$$;

create or replace function dbo.usos_cliente(p_codigo text)
returns text
language sql stable
as $$
    select nullif(concat_ws(', ',
        case when exists (select 1 from dbo.productos x where x.cve_cliente = p_codigo) then 'productos' end,
        case when exists (select 1 from dbo.salidas x where x.cve_cliente = p_codigo) then 'pedimentos de salida' end,
        case when exists (select 1 from dbo.psalidas x where x.cve_cliente = p_codigo) then 'partidas de salida' end), '')
$$;

-- Documents name their broker by its patent.
create or replace function dbo.usos_agente(p_patente text)
returns text
language sql stable
as $$
    select nullif(concat_ws(', ',
        case when exists (select 1 from dbo.importaciones x where x.patente = p_patente)
             then 'pedimentos de importacion' end,
        case when exists (select 1 from dbo.salidas x where x.agente = p_patente) then 'pedimentos de salida' end), '')
$$;

create or replace function dbo.usos_unidad(p_codigo text)
returns text
language sql stable
as $$
    select nullif(concat_ws(', ',
        case when exists (select 1 from dbo.material x where p_codigo in (x.unidad, x.unidadt)) then 'materiales' end,
        case when exists (select 1 from dbo.productos x where p_codigo in (x.unidad, x.unidadt)) then 'productos' end,
        case when exists (select 1 from dbo.productomaterial x where x.unidad = p_codigo) then 'listas de materiales' end,
        case when exists (select 1 from dbo.factoresmp x where p_codigo in (x.unidad, x.unidadconvertir))
               or exists (select 1 from dbo.factoresprod x where p_codigo in (x.unidad, x.unidadconvertir))
             then 'factores de conversion' end,
        case when exists (select 1 from dbo.partidas x where p_codigo in (x.unidad, x.unidadt))
             then 'partidas de importacion' end,
        case when exists (select 1 from dbo.psalidas x where p_codigo in (x.unidad, x.unidadt))
             then 'partidas de salida' end,
        case when exists (select 1 from dbo.detallepermiso x where x.unidad = p_codigo) then 'permisos' end), '')
$$;

create or replace function dbo.usos_almacen(p_almacenkey text)
returns text
language sql stable
as $$
    select nullif(concat_ws(', ',
        case when exists (select 1 from dbo.material x where x.almacenkey = p_almacenkey::bigint) then 'materiales' end,
        case when exists (select 1 from dbo.productos x where x.almacenkey = p_almacenkey::bigint) then 'productos' end,
        case when exists (select 1 from dbo.proveedores x where x.almacenkey = p_almacenkey::bigint) then 'proveedores' end,
        case when exists (select 1 from dbo.clientes x where x.almacenkey = p_almacenkey::bigint) then 'clientes' end,
        case when exists (select 1 from dbo.importaciones x where x.almacenkey = p_almacenkey::bigint)
             then 'pedimentos de importacion' end,
        case when exists (select 1 from dbo.partidas x where x.almacenkey = p_almacenkey::bigint)
             then 'partidas de importacion' end,
        case when exists (select 1 from dbo.salidas x where x.almacenkey = p_almacenkey::bigint)
             then 'pedimentos de salida' end,
        case when exists (select 1 from dbo.psalidas x where x.almacenkey = p_almacenkey::bigint)
             then 'partidas de salida' end), '')
$$;

create or replace function dbo.usos_categoria(p_codigo text)
returns text
language sql stable
as $$
    select case when exists (select 1 from dbo.partidas x where x.categoria = p_codigo) then 'partidas de importacion' end
$$;

create or replace function dbo.usos_tipomaterial(p_codigo text)
returns text
language sql stable
as $$
    select case when exists (select 1 from dbo.material x where x.tipomaterial = p_codigo) then 'materiales' end
$$;

-- After each delete statement, over the rows it deleted (so that a statement deleting several
-- rows is judged on what it leaves, and a catalogue emptied at once is checked in one query
-- rather than in two per row). The trigger's arguments: what the row is ("El material"), the
-- column the other rows name it by, its usos_* function, and the column the message shows (the
-- compared one when not given). A code another row of the catalogue still has is not orphaned.
create or replace function dbo.negar_borrado_en_uso()
returns trigger
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_fila jsonb;
    v_usos text;
    v_que text := tg_argv[0];
begin
    -- The first deleted row, in the order of the delete, whose code no row left has and other
    -- rows still name.
    execute format(
        'select to_jsonb(b), u.usos'
        '  from borradas b'
        '  cross join lateral (select rtrim(b.%1$I::text) as codigo) c'
        '  cross join lateral (select dbo.%4$I(c.codigo) as usos) u'
        ' where c.codigo <> '''''
        '   and not exists (select 1 from %2$I.%3$I t where t.%1$I::text = c.codigo)'
        '   and u.usos is not null'
        ' limit 1',
        tg_argv[1], tg_table_schema, tg_table_name, tg_argv[2])
       into v_fila, v_usos;
    if v_usos is null then
        return null;
    end if;
    if tg_table_name = 'material' and rtrim(v_fila ->> 'tipo') = 'AF' then
        v_que := 'El activo fijo';
    end if;
    raise exception using
        errcode = 'restrict_violation',
        message = format('%s %s no se puede borrar: se usa en %s.', v_que,
                         rtrim(v_fila ->> coalesce(tg_argv[3], tg_argv[1])), v_usos);
end;
$$;

create or replace trigger en_uso after delete on dbo.material referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('El material', 'clave', 'usos_articulo');
create or replace trigger en_uso after delete on dbo.productos referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('El producto', 'cve_producto', 'usos_articulo');
create or replace trigger en_uso after delete on dbo.proveedores referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('El proveedor', 'clave', 'usos_proveedor');
create or replace trigger en_uso after delete on dbo.clientes referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('El cliente', 'clave', 'usos_cliente');
create or replace trigger en_uso after delete on dbo.agentes referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('El agente aduanal', 'patente', 'usos_agente', 'clave');
create or replace trigger en_uso after delete on dbo.unidad referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('La unidad', 'cve_unidad', 'usos_unidad');
create or replace trigger en_uso after delete on dbo.almacen referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('La division/almacen', 'almacenkey', 'usos_almacen', 'almacen');
create or replace trigger en_uso after delete on dbo.categorias referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('La categoria', 'categoria', 'usos_categoria');
create or replace trigger en_uso after delete on dbo.tipomaterial referencing old table as borradas
    for each statement execute function dbo.negar_borrado_en_uso('El tipo de material', 'tipomaterial', 'usos_tipomaterial');
