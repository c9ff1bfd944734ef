-- Each permit line with its permit: the item-line dialogs list the permits of a tariff item and unit.
create or replace view v_permisos as
select p.permisokey, p.numerodepermiso, p.fechaexpedicion, p.permisovalidodesde, p.permisovalidohasta,
       d.detallepermisokey, d.linea, d.fraccion, d.unidad, d.cantidad, d.descripcion, d.preciounitusd, d.total
  from permisos p
  join detallepermiso d on d.permisokey = p.permisokey;
