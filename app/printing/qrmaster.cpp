#include "app/printing/qrmaster.h"

#include "app/data/empresa.h"
#include "app/data/dataset.h"
#include "app/data/textossql.h"

namespace wexa {

namespace {

const TextosModulo Textos{
    {.unidad = QStringLiteral("TqrMaster"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {{QStringLiteral("QdatosGenerales"),
                 // The header's string fields keep the sizes the report was designed for, but for
                 // the address: its lines go whole, without the blanks that pad them.
                 companyRowSql(QStringLiteral(
                     "denominacion::varchar(50) as denominacion, rfc::varchar(30) as rfc,"
                     " rtrim(callenumero)::varchar as callenumero, codigopostal::varchar(10) as codigopostal,"
                     " rtrim(colonia)::varchar as colonia, rtrim(entidad)::varchar as entidad, telefono::varchar(25) as telefono,"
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
