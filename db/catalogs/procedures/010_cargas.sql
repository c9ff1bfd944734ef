-- The merges of the catalogue loads: each checks every staged row of its staging table, lists
-- the refused ones in its error table and copies the good ones into the catalogue, with keys
-- reserved from the table's counter (generador_bloque). Each runs in its caller's transaction
-- under the staging table's load lock, so a load is written whole or not at all. A staged code
-- that the catalogue already has is left as the catalogue holds it.

-- Unit codes and aliases, each known text once (a code before an alias), for the loads' joins.
-- Units and division codes are plain letters and digits: they are matched in upper case under a
-- deterministic collation, which a load of many rows hashes cheaply (codes of materials and
-- products keep the case-insensitive comparison of the catalogue).
create or replace function dbo.carga_unidades()
returns table (texto text, cve_unidad varchar(5))
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select distinct on (m.texto) m.texto, m.cve_unidad
      from (select upper(rtrim(u.cve_unidad) collate "C") as texto, u.cve_unidad, 0 as orden from dbo.unidad u
            union all
            select upper(rtrim(u.alias) collate "C"), u.cve_unidad, 1 from dbo.unidad u where coalesce(length(u.alias), 0) > 0) m
     order by m.texto, m.orden, m.cve_unidad
$$;

-- Divisions and warehouses by their code, the same way.
create or replace function dbo.carga_almacenes()
returns table (texto text, almacenkey bigint)
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select distinct on (upper(rtrim(a.almacen) collate "C")) upper(rtrim(a.almacen) collate "C"), a.almacenkey
      from dbo.almacen a
     where coalesce(length(a.almacen), 0) > 0
     order by upper(rtrim(a.almacen) collate "C"), a.almacenkey
$$;

-- The plans are simple and the rows many: no JIT, and room to sort the sheet in memory.
create or replace procedure dbo.carga_materiales()
language plpgsql
set search_path = dbo, public, pg_temp
set jit = off
set work_mem = '64MB'
as $$
declare
    v_nuevos integer;
    v_primera bigint;
    v_columna text;
    v_usada boolean;
    v_unidad text;
begin
    perform dbo.carga_candado('cargamaterial');
    delete from dbo.ecargamaterial;
    -- The staging table was just filled: its size, for the plans below.
    analyze dbo.cargamaterial (cargamaterialkey);

    if to_regclass('pg_temp.carga_material_revisada') is not null then
        drop table pg_temp.carga_material_revisada;
    end if;
    -- Every staged row with what the catalogues say of it and, when refused, its reasons in a
    -- fixed order.
    create temp table carga_material_revisada on commit drop as
    select r.*,
           concat_ws(', ',
               case when coalesce(length(r.clavematerial), 0) = 0 then 'FALTA LA CLAVE DEL MATERIAL' end,
               case when coalesce(length(r.clavematerial), 0) > 0 and r.veces > 1 then 'CLAVE DUPLICADA EN LA HOJA' end,
               case when coalesce(length(r.descripcioncomercial), 0) = 0 then 'FALTA LA DESCRIPCION' end,
               case when coalesce(length(r.fraccion), 0) = 0 then 'FALTA LA FRACCION' end,
               case when r.unidad_catalogo is null then 'UNIDAD COMERCIAL NO VALIDA: ' || coalesce(r.unidadcomercial, '') end,
               case when r.unidadt_catalogo is null then 'UNIDAD TARIFA NO VALIDA: ' || coalesce(r.unidadtarifa, '') end,
               case when coalesce(length(r.division), 0) > 0 and r.almacen_catalogo is null
                    then 'DIVISION / ALMACEN NO EXISTE: ' || r.division end,
               case when coalesce(length(r.tipom), 0) > 0 and upper(r.tipom collate "C") not in ('NACIONAL', 'IMPORTADO')
                    then 'TIPO NACIONAL / IMPORTADO NO VALIDO: ' || r.tipom end) as error
      from (select c.cargamaterialkey, c.clavematerial, c.clavematerialproveedor, c.descripcioncomercial,
                   c.unidadcomercial, c.unidadtarifa, c.fraccion, c.marca, c.modelo, c.numeroserie, c.division, c.tipom,
                   c.kg, c.gr, c.ml, c.mcua, c.mcub, c.pza, c.lt, c.par, c.mi, c.jgo, c.ton, c.bar, c.grn, c.dece,
                   c.cien, c.doce, c.caja, c.botella,
                   uc.cve_unidad as unidad_catalogo, ut.cve_unidad as unidadt_catalogo, a.almacenkey as almacen_catalogo,
                   count(*) over (partition by c.clavematerial) as veces,
                   exists (select 1 from dbo.material m where m.clave = c.clavematerial) as existe
              from dbo.cargamaterial c
              left join dbo.carga_unidades() uc on uc.texto = upper(c.unidadcomercial collate "C")
              left join dbo.carga_unidades() ut on ut.texto = upper(c.unidadtarifa collate "C")
              left join dbo.carga_almacenes() a on a.texto = upper(c.division collate "C")) r;

    insert into dbo.ecargamaterial (cargamaterialkey, error)
    select c.cargamaterialkey, c.error from carga_material_revisada c where c.error <> '';

    select count(*) into v_nuevos from carga_material_revisada c where c.error = '' and not c.existe;
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('material', 'materialkey', v_nuevos);

    -- The new materials, keyed in the sheet's order.
    if to_regclass('pg_temp.carga_material_aceptada') is not null then
        drop table pg_temp.carga_material_aceptada;
    end if;
    create temp table carga_material_aceptada on commit drop as
    select c.*, v_primera - 1 + row_number() over (order by c.cargamaterialkey) as materialkey
      from carga_material_revisada c
     where c.error = '' and not c.existe;
    analyze carga_material_aceptada (materialkey);

    insert into dbo.material (materialkey, clave, claveproveedor, descripcion, fraccion, unidad, unidadt,
                              tipomaterial, tipo, tipom, almacenkey, marca, modelo, numero_serie)
    select a.materialkey, a.clavematerial, a.clavematerialproveedor, a.descripcioncomercial, a.fraccion,
           a.unidad_catalogo, a.unidadt_catalogo, 'Pendiente Asignar', 'MAT',
           coalesce(upper(nullif(a.tipom collate "C", '')), 'IMPORTADO'), a.almacen_catalogo, a.marca, a.modelo,
           a.numeroserie
      from carga_material_aceptada a;

    -- The sheet's factors of each new material: one per unit column that holds one other than the
    -- material's own unit, its unit as the catalogue writes it (the column's name when it knows
    -- none). Only the unit columns that the sheet fills are read.
    for v_columna in
        select f.columna
          from unnest(array['kg', 'gr', 'ml', 'mcua', 'mcub', 'pza', 'lt', 'par', 'mi', 'jgo', 'ton', 'bar', 'grn',
                            'dece', 'cien', 'doce', 'caja', 'botella']) with ordinality f(columna, n)
         order by f.n
    loop
        execute format('select exists (select 1 from carga_material_aceptada where %I <> 0)', v_columna) into v_usada;
        if not v_usada then
            continue;
        end if;
        select coalesce(u.cve_unidad, upper(v_columna)) into v_unidad
          from (select upper(v_columna) collate "C" as texto) f
          left join dbo.carga_unidades() u on u.texto = f.texto;
        execute format(
            'insert into dbo.factoresmp (materialkey, clave, unidad, unidadconvertir, factor)'
            ' select a.materialkey, left(a.clavematerial, 30), a.unidad_catalogo, $1, a.%1$I'
            '   from carga_material_aceptada a'
            '  where a.%1$I <> 0 and rtrim(a.unidad_catalogo) collate "C" <> $1', v_columna)
            using v_unidad;
    end loop;
end;
$$;

create or replace procedure dbo.carga_productos()
language plpgsql
set search_path = dbo, public, pg_temp
set jit = off
set work_mem = '64MB'
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('tmpproductos');
    delete from dbo.ecargaproducto;
    analyze dbo.tmpproductos (tmpproductokey);

    if to_regclass('pg_temp.carga_producto_revisada') is not null then
        drop table pg_temp.carga_producto_revisada;
    end if;
    create temp table carga_producto_revisada on commit drop as
    select r.*,
           concat_ws(', ',
               case when coalesce(length(r.cve_producto), 0) = 0 then 'FALTA LA CLAVE DEL PRODUCTO' end,
               case when coalesce(length(r.cve_producto), 0) > 0 and r.veces > 1 then 'CLAVE DUPLICADA EN LA HOJA' end,
               case when coalesce(length(r.nombre), 0) = 0 then 'FALTA LA DESCRIPCION' end,
               case when r.unidad_catalogo is null then 'UNIDAD NO VALIDA: ' || coalesce(r.unidad, '') end,
               case when coalesce(length(r.fraccion), 0) = 0 then 'FALTA LA FRACCION' end,
               case when coalesce(length(r.division), 0) > 0 and r.almacen_catalogo is null
                    then 'DIVISION / ALMACEN NO EXISTE: ' || r.division end) as error
      from (select t.*, u.cve_unidad as unidad_catalogo, a.almacenkey as almacen_catalogo,
                   count(*) over (partition by t.cve_producto) as veces,
                   exists (select 1 from dbo.productos p where p.cve_producto = t.cve_producto) as existe
              from dbo.tmpproductos t
              left join dbo.carga_unidades() u on u.texto = upper(t.unidad collate "C")
              left join dbo.carga_almacenes() a on a.texto = upper(t.division collate "C")) r;

    insert into dbo.ecargaproducto (cargaproductokey, error)
    select t.tmpproductokey, t.error from carga_producto_revisada t where t.error <> '';

    select count(*) into v_nuevos from carga_producto_revisada t where t.error = '' and not t.existe;
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('productos', 'productokey', v_nuevos);
    insert into dbo.productos (productokey, cve_producto, nombre, unidad, fraccion, cve_producto_cliente, almacenkey, auxiliar)
    select v_primera - 1 + row_number() over (order by t.tmpproductokey), t.cve_producto, t.nombre,
           t.unidad_catalogo, t.fraccion, t.cve_producto_cliente, t.almacen_catalogo, t.auxiliar
      from carga_producto_revisada t
     where t.error = '' and not t.existe;
end;
$$;

-- Suppliers and customers load alike: empty codes, codes the sheet repeats and empty tax ids
-- are listed; the other rows whose code is new are added with the listed columns, keyed in code
-- order. The names are the two procedures' below, never a user's.
create or replace procedure dbo.carga_partes(p_carga text, p_llave text, p_errores text, p_catalogo text,
                                             p_llave_catalogo text, p_columnas text[])
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
    v_columnas text;
    v_valores text;
begin
    select string_agg(format('%I', c), ', '), string_agg(format('t.%I', c), ', ')
      into v_columnas, v_valores
      from unnest(p_columnas) c;
    perform dbo.carga_candado(p_carga);
    execute format('delete from dbo.%I', p_errores);
    execute format($q$insert into dbo.%1$I (tmpkey, error, clave)
                      select t.%3$I, 'EXISTEN CLAVES VACIAS', '' from dbo.%2$I t
                       where coalesce(length(t.clave), 0) = 0$q$, p_errores, p_carga, p_llave);
    execute format($q$insert into dbo.%1$I (tmpkey, error, clave)
                      select t.%3$I, 'EXISTEN CLAVES DUPLICADAS', t.clave
                        from (select t.*, count(*) over (partition by t.clave) as veces from dbo.%2$I t
                               where coalesce(length(t.clave), 0) > 0) t
                       where t.veces > 1$q$, p_errores, p_carga, p_llave);
    execute format($q$insert into dbo.%1$I (tmpkey, error, clave)
                      select t.%3$I, 'EL ID FISCAL NO PUEDE IR VACIO', t.clave from dbo.%2$I t
                       where coalesce(length(t.idfiscal), 0) = 0$q$, p_errores, p_carga, p_llave);

    execute format($q$select count(*) from dbo.%2$I t
                       where not exists (select 1 from dbo.%1$I e where e.tmpkey = t.%3$I)
                         and not exists (select 1 from dbo.%4$I p where p.clave = t.clave)$q$,
                   p_errores, p_carga, p_llave, p_catalogo)
        into v_nuevos;
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque(p_catalogo, p_llave_catalogo, v_nuevos);
    execute format($q$insert into dbo.%4$I (%5$I, %6$s)
                      select $1 - 1 + row_number() over (order by t.clave), %7$s
                        from dbo.%2$I t
                       where not exists (select 1 from dbo.%1$I e where e.tmpkey = t.%3$I)
                         and not exists (select 1 from dbo.%4$I p where p.clave = t.clave)$q$,
                   p_errores, p_carga, p_llave, p_catalogo, p_llave_catalogo, v_columnas, v_valores)
        using v_primera;
end;
$$;

create or replace procedure dbo.cargaproveedores()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    call dbo.carga_partes('tmpproveedores', 'tmpproveedorkey', 'ecargaproveedores', 'proveedores', 'proveedorkey',
                          array['clave', 'nombre', 'idfiscal', 'tipone', 'programa', 'callenumero', 'codigo', 'colonia',
                                'entidad', 'pais', 'telefono', 'correo', 'fax', 'almacenkey', 'apellidopaterno',
                                'apellidomaterno', 'calle', 'callenumerointerior', 'localidad', 'referencia',
                                'municipio', 'tipoidentificador', 'codigopostal']);
end;
$$;

create or replace procedure dbo.cargaclientes()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    call dbo.carga_partes('tmpclientes', 'tmpclientekey', 'ecargaclientes', 'clientes', 'clientekey',
                          array['clave', 'nombre', 'idfiscal', 'tipone', 'programa', 'callenumero', 'codigo', 'colonia',
                                'entidad', 'pais', 'telefono', 'correo', 'fax', 'apellidopaterno', 'apellidomaterno',
                                'calle', 'callenumerointerior', 'localidad', 'referencia', 'municipio',
                                'tipoidentificador', 'codigopostal']);
end;
$$;

-- Brokers are keyed by their code; their licence number (patente) has four characters.
create or replace procedure dbo.cargaagentes()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('tmpagentes');
    delete from dbo.ecargaagentes;
    insert into dbo.ecargaagentes (tmpkey, error, clave)
    select t.agentekey, 'EXISTEN CLAVES VACIAS', '' from dbo.tmpagentes t where coalesce(t.clave, '') = '';
    insert into dbo.ecargaagentes (tmpkey, error, clave)
    select t.agentekey, 'LA PATENTE NO PUEDE ESTAR VACIA', t.clave from dbo.tmpagentes t
     where coalesce(t.patente, '') = '';
    insert into dbo.ecargaagentes (tmpkey, error, clave)
    select t.agentekey, 'la longitud de la patente es erronea', t.clave from dbo.tmpagentes t
     where length(t.patente) <> 4;
    insert into dbo.ecargaagentes (tmpkey, error, clave)
    select t.agentekey, 'EXISTEN CLAVES DUPLICADAS', t.clave
      from (select t.*, count(*) over (partition by t.clave) as veces from dbo.tmpagentes t
             where coalesce(t.clave, '') <> '') t
     where t.veces > 1;
    insert into dbo.agentes (clave, nombre, domicilio, rfc, patente)
    select t.clave, t.nombre, t.domicilio, t.rfc, t.patente
      from dbo.tmpagentes t
     where not exists (select 1 from dbo.ecargaagentes e where e.tmpkey = t.agentekey)
       and not exists (select 1 from dbo.agentes a where a.clave = t.clave);
end;
$$;
