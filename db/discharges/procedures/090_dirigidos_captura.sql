-- The directed rows a user captures: the copy kept of each one deleted, and the bulk insertion
-- of the staged rows.

-- Keeps a copy of the directed row with who deleted it and when, with its outgoing document's
-- number and its line's part number. Called in the transaction that deletes the row.
create or replace procedure dbo.sp_dirigidoborrados(p_dirigidokey bigint, p_usuario varchar)
language sql
as $$
    insert into dbo.dirigidoborrados (dirigidokey, documento, clave, incorporado, desperdicio, merma, salidakey,
                                      psalidakey, valorcomercial, pu, fraccion, saldo, usuario, fechaeliminacion,
                                      pedimentoexpo, claveexpo, factura)
    select d.dirigidokey, d.documento, d.clave, d.incorporado, d.desperdicio, d.merma, d.salidakey, d.psalidakey,
           d.valorcomercial, d.pu, d.fraccion, d.saldo, left(coalesce(nullif(p_usuario, ''), session_user), 30),
           localtimestamp(3), left(rtrim(s.documento), 30), ps.clave, d.factura
      from dbo.dirigido d
      left join dbo.salidas s on s.salidakey = d.salidakey
      left join dbo.psalidas ps on ps.psalidakey = d.psalidakey
     where d.dirigidokey = p_dirigidokey;
$$;

-- One directed row per staged row, numbered in the order of outgoing document and part number
-- with keys from the counter. A document number that names no outgoing document, or more than
-- one, leaves the row without its outgoing keys; the ambiguous numbers are answered so that the
-- screen can say which ones they were.
create or replace function dbo.insertadirigidos()
returns table (documento varchar)
language plpgsql
as $$
declare
    v_filas integer;
    v_primera bigint;
begin
    select count(*) into v_filas from dbo.cdescargadirigida;
    if v_filas = 0 then
        return;
    end if;
    v_primera := dbo.generador_bloque('dirigido', 'dirigidokey', v_filas);
    insert into dbo.dirigido (dirigidokey, documento, clave, incorporado, desperdicio, merma, salidakey, psalidakey)
    select v_primera + row_number() over (order by c.documentosalida, c.clavesalida, c.cdescargadirigidakey) - 1,
           c.documentoentrada, c.claveentrada, c.incorporado, c.desperdico, c.merma, s.salidakey, ps.psalidakey
      from dbo.cdescargadirigida c
      left join lateral (select min(x.salidakey) as salidakey
                           from dbo.salidas x
                          where x.documento = c.documentosalida
                         having count(*) = 1) s on true
      left join lateral (select min(p.psalidakey) as psalidakey
                           from dbo.psalidas p
                          where p.salidalink = s.salidakey
                            and p.partida::numeric::text = trim(c.sec)) ps on true;
    return query
        select distinct rtrim(c.documentosalida)::varchar
          from dbo.cdescargadirigida c
         where (select count(*) from dbo.salidas x where x.documento = c.documentosalida) > 1
         order by 1;
end;
$$;
