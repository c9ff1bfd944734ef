#pragma once

// The invoice (layout "TfrmInformeFacturas") and the delivery note (layout "TfrmInformeRemision")
// of the invoicing screen's current document. The header, the lines and the customers are the
// open screen's datasets, which the layouts name as frmModFacturacion.Table1, Table2 and
// qClientes; the forms hold the company's data (MSQuery1) and the document's totals (MSQuery2).

#include "app/printing/reportform.h"

#include <QVariant>

namespace wexa {

class TextosPantalla;

class TfrmInformeFacturacion : public ReportForm {
public:
    Dataset *MSQuery1;
    Dataset *MSQuery2;

    // Opens the company's data and the totals of the document `salidakey`; a failing total
    // (a container count that is no whole number) throws the database's text.
    void abrir(const QVariant &salidakey);

protected:
    TfrmInformeFacturacion(const QString &clase, const TextosPantalla &sql, const QString &connectionName,
                           QObject *parent);
    // Before the report prints: the customer's name under its key, and what a form adds.
    virtual void QuickRep1BeforePrint();
};

class TfrmInformeFacturas : public TfrmInformeFacturacion {
public:
    explicit TfrmInformeFacturas(const QString &connectionName, QObject *parent = nullptr);
    static const TextosPantalla Sql;
};

// The delivery note also prints the firm's quality-certificate number and the code of the
// document in its quality system, both settings of the installation.
class TfrmInformeRemision : public TfrmInformeFacturacion {
public:
    explicit TfrmInformeRemision(const QString &connectionName, QObject *parent = nullptr);
    static const TextosPantalla Sql;

    static const QString ClaveCertificado;       // "calidad/numero_certificado"
    static const QString ClaveControlDocumento;  // "calidad/control_documento"

protected:
    void QuickRep1BeforePrint() override;
};

} // namespace wexa
