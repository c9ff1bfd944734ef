#pragma once

// The CFDI invoice (versions 3.2 and 3.3 of the tax authority's schema) and the ECFD addenda that
// some issuers put inside it, read into plain values by the bounded XML reader
// (app/data/xmlacotado.h): a file that declares a document type is refused, so no entity but the
// five of XML can appear, and nothing outside the file is ever fetched.
// Attributes are taken as the file writes them (letter case included); an absent one is empty.
// Amounts are exact decimals; an amount that is no number refuses the file.

#include "app/data/decimal.h"
#include "app/data/xmlacotado.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wexa::facturas {

// The CFDI 3 namespace (3.2 and 3.3 share it) and the stamp's.
inline constexpr const char *EspacioCfdi = "http://www.sat.gob.mx/cfd/3";
inline constexpr const char *EspacioTimbre = "http://www.sat.gob.mx/TimbreFiscalDigital";

using Importe = std::optional<Decimal>;

// "DomicilioFiscal", "ExpedidoEn" (of Emisor) and "Domicilio" (of Receptor); 3.3 has none.
struct Ubicacion {
    QString calle, noExterior, noInterior, colonia, localidad, referencia, municipio, estado, pais,
        codigoPostal;
};

struct Emisor {
    QString rfc, nombre;
    Ubicacion domicilioFiscal, expedidoEn;
    QStringList regimenes;   // 3.2: the RegimenFiscal children; 3.3: its one attribute
};

struct Receptor {
    QString rfc, nombre;
    Ubicacion domicilio;
    QString usoCfdi;   // 3.3
};

struct InformacionAduanera {
    QString numero, fecha, aduana;
};

struct Parte {
    Importe cantidad;
    QString unidad, noIdentificacion, descripcion;
    Importe valorUnitario, importe;
    QList<InformacionAduanera> informacionAduanera;
};

struct Concepto {
    Importe cantidad;
    QString unidad, noIdentificacion, descripcion;
    Importe valorUnitario, importe;
    QString claveProdServ, claveUnidad;   // 3.3
    QList<InformacionAduanera> informacionAduanera;
    QString cuentaPredial;
    QList<Parte> partes;
};

struct Retencion {
    QString impuesto;
    Importe importe;
};

struct Traslado {
    QString impuesto;
    Importe tasa;   // 3.3: TasaOCuota
    Importe importe;
    QString tipoFactor;   // 3.3
};

// The invoice's own taxes (the Impuestos child of Comprobante, not those of its lines).
struct Impuestos {
    Importe totalImpuestosRetenidos, totalImpuestosTrasladados;
    QList<Retencion> retenciones;
    QList<Traslado> traslados;
};

// The stamp "TimbreFiscalDigital" of the Complemento, by its attributes (1.0 and 1.1 spellings).
struct Timbre {
    QString version, uuid, fechaTimbrado, rfcProvCertif, selloCfd, noCertificadoSat, selloSat;
};

// The ECFD addenda ("ECFD" inside "Addenda"), the part of it that is bound.
struct CodigoArticulo {
    QString tipo, valor;   // TpoCodigo, VlrCodigo
};

struct DetalleEcfd {
    QString nroLinDet;
    QList<CodigoArticulo> codigos;
    QString dscLang, dscItem, qtyItem, unmdItem, prcBrutoItem, prcNetoItem, descuentoPct,
        descuentoMonto, montoBrutoItem, montoNetoItem, montoTotalItem;
};

struct CampoEcfd {
    QString nombre, valor;   // the "name" attribute and the element's text
};

struct Ecfd {
    QString version;
    QString documentoId, timeStamp;
    // Encabezado/IdDoc
    QString nroAprob, anoAprob, tipo, serie, folio, estado, numeroInterno, fechaEmis, formaPago,
        medioPago, lugarExpedicion, numCtaPago, condPago, termPagoCdg;
    // Encabezado/ExEmisor
    QString rfcEmisor, nmbEmisor, sucursalEmisor;
    // Encabezado/ExReceptor
    QString rfcRecep, nmbRecep, cdgGlnRecep, sucursalRecep;
    // Encabezado/Totales
    QString moneda, fctConv, subTotal, mntDcto, mntRcgo, mntImp, vlrPagar;
    QList<DetalleEcfd> detalles;
    QList<CampoEcfd> camposTexto, camposNumero;   // Personalizados/campoString, campoNumero
    // The element as text, prefixes left out, for the work file.
    QString texto;
};

struct Comprobante {
    QString version;   // "3.2" ("version") or "3.3" ("Version")
    QString serie, folio, fecha, sello, formaDePago, noCertificado, certificado, condicionesDePago;
    Importe subTotal, descuento;
    QString motivoDescuento;
    Importe tipoCambio;
    QString moneda;
    Importe total;
    QString tipoDeComprobante, metodoDePago, lugarExpedicion, numCtaPago, folioFiscalOrig,
        serieFolioFiscalOrig, fechaFolioFiscalOrig;
    Importe montoFolioFiscalOrig;
    Emisor emisor;
    Receptor receptor;
    QList<Concepto> conceptos;
    Impuestos impuestos;
    std::optional<Timbre> timbre;
    std::optional<Ecfd> adenda;
    bool tieneAddenda = false;   // an Addenda element, with or without ECFD
};

// Reads one invoice. Throws wexa::Error with the reason (in Spanish) when the text is no
// well-formed XML, declares a document type, nests too deep, passes the size, has no root
// "Comprobante" in the CFDI 3 namespace, or holds an amount that is no number.
Comprobante LeerCfdi(const QByteArray &xml, const LimitesXml &limites = {});

// The same from a file; its size is checked before it is read.
Comprobante LeerArchivoCfdi(const QString &ruta, const LimitesXml &limites = {});

// The folding of the addenda's texts: each character as the Windows code page 1252 holds it
// (others become "?"), without its accent ("é" gives "e", "ñ" gives "n").
QString PlegarTexto(const QString &texto);

// IdDoc "Folio" as an integer (optional sign and digits, 32 bits); throws wexa::Error otherwise.
int FolioEcfd(const Ecfd &ecfd);

} // namespace wexa::facturas
