#pragma once

// The special-operations web service WebSOperaciones as its client sees it: SOAP 1.2, document
// style, literal, in the namespace ASP.NET services take when they declare none.

#include "outgoing/services/soap.h"

#include <QString>

#include <vector>

// One goods line of a special operation, its 36 properties in element order.
struct Mercancias {
    qint32 SECUENCIA = 0;
    QString PEDIMENTO_IMPO, ADUANA_IMPO, CLAVE_IMPO, FECHA_IMPO, FECHA_PERMANENCIA, NO_FACTURA, FECHA_FACTURA, INSUMO;
    wexa::Decimal IMPORTADO, SALDO_INICIAL, SALDO_FINAL;
    QString UOM, PEDIMENTO_EXPO, CLAVE_EXPO, ADUANA_EXPO, FACTURA_EXPO, FECHA_FACTURA_EXPO, PRODUCTO;
    wexa::Decimal CANT_EXPORTADA, CANT_UTILIZADA, CANT_INCORPORADO, CANT_DESPERDICIO;
    QString PAIS_EXPO, ANEXO;
    wexa::Decimal PU_FACTURA;
    QString MONEDA;
    wexa::Decimal FACTOR_MONEDA;
    QString UOM_EXPO;
    wexa::Decimal FACTOR_INCREMENTABLE;
    QString FRACCION_IMPO, APLICA_AS, FRACCION_EXPO;
    wexa::Decimal TIPO_CAMBIO;
    QString PROVEEDOR;
    qint32 ID_CONSEC = 0;

    template <class V> void visitar(V &v)
    {
        v("SECUENCIA", SECUENCIA);
        v("PEDIMENTO_IMPO", PEDIMENTO_IMPO);
        v("ADUANA_IMPO", ADUANA_IMPO);
        v("CLAVE_IMPO", CLAVE_IMPO);
        v("FECHA_IMPO", FECHA_IMPO);
        v("FECHA_PERMANENCIA", FECHA_PERMANENCIA);
        v("NO_FACTURA", NO_FACTURA);
        v("FECHA_FACTURA", FECHA_FACTURA);
        v("INSUMO", INSUMO);
        v("IMPORTADO", IMPORTADO);
        v("SALDO_INICIAL", SALDO_INICIAL);
        v("SALDO_FINAL", SALDO_FINAL);
        v("UOM", UOM);
        v("PEDIMENTO_EXPO", PEDIMENTO_EXPO);
        v("CLAVE_EXPO", CLAVE_EXPO);
        v("ADUANA_EXPO", ADUANA_EXPO);
        v("FACTURA_EXPO", FACTURA_EXPO);
        v("FECHA_FACTURA_EXPO", FECHA_FACTURA_EXPO);
        v("PRODUCTO", PRODUCTO);
        v("CANT_EXPORTADA", CANT_EXPORTADA);
        v("CANT_UTILIZADA", CANT_UTILIZADA);
        v("CANT_INCORPORADO", CANT_INCORPORADO);
        v("CANT_DESPERDICIO", CANT_DESPERDICIO);
        v("PAIS_EXPO", PAIS_EXPO);
        v("ANEXO", ANEXO);
        v("PU_FACTURA", PU_FACTURA);
        v("MONEDA", MONEDA);
        v("FACTOR_MONEDA", FACTOR_MONEDA);
        v("UOM_EXPO", UOM_EXPO);
        v("FACTOR_INCREMENTABLE", FACTOR_INCREMENTABLE);
        v("FRACCION_IMPO", FRACCION_IMPO);
        v("APLICA_AS", APLICA_AS);
        v("FRACCION_EXPO", FRACCION_EXPO);
        v("TIPO_CAMBIO", TIPO_CAMBIO);
        v("PROVEEDOR", PROVEEDOR);
        v("ID_CONSEC", ID_CONSEC);
    }
};

using ArrayOfMercancias = std::vector<Mercancias>;

namespace WebSOperacionesRegistro {
// The namespace ASP.NET web services use when none is declared.
inline const QString espacio = QStringLiteral("http://tempuri.org/");
inline const QString servicio = QStringLiteral("WebSOperaciones");
inline const QString puerto = QStringLiteral("WebSOperacionesSoap12");
QByteArray accion();   // espacio + "CrearOperaciones"
} // namespace WebSOperacionesRegistro

struct DatosCrearOperaciones {
    QString FolioOperacion;
    QString FechaCreacion;   // eight digits: year, month, day
    QString Ususario;
    qint32 TipoOperacion = 0;
    QString Estado;
    ArrayOfMercancias lstMercancias;
};

// The request envelope, as sent, and the result read from a reply.
QByteArray SobreCrearOperaciones(const DatosCrearOperaciones &datos);
QString LeerRespuestaCrearOperaciones(const QByteArray &sobre);

// The client: reads the service description at `descripcion` for the address of the port
// WebSOperacionesSoap12, posts the call there and answers CrearOperacionesResult.
class WebSOperacionesSoap {
public:
    WebSOperacionesSoap(QUrl descripcion, wexa::servicios::AjustesServicios ajustes);

    QString CrearOperaciones(const DatosCrearOperaciones &datos, const wexa::servicios::Cancelado &cancelado = {}) const;

private:
    QUrl descripcion_;
    wexa::servicios::AjustesServicios ajustes_;
};
