-- The incoming and outgoing lines of a period; a declaration number reports that declaration
-- whatever its date. An empty number is no number, a null date no bound.
create or replace function dbo.pr_informe_importaciones(p_desde timestamp, p_hasta timestamp, p_documento varchar)
returns setof dbo.v_informe_importaciones
language sql stable parallel safe
as $$
    select v.*
      from dbo.v_informe_importaciones v
     where (nullif(trim(p_documento), '') is not null
            or ((p_desde is null or v."Fecha de pago" >= p_desde::date)
                and (p_hasta is null or v."Fecha de pago" < p_hasta::date + 1)))
       and (nullif(trim(p_documento), '') is null or v."Documento" = trim(p_documento))
     order by v."Fecha de pago", v."Documento", v."Secuencia del pedimento"
$$;

create or replace function dbo.pr_informe_exportaciones(p_desde timestamp, p_hasta timestamp, p_documento varchar)
returns setof dbo.v_informe_exportaciones
language sql stable parallel safe
as $$
    select v.*
      from dbo.v_informe_exportaciones v
     where (nullif(trim(p_documento), '') is not null
            or ((p_desde is null or v."Fecha de Pago" >= p_desde::date)
                and (p_hasta is null or v."Fecha de Pago" < p_hasta::date + 1)))
       and (nullif(trim(p_documento), '') is null or v."Pedimento" = trim(p_documento))
     order by v."Fecha de Pago", v."Aduana", v."Patente", v."Pedimento", v."Secuencia pedimento"
$$;
