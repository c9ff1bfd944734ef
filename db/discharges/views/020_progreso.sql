-- The progress rows of the batch discharge, by name: a pattern would also catch other settings.
create or replace view dbo.progresodescarga as
select s.settings, s.value
  from dbo.settings s
 where s.settings in ('ESTADO_DESCARGA_', 'TOTAL_REGISTROS_DESCARGA_',
                      'REGISTRO_ACTUAL_DESCARGA_', 'DOCUMENTO_ACTUAL_DESCARGA_');
