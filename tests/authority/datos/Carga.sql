Delete from contribuciones
Delete from partidasglosa
SET DATEFORMAT ymd

Insert into Contribuciones ( contribucionkey,Patente,Pedimento,SAdu,Fraccion,Sec,Contribucion,FormadePago,Importe) Values (1 ,'3420','4001234','470','85423901','1','6','0','1500.25')
 
Insert into Contribuciones ( contribucionkey,Patente,Pedimento,SAdu,Fraccion,Sec,Contribucion,FormadePago,Importe) Values (2 ,'3420','4001234','470','85423901','1','6','0','99')
 
Insert into Contribuciones ( contribucionkey,Patente,Pedimento,SAdu,Fraccion,Sec,Contribucion,FormadePago,Importe) Values (3 ,'3420','4001234','470','85423902','2','3','9','12.5')
 
 GO 
Insert into PartidasGlosa ( partidasGlosakey,Patente,Pedimento,SAdu,toper,CveDocto,RFC,Contribuyente,FecPagoReal,TipoPed,Fraccion,Sec,Descripcion,PaisOD,PaisCV,ValorenAduana,ValorComercial,CantidadEnUMT ) Values (1 ,'3420','4001234','470','1','IN','MEX010101AB1','ONEIL SA','2024-01-15','1','85423901','1','TORNILLO DACERO','USA','USA','1500','1400','10')
 
Insert into PartidasGlosa ( partidasGlosakey,Patente,Pedimento,SAdu,toper,CveDocto,RFC,Contribuyente,FecPagoReal,TipoPed,Fraccion,Sec,Descripcion,PaisOD,PaisCV,ValorenAduana,ValorComercial,CantidadEnUMT ) Values (2 ,'3420','4001234','470','1','IN','MEX010101AB1','ONEIL SA','2024-01-15','1','85423902','2','TUERCA','USA','USA','','190','3')
 
 GO 
