-- Fixed-asset imports: the category AF exists (1000 months), and the lines of those imports
-- that have no category take it.
create or replace function dbo.categoria_activo_fijo()
returns void
language plpgsql
as $$
begin
    insert into dbo.categorias (categoria, meses)
    select 'AF', 1000
     where not exists (select 1 from dbo.categorias where categoria = 'AF')
    on conflict do nothing;
    update dbo.partidas p
       set categoria = 'AF'
      from dbo.importaciones i
     where i.tipooper = 'Importacion AF'
       and p.importacionlink = i.ipedimentokey
       and coalesce(p.categoria, '') = '';
end $$;
