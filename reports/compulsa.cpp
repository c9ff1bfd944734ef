/*
 * Defines three reports that set the glosa's figures beside the system's, each reading a database
 * view. A report's query is kept in Sql under a key, descripcionInforme() fetches it by that key
 * and adds formats or columns, and the constructor passes the result to the base form. Only the
 * first report depends on a period; the other two read their whole view.
 */
#include "reports/compulsa.h"

using wexa::DescripcionInforme;
using wexa::FechasVacias;

// The two date tests are joined with "or", so a line dated 30 March in the glosa and 2 April in
// the system appears in the reports of both months.
const wexa::TextosPantalla TfrmInformeA24Compulsa::Sql{{
    .unidad = QStringLiteral("InformeA24Compulsa"),
    .clase = QStringLiteral("TfrmInformeA24Compulsa"),
    .titulo = QStringLiteral("INFORME DE COMPULSA A24 VS GLOSA"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    // A line whose glosa date or system date lies in the period; empty dates select nothing.
    .textos = {{QStringLiteral("MSQInforme"),
                QStringLiteral("select * from v_compulsa where \"FechaGlosa\" between :desde and :hasta"
                               " or \"FechaA24\" between :desde and :hasta order by \"FechaGlosa\", \"FechaA24\"")}},
}};

DescripcionInforme TfrmInformeA24Compulsa::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME DE COMPULSA A24 VS GLOSA");
    d.periodo = true;
    // The query can run without dates: a comparison with null is not true, so the result is empty
    // instead of an error.
    d.fechasVacias = FechasVacias::Ejecutar;
    d.consulta = Sql[QStringLiteral("MSQInforme")];
    // No columns are listed for this report, so the names here have to match those of the view
    // exactly as it returns them.
    wexa::DarFormato(d, wexa::FormatoImporte,
                     {"Valor Aduana Glosa", "Valor Aduana A24", "Valor Comercial Glosa", "Valor Comercial A24"});
    wexa::DarFormato(d, wexa::FormatoCantidad,
                     {"Cantidad UMC Glosa", "Cantidad UMC A24", "Cantidad UMT Glosa", "Cantidad UMT A24"});
    return d;
}

TfrmInformeA24Compulsa::TfrmInformeA24Compulsa(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24Compulsa"));
}

const wexa::TextosPantalla TfrmInformeA24GenCompulsa::Sql{{
    .unidad = QStringLiteral("InformeA24GenCompulsa"),
    .clase = QStringLiteral("TfrmInformeA24GenCompulsa"),
    .titulo = QStringLiteral("INFORME DE COMPULSA A24 VS GLOSA"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_compulsa_gen order by \"Fecha Glosa\", \"Pedimento Glosa\", \"Fraccion Glosa\"")}},
}};

// Sets no period because the query has no :desde or :hasta to fill.
DescripcionInforme TfrmInformeA24GenCompulsa::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME DE COMPULSA A24 VS GLOSA");
    d.consulta = Sql[QStringLiteral("qInforme")];
    return d;
}

TfrmInformeA24GenCompulsa::TfrmInformeA24GenCompulsa(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24GenCompulsa"));
}

const wexa::TextosPantalla TfrmInformeA24InformePedimentos::Sql{{
    .unidad = QStringLiteral("InformeA24InformePedimentos"),
    .clase = QStringLiteral("TfrmInformeA24InformePedimentos"),
    .titulo = QStringLiteral("Compulsa de pedimentos"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"),
                QStringLiteral("select * from v_glosa_pedimentos order by \"PedimentoGlosa\", \"PedimentoSistema\"")}},
}};

DescripcionInforme TfrmInformeA24InformePedimentos::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Compulsa de pedimentos");
    d.consulta = Sql[QStringLiteral("qInforme")];
    // The first text is the query's field and the second the heading shown for it.
    d.columnas = {{QStringLiteral("ValorGlosa"), QStringLiteral("Valor Glosa")},
                  {QStringLiteral("ValorSistema"), QStringLiteral("Valor Sistema")},
                  {QStringLiteral("PedimentoGlosa"), QStringLiteral("Pedimento Glosa")},
                  {QStringLiteral("PedimentoSistema"), QStringLiteral("Pedimento Sistema")}};
    // Formats are looked up by field name, so "ValorGlosa" is right here and the heading "Valor
    // Glosa" would not be.
    wexa::DarFormato(d, wexa::FormatoImporte, {"ValorGlosa", "ValorSistema"});
    return d;
}

TfrmInformeA24InformePedimentos::TfrmInformeA24InformePedimentos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24InformePedimentos"));
}
