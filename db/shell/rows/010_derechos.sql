-- The program's roles get their rights over what the design holds now (procedure derechos_programa).
call dbo.derechos_programa();
