-- A quantity split into three parts (incorporated, waste, shrinkage), scaled by por / entre: each
-- part rounded to the 4 places it is stored with, so that the three add up exactly to the scaled
-- whole, rounded once. The bounds between the parts are what is rounded (the first part, then
-- the first two together), so no part goes below zero when none was, and a part of 0 stays 0.
-- It scales the need's split to what one incoming line gives (por the quantity taken, entre the
-- need), and the parts to their values (por the unit value) or to the tariff unit (por the
-- line's factor). A null or zero entre gives nulls.
-- Written as one select, so that a bulk statement inlines it; the bounds are fenced (offset 0), so
-- that each is computed once however often the parts are used.
create or replace function dbo.reparto(p_a numeric, p_b numeric, p_c numeric, p_por numeric,
                                       p_entre numeric default 1)
returns table (a numeric, b numeric, c numeric)
language sql immutable
as $$
    select x.a, x.ab - x.a, x.abc - x.ab
      from (select round(p_a * p_por / nullif(p_entre, 0), 4) as a,
                   round((p_a + p_b) * p_por / nullif(p_entre, 0), 4) as ab,
                   round((p_a + p_b + p_c) * p_por / nullif(p_entre, 0), 4) as abc
             offset 0) x
$$;
