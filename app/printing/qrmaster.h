#pragma once

// The base report form of the report screens: the company header query and one query that
// the caller fills. A descendant prints its own layout (its class name), never the base's.

#include "app/printing/reportform.h"

namespace wexa {

class TqrMaster : public ReportForm {
    Q_OBJECT
public:
    // connectionName: the company connection (the data module's MSConnection1).
    TqrMaster(const QString &className, const QString &connectionName, QObject *parent = nullptr);

    Dataset *QdatosGenerales;
    Dataset *Query1;
};

} // namespace wexa
