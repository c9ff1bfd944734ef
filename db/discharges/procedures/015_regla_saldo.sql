-- The balance rule: an incoming line's balance is its quantity less what its discharge rows
-- take, the sum rounded to 4 places. Only lines whose balance changes are written.
create or replace procedure dbo.descarga_saldos()
language sql
as $$
    update dbo.partidas p
       set saldo = n.saldo
      from (select pa.partidakey, pa.cantidad - coalesce(d.consumo, 0) as saldo
              from dbo.partidas pa
              left join (select pentradalink,
                                round(sum(coalesce(cantutil, 0) + coalesce(merma, 0)
                                          + coalesce(desperdicio, 0)), 4) as consumo
                           from dbo.descarga
                          group by pentradalink) d on d.pentradalink = pa.partidakey) n
     where n.partidakey = p.partidakey
       and p.saldo is distinct from n.saldo;
$$;
