#pragma once

// Reports made for two customer firms: the incoming lines consumed by transfer certificates
// (apartado A), the balances and the waste of the incoming lines of a period, and the value
// declarations of the supplier invoices of a period, printed one PDF file per invoice.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

#include <QHash>
#include <QSet>

class QLineEdit;

class TfrmInformeA2 : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA2(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA4 : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA4(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

class TfrmInformeA3 : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA3(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// The file names of one "Imprimir todos" run: an invoice's number without slashes or control
// characters, always a plain name inside the folder; a name already taken in the run by
// another invoice (or the same number of another supplier) gets " (2)", " (3)"...; a number too
// long for a file name is cut so that the name fits in 255 bytes.
class NombresDeclaracion {
public:
    QString nombre(const QString &factura, const QString &proveedor);

private:
    QHash<QString, QString> porFactura_;
    QSet<QString> usados_;
};

class TfrmInformeA5 : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeA5(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

    // The row's declaration in the preview ("IMPRIMIR").
    void Imprimir(int fila);
    // Every row the grid shows, one PDF each, into the folder of the name chosen.
    void exportarFacturasPdf();

    QLineEdit *Edit1 = nullptr;
    QPushButton *cxButton2 = nullptr;
    QFileDialog *SaveDialog2 = nullptr;
};
