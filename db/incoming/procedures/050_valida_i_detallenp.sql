-- Validation of the part-number detail of a staged declaration (tipo 1: an import, its codes are
-- materials; 2: an export, its codes are products). Every finding is a row of i_error. With none,
-- the document's lines are replaced by the detail: the replaced lines' discharges are cleaned up
-- as a line delete cleans them (an export's consumptions go back to the import balances), and
-- the new lines take keys reserved from the table's counter. An export document with a blocked
-- line is refused. Runs in its caller's transaction: the replacement is whole or nothing.
create or replace procedure dbo.valida_i_detallenp(pedimento varchar(50), tipo integer)
language plpgsql
as $$
declare
    v_pedimento varchar(50) := rtrim(valida_i_detallenp.pedimento);
    v_tipo integer := valida_i_detallenp.tipo;
    r record;
    v_lineas bigint[];
    v_documentos bigint[];
    v_filas integer;
    v_primera bigint;
begin
    -- The replaced lines' discharges go back as a line delete gives them back, never while a
    -- batch run works.
    perform dbo.descarga_compartida();
    if v_tipo = 2 and exists (select 1 from dbo.psalidas ps join dbo.salidas s on s.salidakey = ps.salidalink
                               where s.documento = v_pedimento and ps.bloqueado = 1) then
        raise exception ' El pedimento esta bloqueado ';
    end if;
    delete from dbo.i_error e where e.pedimento = v_pedimento;

    for r in select p.* from dbo.i_pedimento p where p.documento = v_pedimento
              order by length(p.partida), p.partida, p.i_pedimentokey loop
        if round(coalesce((select sum(d.cantidad) from dbo.i_detallenp d
                            where d.pedimento = v_pedimento and d.sec = r.partida), 0), 3)
           <> round(coalesce(r.cantidad, 0), 3) then
            insert into dbo.i_error (pedimento, sec, error) values (v_pedimento, r.partida, 'CANTIDAD ERRONEA');
        end if;
        if coalesce((select sum(d.cantidad) from dbo.i_detallenp d
                      where d.pedimento = v_pedimento and d.sec = r.partida
                        and dbo.validunit(d.unidad_medida) <> dbo.validunit(r.unidad)), 0) > 0 then
            insert into dbo.i_error (pedimento, sec, error) values (v_pedimento, r.partida, 'UNIDAD ERRONEA');
        end if;
        if v_tipo = 1 then
            -- A supplier's code of a material becomes the firm's code.
            update dbo.i_detallenp d
               set codigo = (select x.clave from dbo.material x where x.claveproveedor = d.codigo
                              order by x.materialkey limit 1)
             where d.pedimento = v_pedimento and d.sec = r.partida
               and not exists (select 1 from dbo.material y where y.clave = d.codigo)
               and exists (select 1 from dbo.material x where x.claveproveedor = d.codigo);
            if exists (select 1 from dbo.i_detallenp d where d.pedimento = v_pedimento and d.sec = r.partida
                          and not exists (select 1 from dbo.material m where m.clave = d.codigo)) then
                insert into dbo.i_error (pedimento, sec, error)
                values (v_pedimento, r.partida, 'HAY NUMEROS DE PARTE QUE NO EXISTEN EN EL CATALOGO');
            end if;
        elsif exists (select 1 from dbo.i_detallenp d where d.pedimento = v_pedimento and d.sec = r.partida
                         and not exists (select 1 from dbo.productos p where p.cve_producto = d.codigo)) then
            insert into dbo.i_error (pedimento, sec, error)
            values (v_pedimento, r.partida, 'HAY PRODUCTOS QUE NO EXISTEN EN EL CATALOGO');
        end if;
        update dbo.i_detallenp d
           set fme = f.fme, valor_factura_dlls = f.fme * d.valor_factura
          from (select distinct on (x.numero_factura) x.numero_factura,
                       round(x.valor_dolares / nullif(x.valor_me, 0), 9) as fme
                  from dbo.i_factura x where x.pedimento = v_pedimento
                 order by x.numero_factura, x.i_facturakey) f
         where d.pedimento = v_pedimento and d.sec = r.partida and f.numero_factura = d.factura;
        if round(coalesce((select sum(d.valor_factura * coalesce(d.fme, 1)) from dbo.i_detallenp d
                            where d.pedimento = v_pedimento and d.sec = r.partida), 0), -1)
           <> round(coalesce(r.valor_dolares, 0), -1) then
            insert into dbo.i_error (pedimento, sec, error)
            values (v_pedimento, r.partida, 'ERROR EN VALOR MONEDA EXTRANJERA');
        end if;
        if v_tipo = 1 then
            insert into dbo.i_error (pedimento, sec, error)
            select v_pedimento, r.partida,
                   'ERROR EN :' || coalesce(d.codigo, '') || ' (' || coalesce(rtrim(m.unidad), 'NO EX') || ') - '
                       || coalesce(d.unidad_medida, '')
              from dbo.i_detallenp d
              left join lateral (select x.unidad from dbo.material x where x.clave = d.codigo
                                  order by x.materialkey limit 1) m on true
             where d.pedimento = v_pedimento and d.sec = r.partida
               and (m.unidad is null or dbo.factor('', d.unidad_medida, d.codigo) <= 0)
             order by d.i_npkey;
        else
            insert into dbo.i_error (pedimento, sec, error)
            select v_pedimento, r.partida, 'ERROR EN : ' || coalesce(d.codigo, '') || ' - ' || coalesce(d.unidad_medida, '')
              from dbo.i_detallenp d
             where d.pedimento = v_pedimento and d.sec = r.partida
               and not exists (select 1 from dbo.productos p
                                where p.cve_producto = d.codigo and rtrim(p.unidad) = d.unidad_medida)
             order by d.i_npkey;
        end if;
    end loop;

    if exists (select 1 from dbo.i_error e where e.pedimento = v_pedimento) then
        return;
    end if;
    select count(*) into v_filas from dbo.v_i_pedimentos v where v.pedimento = v_pedimento;

    if v_tipo = 1 then
        select array_agg(i.ipedimentokey order by i.ipedimentokey) into v_documentos
          from dbo.importaciones i where i.numero_ped = v_pedimento;
        select array_agg(p.partidakey) into v_lineas from dbo.partidas p where p.importacionlink = any (v_documentos);
        -- The replaced lines' discharges go with them.
        delete from dbo.descarga d where d.pentradalink = any (v_lineas);
        delete from dbo.partidas p where p.partidakey = any (v_lineas);
        if v_filas = 0 or v_documentos is null then
            return;
        end if;
        v_primera := dbo.generador_bloque('partidas', 'partidakey', v_filas);
        insert into dbo.partidas (partidakey, clave, descripcion, fraccion, cantidad, unidad, val_aduanal, val_dolares,
                                  origen, arancel, importacionlink, saldo, categoria, proveedor, cantidadt, unidadt,
                                  val_comercial, factura, fechafactura, facinc, valorme, partida, montoigi, fpigi,
                                  montoiva, fpiva, montoccompen, fpccompen, paisvendedor, almacenkey, cantotala,
                                  cantotalb, cantotalc, isprosec, tasaccompen, tasaiva, pesobruto, tipomat, lote,
                                  observaciones, pident, tipotasaigie, llave, taxid, complemento1, complemento2,
                                  complemento3, permiso)
        select v_primera + row_number() over (order by v.partidakey) - 1, v.codigo, v.descripcion_comercial, v.fraccion,
               q.cantidad, dbo.validunit(m.unidad), v.valor_aduana, v.valor_dolares, v.pais_od, 0, v_documentos[1],
               q.cantidad, 'I', v.clavecp, v.cantidad_t, v.unidad_t, v.valor_comercial_mx, v.factura, v.fecha_factura,
               v.facinc, v.valor_me, dbo.i_numero(v.sec)::integer, v.montoigie, dbo.i_numero(v.pfpigie), v.montoiva,
               dbo.i_numero(v.pfpiva), v.montocc, dbo.i_numero(v.pfpcc), v.pais_cv, null, 0, 0, 0, false, 0, 0, 0, '',
               '', '', '', '', '', '', '', '', '', ''
          from dbo.v_i_pedimentos v
          left join lateral (select rtrim(x.unidad) as unidad from dbo.material x where x.clave = v.codigo
                              order by x.materialkey limit 1) m on true
         cross join lateral (select v.cantidad * dbo.factor('', v.unidad_medida, v.codigo) as cantidad) q
         where v.pedimento = v_pedimento;
    else
        select array_agg(s.salidakey order by s.salidakey) into v_documentos
          from dbo.salidas s where s.documento = v_pedimento;
        select array_agg(ps.psalidakey) into v_lineas from dbo.psalidas ps where ps.salidalink = any (v_documentos);
        -- As a line delete: the consumptions go back to the import lines, then the discharge and
        -- directed rows of the replaced lines are removed.
        update dbo.partidas p
           set saldo = p.saldo + x.consumo
          from (select d.pentradalink,
                       sum(coalesce(d.cantutil, 0) + coalesce(d.merma, 0) + coalesce(d.desperdicio, 0)) as consumo
                  from dbo.descarga d where d.psalidalink = any (v_lineas) group by d.pentradalink) x
         where p.partidakey = x.pentradalink;
        delete from dbo.descarga d where d.psalidalink = any (v_lineas);
        delete from dbo.dirigido d where d.psalidakey = any (v_lineas);
        delete from dbo.psalidas ps where ps.psalidakey = any (v_lineas);
        if v_filas = 0 or v_documentos is null then
            return;
        end if;
        v_primera := dbo.generador_bloque('psalidas', 'psalidakey', v_filas);
        insert into dbo.psalidas (psalidakey, factura, fecha, fraccion, descripcion, cantidad, unidad, val_pesos,
                                  val_dolares, salidalink, clave, partida, paisc, paisd, unidadt, cantidadt, bloqueado)
        select v_primera + row_number() over (order by v.partidakey) - 1, v.factura, v.fecha_factura, v.fraccion,
               v.descripcion_comercial, v.cantidad, v.unidad_medida, v.valor_comercial_mx, v.valor_dolares,
               v_documentos[1], v.codigo, dbo.i_numero(v.sec), v.pais_cv, v.pais_od, v.unidad_t, v.cantidad_t, 0
          from dbo.v_i_pedimentos v
         where v.pedimento = v_pedimento;
    end if;
end;
$$;
