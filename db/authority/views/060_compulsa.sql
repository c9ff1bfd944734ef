-- The Data Stage's contribution views under the names the reconciliation reads, and the company
-- views that pass them through (the reconciliation installer makes the latter again over the
-- Data Stage schema when they are missing).
create or replace view v_contribuciones_generales as
select c.pedimentoarmado, c.clavecontribucion, c.formapago, c.importepago from t510 c;

create or replace view v_t557 as
select c.pedimentoarmado, c.secuenciafraccion, c.clavecontribucion, c.formapago, c.importepago from t557 c;

create or replace view conribuciones_generales_ds as select * from dbo.v_contribuciones_generales;
create or replace view conribuciones_partida_ds as select * from dbo.v_t557;
