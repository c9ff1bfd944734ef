-- The bills of materials of the products, for the structures report: every line with its
-- material, its structure and the structure's product, the date the structure ends (the start
-- of the product's next one) and the product's last shipment. An empty product or material
-- lists them all. The rows go to informeestructuras under the caller's session.
create or replace procedure dbo.pr_informe_estructuras(p_producto varchar, p_material varchar, p_desde timestamp,
                                                       p_hasta timestamp, p_sesion integer default pg_backend_pid())
language plpgsql
as $$
declare
    v_producto varchar := nullif(trim(p_producto), '');
    v_material varchar := nullif(trim(p_material), '');
begin
    delete from dbo.informeestructuras
     where sesion = p_sesion
        or sesion not in (select pid from pg_stat_activity);
    insert into dbo.informeestructuras (sesion, codigoproducto, descripcionproducto, unidadmedida, fechainicio,
                                        codigomp, cantidadincorporada, cantidadmermada, cantidaddesperdiciada,
                                        codigoa24, descripcionmp, unidadmp, fraccionmp, ultimasalida, fechafin,
                                        prodmatkey, estructurakey)
    select p_sesion,
           trim(pr.cve_producto),
           pr.nombre,
           pr.unidad,
           e.inicio,
           trim(pm.cve_material),
           round(pm.cant_utilizada, 8),
           round(pm.cant_mermada, 8),
           round(pm.cant_desperdiciada, 8),
           pr.productokey,
           m.descripcion,
           m.unidad,
           m.fraccion,
           -- The product's last shipment: the lines carry the product's code.
           (select max(s.fecha)
              from dbo.psalidas ps
              join dbo.salidas s on s.salidakey = ps.salidalink
             where ps.clave = pr.cve_producto),
           (select min(n.inicio)
              from dbo.estructuras n
             where n.productolink = e.productolink
               and n.estructurakey <> e.estructurakey
               and n.inicio > e.inicio),
           pm.prodmatkey,
           e.estructurakey
      from dbo.productomaterial pm
      left join dbo.material m on m.clave = pm.cve_material
      left join dbo.estructuras e on e.estructurakey = pm.estructuralink
      join dbo.productos pr on pr.productokey = e.productolink
     where (v_producto is null or pr.cve_producto = v_producto)
       and (v_material is null or pm.cve_material = v_material);
end
$$;
