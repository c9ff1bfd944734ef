/*
 * Defines the objects exchanged with the service, the functions that turn them into envelopes and
 * back, and the client that sends them. Each object type offers `tipo`, its name on the wire, and
 * visitar, which passes its properties to whatever visitor it gets; the same list therefore serves
 * writing and reading. A TSolicitud is the root: it holds declarations, which hold suppliers,
 * invoices, lines and files, and beside them the 551 lines. ISolicitudes joins these pieces, one
 * method per operation, and takes the service key on each call.
 */
#pragma once

// The regime-change request service ISolicitudes as its client sees it: SOAP 1.1, RPC style
// with SOAP encoding, remotable objects as multi-reference elements of the body. A request
// object holds its arrays and their elements by value, so freeing it frees them.

#include "outgoing/services/soap.h"

#include <QString>

#include <vector>

// Each remotable class lists its properties, in declaration order, for the writer and reader.
struct TProveedor {
    // Written as the element name and in xsi:type and arrayType when the object is sent. The
    // reader does not compare it with what arrives.
    static constexpr const char *tipo = "TProveedor";
    QString Proveedor_rfc, Proveedor_razonSocial, Proveedor_direccion;

    // The quoted names are the XML element names, used to write and to find each property. A
    // misspelt one raises no error on reading: the field just keeps its default.
    template <class V> void visitar(V &v)
    {
        v("Proveedor_rfc", Proveedor_rfc);
        v("Proveedor_razonSocial", Proveedor_razonSocial);
        v("Proveedor_direccion", Proveedor_direccion);
    }
};

struct TFactura {
    static constexpr const char *tipo = "TFactura";
    // The date is a plain text like the rest and goes out exactly as filled in; neither the writer
    // nor the reader checks its form.
    QString FacturaFolioFactura, FacturaFecha, FacturaIncoterm;
    wexa::Decimal FacturaValorMonedaExtranjera;
    QString FacturaMoneda;
    // Both amounts and the factor are sent as given. Nothing here computes one from the others, so
    // whoever fills the object must keep them consistent.
    wexa::Decimal FacturaFactorConversion, FacturaValorDolares;

    template <class V> void visitar(V &v)
    {
        v("FacturaFolioFactura", FacturaFolioFactura);
        v("FacturaFecha", FacturaFecha);
        v("FacturaIncoterm", FacturaIncoterm);
        v("FacturaValorMonedaExtranjera", FacturaValorMonedaExtranjera);
        v("FacturaMoneda", FacturaMoneda);
        v("FacturaFactorConversion", FacturaFactorConversion);
        v("FacturaValorDolares", FacturaValorDolares);
    }
};

struct Tpartidas {
    // The lower-case p is part of the name sent, as in "NS2:Tpartidas[3]".
    static constexpr const char *tipo = "Tpartidas";
    // Needs its initial value: the reader leaves the field untouched when the element is missing,
    // and a bare integer would then be indeterminate.
    qint32 Secuencia = 0;
    QString Clave, Descripcion, Fraccion, Vinculacion, UMC;
    // Quantities and amounts are Decimal in memory and are written from their decimal text, though
    // the envelope labels them xsd:double.
    wexa::Decimal CantidadUMC;
    QString UMT;
    wexa::Decimal CantidadUMT;
    QString PaisVendedor, PaisOrigen;
    wexa::Decimal ValorAduanal, ValorUSD, ImportePrecioPagado, PrecioUnitario, Iva;
    QString Factura;
    wexa::Decimal ValorDesperdicio;
    // Sent as text, not as a boolean; the accepted values are not checked here.
    QString EsDesperdicio;

    template <class V> void visitar(V &v)
    {
        v("Secuencia", Secuencia);
        v("Clave", Clave);
        v("Descripcion", Descripcion);
        v("Fraccion", Fraccion);
        v("Vinculacion", Vinculacion);
        v("UMC", UMC);
        v("CantidadUMC", CantidadUMC);
        v("UMT", UMT);
        v("CantidadUMT", CantidadUMT);
        v("PaisVendedor", PaisVendedor);
        v("PaisOrigen", PaisOrigen);
        v("ValorAduanal", ValorAduanal);
        v("ValorUSD", ValorUSD);
        v("ImportePrecioPagado", ImportePrecioPagado);
        v("PrecioUnitario", PrecioUnitario);
        v("Iva", Iva);
        v("Factura", Factura);
        v("ValorDesperdicio", ValorDesperdicio);
        v("EsDesperdicio", EsDesperdicio);
    }
};

struct TArchivos {
    static constexpr const char *tipo = "TArchivos";
    // Only an identifier travels with the request, not the file's contents.
    QString IdArchivo;

    template <class V> void visitar(V &v) { v("IdArchivo", IdArchivo); }
};

struct TPedimento {
    static constexpr const char *tipo = "TPedimento";
    QString Aduana, Patente, folio, PedimentoArmado, ClavePedimento;
    wexa::Decimal TipodeCambio, PesoBruto;
    QString Vinculacion, Observaciones, FechaEntrada, FechaPago, Importador_rfc, Importador_nombre,
        Importador_direccion;
    // These are held by value, and the writer refers to their elements until the envelope is
    // finished, so they must not grow or shrink while it is being built.
    std::vector<TProveedor> Proveedores;   // ListaProveedores
    std::vector<TFactura> Facturas;        // ListaFacturas
    std::vector<Tpartidas> Partidas;       // ListaPartidas
    std::vector<TArchivos> Archivos;       // ListaArchivos

    template <class V> void visitar(V &v)
    {
        v("Aduana", Aduana);
        v("Patente", Patente);
        v("folio", folio);
        v("PedimentoArmado", PedimentoArmado);
        v("ClavePedimento", ClavePedimento);
        v("TipodeCambio", TipodeCambio);
        v("PesoBruto", PesoBruto);
        v("Vinculacion", Vinculacion);
        v("Observaciones", Observaciones);
        v("FechaEntrada", FechaEntrada);
        v("FechaPago", FechaPago);
        v("Importador_rfc", Importador_rfc);
        v("Importador_nombre", Importador_nombre);
        v("Importador_direccion", Importador_direccion);
        // The order of these four sets the ids in the envelope. If the first free id is 5, two
        // suppliers take 5 and 6, one invoice takes 7 and the lines start at 8.
        v("Proveedores", Proveedores);
        v("Facturas", Facturas);
        v("Partidas", Partidas);
        v("Archivos", Archivos);
    }
};

// A line of the declaration as the authority's 551 record gives it; the two odd names travel
// as they stand.
struct T505 {
    static constexpr const char *tipo = "T505";
    // Secuencia and PrecioUnitario are text here but a number in Tpartidas, so the same property
    // name goes out as xsd:string in one type and as xsd:int or xsd:double in the other.
    QString Pedimento, Fraccion, Secuencia, SubDivision, Drescripcion, PrecioUnitario;
    wexa::Decimal ValorAduana, ValorComercial, ValorDolares, CantidadUMC;
    QString UMC;
    wexa::Decimal CantidadUMT;
    QString UMT;
    wexa::Decimal ValorAgregado;
    QString Vinculacion, MetodoValoracion, CodigoProducto, Marca, Modelo, PaisOrigen, PasisDestino, PaisVendedor,
        EntidadFederativaOrigen, EntidadFederativaDestino, EntidadFederativaComprador, EntidadFederativaVendedor;

    template <class V> void visitar(V &v)
    {
        v("Pedimento", Pedimento);
        v("Fraccion", Fraccion);
        v("Secuencia", Secuencia);
        v("SubDivision", SubDivision);
        // The name is matched letter by letter on the wire, so correcting the spelling would
        // change the message.
        v("Drescripcion", Drescripcion);
        v("PrecioUnitario", PrecioUnitario);
        v("ValorAduana", ValorAduana);
        v("ValorComercial", ValorComercial);
        v("ValorDolares", ValorDolares);
        v("CantidadUMC", CantidadUMC);
        v("UMC", UMC);
        v("CantidadUMT", CantidadUMT);
        v("UMT", UMT);
        v("ValorAgregado", ValorAgregado);
        v("Vinculacion", Vinculacion);
        v("MetodoValoracion", MetodoValoracion);
        v("CodigoProducto", CodigoProducto);
        v("Marca", Marca);
        v("Modelo", Modelo);
        v("PaisOrigen", PaisOrigen);
        v("PasisDestino", PasisDestino);
        v("PaisVendedor", PaisVendedor);
        v("EntidadFederativaOrigen", EntidadFederativaOrigen);
        v("EntidadFederativaDestino", EntidadFederativaDestino);
        v("EntidadFederativaComprador", EntidadFederativaComprador);
        v("EntidadFederativaVendedor", EntidadFederativaVendedor);
    }
};

struct TSolicitud {
    static constexpr const char *tipo = "TSolicitud";
    QString folio, ClavePedimento;
    // Both vectors may be empty; each is then sent as an array of size 0, not left out.
    std::vector<TPedimento> Pedimentos;   // ListaPedimentos
    std::vector<T505> PartidasPedimentos; // PartidasPedimento

    template <class V> void visitar(V &v)
    {
        v("folio", folio);
        v("ClavePedimento", ClavePedimento);
        v("Pedimentos", Pedimentos);
        v("PartidasPedimentos", PartidasPedimentos);
    }
};

struct TRespuesta {
    static constexpr const char *tipo = "TRespuesta";
    // Handed on as received. An answer that lacks either element leaves it empty without an error,
    // so the caller has to judge the contents.
    QString respuesta, folio;

    template <class V> void visitar(V &v)
    {
        v("respuesta", respuesta);
        v("folio", folio);
    }
};

struct TFile {
    static constexpr const char *tipo = "TFile";
    // The contents stay in Base64; no decoding is done here. Base64 spends four characters on
    // three bytes, so the 8 MiB default limit on a reply leaves room for files of less than 6 MiB.
    QString respuesta, ArchivoBase64;

    template <class V> void visitar(V &v)
    {
        v("respuesta", respuesta);
        v("ArchivoBase64", ArchivoBase64);
    }
};

// The interface's registration.
namespace ISolicitudesRegistro {
// Namespace of the call elements and first half of the SOAPAction; the objects use espacioTipos
// instead.
inline const QString espacioOperaciones = QStringLiteral("urn:SolicitudesIntf-ISolicitudes");
inline const QString espacioTipos = QStringLiteral("urn:SolicitudesIntf");
// This and the port name must equal the name attributes in the service description, case included,
// or no address is found.
inline const QString servicio = QStringLiteral("ISolicitudesservice");
inline const QString puerto = QStringLiteral("ISolicitudesPort");
// "urn:SolicitudesIntf-ISolicitudes#%operationName%"
QByteArray accion(const QString &operacion);
} // namespace ISolicitudesRegistro

// The envelopes of the three operations, as sent.
QByteArray SobreSetSolicitud(const TSolicitud &solicitud, const QString &apiKey);
QByteArray SobreGetSolicitud(const QString &nfolio, const QString &apiKey);
QByteArray SobreGetfile(const QString &archivo, const QString &apiKey);

// The results read from a reply envelope (the object inline in "return" or referred to from it).
TRespuesta LeerRespuestaSetSolicitud(const QByteArray &sobre);
// As with the other two readers, a fault, a malformed reply or a missing result throws wexa::Error
// instead of giving an empty object.
TSolicitud LeerRespuestaGetSolicitud(const QByteArray &sobre);
TFile LeerRespuestaGetfile(const QByteArray &sobre);

// The client: every call reads the service description at `descripcion` for the address of
// ISolicitudesPort and posts the call there, unless `localizar` has read it already (so that a
// caller can read and check the description before it takes any lock).
class ISolicitudes {
public:
    // Only stores its arguments; nothing is read or checked until localizar or the first call.
    ISolicitudes(QUrl descripcion, wexa::servicios::AjustesServicios ajustes);

    // Throws when the description cannot be read or lacks the port. After it succeeds, the
    // operations go straight to the address found.
    void localizar(const wexa::servicios::Cancelado &cancelado = {});

    TRespuesta setSolicitud(const TSolicitud &Solicitud, const QString &ApiKey,
                            const wexa::servicios::Cancelado &cancelado = {}) const;
    TSolicitud getSolicitud(const QString &Nfolio, const QString &ApiKey,
                            const wexa::servicios::Cancelado &cancelado = {}) const;
    TFile getfile(const QString &archivo, const QString &ApiKey,
                  const wexa::servicios::Cancelado &cancelado = {}) const;

private:
    // Returns the raw body of a successful reply; a fault sent with a 2xx status is still in it
    // and is raised by the reading function.
    QByteArray llamar(const QString &operacion, const QByteArray &sobre, const wexa::servicios::Cancelado &cancelado) const;
    QUrl destino(const wexa::servicios::Cancelado &cancelado) const;
    QUrl descripcion_;
    wexa::servicios::AjustesServicios ajustes_;
    // Empty until localizar succeeds, which is how destino knows that it has to read the
    // description.
    QUrl localizado_;
};
