#pragma once

// The authority's worksheet for the customs value of an import declaration (layout
// "TfrmHoja_Calculo") and its annex of sellers, goods and invoices (layout
// "Tfrm_hojaCalculo_anexo"). Both read the company's VUCEM data through MSConnection3, whose
// search path puts the schema that datosgenerales.basevucem names first.

#include "app/data/decimal.h"
#include "app/printing/reportform.h"

#include <QDate>
#include <QString>

namespace wexa {

class Connection;
class Dataset;
class TextosPantalla;
struct EntornoPantalla;

// The declaration the worksheet is printed for: the import screen's current header.
struct DeclaracionHoja {
    QString numero;    // Numero_ped
    QDate fecha;       // Fecha: picks the legal representative in office
    QString patente;   // Patente of the customs broker
};

// The worksheet: labels only; the opener fills those that carry the declaration's values.
class TfrmHoja_Calculo : public ReportForm {
public:
    explicit TfrmHoja_Calculo(QObject *parent = nullptr);

    // Reads the company data (`empresa`, the datosgenerales row) and the declaration's VUCEM
    // data on `vucem`, and fills the labels. A failing query throws the database's text.
    void llenar(const Dataset &empresa, Connection &vucem, const DeclaracionHoja &d);

    // The text a label shows for an amount: as plain as the number is (no trailing zeros).
    static QString Cifra(const QVariant &valor);
    // Whole number, halves to the even one (10.5 -> 10, 11.5 -> 12).
    static Decimal RedondeoPar(const Decimal &d);

    static const TextosPantalla Sql;

private:
    void poner(const char *etiqueta, const QString &texto);
};

// The annex: one band per seller, per goods line and per invoice of the declaration, and the
// marks of its value voucher.
class Tfrm_hojaCalculo_anexo : public ReportForm {
public:
    explicit Tfrm_hojaCalculo_anexo(const QString &connectionName, QObject *parent = nullptr);

    Dataset *MSQuery1;   // the goods
    Dataset *MSQuery2;   // the invoices
    Dataset *QSubdiv;    // the voucher's marks
    Dataset *qVendedor;  // the sellers

    void abrir(const QString &pedimento);

    static const TextosPantalla Sql;
};

// The buttons "Hoja de Calculo" and "Anexo": re-reads the company data, points MSConnection3 at
// its VUCEM schema and previews the worksheet or the annex of the declaration. Without a VUCEM
// schema configured it says so and prints nothing.
enum class HojaCalculo { Hoja, Anexo };
void ImprimirHojaCalculo(const EntornoPantalla &entorno, HojaCalculo cual, const DeclaracionHoja &d);

} // namespace wexa
