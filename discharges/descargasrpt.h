#pragma once

// The printed discharge of an outgoing document (layout "Tdescargasrpt"): the document, each
// of its lines framed with the import lines its discharges consumed, the line's subtotal and
// the report's total. The caller sets the document's key and opens the queries in order.

#include "app/forms/vistainforme.h"
#include "app/printing/qrmaster.h"

#include <QVariant>

namespace wexa {

class DataSource;
class TextosPantalla;

class Tdescargasrpt : public TqrMaster {
    Q_OBJECT
public:
    explicit Tdescargasrpt(const QString &connectionName, QObject *parent = nullptr);

    static const TextosPantalla Sql;

    Dataset *Documento;
    Dataset *pSalida;
    Dataset *qdescargo;

    // Documento with :SalidaKey := salidakey, then the company, the lines, their discharges and
    // sums, in that order.
    void abrir(const QVariant &salidakey);

private:
    DataSource *dsDocumento_;
    DataSource *dsSalida_;
};

// The printed discharge as other screens open it by name ("Tdescargasrpt"), with the property
// SalidaKey.
class VistaDescargasrpt : public VistaInforme {
    Q_OBJECT
public:
    explicit VistaDescargasrpt(const EntornoPantalla &entorno, QWidget *owner = nullptr);

protected:
    void imprimir() override;
};

} // namespace wexa
