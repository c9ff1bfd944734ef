-- Rows that belong to a material or a product by its key go with it, whoever deletes it: a
-- material's unit factors and dismantling lists, a product's factors and bills of materials with
-- their lines and alternative codes. Rows written before these keys existed are not checked
-- (not valid): a company brought up to the design keeps whatever it had.
do $$
declare
    r record;
begin
    for r in
        select * from (values
            ('factoresmp', 'materialkey', 'material', 'materialkey'),
            ('estdesensamble', 'materialkey', 'material', 'materialkey'),
            ('materialdesensamble', 'desensamblelink', 'estdesensamble', 'desensamblekey'),
            ('factoresprod', 'productokey', 'productos', 'productokey'),
            ('estructuras', 'productolink', 'productos', 'productokey'),
            ('productomaterial', 'estructuralink', 'estructuras', 'estructurakey'),
            ('alternativo', 'prodmatkey', 'productomaterial', 'prodmatkey')
        ) v(tabla, columna, padre, clave)
    loop
        if not exists (select 1 from pg_constraint
                        where conrelid = format('dbo.%I', r.tabla)::regclass
                          and conname = r.tabla || '_' || r.columna || '_fk') then
            execute format('alter table dbo.%I add constraint %I foreign key (%I) references dbo.%I (%I)'
                           ' on delete cascade not valid',
                           r.tabla, r.tabla || '_' || r.columna || '_fk', r.columna, r.padre, r.clave);
        end if;
    end loop;
end
$$;

-- A new material's unit factor is 1, as the company's materials have it, whichever writer adds it.
alter table material alter column factorum set default 1;
