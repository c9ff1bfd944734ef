#pragma once

// "frmImportarFacturas": the goods of one value voucher (COVE), looked up by its invoice number,
// added as lines of the document open in the calling screen: incoming lines of an import
// ("TOCE.IMP") or outgoing lines of an export ("TOCE.EXP").

#include "app/shell/pantalla.h"

#include <QVariant>

class QLineEdit;
class QPushButton;

class QHBoxLayout;
class QSplitter;

namespace wexa {

class DataGrid;
class Dataset;
class DataSource;
class TextosPantalla;

class TfrmImportarFacturas : public Pantalla {
    Q_OBJECT
    Q_PROPERTY(QString tipo MEMBER tipo)
    Q_PROPERTY(QVariant dockey MEMBER dockey)
    Q_PROPERTY(QVariant facInc MEMBER facInc)
    Q_PROPERTY(QVariant facME MEMBER facME)
    Q_PROPERTY(QString codcp MEMBER codcp)
    Q_PROPERTY(QVariant tc MEMBER tc)
public:
    explicit TfrmImportarFacturas(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    // Set by the caller: the operation type, the document's key, its factors, supplier (or
    // customer) and exchange rate.
    QString tipo;
    QVariant dockey, facInc, facME, tc;
    QString codcp;

    QLineEdit *edFactura;
    QPushButton *btnBuscar;
    QPushButton *btnImportar;
    Dataset *qCoveComprobanteFirmado;
    Dataset *qCoveMercanciasF;
    DataGrid *gridComprobantes;
    DataGrid *gridMercancias;

    void buscar();
    // Loads the current voucher's goods; the number of lines written.
    int importar();

private:
    QHBoxLayout *construirBarra();
    void prepararDatos();
    void construirRejillas(QSplitter *division);
    DataSource *dsComprobantes_;
};

} // namespace wexa
