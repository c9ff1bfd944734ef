-- Blocking a document's discharges against later runs, and turning its present discharges into
-- directed rows.

-- The folio of the next blocking run: the largest stored one plus 1.
create or replace function dbo.nuevofoliob()
returns table (folio integer)
language sql stable
as $$
    select coalesce(max(b.folio), 0) + 1 from dbo.descargosbloqueados b;
$$;

create or replace function dbo.bloqueo_candado()
returns bigint
language sql immutable
as $$ select 61080001::bigint $$;

-- A blocking run holds this lock for its session from its folio to its last document, so two
-- runs at once never read the same folio. Answers the folio. The lock is tried, never waited
-- for: while a run goes on elsewhere, a second workstation is refused at once.
drop function if exists dbo.bloqueo_inicia(integer);

create or replace function dbo.bloqueo_inicia()
returns integer
language plpgsql volatile
as $$
begin
    if not pg_try_advisory_lock(dbo.bloqueo_candado()) then
        raise exception 'Otra estación está bloqueando descargas. Espere a que termine e intente de nuevo.'
            using errcode = '55P03';
    end if;
    return (select n.folio from dbo.nuevofoliob() n);
end;
$$;

create or replace function dbo.bloqueo_termina()
returns void
language plpgsql volatile
as $$
begin
    perform pg_advisory_unlock(dbo.bloqueo_candado());
end;
$$;

-- Blocks (1) or unblocks (0) every line of every outgoing document of that number and keeps a
-- snapshot of their discharge rows.
create or replace procedure dbo.bloquea_documento(p_pedimento varchar, p_bloqueado integer, p_folio integer)
language sql
as $$
    update dbo.psalidas ps
       set bloqueado = p_bloqueado
      from dbo.salidas s
     where s.salidakey = ps.salidalink
       and s.documento = p_pedimento
       and ps.bloqueado is distinct from p_bloqueado;

    insert into dbo.descargosbloqueados ("PEDIMENTO EXPORTACION", "CLAVE EXPORTACION", "FECHA EXPORTACION",
                                         "CODIGO PRODUCTO", "CANTIDAD PRODUCTO", "FRACCION PRODUCTO", psalidakey,
                                         "PEDIMENTO IMPORTACION", "CLAVE IMPORTACION", "FECHA IMPORTACION",
                                         "CODIGO MATERIAL", "CANTIDAD MATERIAL", "FRACCION MATERIAL", partidakey,
                                         incorporado, desperdicio, merma, fecha, folio)
    select rtrim(s.documento), rtrim(s.cve_pedimento), s.fecha,
           left(ps.clave, 50), ps.cantidad, rtrim(ps.fraccion), d.psalidalink,
           rtrim(i.numero_ped), rtrim(i.cve_pedimento), i.fecha,
           left(p.clave, 50), p.cantidad, p.fraccion, d.pentradalink,
           d.cantutil, d.desperdicio, d.merma, localtimestamp(3), p_folio
      from dbo.descarga d
      join dbo.salidas s on s.salidakey = d.salidalink
      left join dbo.psalidas ps on ps.psalidakey = d.psalidalink
      left join dbo.importaciones i on i.ipedimentokey = d.entradalink
      left join dbo.partidas p on p.partidakey = d.pentradalink
     where s.documento = p_pedimento
     order by s.salidakey, d.descargakey;
$$;

-- Writes the discharge rows of a document as its directed rows (keys from the key counter).
create or replace procedure dbo.convierte_dirigido_escribe(p_salidakey bigint)
language plpgsql
as $$
declare
    v_filas integer;
    v_primera bigint;
begin
    select count(*) into v_filas
      from dbo.descarga d
      join dbo.psalidas ps on ps.psalidakey = d.psalidalink
      join dbo.importaciones i on i.ipedimentokey = d.entradalink
      join dbo.partidas p on p.partidakey = d.pentradalink
     where d.salidalink = p_salidakey;
    if v_filas = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('dirigido', 'dirigidokey', v_filas);
    insert into dbo.dirigido (dirigidokey, documento, clave, incorporado, desperdicio, merma, salidakey, psalidakey)
    select v_primera + row_number() over (order by d.descargakey) - 1,
           rtrim(i.numero_ped), left(p.clave, 50),
           coalesce(d.cantutil, 0), coalesce(d.desperdicio, 0), coalesce(d.merma, 0),
           p_salidakey, d.psalidalink
      from dbo.descarga d
      join dbo.psalidas ps on ps.psalidakey = d.psalidalink
      join dbo.importaciones i on i.ipedimentokey = d.entradalink
      join dbo.partidas p on p.partidakey = d.pentradalink
     where d.salidalink = p_salidakey;
end;
$$;

-- The first document of that number, unless it is directed already.
create or replace procedure dbo.conviertedirigidoped(p_documento varchar)
language plpgsql
as $$
declare
    v_salidakey bigint;
begin
    select s.salidakey into v_salidakey
      from dbo.salidas s
     where s.documento = p_documento
     order by s.salidakey
     limit 1;
    if v_salidakey is null or exists (select 1 from dbo.dirigido d where d.salidakey = v_salidakey) then
        return;
    end if;
    call dbo.convierte_dirigido_escribe(v_salidakey);
end;
$$;

-- The document of that key, replacing any direction it had.
create or replace procedure dbo.conviertedirigido(p_salidakey bigint)
language plpgsql
as $$
begin
    delete from dbo.dirigido where salidakey = p_salidakey;
    call dbo.convierte_dirigido_escribe(p_salidakey);
end;
$$;
