-- The manual discharge of one outgoing line against one incoming line, and giving discharges
-- back. Each is one statement, so its discharge rows and the balance they take change together,
-- and each is refused while a batch run works (it would write its own balances over theirs).

-- Discharges the quantities from the incoming line and answers the new row's key. The balance
-- is checked and lowered in one step, so of two workstations taking the last of it the second
-- finds it gone; 0.1 above the balance is tolerated. Each quantity is taken to the 4 places it is
-- stored with and the balance goes down by their sum; the values and the tariff quantities of
-- the three are split from those of the whole (dbo.reparto), so that they add up to them.
create or replace function dbo.descarga_manual(
    p_partidakey bigint,
    p_salidalink bigint,
    p_psalidalink bigint,
    p_incorporado numeric,
    p_desperdicio numeric,
    p_merma numeric)
returns bigint
language plpgsql volatile
as $$
declare
    v_inc numeric := round(coalesce(p_incorporado, 0), 4);
    v_desp numeric := round(coalesce(p_desperdicio, 0), 4);
    v_merma numeric := round(coalesce(p_merma, 0), 4);
    v_total numeric := v_inc + v_desp + v_merma;
    v_linea record;
    v record;
    t record;
    v_clave bigint;
begin
    if v_total <= 0 then
        raise exception 'La cantidad a descargar es cero';
    end if;
    perform dbo.descarga_compartida();
    -- A line that names no declaration is not dischargeable: its row would name no incoming end.
    if exists (select 1 from dbo.partidas where partidakey = p_partidakey and importacionlink is null) then
        raise exception 'La partida no pertenece a ningún pedimento: no se puede descargar';
    end if;
    update dbo.partidas
       set saldo = saldo - v_total
     where partidakey = p_partidakey
       and importacionlink is not null
       and saldo >= v_total - 0.1
    returning importacionlink, cantidad, val_aduanal, val_dolares, cantidadt, arancel, unidad, unidadt, origen
         into v_linea;
    if not found then
        raise exception 'El saldo es menor que la cantidad seleccionada';
    end if;

    -- Per unit of the line's quantity; a line without quantity gives values of 0.
    select * into v from dbo.reparto(v_inc, v_desp, v_merma, v_linea.val_aduanal, v_linea.cantidad);
    select * into t from dbo.reparto(v_inc, v_desp, v_merma, coalesce(v_linea.cantidadt::numeric, 0), v_linea.cantidad);
    insert into dbo.descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil, desperdicio, merma,
                              unidad, unidadt, origen, valor_pesos, valor_dolares, tasa, impuestos_causados,
                              val_desperdicio, val_merma, cantutilt, desperdiciot, mermat)
    values (v_linea.importacionlink, p_partidakey, p_salidalink, p_psalidalink, v_inc, v_desp, v_merma,
            v_linea.unidad::char(5), v_linea.unidadt, v_linea.origen::char(5), coalesce(v.a, 0),
            coalesce(round(v_linea.val_dolares * v_inc / nullif(v_linea.cantidad, 0), 4), 0),
            v_linea.arancel,
            (v_linea.arancel::numeric / 100 * coalesce(v.a, 0))::double precision,
            coalesce(v.b, 0), coalesce(v.c, 0), coalesce(t.a, 0), coalesce(t.b, 0), coalesce(t.c, 0))
    returning descargakey into v_clave;
    return v_clave;
end;
$$;

-- Deletes discharge rows and gives what each took back to the balance of its incoming line.
-- Answers how many rows went.
create or replace function dbo.descarga_devuelve_filas(p_claves bigint[])
returns integer
language plpgsql volatile
as $$
declare
    v_filas integer;
begin
    perform dbo.descarga_compartida();
    with borradas as (
        delete from dbo.descarga
         where descargakey = any (p_claves)
        returning pentradalink, coalesce(cantutil, 0) + coalesce(merma, 0) + coalesce(desperdicio, 0) as cantidad),
    por_linea as (
        select pentradalink, sum(cantidad) as cantidad from borradas group by pentradalink),
    devueltas as (
        update dbo.partidas p
           set saldo = p.saldo + l.cantidad
          from por_linea l
         where p.partidakey = l.pentradalink
        returning 1)
    select count(*)::integer into v_filas from borradas;
    return v_filas;
end;
$$;

-- One discharge row.
create or replace function dbo.descarga_devuelve(p_descargakey bigint)
returns integer
language sql volatile
as $$
    select dbo.descarga_devuelve_filas(array[p_descargakey]);
$$;

-- Every discharge row of one outgoing line.
create or replace function dbo.descarga_devuelve_linea(p_psalidalink bigint)
returns integer
language sql volatile
as $$
    select dbo.descarga_devuelve_filas(array(select descargakey from dbo.descarga where psalidalink = p_psalidalink));
$$;
