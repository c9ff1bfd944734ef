-- The checks of the batch discharge: one error row per offending record, in this order. None of
-- them stops the run.
create or replace procedure dbo.descarga_valida()
language sql
as $$
    insert into dbo.mensajedescarga (pedimento, fecha, mensaje, salidakey, psalidakey, entradakey, partidakey)
    select rtrim(i.numero_ped), i.fecha,
           'LA CATEGORIA ESTA VACIA O NO TIENE MESES VALIDOS ' || coalesce(rtrim(p.categoria), ''),
           0, 0, i.ipedimentokey, p.partidakey
      from dbo.partidas p
      join dbo.importaciones i on i.ipedimentokey = p.importacionlink
     where coalesce(trim(i.cve_pedimento), '') <> ''
       and i.cve_pedimento not in ('A1', 'T1')
       -- A category found as it is spares the comparison as the database compares text.
       and not exists (select 1 from dbo.categorias c
                        where c.categoria::bpchar collate "C" = p.categoria collate "C" and c.meses > 0)
       and not exists (select 1 from dbo.categorias c where c.categoria = p.categoria and c.meses > 0)
     order by i.ipedimentokey, p.partidakey;

    insert into dbo.mensajedescarga (pedimento, fecha, mensaje, salidakey, psalidakey, entradakey, partidakey)
    select rtrim(i.numero_ped), i.fecha, 'ERROR EN DESCARGA SI/NO', 0, 0, i.ipedimentokey, 0
      from dbo.importaciones i
     where i.descarga is null or i.descarga not in ('SI', 'NO')
     order by i.ipedimentokey;

    insert into dbo.mensajedescarga (pedimento, fecha, mensaje, salidakey, psalidakey, entradakey, partidakey)
    select rtrim(s.documento), s.fecha, 'ERROR EN DESCARGA SI/NO', s.salidakey, 0, 0, 0
      from dbo.salidas s
     where s.descarga is null or s.descarga not in ('SI', 'NO')
     order by s.salidakey;

    insert into dbo.mensajedescarga (pedimento, fecha, mensaje, salidakey, psalidakey, entradakey, partidakey)
    select rtrim(i.numero_ped), i.fecha, m.mensaje, 0, 0, i.ipedimentokey, p.partidakey
      from (values (1, 'EL VALOR COMERCIAL ESTA EN CERO '), (2, 'EL VALOR DOLARES ESTA EN CERO '),
                   (3, 'EL CANTIDAD COMERCIAL ESTA EN CERO '), (4, 'EL CANTIDAD TARIFA ESTA EN CERO '))
           as m(n, mensaje)
      join dbo.partidas p
        on case m.n when 1 then coalesce(p.val_comercial, 0) = 0
                    when 2 then coalesce(p.val_dolares, 0) = 0
                    when 3 then coalesce(p.cantidad, 0) = 0
                    else coalesce(p.cantidadt, 0) = 0 end
      join dbo.importaciones i on i.ipedimentokey = p.importacionlink
     order by m.n, i.ipedimentokey, p.partidakey;

    insert into dbo.mensajedescarga (pedimento, fecha, mensaje, salidakey, psalidakey, entradakey, partidakey)
    select rtrim(s.documento), s.fecha, 'LA CANTIDAD DE SALIDA ESTA EN CERO', s.salidakey, ps.psalidakey, 0, 0
      from dbo.psalidas ps
      join dbo.salidas s on s.salidakey = ps.salidalink
     where ps.cantidad = 0
     order by s.salidakey, ps.psalidakey;

    insert into dbo.mensajedescarga (pedimento, fecha, mensaje, salidakey, psalidakey, entradakey, partidakey)
    select rtrim(s.documento), s.fecha,
           'EL DESCARGO DIRIGIDO NO CONCUERDA CON LA IMPORTACION (' || coalesce(d.documento, '') || ') ('
               || coalesce(d.clave, '') || ')',
           d.salidakey, d.psalidakey, 0, 0
      from dbo.dirigido d
      join dbo.salidas s on s.salidakey = d.salidakey
     where not exists (select 1 from dbo.partidas p
                         join dbo.importaciones i on i.ipedimentokey = p.importacionlink
                        where i.numero_ped = d.documento and p.clave = d.clave)
     order by d.salidakey, d.psalidakey, d.dirigidokey;

    insert into dbo.mensajedescarga (pedimento, fecha, mensaje, salidakey, psalidakey, entradakey, partidakey)
    select '', localtimestamp(3), 'ERROR GRAVE CLAVE DE PRODUCTO DUPLICADA ' || min(p.cve_producto collate "C"),
           0, 0, 0, 0
      from dbo.productos p
     where p.cve_producto is not null
     group by p.cve_producto
    having count(*) > 1
     order by min(p.cve_producto collate "C");
$$;
