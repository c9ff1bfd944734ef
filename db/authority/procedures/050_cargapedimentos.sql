-- The merge of the declaration workbook (cargapedimentosie): checks every staged row, adds the
-- materials and products the catalogues lack, creates the incoming and outgoing declarations
-- that do not exist yet with their lines, corrects operation types by declaration code and
-- creates the directed discharges the outgoing lines ask for. Refusals are rows of errorcarga.
-- It runs whole in its caller's transaction under the staging table's load lock, so a failure
-- between two steps leaves every table as it was; keys are reserved from the counters.
create or replace procedure dbo.cargapedimentos()
language plpgsql
set search_path = dbo, public, pg_temp
set jit = off
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    perform dbo.carga_candado('cargapedimentosie');
    delete from dbo.errorcarga;

    -- Row checks; a null value fails none, except a missing declaration number, without which
    -- the row belongs to no declaration. Each set of checks is one array per row, unfolded only
    -- for a row that fails one: the rows that pass, nearly all, cost little.
    insert into dbo.errorcarga (cargakey, error)
    select c.cargakey, e.texto
      from (select c.cargakey, array[
                case when length(rtrim(c.aduana)) <> 3 then 'LONGITUD DE LA ADUANA ERRONEA' end,
                case when coalesce(c.tipooperacion, 0) not in (1, 2) then 'TIPO OPERACION ERRONEA' end,
                case when coalesce(c.tipopedimento, 0) not in (1, 2) then 'TIPO PEDIMENTO ERRONEO' end,
                case when length(rtrim(c.patente)) <> 4 then 'LONGITUD DE LA PATENTE ERRONEA' end,
                case when coalesce(length(rtrim(c.numeropedimento)), 0) < 15 then 'LONGITUD ERRONEA DEL PEDIMENTO' end,
                case when length(rtrim(c.clavepedimento)) <> 2 then 'LONGITUD ERRONEA DE LA CLAVE DE PEDIMENTO' end,
                case when length(rtrim(c.clave)) <= 1 then 'LONGITUD ERRONEA DE LA CLAVE DE PRODUCTO O MATERIAL' end,
                case when length(rtrim(c.descripcion)) <= 1 then 'LONGITUD ERRONEA DE LA DESCRIPCION' end,
                case when length(rtrim(c.fraccion)) < 7 then 'LONGITUD ERRONEA DE LA FRACCION' end,
                case when length(rtrim(c.clavecp)) <= 1 then 'LONGITUD ERRONEA DEL CLIENTE O PROVEEDOR' end,
                case when length(rtrim(c.nombrecp)) <= 1 then 'LONGITUD ERRONEA DEL NOMBRE CLIENTE/PROVEEDOR' end,
                case when c.clavepedimento = 'R1' then 'LA CLAVE DE PEDIEMNTO R1 NO ES VALIDA EN EL PROCESO DE CARGA' end]::text[] as textos
              from dbo.cargapedimentosie c) c
     cross join lateral unnest(c.textos) with ordinality e(texto, n)
     where array_remove(c.textos, null) <> '{}' and e.texto is not null
     order by e.n, c.cargakey;

    -- Changes of regime, regularisations and waste leave the firm: they are outgoing documents,
    -- though what they carry are materials.
    update dbo.cargapedimentosie set tipooperacion = 2
     where left(clavepedimento, 2) in ('F4', 'F5', 'A3', 'DE') and tipooperacion is distinct from 2;

    -- A declaration speaks with one voice: one customs office, broker, code, type, rate, date.
    insert into dbo.errorcarga (cargakey, error)
    select g.cargakey, e.texto
      from (select g.cargakey, array[
                case when g.aduanas > 1 then 'MAS DE UNA ADUANA EN ESTE PEDIMENTO' end,
                case when g.patentes > 1 then 'MAS DE UNA PATENTE' end,
                case when g.claves > 1 then 'MAS DE UNA CLAVE DE PEDIMENTO' end,
                case when g.operaciones > 1 then 'MAS DE UN TIPO DE OPERACION ' end,
                case when g.movimientos > 1 then 'MAS DE UN TIPO DE MOVIMIENTO ' end,
                case when g.cambios > 1 then 'MAS DE UN TIPO DE CAMBIO ' end,
                case when g.pagos > 1 then 'MAS DE UNA FECHA DE PAGO' end,
                case when g.originales > 1 then 'MAS DE UN TIPO DE PEDIMENTO ORIGINAL' end,
                case when g.entradas > 1 then 'MAS DE UN TIPO DE FECHA DE ENTRADA' end]::text[] as textos
              from (select min(c.cargakey) as cargakey,
                           count(distinct c.aduana) as aduanas, count(distinct c.patente) as patentes,
                           count(distinct c.clavepedimento) as claves, count(distinct c.tipooperacion) as operaciones,
                           count(distinct c.tipopedimento) as movimientos, count(distinct c.tc) as cambios,
                           count(distinct c.fechapago) as pagos, count(distinct c.pedimentooriginal) as originales,
                           count(distinct c.fechaentrada) as entradas
                      from dbo.cargapedimentosie c
                     group by c.numeropedimento) g) g
     cross join lateral unnest(g.textos) with ordinality e(texto, n)
     where array_remove(g.textos, null) <> '{}' and e.texto is not null
     order by e.n, g.cargakey;

    -- Every staged row with its side (incoming rows carry materials, outgoing rows products) and
    -- its units as the catalogue writes them ('SD' for a unit it does not know).
    if to_regclass('pg_temp.cargapedimentos_filas') is not null then
        drop table pg_temp.cargapedimentos_filas;
    end if;
    create temp table cargapedimentos_filas on commit drop as
    select c.*,
           coalesce(c.tipooperacion = 1 or c.clavepedimento in ('F4', 'F5', 'A3', 'DE'), false) as entrada,
           coalesce(c.tipooperacion = 2 and c.clavepedimento not in ('F4', 'F5', 'A3', 'DE'), false) as salida,
           coalesce(uc.cve_unidad, 'SD') as uc, coalesce(ut.cve_unidad, 'SD') as ut,
           uc.cve_unidad is not null as uc_conocida, ut.cve_unidad is not null as ut_conocida
      from dbo.cargapedimentosie c
      left join dbo.carga_unidades() uc on uc.texto = upper(rtrim(left(c.unidadcomercial, 15)) collate "C")
      left join dbo.carga_unidades() ut on ut.texto = upper(rtrim(left(c.unidadtarifa, 15)) collate "C");
    analyze cargapedimentos_filas;

    -- New materials and products, from the first row of each key that the catalogues lack.
    if to_regclass('pg_temp.cargapedimentos_nuevos') is not null then
        drop table pg_temp.cargapedimentos_nuevos;
    end if;
    create temp table cargapedimentos_nuevos on commit drop as
    select n.*
      from (select distinct on (f.entrada, f.clave) f.entrada, f.clave, f.descripcion, f.fraccion, f.uc, f.ut,
                   f.uc_conocida, f.ut_conocida, f.unidadcomercial, f.unidadtarifa
              from cargapedimentos_filas f
             where (f.entrada or f.salida) and f.clave is not null
             order by f.entrada, f.clave, f.cargakey) n
     where case when n.entrada then not exists (select 1 from dbo.material m where m.clave = n.clave)
                else not exists (select 1 from dbo.productos p where p.cve_producto = n.clave) end
       and coalesce(length(n.descripcion), 0) > 0
       and coalesce(length(n.unidadcomercial), 0) > 0 and coalesce(length(n.unidadtarifa), 0) > 0
       and (not n.entrada or (n.uc_conocida and n.ut_conocida));

    select count(*) into v_nuevos from cargapedimentos_nuevos where entrada;
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('material', 'materialkey', v_nuevos);
        insert into dbo.material (materialkey, clave, descripcion, fraccion, unidad, unidadt, tipo)
        select v_primera - 1 + row_number() over (order by n.clave), n.clave, left(n.descripcion, 100),
               left(n.fraccion, 10), n.uc, n.ut, 'MAT'
          from cargapedimentos_nuevos n
         where n.entrada;
    end if;

    select count(*) into v_nuevos from cargapedimentos_nuevos where not entrada;
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('productos', 'productokey', v_nuevos);
        insert into dbo.productos (productokey, cve_producto, nombre, unidad, fraccion)
        select v_primera - 1 + row_number() over (order by n.clave), n.clave, n.descripcion, n.uc, n.fraccion
          from cargapedimentos_nuevos n
         where not n.entrada;
    end if;

    -- What the catalogues now say of each staged key in each loaded unit: a few thousand pairs,
    -- however many rows the sheet has.
    if to_regclass('pg_temp.cargapedimentos_pares') is not null then
        drop table pg_temp.cargapedimentos_pares;
    end if;
    create temp table cargapedimentos_pares on commit drop as
    select k.entrada, k.clave, k.uc, m.materialkey, m.unidad as unidad_catalogo,
           dbo.validunit(m.unidad) as unidad_material, p.productokey, dbo.validunit(p.unidad) as unidad_producto,
           case when m.materialkey is not null then dbo.existefactor(dbo.validunit(m.unidad), k.uc, k.clave) else 0 end
               as factores,
           case when m.materialkey is not null then dbo.factor('', k.uc, k.clave) end as factor
      from (select distinct f.entrada, f.clave, f.uc from cargapedimentos_filas f
             where (f.entrada or f.salida) and f.clave is not null) k
      left join lateral (select x.materialkey, x.unidad from dbo.material x where x.clave = k.clave
                          order by x.materialkey limit 1) m on k.entrada
      left join lateral (select x.productokey, x.unidad from dbo.productos x where x.cve_producto = k.clave
                          order by x.productokey limit 1) p on not k.entrada;
    analyze cargapedimentos_pares;

    if to_regclass('pg_temp.cargapedimentos_catalogo') is not null then
        drop table pg_temp.cargapedimentos_catalogo;
    end if;
    create temp table cargapedimentos_catalogo on commit drop as
    select f.cargakey, f.entrada, f.salida, f.clave, f.uc,
           coalesce(k.materialkey is not null, false) as es_material, k.unidad_material,
           coalesce(k.productokey is not null, false) as es_producto, k.unidad_producto,
           coalesce(k.factores, 0) as factores
      from cargapedimentos_filas f
      left join cargapedimentos_pares k on k.entrada = f.entrada and k.clave = f.clave and k.uc = f.uc;

    insert into dbo.errorcarga (cargakey, error)
    select c.cargakey, left(e.texto, 250)
      from (select c.cargakey, array[
                case when not ((c.salida and c.es_producto and c.unidad_producto = c.uc)
                               or (c.entrada and c.es_material and c.factores > 0))
                     then 'EL CODIGO DEL PRODUCTO O MATERIAL NO EXISTE: ' || coalesce(c.clave, '')
                          || ' O LAS UNIDADES DE MEDIDA DIFIEREN' end,
                case when c.entrada and not c.es_material then 'EL NUMERO DE PARTE NO EXISTE EN EL CATALOGO' end,
                case when c.salida and not c.es_producto then 'EL CODIGO NO EXISTE EN EL CATALOGO' end,
                case when c.entrada and c.es_material and c.factores = 0
                     then 'CLAVE: ' || coalesce(c.clave, '') || ' ,UNIDAD CARGADA: ' || coalesce(c.uc, '')
                          || ' ,UNIDAD CATALOGO: ' || coalesce(c.unidad_material, '') || ' ,NO EXISTE FACTOR' end]::text[]
                as textos
              from cargapedimentos_catalogo c) c
     cross join lateral unnest(c.textos) with ordinality e(texto, n)
     where array_remove(c.textos, null) <> '{}' and e.texto is not null
     order by e.n, c.cargakey;

    -- A declaration goes on only when none of its rows was refused.
    if to_regclass('pg_temp.cargapedimentos_aceptadas') is not null then
        drop table pg_temp.cargapedimentos_aceptadas;
    end if;
    create temp table cargapedimentos_aceptadas on commit drop as
    select f.*, k.factor, k.unidad_catalogo,
           case when coalesce(length(f.descarga), 0) > 0 then left(f.descarga, 2)
                when coalesce(f.tipopedimento, 1) = 1 then 'SI' else 'NO' end as bandera
      from cargapedimentos_filas f
      left join cargapedimentos_pares k on k.entrada = f.entrada and k.clave = f.clave and k.uc = f.uc
     where f.numeropedimento is not null
       and f.numeropedimento not in (select x.numeropedimento from cargapedimentos_filas x
                                      join dbo.errorcarga e on e.cargakey = x.cargakey
                                     where x.numeropedimento is not null);
    analyze cargapedimentos_aceptadas;

    -- Incoming declarations not yet captured, one per number, keyed by payment date.
    if to_regclass('pg_temp.cargapedimentos_importaciones') is not null then
        drop table pg_temp.cargapedimentos_importaciones;
    end if;
    create temp table cargapedimentos_importaciones on commit drop as
    select d.*, null::bigint as ipedimentokey
      from (select a.numeropedimento, min(a.aduana) as aduana, min(a.patente) as patente,
                   min(a.fechapago) as fechapago, min(a.clavepedimento) as clavepedimento, min(a.tc) as tc,
                   min(a.bandera) as bandera, min(a.pedimentooriginal) as pedimentooriginal,
                   min(a.fechaentrada) as fechaentrada, min(a.clavecp) as clavecp,
                   sum(coalesce(a.iva, 0)) as iva, max(coalesce(a.dta, 0)) as dta, max(coalesce(a.prev, 0)) as prev,
                   max(coalesce(a.cnt, 0)) as cnt, sum(coalesce(a.igie, 0)) as igie,
                   max(coalesce(a.multas, 0)) as multas, max(coalesce(a.recargos, 0)) as recargos,
                   max(coalesce(a.iva_pre, 0)) as iva_pre
              from cargapedimentos_aceptadas a
             where a.tipooperacion = 1
               and not exists (select 1 from dbo.importaciones i where i.numero_ped = a.numeropedimento)
             group by a.numeropedimento) d;

    select count(*) into v_nuevos from cargapedimentos_importaciones;
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('importaciones', 'ipedimentokey', v_nuevos);
        update cargapedimentos_importaciones i set ipedimentokey = v_primera - 1 + o.n
          from (select numeropedimento, row_number() over (order by fechapago, numeropedimento) as n
                  from cargapedimentos_importaciones) o
         where o.numeropedimento = i.numeropedimento;
    end if;

    insert into dbo.importaciones (ipedimentokey, aduana, patente, numero_ped, fecha, tipooper, cve_pedimento, tc,
                                   descarga, pedimentooriginal, cveproveedor, iva, dta, prevalidacion, cnt,
                                   advalorem, multas, recargos, fecha_ad, iva_pre)
    select i.ipedimentokey, i.aduana, i.patente, i.numeropedimento, i.fechapago, 'IMPORTACION', i.clavepedimento,
           i.tc, i.bandera, i.pedimentooriginal, i.clavecp, i.iva, i.dta, i.prev, i.cnt, i.igie, i.multas,
           i.recargos, i.fechaentrada, i.iva_pre
      from cargapedimentos_importaciones i;

    select count(*) into v_nuevos
      from cargapedimentos_aceptadas a join cargapedimentos_importaciones i on i.numeropedimento = a.numeropedimento
     where a.tipooperacion = 1;
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('partidas', 'partidakey', v_nuevos);
        insert into dbo.partidas (partidakey, clave, descripcion, fraccion, cantidad, unidad, val_aduanal,
                                  val_dolares, origen, saldo, categoria, proveedor, cantidadt, unidadt,
                                  val_comercial, factura, fechafactura, partida, importacionlink, montoigi, montoiva,
                                  montoccompen, paisvendedor, lote, complemento1, complemento2, complemento3, valorme,
                                  arancel, fpigi, fpiva, tasaiva, tipotasaigie, marca, modelo, serie, cove, fme,
                                  facinc, esactivo, pesobruto, incoterm, nico)
        select v_primera - 1 + row_number() over (order by a.numeropedimento, a.sec, a.cargakey),
               a.clave, a.descripcion, left(a.fraccion, 15), q.cantidad, a.unidad_catalogo, a.valoraduanal, a.valordolares,
               a.paisod, q.cantidad, a.categoria, a.clavecp, a.cantidadtarifa, a.ut, a.valorcomercial, a.factura,
               a.fechafactura, a.sec, i.ipedimentokey, a.igie, a.iva, 0, a.paiscv, coalesce(a.lote, ''),
               coalesce(a.complemento1, ''), coalesce(a.complemento2, ''), coalesce(a.complemento3, ''), a.valorme,
               a.tasaigie, a.fpigie, a.fpiva, a.tasaiva, a.tipotasaigie, a.marca, a.modelo, a.serie, a.cove, a.fme,
               a.factorinc, left(a.esactivo, 2), a.pesobruto, a.incoterm, a.nico
          from cargapedimentos_aceptadas a
          join cargapedimentos_importaciones i on i.numeropedimento = a.numeropedimento
          cross join lateral (select round(a.cantidadcomercial * a.factor, 4) as cantidad) q
         where a.tipooperacion = 1;
    end if;

    -- Outgoing declarations not yet captured, the same way.
    if to_regclass('pg_temp.cargapedimentos_salidas') is not null then
        drop table pg_temp.cargapedimentos_salidas;
    end if;
    create temp table cargapedimentos_salidas on commit drop as
    select d.*, null::bigint as salidakey
      from (select a.numeropedimento, min(a.aduana) as aduana, min(a.patente) as patente,
                   min(a.fechapago) as fechapago, min(a.clavepedimento) as clavepedimento, min(a.tc) as tc,
                   min(a.bandera) as bandera, min(a.pedimentooriginal) as pedimentooriginal,
                   min(a.paisod) as paisod, min(a.paiscv) as paiscv, min(a.clavecp) as clavecp,
                   max(coalesce(a.dta, 0)) as dta, max(coalesce(a.prev, 0)) as prev,
                   max(coalesce(a.multas, 0)) as multas, max(coalesce(a.recargos, 0)) as recargos,
                   max(coalesce(a.iva_pre, 0)) as iva_pre
              from cargapedimentos_aceptadas a
             where a.tipooperacion = 2
               and not exists (select 1 from dbo.salidas s where s.documento = a.numeropedimento)
             group by a.numeropedimento) d;

    select count(*) into v_nuevos from cargapedimentos_salidas;
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('salidas', 'salidakey', v_nuevos);
        update cargapedimentos_salidas s set salidakey = v_primera - 1 + o.n
          from (select numeropedimento, row_number() over (order by fechapago, numeropedimento) as n
                  from cargapedimentos_salidas) o
         where o.numeropedimento = s.numeropedimento;
    end if;

    insert into dbo.salidas (salidakey, tipo_operacion, aduana, agente, documento, fecha, cve_pedimento, tc, descarga,
                             pedimentooriginal, pais, origen, dta, prev, cve_cliente, multas, recargos, iva_pre)
    select s.salidakey, 'EXPORTACION DIRECTA', s.aduana, s.patente, s.numeropedimento, s.fechapago, s.clavepedimento,
           s.tc, s.bandera, left(s.pedimentooriginal, 20), left(coalesce(s.paisod, '-'), 10),
           left(coalesce(s.paiscv, '-'), 30), s.dta, s.prev, coalesce(s.clavecp, '-'), s.multas, s.recargos, s.iva_pre
      from cargapedimentos_salidas s;

    select count(*) into v_nuevos
      from cargapedimentos_aceptadas a join cargapedimentos_salidas s on s.numeropedimento = a.numeropedimento
     where a.tipooperacion = 2;
    if v_nuevos > 0 then
        v_primera := dbo.generador_bloque('psalidas', 'psalidakey', v_nuevos);
        insert into dbo.psalidas (psalidakey, clave, descripcion, fraccion, cantidad, unidad, val_dolares, paisd,
                                  codproveedor, cantidadt, unidadt, val_pesos, factura, fecha, partida, salidalink,
                                  descargadirigida, bloqueado, corte, marca, modelo, serie, valoraduanacr, fpiva,
                                  montoiva, paisc, valorme, cove, nico)
        select v_primera - 1 + row_number() over (order by a.numeropedimento, a.sec, a.cargakey),
               a.clave, a.descripcion, left(a.fraccion, 12), a.cantidadcomercial, a.uc, a.valordolares,
               left(a.paisod, 10), coalesce(a.clavecp, '-'), a.cantidadtarifa, a.ut, a.valorcomercial,
               left(a.factura, 20), a.fechafactura, a.sec, s.salidakey, a.descargadirigida, 0, coalesce(a.lote, ''),
               a.marca, a.modelo, a.serie, a.valoraduanal, a.fpiva, a.iva, left(a.paiscv, 10), a.valorme, a.cove,
               a.nico
          from cargapedimentos_aceptadas a
          join cargapedimentos_salidas s on s.numeropedimento = a.numeropedimento
         where a.tipooperacion = 2;
    end if;

    -- Operation types follow the declaration code, over every document of the company.
    update dbo.salidas set tipo_operacion = 'CAMBIO DE REGIMEN'
     where cve_pedimento in ('F4', 'F5') and tipo_operacion is distinct from 'CAMBIO DE REGIMEN';
    update dbo.salidas set tipo_operacion = 'CONST TRANSFERENCIA'
     where cve_pedimento = 'CT' and tipo_operacion is distinct from 'CONST TRANSFERENCIA';
    update dbo.salidas set tipo_operacion = 'REGULARIZACION'
     where cve_pedimento = 'A3' and tipo_operacion is distinct from 'REGULARIZACION';
    update dbo.salidas set tipo_operacion = 'Desperdicios', cve_pedimento = 'DESP'
     where cve_pedimento = 'DE';
    update dbo.importaciones set tipooper = 'Importacion AF'
     where cve_pedimento in ('AF', 'A6') and tipooper is distinct from 'Importacion AF';
    update dbo.salidas s set descarga = 'NO', tipodescarga = 'CTMAPAA'
     where exists (select 1 from dbo.cargapedimentosie c
                    where c.numeropedimento = s.documento and c.apartado = 'A')
       and (s.descarga is distinct from 'NO' or s.tipodescarga is distinct from 'CTMAPAA');
    update dbo.salidas s set iva = l.iva
      from (select p.salidalink, sum(p.montoiva) as iva from dbo.psalidas p group by p.salidalink) l
     where l.salidalink = s.salidakey and s.cve_pedimento in ('F4', 'F5', 'A3') and coalesce(s.iva, 0) = 0
       and l.iva is not null and l.iva <> 0;

    call dbo.carga_dirigidos_pendientes();
end;
$$;

-- A directed row for every outgoing line that names the declaration to discharge against and
-- has none yet, for its whole quantity (the declaration and certificate merges share it).
create or replace procedure dbo.carga_dirigidos_pendientes()
language plpgsql
set search_path = dbo, public, pg_temp
as $$
declare
    v_nuevos integer;
    v_primera bigint;
begin
    select count(*) into v_nuevos
      from dbo.psalidas p
     where coalesce(length(p.descargadirigida), 0) > 0
       and not exists (select 1 from dbo.dirigido d where d.psalidakey = p.psalidakey);
    if v_nuevos = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('dirigido', 'dirigidokey', v_nuevos);
    insert into dbo.dirigido (dirigidokey, documento, clave, incorporado, desperdicio, merma, salidakey, psalidakey)
    select v_primera - 1 + row_number() over (order by p.psalidakey),
           left(p.descargadirigida, 35), left(p.clave, 50), p.cantidad, 0, 0, p.salidalink, p.psalidakey
      from dbo.psalidas p
     where coalesce(length(p.descargadirigida), 0) > 0
       and not exists (select 1 from dbo.dirigido d where d.psalidakey = p.psalidakey);
end;
$$;
