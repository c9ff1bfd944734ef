-- The users' query role reads what the design holds now (procedure consultas_permisos).
call dbo.consultas_permisos();
