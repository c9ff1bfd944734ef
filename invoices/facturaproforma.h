#pragma once

// The preview of the invoice being captured (layout TFacturaProforma): the work rows of one
// opening of the capture screen with their unit prices and totals, the issuer, the recipient
// and the firm. On an export the recipient's name and tax id are the installation's fixed texts.

#include "app/printing/reportform.h"

namespace wexa {
class Dataset;
class TextosPantalla;
}

class TFacturaProforma : public wexa::ReportForm {
    Q_OBJECT
public:
    explicit TFacturaProforma(const QString &connectionName, QObject *parent = nullptr);
    static const wexa::TextosPantalla Sql;
    // The settings that hold the recipient's name and tax id printed on an export.
    static const QString ClaveDestinatarioExportacion;
    static const QString ClaveTaxidExportacion;

    // Opens the work rows of the opening `captura` and both parties, and fills the firm block.
    void abrir(const QString &captura, const QString &emisor, const QString &destinatario);

    wexa::Dataset *qDetalle = nullptr;
    wexa::Dataset *qEmisor = nullptr;
    wexa::Dataset *qDestinatario = nullptr;
};
