#pragma once

// The printed value declaration of one supplier invoice (layout "Tfrmfactura315"): its header
// with the incrementable expenses, its lines in a memo, the invoice total and the legal texts.

#include "app/printing/reportform.h"

namespace wexa {

class TextosPantalla;

class Tfrmfactura315 : public ReportForm {
    Q_OBJECT
public:
    explicit Tfrmfactura315(const QString &connectionName, QObject *parent = nullptr);

    static const TextosPantalla Sql;

    Dataset *qEcabezado;
    Dataset *qfacturas;

    // Opens both queries on one invoice of one supplier and puts the importer's line.
    void abrir(const QString &factura, const QString &proveedor, const QString &importador);

    // "QuickRep1BeforePrint": the invoice lines into QRMemo1, one per printed line.
    void QuickRep1BeforePrint();
};

} // namespace wexa
