/*
 * Reads the goods lines of one special operation from temp_mercancia and turns each row into a
 * Mercancias record ready for the web service request. The query text lives in the table Sql under
 * the name qSolicitud; Documento looks it up, binds the operation key, opens it on the connection
 * its caller hands in and walks the rows. The global SolicitudOE points at the instance that
 * registered itself on construction, and that instance clears it on destruction.
 */
#include "outgoing/services/solicitudoe.h"

#include "app/data/dataset.h"

TSolicitudOE *SolicitudOE = nullptr;

// Dates are turned into text by the query, so 5 March 2024 arrives as 2024-03-05 and goes into a
// plain string member. The aliases after to_char matter, because Documento reads the columns by
// those names.
const wexa::TextosPantalla TSolicitudOE::Sql{
    {.unidad = QStringLiteral("SolicitudOE"),
     .clase = QStringLiteral("TSolicitudOE"),
     .titulo = QStringLiteral("Solicitudes de operaciones especiales"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qSolicitud"),
          QStringLiteral("select secuencia, pedimento_impo, aduana_impo, clave_impo,"
                         " to_char(fecha_impo, 'YYYY-MM-DD') as fecha_impo,"
                         " to_char(fecha_permanencia, 'YYYY-MM-DD') as fecha_permanencia, no_factura,"
                         " to_char(fecha_factura, 'YYYY-MM-DD') as fecha_factura, insumo, importado, saldo_inicial,"
                         " saldo_final, uom, pedimento_expo, clave_expo, aduana_expo, factura_expo,"
                         " to_char(fecha_factura_expo, 'YYYY-MM-DD') as fecha_factura_expo, producto, cant_exportada,"
                         " cant_utilizada, cant_incorporado, cant_desperdicio, pais_expo, anexo, pu_factura, moneda,"
                         " factor_moneda, uom_expo, factor_incrementable, fraccion_impo, aplica_as, fraccion_expo,"
                         " tipo_cambio, proveedor"
                         " from temp_mercancia where operacion_link = :operacionkey")},
     }}};

TSolicitudOE::TSolicitudOE(QObject *parent) : QObject(parent)
{
    // A second instance built while one is registered leaves the pointer alone.
    if (!SolicitudOE)
        SolicitudOE = this;
}

TSolicitudOE::~TSolicitudOE()
{
    // An instance that never registered must not clear the pointer to the one that did.
    if (SolicitudOE == this)
        SolicitudOE = nullptr;
}

// The trailing underscore keeps the parameter apart from the member operacionkey, which plays no
// part in the query.
ArrayOfMercancias TSolicitudOE::Documento(const QSqlDatabase &db, qint64 operacionkey_) const
{
    wexa::Dataset qSolicitud;
    qSolicitud.setDatabase(db);
    qSolicitud.setSql(Sql[QStringLiteral("qSolicitud")]);
    qSolicitud.setParam(QStringLiteral("operacionkey"), operacionkey_);
    qSolicitud.open();

    // Both helpers read the row the dataset stands on at the moment of the call, so they are only
    // useful inside the loop.
    auto texto = [&](const char *campo) { return qSolicitud[QLatin1String(campo)].asString(); };
    auto numero = [&](const char *campo) { return qSolicitud[QLatin1String(campo)].asDecimal(); };
    ArrayOfMercancias lista;
    // The count only sizes the buffer; eof() decides where the loop ends.
    lista.reserve(size_t(qSolicitud.recordCount()));
    for (qSolicitud.first(); !qSolicitud.eof(); qSolicitud.next()) {
        Mercancias m;
        m.SECUENCIA = qSolicitud[QStringLiteral("secuencia")].asInt();
        m.PEDIMENTO_IMPO = texto("pedimento_impo");
        m.ADUANA_IMPO = texto("aduana_impo");
        m.CLAVE_IMPO = texto("clave_impo");
        m.FECHA_IMPO = texto("fecha_impo");
        m.FECHA_PERMANENCIA = texto("fecha_permanencia");
        m.NO_FACTURA = texto("no_factura");
        m.FECHA_FACTURA = texto("fecha_factura");
        m.INSUMO = texto("insumo");
        m.IMPORTADO = numero("importado");
        m.SALDO_INICIAL = numero("saldo_inicial");
        m.SALDO_FINAL = numero("saldo_final");
        m.UOM = texto("uom");
        m.PEDIMENTO_EXPO = texto("pedimento_expo");
        m.CLAVE_EXPO = texto("clave_expo");
        m.ADUANA_EXPO = texto("aduana_expo");
        m.FACTURA_EXPO = texto("factura_expo");
        m.FECHA_FACTURA_EXPO = texto("fecha_factura_expo");
        m.PRODUCTO = texto("producto");
        m.CANT_EXPORTADA = numero("cant_exportada");
        m.CANT_UTILIZADA = numero("cant_utilizada");
        m.CANT_INCORPORADO = numero("cant_incorporado");
        m.CANT_DESPERDICIO = numero("cant_desperdicio");
        m.PAIS_EXPO = texto("pais_expo");
        m.ANEXO = texto("anexo");
        m.PU_FACTURA = numero("pu_factura");
        m.MONEDA = texto("moneda");
        m.FACTOR_MONEDA = numero("factor_moneda");
        m.UOM_EXPO = texto("uom_expo");
        m.FACTOR_INCREMENTABLE = numero("factor_incrementable");
        m.FRACCION_IMPO = texto("fraccion_impo");
        m.APLICA_AS = texto("aplica_as");
        m.FRACCION_EXPO = texto("fraccion_expo");
        m.TIPO_CAMBIO = numero("tipo_cambio");
        m.PROVEEDOR = texto("proveedor");
        // ID_CONSEC is not filled: always 0.
        lista.push_back(std::move(m));
    }
    // An operation without rows gives an empty list, not an error.
    return lista;
}
