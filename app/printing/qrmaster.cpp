#include "app/printing/qrmaster.h"

#include "app/data/empresa.h"
#include "app/data/dataset.h"
#include "app/data/textossql.h"

namespace wexa {

namespace {

// The header's string fields keep the sizes the report was designed for.
const TextosModulo Textos{
    {.unidad = QStringLiteral("TqrMaster"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {{QStringLiteral("QdatosGenerales"),
                 companyRowSql(QStringLiteral(
                     "denominacion::varchar(50) as denominacion, rfc::varchar(30) as rfc,"
                     " callenumero::varchar(30) as callenumero, codigopostal::varchar(10) as codigopostal,"
                     " colonia::varchar(20) as colonia, entidad::varchar(20) as entidad, telefono::varchar(25) as telefono,"
                     " fax::varchar(25) as fax, correo::varchar(28) as correo"))}}}};

} // namespace

TqrMaster::TqrMaster(const QString &className, const QString &connectionName, QObject *parent)
    : ReportForm(className, parent)
{
    QdatosGenerales = addQuery(QStringLiteral("QdatosGenerales"));
    QdatosGenerales->setConnectionName(connectionName);
    QdatosGenerales->setSql(Textos[QStringLiteral("QdatosGenerales")]);
    Query1 = addQuery(QStringLiteral("Query1"));
    Query1->setConnectionName(connectionName);
}

} // namespace wexa
