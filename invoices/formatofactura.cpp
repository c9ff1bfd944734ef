/*
 * Readies an invoice for print from one dataset of lines: number and date formats go onto its
 * fields, and the firm block is filled from the company row read through that same dataset's
 * database.
 */
#include "invoices/formatofactura.h"

#include "app/data/dataset.h"
#include "app/data/empresa.h"
#include "app/printing/reportform.h"

namespace wexa::facturas {

void FormatearLineas(Dataset &lineas, const QStringList &importes)
{
    for (const char *c : {"cantidad", "peso"})
        lineas.field(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.000"));
    for (const QString &c : importes)
        lineas.field(c).setDisplayFormat(QStringLiteral("#,##0.00"));
    lineas.field(QStringLiteral("tc")).setDisplayFormat(QStringLiteral("0.0000"));
    lineas.field(QStringLiteral("fecha")).setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
}

// The label number is the position in campos plus one, so campos[0] goes to lblEmpresa1. A label
// absent from the layout is skipped without shifting the later ones: with no lblEmpresa2,
// campos[2] still goes to lblEmpresa3.
void LlenarEmpresa(ReportForm &forma, const Dataset &lineas, const QStringList &campos)
{
    const QVariantHash e = readCompanyRow(lineas.database());
    auto v = [&e](const QString &c) { return e.value(c).toString().trimmed(); };
    for (int i = 0; i < campos.size(); ++i) {
        ReportControl *l = forma.control(QStringLiteral("lblEmpresa%1").arg(i + 1));
        if (!l)
            continue;
        l->caption = campos[i] == QLatin1String("lugar")
                         ? QStringList{v(QStringLiteral("colonia")), v(QStringLiteral("localidad")),
                                       v(QStringLiteral("codigopostal"))}.join(QLatin1Char(' '))
                         : v(campos[i]);
    }
}

} // namespace wexa::facturas
