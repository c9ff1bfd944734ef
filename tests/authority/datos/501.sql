Insert into T501 (Patente , Pedimento , SeccionAduanera , TipoOperacion , ClaveDocumento , Rfc , TipoCambio , TipoPedimento , FechaPagoReal , NombreContribuyente) values ('3420','4001234','470','1','IN','  MEX010101AB1','17.25','1','2024-01-15 10:30:00','ONEIL  SA  ');
Insert into T501 (Patente , Pedimento , SeccionAduanera , TipoOperacion , ClaveDocumento , Rfc , TipoCambio , TipoPedimento , FechaPagoReal , NombreContribuyente) values ('3420','4001235','470','2','RT','MEX010101AB1','17.30','1','2024.01.16','EMPRESA "UNO"');
 GO 
