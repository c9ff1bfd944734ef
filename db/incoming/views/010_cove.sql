-- The value vouchers as the value-voucher load lists them: each header with its issuer and
-- addressee (whose keys are the voucher's), and the goods of each voucher.
create or replace view dbo.v_basecove_comprobante as
select c.comprobante_key, c.comprobante_tipooperacion, c.comprobante_identificacion, c.comprobante_fechaexpedicion,
       c.comprobante_certificadoorigen, c.comprobante_observaciones, c.comprobante_rfcconsulta,
       c.comprobante_subdivision, c.comprobante_tipofiguraaduanal, c.comprobante_numerofacturaoriginal,
       c.comprobante_key as emisor_key, c.emisor_tipoidentificador, c.emisor_identificacion, c.emisor_nombre,
       c.emisor_domiciliopais, c.emisor_domiciliocodigopostal,
       c.comprobante_key as destinatario_key, c.destinatario_tipoidentificador, c.destinatario_identificacion,
       c.destinatario_nombre, c.destinatario_domiciliopais, c.destinatario_domiciliocodigopostal,
       c.comprobante_patente, c.tc, c.fme, c.comprobante_po, c.referencia
  from dbo.comprobante c;

create or replace view dbo.v_basecove_mercancias as
select m.mercancias_key, m.mercancias_descripciongenerica, m.mercancias_claveunidad, m.mercancias_cantidad,
       m.mercancias_valorunitario, m.mercancias_valortotal, m.mercancias_valordolares, m.comprobantekey,
       m.mercancias_codigo, m.mercancias_moneda, m.mercancias_fraccion, m.mercancias_origen, m.mercancias_factura
  from dbo.mercancias m;
