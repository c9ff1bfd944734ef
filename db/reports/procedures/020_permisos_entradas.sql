-- The use of every import permit for one session: a row per permit line with its permitted
-- quantity, then a row per import line that used it, in date order, with the running balance.
create or replace procedure phistoriar8(p_sesion integer)
language plpgsql as $$
declare
    v_permiso record;
    v_uso record;
    v_clave bigint := 1;
    v_saldo numeric;
begin
    delete from historiar8 h
     where h.sesion = p_sesion
        or not exists (select 1 from pg_stat_activity a where a.pid = h.sesion);
    for v_permiso in
        select * from v_permisos order by fechaexpedicion, linea, detallepermisokey
    loop
        v_saldo := coalesce(v_permiso.cantidad, 0)::numeric;
        insert into historiar8 (sesion, historiar8key, permiso, fraccion, cantidad, unidad, pu, saldo,
                                permisodesde, permisohasta)
        values (p_sesion, v_clave, v_permiso.numerodepermiso, v_permiso.fraccion, v_permiso.cantidad::numeric,
                v_permiso.unidad, v_permiso.preciounitusd::numeric, v_saldo, v_permiso.permisovalidodesde,
                v_permiso.permisovalidohasta);
        v_clave := v_clave + 1;
        for v_uso in
            select i.numero_ped, i.fecha, coalesce(p.cantidad, 0) as cantidad
              from partidas p
              join importaciones i on i.ipedimentokey = p.importacionlink
             where p.permiso = v_permiso.numerodepermiso
               and (v_permiso.fraccion is null or p.fraccionpermiso = v_permiso.fraccion)
             order by i.fecha, i.numero_ped, p.partida, p.partidakey
        loop
            v_saldo := v_saldo - v_uso.cantidad;
            insert into historiar8 (sesion, historiar8key, importacion, fecha, cantidadimportada, saldo)
            values (p_sesion, v_clave, v_uso.numero_ped, v_uso.fecha, v_uso.cantidad, v_saldo);
            v_clave := v_clave + 1;
        end loop;
    end loop;
end
$$;

-- Moves one connection's staged warehouse receipts, with their file and user, into the receipts.
create or replace procedure insetaentradas(p_sesion integer)
language plpgsql as $$
begin
    insert into entradasalmacen (facturacompra, fechafactura, codigomaterial, cveproveedor, cantidad, umc, archivo, usuario)
    select facturacompra, fechafactura, codigomaterial, cveproveedor, cantidad, umc, archivo, usuario
      from entradasalmacentemp
     where sesion = p_sesion
     order by entradakeytemp;
    delete from entradasalmacentemp where sesion = p_sesion;
end
$$;
