-- The merges of the other interface workbooks: export invoices, transfer certificates, bills of
-- materials, dismantling structures and the multi-level ("EML") structures. Like the
-- declaration merge, each runs whole in its caller's transaction under its staging table's load
-- lock, reserves its keys from the counters and reports refusals as rows of its error table.

-- Export invoices: products and customers the catalogues lack, the invoices whose every line is
-- known (copied into factura) and an outgoing document of type "Factura" for each invoice that
-- no outgoing line carries yet.
create or replace procedure dbo.carga_facturas()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('tfactura');

    select count(distinct t.codigo) into v_nuevos
      from dbo.tfactura t
     where coalesce(length(t.codigo), 0) > 0 and coalesce(length(t.descripcion), 0) > 0
       and not exists (select 1 from dbo.productos p where p.cve_producto = t.codigo);
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('productos', 'productokey', v_nuevos);
        insert into dbo.productos (productokey, cve_producto, nombre, unidad, fraccion)
        select v_primera - 1 + row_number() over (order by n.codigo), n.codigo, n.descripcion, n.um, '-'
          from (select distinct on (t.codigo) t.codigo, t.descripcion, t.um
                  from dbo.tfactura t
                 where coalesce(length(t.codigo), 0) > 0 and coalesce(length(t.descripcion), 0) > 0
                   and not exists (select 1 from dbo.productos p where p.cve_producto = t.codigo)
                 order by t.codigo, t.tfacturakey) n;
    end if;

    delete from dbo.terrorfactura;

    select count(distinct t.cliente) into v_nuevos
      from dbo.tfactura t
     where t.cliente is not null and not exists (select 1 from dbo.clientes c where c.clave = t.cliente);
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('clientes', 'clientekey', v_nuevos);
        insert into dbo.clientes (clientekey, clave, nombre)
        select v_primera - 1 + row_number() over (order by n.cliente), n.cliente, coalesce(n.nombre, 'S/NOMBRE')
          from (select t.cliente, max(t.nombre_cliente) as nombre
                  from dbo.tfactura t
                 where t.cliente is not null and not exists (select 1 from dbo.clientes c where c.clave = t.cliente)
                 group by t.cliente) n;
    end if;

    -- The staged lines of invoices not merged yet, with their product.
    if to_regclass('pg_temp.carga_facturas_lineas') is not null then
        drop table pg_temp.carga_facturas_lineas;
    end if;
    create temp table carga_facturas_lineas on commit drop as
    select t.*, p.productokey, p.unidad as unidad_producto
      from dbo.tfactura t
      left join lateral (select x.productokey, x.unidad from dbo.productos x where x.cve_producto = t.codigo
                          order by x.productokey limit 1) p on true
     where not exists (select 1 from dbo.factura f where f.factura = t.factura);

    insert into dbo.terrorfactura (factura, error, tipo)
    select l.factura, e.error, e.tipo
      from carga_facturas_lineas l
     cross join lateral (values
         (1, case when l.productokey is null then left(l.codigo, 50) end,
             case when l.productokey is null then 'CODIGO DE PRODUCTO FALTANTE' end),
         (2, case when l.productokey is not null and rtrim(l.unidad_producto) is distinct from l.um then l.um end,
             case when l.productokey is not null and rtrim(l.unidad_producto) is distinct from l.um
                  then left('Unidad de medida diferente ' || coalesce(l.codigo, ''), 50) end)
     ) e(n, error, tipo)
     where e.tipo is not null
     order by l.factura, e.n, l.tfacturakey;

    select count(*) into v_nuevos
      from carga_facturas_lineas l
     where not exists (select 1 from dbo.terrorfactura e where e.factura is not distinct from l.factura);
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('factura', 'facturakey', v_nuevos);
        insert into dbo.factura (facturakey, codigo, descripcion, tipovta, factura, fecha, cant, um, pedimento, cliente,
                                 tipoprod, referencia)
        select v_primera - 1 + row_number() over (order by l.codigo, l.tfacturakey), l.codigo, l.descripcion, l.tipovta,
               l.factura, l.fecha, l.cant, l.um, l.pedimento, l.cliente, l.tipoprod, l.referencia
          from carga_facturas_lineas l
         where not exists (select 1 from dbo.terrorfactura e where e.factura is not distinct from l.factura);
    end if;

    -- One outgoing document per merged invoice that no outgoing line carries yet.
    if to_regclass('pg_temp.carga_facturas_documentos') is not null then
        drop table pg_temp.carga_facturas_documentos;
    end if;
    create temp table carga_facturas_documentos on commit drop as
    select f.factura, min(f.fecha) as fecha, min(f.cliente) as cliente, null::bigint as salidakey
      from dbo.factura f
     where f.factura is not null
       and not exists (select 1 from dbo.psalidas p where p.factura = f.factura)
     group by f.factura;
    select count(*) into v_nuevos from carga_facturas_documentos;
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('salidas', 'salidakey', v_nuevos);
    update carga_facturas_documentos d set salidakey = v_primera - 1 + o.n
      from (select factura, row_number() over (order by fecha, factura) as n from carga_facturas_documentos) o
     where o.factura = d.factura;
    insert into dbo.salidas (salidakey, tipo_operacion, aduana, agente, documento, fecha, cve_cliente, cve_pedimento,
                             pais, origen, tc, bloqueado)
    select d.salidakey, 'Factura', '-', '-', left(d.factura, 20), d.fecha, d.cliente, 'FACT', '', '', 1, 0
      from carga_facturas_documentos d;

    select count(*) into v_nuevos from dbo.factura f join carga_facturas_documentos d on d.factura = f.factura;
    v_primera := dbo.generador_bloque('psalidas', 'psalidakey', v_nuevos);
    insert into dbo.psalidas (psalidakey, salidalink, factura, fecha, fraccion, descripcion, cantidad, unidad, val_pesos,
                              val_dolares, clave, codproveedor, bloqueado, descargadesp)
    select v_primera - 1 + row_number() over (order by d.salidakey, f.codigo, f.facturakey), d.salidakey, f.factura,
           f.fecha, '', f.descripcion, f.cant, left(f.um, 5), 0, 0, f.codigo, f.cliente, 0, 0
      from dbo.factura f
      join carga_facturas_documentos d on d.factura = f.factura;
end;
$$;

-- Transfer certificates: an outgoing document of type "CONST TRANSFERENCIA" per certificate
-- whose every line is known and whose folio is new, with its lines.
create or replace procedure dbo.cargaconstancias()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('constanciatransf');
    delete from dbo.errorcarga;

    insert into dbo.errorcarga (cargakey, error)
    select c.constanciakey, e.texto
      from dbo.constanciatransf c
     cross join lateral (values
         (1, case when coalesce(length(rtrim(c.noparte)), 0) <= 1 then 'LONGITUD ERRONEA DE LA CLAVE DE PRODUCTO' end),
         (2, case when length(rtrim(c.descripcion)) <= 1
                   and not exists (select 1 from dbo.productos p where p.cve_producto = c.noparte)
                  then 'LONGITUD ERRONEA DE LA DESCRIPCION' end),
         (3, case when length(rtrim(c.prov)) <= 1 then 'LONGITUD ERRONEA DEL CLIENTE O PROVEEDOR' end)
     ) e(n, texto)
     where e.texto is not null
     order by e.n, c.constanciakey;

    if coalesce((select s.value from dbo.settings s where s.settings = 'I_CARGAPRODUCTOSCONST' limit 1), 'SI') = 'SI' then
        select count(distinct c.noparte) into v_nuevos
          from dbo.constanciatransf c
         where coalesce(length(c.noparte), 0) > 0 and coalesce(length(c.descripcion), 0) > 0
           and not exists (select 1 from dbo.productos p where p.cve_producto = c.noparte);
        if v_nuevos > 0 then
            v_primera := dbo.generador_bloque('productos', 'productokey', v_nuevos);
            insert into dbo.productos (productokey, cve_producto, nombre, unidad, fraccion)
            select v_primera - 1 + row_number() over (order by n.noparte), n.noparte, n.descripcion, 'PZA', '0000000'
              from (select distinct on (c.noparte) c.noparte, c.descripcion
                      from dbo.constanciatransf c
                     where coalesce(length(c.noparte), 0) > 0 and coalesce(length(c.descripcion), 0) > 0
                       and not exists (select 1 from dbo.productos p where p.cve_producto = c.noparte)
                     order by c.noparte, c.constanciakey) n;
        end if;
    end if;

    insert into dbo.errorcarga (cargakey, error)
    select c.constanciakey, 'EL CODIGO DEL PRODUCTO NO EXISTE EN EL CATALOGO'
      from dbo.constanciatransf c
     where not exists (select 1 from dbo.productos p where p.cve_producto = c.noparte)
     order by c.constanciakey;

    -- Certificates whose every line passed and whose folio is no outgoing document yet.
    if to_regclass('pg_temp.cargaconstancias_folios') is not null then
        drop table pg_temp.cargaconstancias_folios;
    end if;
    create temp table cargaconstancias_folios on commit drop as
    select c.numerodefolio, min(c.fechacreacion) as fechacreacion, min(c.periodo) as periodo, min(c.prov) as prov,
           null::bigint as salidakey
      from dbo.constanciatransf c
     where c.numerodefolio is not null
       and not exists (select 1 from dbo.salidas s where s.documento = c.numerodefolio)
     group by c.numerodefolio
    having not exists (select 1 from dbo.constanciatransf x join dbo.errorcarga e on e.cargakey = x.constanciakey
                        where x.numerodefolio = c.numerodefolio);

    select count(*) into v_nuevos from cargaconstancias_folios;
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('salidas', 'salidakey', v_nuevos);
        update cargaconstancias_folios f set salidakey = v_primera - 1 + o.n
          from (select numerodefolio, row_number() over (order by fechacreacion, numerodefolio) as n
                  from cargaconstancias_folios) o
         where o.numerodefolio = f.numerodefolio;
        -- A certificate without a period keeps its discharge date empty.
        insert into dbo.salidas (salidakey, tipo_operacion, aduana, agente, documento, fecha, cve_pedimento, tc, descarga,
                                 pedimentooriginal, pais, origen, dta, prev, cve_cliente, fechadescarga)
        select f.salidakey, 'CONST TRANSFERENCIA', '-', '-', left(f.numerodefolio, 20), f.fechacreacion, 'CT', 1, 'SI',
               '', '-', '-', 0, 0, coalesce(f.prov, '-'), f.periodo
          from cargaconstancias_folios f;

        select count(*) into v_nuevos
          from dbo.constanciatransf c join cargaconstancias_folios f on f.numerodefolio = c.numerodefolio;
        v_primera := dbo.generador_bloque('psalidas', 'psalidakey', v_nuevos);
        insert into dbo.psalidas (psalidakey, clave, descripcion, fraccion, unidad, cantidad, cantidadt, unidadt,
                                  val_dolares, val_pesos, paisd, codproveedor, factura, fecha, partida, salidalink,
                                  descargadirigida, bloqueado, corte, anexo, pedimentoexportacionctm)
        select v_primera - 1 + row_number() over (order by f.salidakey, c.sec collate "C", c.constanciakey),
               c.noparte, p.nombre, left(p.fraccion, 12), left(p.unidad, 5), c.cantidad, c.cantidad, left(p.unidad, 10),
               c.val_dolares, c.val_comercial, '', coalesce(c.prov, '-'), left(c.numerodefolio, 20), c.fechacreacion,
               c.lin, f.salidakey, null, 0, c.periodo::text, left(c.mer, 3), c.pedimento
          from dbo.constanciatransf c
          join cargaconstancias_folios f on f.numerodefolio = c.numerodefolio
         cross join lateral (select x.nombre, x.fraccion, x.unidad from dbo.productos x
                              where x.cve_producto = c.noparte order by x.productokey limit 1) p;
    end if;

    update dbo.salidas set tipo_operacion = 'CONST TRANSFERENCIA'
     where cve_pedimento = 'CT' and tipo_operacion is distinct from 'CONST TRANSFERENCIA';

    call dbo.carga_dirigidos_pendientes();
end;
$$;

-- Bills of materials: each staged line replaces the product's structure of its start date.
create or replace procedure dbo.creaestructuras()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('cartademateriales');

    update dbo.cartademateriales c
       set tipodematerial = (select coalesce(m.tipom, 'IMPORTADO') from dbo.material m
                              where m.clave = c.codigodematerial1 order by m.materialkey limit 1);

    delete from dbo.estructuras e
     where exists (select 1 from dbo.cartademateriales c join dbo.productos p on p.cve_producto = c.codigodeproducto
                    where p.productokey = e.productolink and c.iniciovigencia = e.inicio);
    delete from dbo.productomaterial pm
     where not exists (select 1 from dbo.estructuras e where e.estructurakey = pm.estructuralink);
    delete from dbo.alternativo a
     where not exists (select 1 from dbo.productomaterial pm
                        where pm.productolink = a.productokey and pm.prodmatkey = a.prodmatkey);
    delete from dbo.errorcartamateriales;

    -- Every staged line with its product, its material and the unit it is compared in.
    if to_regclass('pg_temp.creaestructuras_lineas') is not null then
        drop table pg_temp.creaestructuras_lineas;
    end if;
    create temp table creaestructuras_lineas on commit drop as
    select c.*, p.productokey, m.materialkey, m.descripcion as descripcion_material,
           dbo.validunit(c.umc) as cargada,
           case when c.tipodematerial = 'IMPORTADO' then coalesce(rtrim(m.unidad), '_') else dbo.validunit(c.umc) end
               as unidad
      from dbo.cartademateriales c
      left join lateral (select x.productokey from dbo.productos x where x.cve_producto = c.codigodeproducto
                          order by x.productokey limit 1) p on true
      left join lateral (select x.materialkey, x.descripcion, x.unidad from dbo.material x
                          where x.clave = c.codigodematerial1 order by x.materialkey limit 1) m on true;

    alter table creaestructuras_lineas add column acepta boolean;
    update creaestructuras_lineas l
       set acepta = l.productokey is not null
                    and (l.unidad = l.cargada or dbo.existefactor(l.unidad, l.cargada, l.codigodematerial1) > 0);

    insert into dbo.errorcartamateriales (errorcartamaterialeskey, codigoproducto, material, error)
    select row_number() over (order by l.cartadematerialeskey), l.codigodeproducto, l.codigodematerial1,
           case when l.productokey is null then 'EL PRODUCTO NO ESTA EN EL CATALOGO DE PRODUCTOS'
                when l.unidad = '_' then 'EL MATERIAL NO ESTA EN EL CATALOGO'
                else 'LA UNIDAD NO CONCUERDA CON EL CATALOGO' end
      from creaestructuras_lineas l
     where not l.acepta;

    -- The structures of the staged dates that the products lack.
    if to_regclass('pg_temp.creaestructuras_estructuras') is not null then
        drop table pg_temp.creaestructuras_estructuras;
    end if;
    create temp table creaestructuras_estructuras on commit drop as
    select distinct l.productokey, l.iniciovigencia, null::bigint as estructurakey
      from creaestructuras_lineas l
     where l.acepta
       and not exists (select 1 from dbo.estructuras e
                        where e.productolink = l.productokey and e.inicio = l.iniciovigencia);
    select count(*) into v_nuevos from creaestructuras_estructuras;
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('estructuras', 'estructurakey', v_nuevos);
        update creaestructuras_estructuras s set estructurakey = v_primera - 1 + o.n
          from (select productokey, iniciovigencia,
                       row_number() over (order by productokey, iniciovigencia) as n
                  from creaestructuras_estructuras) o
         where o.productokey = s.productokey and o.iniciovigencia is not distinct from s.iniciovigencia;
        insert into dbo.estructuras (estructurakey, inicio, productolink)
        select s.estructurakey, s.iniciovigencia, s.productokey from creaestructuras_estructuras s;
    end if;

    select count(*) into v_nuevos from creaestructuras_lineas l where l.acepta;
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('productomaterial', 'prodmatkey', v_nuevos);
    if to_regclass('pg_temp.creaestructuras_nuevas') is not null then
        drop table pg_temp.creaestructuras_nuevas;
    end if;
    create temp table creaestructuras_nuevas on commit drop as
    select l.*, v_primera - 1 + row_number() over (order by l.cartadematerialeskey) as prodmatkey,
           e.estructurakey, dbo.factor(l.unidad, l.cargada, l.codigodematerial1) as factor
      from creaestructuras_lineas l
      join lateral (select x.estructurakey from dbo.estructuras x
                     where x.productolink = l.productokey and x.inicio = l.iniciovigencia
                     order by x.estructurakey limit 1) e on true
     where l.acepta;

    insert into dbo.productomaterial (prodmatkey, productolink, estructuralink, cve_material, cant_utilizada,
                                      cant_desperdiciada, cant_mermada, descripcion, unidad, tipom)
    select n.prodmatkey, n.productokey, n.estructurakey, n.codigodematerial1, n.cantidadumc,
           coalesce(n.desperdicio, 0) * n.factor, coalesce(n.merma, 0) * n.factor, n.descripcion_material,
           left(n.unidad, 10), left(n.tipodematerial, 10)
      from creaestructuras_nuevas n;

    select count(*) into v_nuevos
      from creaestructuras_nuevas n where n.codigodematerial2 is not null and n.codigodematerial2 <> '-';
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('alternativo', 'alternativokey', v_nuevos);
        insert into dbo.alternativo (alternativokey, clave, productokey, prodmatkey)
        select v_primera - 1 + row_number() over (order by n.prodmatkey), n.codigodematerial2, n.productokey, n.prodmatkey
          from creaestructuras_nuevas n
         where n.codigodematerial2 is not null and n.codigodematerial2 <> '-';
    end if;
end;
$$;

-- Dismantling structures: a material whose staged lines all pass gets its structure of each
-- staged date replaced; a material with any refused line keeps the structure it had.
create or replace procedure dbo.carga_estructuradesensamble()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
begin
    perform dbo.carga_candado('tmpcartadesensamble');
    delete from dbo.errorcartamateriales;

    insert into dbo.errorcartamateriales (codigoproducto, errorcartamaterialeskey, material, error)
    select t.material, t.cdkey, t.codigodesensamble, e.texto
      from dbo.tmpcartadesensamble t
      left join lateral (select x.unidad from dbo.material x where x.clave = t.material
                          order by x.materialkey limit 1) m on true
      left join lateral (select x.unidad from dbo.material x where x.clave = t.codigodesensamble
                          order by x.materialkey limit 1) d on true
     cross join lateral (values
         (1, case when not exists (select 1 from dbo.material x where x.clave = t.material)
                  then 'NO EXISTE EL CODIGO DE MATERIAL' end),
         (2, case when not exists (select 1 from dbo.material x where x.clave = t.codigodesensamble)
                  then 'NO EXISTE EL CODIGO DE DESENSAMBLE' end),
         (3, case when exists (select 1 from dbo.material x where x.clave = t.material)
                   and rtrim(m.unidad) is distinct from t.unidadmaterial
                  then 'LA UNIDAD DEL MATERIAL NO CUADRA CON LA DEL CATALOGO' end),
         (4, case when exists (select 1 from dbo.material x where x.clave = t.codigodesensamble)
                   and rtrim(d.unidad) is distinct from t.unidaddesensamble
                  then 'LA UNIDAD DEL DESENSAMBLE NO CUADRA CON LA DEL CATALOGO' end)
     ) e(n, texto)
     where e.texto is not null
     order by e.n, t.cdkey;

    if to_regclass('pg_temp.desensamble_aceptados') is not null then
        drop table pg_temp.desensamble_aceptados;
    end if;
    create temp table desensamble_aceptados on commit drop as
    select t.*, m.materialkey
      from dbo.tmpcartadesensamble t
      join lateral (select x.materialkey from dbo.material x where x.clave = t.material
                     order by x.materialkey limit 1) m on true
     where not exists (select 1 from dbo.errorcartamateriales e where e.codigoproducto = t.material);

    delete from dbo.estdesensamble e
     where exists (select 1 from desensamble_aceptados a
                    where a.materialkey = e.materialkey and a.vigencia = e.vigencia::date);
    delete from dbo.materialdesensamble md
     where not exists (select 1 from dbo.estdesensamble e where e.desensamblekey = md.desensamblelink);

    insert into dbo.estdesensamble (vigencia, materialkey)
    select distinct a.vigencia, a.materialkey from desensamble_aceptados a;

    insert into dbo.materialdesensamble (clave, cantidad, materialkey, desensamblelink)
    select a.codigodesensamble, a.cantidaddesensamble, a.materialkey, e.desensamblekey
      from desensamble_aceptados a
      join lateral (select x.desensamblekey from dbo.estdesensamble x
                     where x.materialkey = a.materialkey and x.vigencia::date = a.vigencia
                     order by x.desensamblekey desc limit 1) e on true
     order by a.cdkey;
end;
$$;

-- The multi-level ("EML") structures sheet: each product whose every component is a known
-- material in a unit the catalogue can convert gets today's structure from its rows, each row
-- one line for the quantity one product requires; a product with any refused row keeps what
-- it had, and its refused rows are listed in concentradoerr.
create or replace procedure dbo.crea_estructuras_ml()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
    v_inicio timestamp(3) := current_date;
begin
    perform dbo.carga_candado('tmpestructuras');
    delete from dbo.concentradoerr;

    if to_regclass('pg_temp.estructuras_ml_lineas') is not null then
        drop table pg_temp.estructuras_ml_lineas;
    end if;
    create temp table estructuras_ml_lineas on commit drop as
    select t.tmpekey, t.producto, t.componente_correcto as componente, t.umc,
           coalesce(t.qtyreqdforone, t.unit_quantity, 0) as cantidad,
           p.productokey, m.materialkey, m.descripcion, rtrim(m.unidad) as unidad, dbo.validunit(t.umc) as cargada
      from dbo.tmpestructuras t
      left join lateral (select x.productokey from dbo.productos x where x.cve_producto = t.producto
                          order by x.productokey limit 1) p on true
      left join lateral (select x.materialkey, x.descripcion, x.unidad from dbo.material x
                          where x.clave = t.componente_correcto order by x.materialkey limit 1) m on true;

    insert into dbo.concentradoerr (errorcartamaterialeskey, codigoproducto, material, error)
    select l.tmpekey, left(l.producto, 50), left(l.componente, 50),
           case when l.productokey is null then 'EL PRODUCTO NO ESTA EN EL CATALOGO DE PRODUCTOS'
                when l.materialkey is null then 'EL MATERIAL NO ESTA EN EL CATALOGO'
                else 'LA UNIDAD NO CONCUERDA CON EL CATALOGO' end
      from estructuras_ml_lineas l
     where l.productokey is null or l.materialkey is null
        or not (l.unidad = l.cargada or dbo.existefactor(l.unidad, l.cargada, l.componente) > 0)
     order by l.tmpekey;

    delete from estructuras_ml_lineas l
     where exists (select 1 from dbo.concentradoerr e where e.codigoproducto = left(l.producto, 50));

    delete from dbo.estructuras e
     where e.inicio = v_inicio and exists (select 1 from estructuras_ml_lineas l where l.productokey = e.productolink);
    delete from dbo.productomaterial pm
     where not exists (select 1 from dbo.estructuras e where e.estructurakey = pm.estructuralink);

    select count(distinct l.productokey) into v_nuevos from estructuras_ml_lineas l;
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('estructuras', 'estructurakey', v_nuevos);
    insert into dbo.estructuras (estructurakey, inicio, productolink)
    select v_primera - 1 + row_number() over (order by p.productokey), v_inicio, p.productokey
      from (select distinct l.productokey from estructuras_ml_lineas l) p;

    select count(*) into v_nuevos from estructuras_ml_lineas;
    v_primera := dbo.generador_bloque('productomaterial', 'prodmatkey', v_nuevos);
    insert into dbo.productomaterial (prodmatkey, productolink, estructuralink, cve_material, cant_utilizada,
                                      cant_desperdiciada, cant_mermada, descripcion, unidad, tipom)
    select v_primera - 1 + row_number() over (order by l.tmpekey), l.productokey, e.estructurakey, l.componente,
           l.cantidad * dbo.factor(l.unidad, l.cargada, l.componente), 0, 0, l.descripcion, left(l.unidad, 10),
           'IMPORTADO'
      from estructuras_ml_lineas l
      join dbo.estructuras e on e.productolink = l.productokey and e.inicio = v_inicio;
end;
$$;
