-- The merges of the catalogue loads: each checks every staged row of its staging table, lists
-- the refused ones in its error table and copies the good ones into the catalogue, with keys
-- reserved from the table's counter (generador_bloque). Each runs in its caller's transaction
-- under the staging table's load lock, so a load is written whole or not at all. A staged code
-- that the catalogue already has is left as the catalogue holds it.

-- Unit codes and aliases, each known text once (a code before an alias), for the loads' joins.
create or replace function dbo.carga_unidades()
returns table (texto varchar(5), cve_unidad varchar(5))
language sql stable
set search_path = dbo, public, pg_temp
as $$
    select distinct on (m.texto) m.texto, m.cve_unidad
      from (select u.cve_unidad as texto, u.cve_unidad, 0 as orden from dbo.unidad u
            union all
            select u.alias, u.cve_unidad, 1 from dbo.unidad u where coalesce(u.alias, '') <> '') m
     order by m.texto, m.orden, m.cve_unidad
$$;

create or replace procedure dbo.carga_materiales()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('cargamaterial');
    delete from dbo.ecargamaterial;

    drop table if exists pg_temp.carga_material_revisada;
    create temp table carga_material_revisada on commit drop as
    select c.*, uc.cve_unidad as unidad_catalogo, ut.cve_unidad as unidadt_catalogo, a.almacenkey as almacen_catalogo,
           count(*) over (partition by c.clavematerial) as veces,
           exists (select 1 from dbo.material m where m.clave = c.clavematerial) as existe
      from dbo.cargamaterial c
      left join dbo.carga_unidades() uc on uc.texto = c.unidadcomercial
      left join dbo.carga_unidades() ut on ut.texto = c.unidadtarifa
      left join lateral (select a.almacenkey from dbo.almacen a where a.almacen = c.division
                          order by a.almacenkey limit 1) a on true;

    -- One error row per refused staged row, its reasons in a fixed order.
    insert into dbo.ecargamaterial (cargamaterialkey, error)
    select r.cargamaterialkey, r.error
      from (select c.cargamaterialkey,
                   concat_ws(', ',
                       case when coalesce(c.clavematerial, '') = '' then 'FALTA LA CLAVE DEL MATERIAL' end,
                       case when coalesce(c.clavematerial, '') <> '' and c.veces > 1 then 'CLAVE DUPLICADA EN LA HOJA' end,
                       case when coalesce(c.descripcioncomercial, '') = '' then 'FALTA LA DESCRIPCION' end,
                       case when coalesce(c.fraccion, '') = '' then 'FALTA LA FRACCION' end,
                       case when c.unidad_catalogo is null
                            then 'UNIDAD COMERCIAL NO VALIDA: ' || coalesce(c.unidadcomercial, '') end,
                       case when c.unidadt_catalogo is null
                            then 'UNIDAD TARIFA NO VALIDA: ' || coalesce(c.unidadtarifa, '') end,
                       case when coalesce(c.division, '') <> '' and c.almacen_catalogo is null
                            then 'DIVISION / ALMACEN NO EXISTE: ' || c.division end,
                       case when coalesce(c.tipom, '') <> '' and upper(c.tipom) not in ('NACIONAL', 'IMPORTADO')
                            then 'TIPO NACIONAL / IMPORTADO NO VALIDO: ' || c.tipom end) as error
              from carga_material_revisada c) r
     where r.error <> '';

    select count(*) into v_nuevos
      from carga_material_revisada c
     where not c.existe
       and not exists (select 1 from dbo.ecargamaterial e where e.cargamaterialkey = c.cargamaterialkey);
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('material', 'materialkey', v_nuevos);

    with aceptados as (
        select c.*, v_primera - 1 + row_number() over (order by c.clavematerial, c.cargamaterialkey) as materialkey
          from carga_material_revisada c
         where not c.existe
           and not exists (select 1 from dbo.ecargamaterial e where e.cargamaterialkey = c.cargamaterialkey)
    ), nuevos as (
        insert into dbo.material (materialkey, clave, claveproveedor, descripcion, fraccion, unidad, unidadt,
                                  tipomaterial, tipo, tipom, almacenkey, marca, modelo, numero_serie)
        select a.materialkey, a.clavematerial, a.clavematerialproveedor, a.descripcioncomercial, a.fraccion,
               a.unidad_catalogo, a.unidadt_catalogo, 'Pendiente Asignar', 'MAT',
               coalesce(upper(nullif(a.tipom, '')), 'IMPORTADO'), a.almacen_catalogo, a.marca, a.modelo, a.numeroserie
          from aceptados a
        returning materialkey
    )
    -- The sheet's factors of each new material, one per unit column that holds one.
    insert into dbo.factoresmp (materialkey, clave, unidad, unidadconvertir, factor)
    select a.materialkey, left(a.clavematerial, 30), a.unidad_catalogo, coalesce(u.cve_unidad, f.unidad), f.factor
      from aceptados a
      join nuevos n on n.materialkey = a.materialkey
     cross join lateral (values ('KG', a.kg), ('GR', a.gr), ('ML', a.ml), ('MCUA', a.mcua), ('MCUB', a.mcub),
                                ('PZA', a.pza), ('LT', a.lt), ('PAR', a.par), ('MI', a.mi), ('JGO', a.jgo),
                                ('TON', a.ton), ('BAR', a.bar), ('GRN', a.grn), ('DECE', a.dece), ('CIEN', a.cien),
                                ('DOCE', a.doce), ('CAJA', a.caja), ('BOTELLA', a.botella)) f(unidad, factor)
      left join dbo.carga_unidades() u on u.texto = f.unidad
     where f.factor is not null and f.factor <> 0
       and coalesce(u.cve_unidad, f.unidad) <> a.unidad_catalogo;
end;
$$;

create or replace procedure dbo.carga_productos()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('tmpproductos');
    delete from dbo.ecargaproducto;

    drop table if exists pg_temp.carga_producto_revisada;
    create temp table carga_producto_revisada on commit drop as
    select t.*, u.cve_unidad as unidad_catalogo, a.almacenkey as almacen_catalogo,
           count(*) over (partition by t.cve_producto) as veces,
           exists (select 1 from dbo.productos p where p.cve_producto = t.cve_producto) as existe
      from dbo.tmpproductos t
      left join dbo.carga_unidades() u on u.texto = t.unidad
      left join lateral (select a.almacenkey from dbo.almacen a where a.almacen = t.division
                          order by a.almacenkey limit 1) a on true;

    insert into dbo.ecargaproducto (cargaproductokey, error)
    select r.tmpproductokey, r.error
      from (select t.tmpproductokey,
                   concat_ws(', ',
                       case when coalesce(t.cve_producto, '') = '' then 'FALTA LA CLAVE DEL PRODUCTO' end,
                       case when coalesce(t.cve_producto, '') <> '' and t.veces > 1 then 'CLAVE DUPLICADA EN LA HOJA' end,
                       case when coalesce(t.nombre, '') = '' then 'FALTA LA DESCRIPCION' end,
                       case when t.unidad_catalogo is null then 'UNIDAD NO VALIDA: ' || coalesce(t.unidad, '') end,
                       case when coalesce(t.fraccion, '') = '' then 'FALTA LA FRACCION' end,
                       case when coalesce(t.division, '') <> '' and t.almacen_catalogo is null
                            then 'DIVISION / ALMACEN NO EXISTE: ' || t.division end) as error
              from carga_producto_revisada t) r
     where r.error <> '';

    select count(*) into v_nuevos
      from carga_producto_revisada t
     where not t.existe
       and not exists (select 1 from dbo.ecargaproducto e where e.cargaproductokey = t.tmpproductokey);
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('productos', 'productokey', v_nuevos);
    insert into dbo.productos (productokey, cve_producto, nombre, unidad, fraccion, cve_producto_cliente, almacenkey, auxiliar)
    select v_primera - 1 + row_number() over (order by t.cve_producto, t.tmpproductokey), t.cve_producto, t.nombre,
           t.unidad_catalogo, t.fraccion, t.cve_producto_cliente, t.almacen_catalogo, t.auxiliar
      from carga_producto_revisada t
     where not t.existe
       and not exists (select 1 from dbo.ecargaproducto e where e.cargaproductokey = t.tmpproductokey);
end;
$$;

-- Suppliers: empty codes, codes the sheet repeats and empty tax ids are listed; the other rows
-- whose code is new are added with every address and contact column.
create or replace procedure dbo.cargaproveedores()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('tmpproveedores');
    delete from dbo.ecargaproveedores;
    insert into dbo.ecargaproveedores (tmpkey, error, clave)
    select t.tmpproveedorkey, 'EXISTEN CLAVES VACIAS', '' from dbo.tmpproveedores t where coalesce(t.clave, '') = '';
    insert into dbo.ecargaproveedores (tmpkey, error, clave)
    select t.tmpproveedorkey, 'EXISTEN CLAVES DUPLICADAS', t.clave
      from (select t.*, count(*) over (partition by t.clave) as veces from dbo.tmpproveedores t
             where coalesce(t.clave, '') <> '') t
     where t.veces > 1;
    insert into dbo.ecargaproveedores (tmpkey, error, clave)
    select t.tmpproveedorkey, 'EL ID FISCAL NO PUEDE IR VACIO', t.clave from dbo.tmpproveedores t
     where coalesce(t.idfiscal, '') = '';

    select count(*) into v_nuevos from dbo.tmpproveedores t
     where not exists (select 1 from dbo.ecargaproveedores e where e.tmpkey = t.tmpproveedorkey)
       and not exists (select 1 from dbo.proveedores p where p.clave = t.clave);
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('proveedores', 'proveedorkey', v_nuevos);
    insert into dbo.proveedores (proveedorkey, clave, nombre, idfiscal, tipone, programa, callenumero, codigo, colonia,
                                 entidad, pais, telefono, correo, fax, almacenkey, apellidopaterno, apellidomaterno,
                                 calle, callenumerointerior, localidad, referencia, municipio, tipoidentificador,
                                 codigopostal)
    select v_primera - 1 + row_number() over (order by t.clave), t.clave, t.nombre, t.idfiscal, t.tipone, t.programa,
           t.callenumero, t.codigo, t.colonia, t.entidad, t.pais, t.telefono, t.correo, t.fax, t.almacenkey,
           t.apellidopaterno, t.apellidomaterno, t.calle, t.callenumerointerior, t.localidad, t.referencia,
           t.municipio, t.tipoidentificador, t.codigopostal
      from dbo.tmpproveedores t
     where not exists (select 1 from dbo.ecargaproveedores e where e.tmpkey = t.tmpproveedorkey)
       and not exists (select 1 from dbo.proveedores p where p.clave = t.clave);
end;
$$;

create or replace procedure dbo.cargaclientes()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('tmpclientes');
    delete from dbo.ecargaclientes;
    insert into dbo.ecargaclientes (tmpkey, error, clave)
    select t.tmpclientekey, 'EXISTEN CLAVES VACIAS', '' from dbo.tmpclientes t where coalesce(t.clave, '') = '';
    insert into dbo.ecargaclientes (tmpkey, error, clave)
    select t.tmpclientekey, 'EXISTEN CLAVES DUPLICADAS', t.clave
      from (select t.*, count(*) over (partition by t.clave) as veces from dbo.tmpclientes t
             where coalesce(t.clave, '') <> '') t
     where t.veces > 1;
    insert into dbo.ecargaclientes (tmpkey, error, clave)
    select t.tmpclientekey, 'EL ID FISCAL NO PUEDE IR VACIO', t.clave from dbo.tmpclientes t
     where coalesce(t.idfiscal, '') = '';

    select count(*) into v_nuevos from dbo.tmpclientes t
     where not exists (select 1 from dbo.ecargaclientes e where e.tmpkey = t.tmpclientekey)
       and not exists (select 1 from dbo.clientes c where c.clave = t.clave);
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('clientes', 'clientekey', v_nuevos);
    insert into dbo.clientes (clientekey, clave, nombre, idfiscal, tipone, programa, callenumero, codigo, colonia,
                              entidad, pais, telefono, correo, fax, apellidopaterno, apellidomaterno, calle,
                              callenumerointerior, localidad, referencia, municipio, tipoidentificador, codigopostal)
    select v_primera - 1 + row_number() over (order by t.clave), t.clave, t.nombre, t.idfiscal, t.tipone, t.programa,
           t.callenumero, t.codigo, t.colonia, t.entidad, t.pais, t.telefono, t.correo, t.fax, t.apellidopaterno,
           t.apellidomaterno, t.calle, t.callenumerointerior, t.localidad, t.referencia, t.municipio,
           t.tipoidentificador, t.codigopostal
      from dbo.tmpclientes t
     where not exists (select 1 from dbo.ecargaclientes e where e.tmpkey = t.tmpclientekey)
       and not exists (select 1 from dbo.clientes c where c.clave = t.clave);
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
