/*
 * Prints the value calculation sheet of a declaration, or its annex, from the VUCEM database.
 * ImprimirHojaCalculo reads the company row, takes the VUCEM schema from it, opens that connection
 * and previews one of the two forms. The sheet is filled by llenar(), which runs its queries once
 * and writes the results into captions by control name. The annex instead keeps its queries as
 * report datasets, which abrir() opens for the declaration. The valuation methods are stored as
 * text, so metodo() is the shared link between that text and the digits on the forms.
 */
#include "incoming/hojacalculo.h"

#include "app/data/empresa.h"
#include "app/look/wexaicons.h"
#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/decimal.h"
#include "app/widgets/messages.h"
#include "app/printing/engine.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/entorno.h"
#include "app/forms/textossql.h"

#include <QLocale>

namespace wexa {

namespace {

// The SQL quotes are part of the value, so it can replace %1 directly. It must stay equal to
// metodo(1), or the sums of q551 and the counts of qmetval would disagree.
const QString kTransaccion = QStringLiteral("'VALOR DE TRANSACCION DE LAS MERCANCIAS'");

// The valuation methods as the declaration's lines name them, by the digit the forms print.
QString metodo(int digito)
{
    // The position is the digit, so the order must not change, and callers must stay within 0 to 6
    // as nothing checks the range. The texts are compared for equality with the stored ones,
    // spelling included.
    static const char *const metodos[] = {"CLAVE USADA SOLO A LA EXPORTACION", "VALOR DE TRANSACCION DE LAS MERCANCIAS",
                                          "VALOR DE TRANSACCION DE MERCANCIAS IDENTICAS",
                                          "VALOR DE TRANSACCION DE MERCANCIAS SIMILARES", "VALOR DE PRECIO UNITARIO DE VENTA",
                                          "VALOR RECONSTRUIDO", "ULTIMO RECURSO VALOR DE TRANSACCION"};
    return QStringLiteral("'") + QString::fromLatin1(metodos[digito]) + QStringLiteral("'");
}

// Gives one column per method, mv0 to mv6, in a single row. As there is no group by, a declaration
// without lines still returns that row, with zeros.
QString contarMetodos()
{
    QStringList c;
    for (int i = 0; i <= 6; ++i)
        c << QStringLiteral("count(*) filter (where partida_detalle_metodovaloracion = %1) as mv%2").arg(metodo(i)).arg(i);
    return QStringLiteral("select ") + c.join(QStringLiteral(", "))
        + QStringLiteral(" from partida_detalle where pedimentoarmado = :pedimento");
}

// The reverse of metodo() in SQL: the text of method 2 becomes '2', and a null or unlisted text
// becomes an empty string.
QString digitoMetodo()
{
    QString s = QStringLiteral("case partida_detalle_metodovaloracion");
    for (int i = 0; i <= 6; ++i)
        s += QStringLiteral(" when %1 then '%2'").arg(metodo(i)).arg(i);
    return s + QStringLiteral(" else '' end");
}

// The item number is text in the VUCEM data; the lines go by its value.
const QString kPorPartida = QStringLiteral(" order by dbo.numero_vucem(partida), partida_detallekey");

// A form without a control of this name is left as it is.
void ponerLogo(ReportForm &f)
{
    // On the colour of the forms' heading.
    if (ReportControl *c = f.control(QStringLiteral("QRImage1")))
        c->picture = ImagenLogo(QSize(288, 102), QColor(0x00, 0x5B, 0x96), QMargins(6, 8, 6, 8));
}

} // namespace

// In q551 a sum without matching lines is null, not zero, and a line whose method is null enters
// neither sum. In qrepleg the test against the day after :fecha lets in a representative who
// starts at any hour of the declaration's day: one starting on 10 March at 15:00 counts for a
// declaration of 10 March. The latest start wins, and the key settles ties. kTransaccion must be
// defined above, since globals of one file are initialised in order.
const TextosPantalla TfrmHoja_Calculo::Sql{{
    .unidad = QStringLiteral("frmHoja_Calculo"),
    .clase = QStringLiteral("TfrmHoja_Calculo"),
    .titulo = QStringLiteral("Hoja de Calculo"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qDatosgenerales"), companyRowSql()},
        // The commercial value of the lines valued at their transaction value, and of the others;
        // with the related-parties mark of the first line.
        TextoSql::vucem(QStringLiteral("q551"),
            QStringLiteral("select sum(dbo.numero_vucem(partida_detalle_valorcomercial)::numeric(18,9))"
                           " filter (where partida_detalle_metodovaloracion = %1) as valorcom,"
                           " sum(dbo.numero_vucem(partida_detalle_valorcomercial)::numeric(18,9))"
                           " filter (where partida_detalle_metodovaloracion <> %1) as v10_mas,"
                           " (select x.partida_detalle_vinculacion from partida_detalle x"
                           " where x.pedimentoarmado = :pedimento order by dbo.numero_vucem(x.partida), x.partida_detallekey"
                           " limit 1) as partida_detalle_vinculacion"
                           " from partida_detalle where pedimentoarmado = :pedimento").arg(kTransaccion)),
        TextoSql::vucem(QStringLiteral("qmetval"), contarMetodos()),
        // The subdivision mark of the first invoice's value voucher.
        TextoSql::vucem(QStringLiteral("qsubd"),
            QStringLiteral("select f.facturas_numero, (select c.fcsat_subdivision from facturacovesat c"
                           " where c.fcsat_covenumero = f.facturas_numero order by c.facturacovesatkey limit 1) as subd"
                           " from facturas f where f.pedimentoarmado = :pedimento order by f.facturaskey limit 1")),
        TextoSql::vucem(QStringLiteral("q501tot"),
            QStringLiteral("select v.seguros + v.fletes as fletesyseguros, v.embalajes + v.incrementables as carga,"
                           " v.seguros + v.fletes + v.embalajes + v.incrementables as totales"
                           " from (select dbo.numero_vucem(importadorexportador_seguros)::numeric(18,4) as seguros,"
                           " dbo.numero_vucem(importadorexportador_fletes)::numeric(18,4) as fletes,"
                           " dbo.numero_vucem(importadorexportador_embalajes)::numeric(18,4) as embalajes,"
                           " dbo.numero_vucem(importadorexportador_incrementables)::numeric(18,4) as incrementables"
                           " from importadorexportador where pedimentoarmado = :pedimento"
                           " order by importadorexportadorkey limit 1) v")),
        // The legal representative in office at the declaration's date.
        TextoSql::vucem(QStringLiteral("qrepleg"),
            QStringLiteral("select concat_ws(' ', nullif(rtrim(nombre), ''), nullif(rtrim(apellidopaterno), ''),"
                           " nullif(rtrim(apellidomaterno), '')) as nombrecomp, rfc"
                           " from representantelegal where apartirde < cast(:fecha as date) + 1"
                           " order by apartirde desc, representantelegalkey desc limit 1")),
    }}};

// QSubdiv joins from a one-row select, so it returns a row even without a voucher. With none, or
// with a mark of 0 or null, unico is 'X' and the rest empty; a mark of 1 gives 'X' in subdiv and
// m1p; a mark of 2 gives it in subdiv alone. In MSQuery1 the order by value puts item 2 before
// item 10, which text order would reverse.
const TextosPantalla Tfrm_hojaCalculo_anexo::Sql{{
    .unidad = QStringLiteral("frm_hojaCalculo_anexo"),
    .clase = QStringLiteral("Tfrm_hojaCalculo_anexo"),
    .titulo = QStringLiteral("Anexo"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        TextoSql::vucem(QStringLiteral("MSQuery1"),
            QStringLiteral("select partida_detalle_fraccionarancelaria as fraccion,"
                           " partida_detalle_cantidadunidadmedidacomercial as cantidad,"
                           " partida_detalle_descripcionmercancia as descripcion,"
                           " partida_detalle_paisorigendestino_clave as pod, partida_detalle_paisvendedorcomprador_clave as pcv, ")
                + digitoMetodo()
                + QStringLiteral(" as mv from partida_detalle where pedimentoarmado = :pedimento") + kPorPartida),
        TextoSql::vucem(QStringLiteral("MSQuery2"),
            QStringLiteral("select distinct pedimentoarmado, numerofactura, fechafacturacion, paisfacturacion, fecha"
                           " from v_t505 where pedimentoarmado = :pedimento order by numerofactura, fechafacturacion")),
        // The voucher of the declaration's first invoice: none counts as one document without subdivisions.
        TextoSql::vucem(QStringLiteral("QSubdiv"),
            QStringLiteral("select case when v.hay is null then '' when coalesce(v.s, 0) <> 0 then 'X' else '' end as subdiv,"
                           " case when v.hay is null or coalesce(v.s, 0) = 0 then 'X' else '' end as unico,"
                           " case when v.s = 1 then 'X' else '' end as m1p"
                           " from (select 1) uno left join lateral (select true as hay,"
                           " dbo.numero_vucem(c.fcsat_subdivision) as s from facturacovesat c"
                           " where c.fcsat_covenumero = (select f.facturas_numero from facturas f"
                           " where f.pedimentoarmado = :pedimento order by f.facturaskey limit 1)"
                           " order by c.facturacovesatkey limit 1) v on true")),
        TextoSql::vucem(QStringLiteral("qVendedor"),
            QStringLiteral("select fcsat_emisornombre as proveedormercancia, fcsat_emisorpais as pais,"
                           " fcsat_emisorentidad as entidad, fcsat_emisorident as taxid, fcsat_emisorcalle as calle,"
                           " fcsat_emisornumeroext as numero from facturacovesat where fcsat_covenumero in"
                           " (select facturas_numero from facturas where pedimentoarmado = :pedimento)"
                           " order by facturacovesatkey")),
    }}};

TfrmHoja_Calculo::TfrmHoja_Calculo(QObject *parent) : ReportForm(QStringLiteral("TfrmHoja_Calculo"), parent)
{
    ponerLogo(*this);
}

// A name that the form lacks is passed over silently, so a misspelt label shows up only as a box
// left unfilled.
void TfrmHoja_Calculo::poner(const char *etiqueta, const QString &texto)
{
    if (ReportControl *c = control(QString::fromLatin1(etiqueta)))
        c->caption = texto;
}

// Null and invalid values give an empty text, so a missing figure prints blank and not as zero. A
// Decimal is turned into text directly, without passing through a floating-point number.
QString TfrmHoja_Calculo::Cifra(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid())
        return {};
    if (valor.metaType() == QMetaType::fromType<Decimal>())
        return valor.value<Decimal>().trimmed().toString();
    return valor.toString().trimmed();
}

// Rounds to a whole number, with exact halves going to the even one: 2.5 first becomes 3, which is
// odd, and steps back to 2; 3.5 becomes 4 and stays; -2.5 becomes -3 and then -2. A value such as
// 2.4 is not a half and keeps its plain rounding.
Decimal TfrmHoja_Calculo::RedondeoPar(const Decimal &d)
{
    const Decimal r = d.rounded(0);
    // Only an exact half rounds differently: away from zero it may land on an odd number.
    if ((r - d).abs() == Decimal::fromString(u"0.5") && r.toLongLong() % 2 != 0)
        return r.signum() > 0 ? r - 1 : r + 1;
    return r;
}

// The company dataset must be open on a row, because its fields are read without a test for empty.
// Later captions overwrite earlier ones, so the order of the blocks counts.
void TfrmHoja_Calculo::llenar(const Dataset &empresa, Connection &vucem, const DeclaracionHoja &d)
{
    // Sets both parameters on each query, though each text uses just one of them. The datasets
    // belong to the unique_ptrs and are closed down with this call.
    auto consulta = [&](const char *nombre) {
        auto q = std::make_unique<Dataset>(&vucem);
        q->setSql(Sql[QString::fromLatin1(nombre)]);
        q->setParam(QStringLiteral("pedimento"), d.numero.trimmed());
        q->setParam(QStringLiteral("fecha"), d.fecha);
        q->open();
        return q;
    };
    const auto q551 = consulta("q551");
    const auto qmetval = consulta("qmetval");
    const auto qsubd = consulta("qsubd");
    const auto q501tot = consulta("q501tot");
    const auto qrepleg = consulta("qrepleg");
    // An empty result gives an invalid QVariant, which Cifra prints as blank and isNull() reports
    // as null, so the lines below need no test of their own.
    auto valor = [](const std::unique_ptr<Dataset> &q, const char *campo) {
        return q->isEmpty() ? QVariant() : q->field(QString::fromLatin1(campo)).value();
    };
    auto texto = [&](const std::unique_ptr<Dataset> &q, const char *campo) { return Cifra(valor(q, campo)); };

    poner("VRazonSocial", empresa.field(QStringLiteral("Denominacion")).asString().trimmed());
    poner("v_RFC", empresa.field(QStringLiteral("Rfc")).asString().trimmed());
    poner("V_calle_impo", empresa.field(QStringLiteral("CalleNumero")).asString().trimmed());
    poner("V_noIntImpo", QStringLiteral(" "));
    poner("v_codigo_p", QStringLiteral(" "));
    poner("v_entidad", QString());
    // The seller and the invoices are listed in the annex, by qVendedor and MSQuery2, which can
    // hold several of each.
    for (const char *c : {"Nombre_V", "TAXID", "CALLE_VEN", "V_NO_EXTERIOR_VEN", "V_CIDUAD_VEN", "v_PAIS_VEN",
                          "V_PedNum", "V_Fec_Ped", "V_facnum", "V_fec_fac", "V_emision"})
        poner(c, QStringLiteral("Ver Anexo"));

    const bool vinculada = texto(q551, "partida_detalle_vinculacion") == QLatin1String("1");
    poner("V_2_no", QStringLiteral("NO(") + (vinculada ? QStringLiteral("X)") : QStringLiteral(" )")));
    const QString valorcom = texto(q551, "valorcom");
    poner("v_PAGOS_DIRECTOS", valorcom);
    poner("V_TOTAL_5", valorcom);
    poner("V_fletes", texto(q501tot, "fletesyseguros"));
    poner("V_carga", texto(q501tot, "carga"));
    poner("V_total6", texto(q501tot, "totales"));
    poner("V_8_t2", valorcom);
    poner("V_8_t", texto(q501tot, "totales"));
    // Read again as values, because texto() returns print text. The box stays blank when both are
    // null; with one present, the other counts as zero. Each part is rounded before the addition:
    // 100.5 and 200.5 give 100 + 200 = 300, where rounding their sum would give 301.
    const QVariant totales = valor(q501tot, "totales");
    const QVariant comercial = valor(q551, "valorcom");
    if (totales.isNull() && comercial.isNull()) {
        poner("V_valAduana", QString());
    } else {
        auto entero = [](const QVariant &v) { return v.isNull() ? Decimal() : RedondeoPar(v.value<Decimal>()); };
        poner("V_valAduana", (entero(totales) + entero(comercial)).toString());
    }

    const bool subdividida = texto(qsubd, "subd") == QLatin1String("1");
    poner("V_CCped", subdividida ? QStringLiteral("X") : QString());
    poner("V_Subdiv", subdividida ? QStringLiteral("X") : QString());
    poner("v_unico", QString());

    poner("v_10ADUANA", texto(q551, "v10_mas"));
    auto cuenta = [&](int i) {
        return qmetval->isEmpty() ? 0 : qmetval->field(QStringLiteral("mv%1").arg(i)).value().toLongLong();
    };
    bool otroMetodo = false;
    const char *const marcas[] = {"m_1", "m_2", "m_3", "m_4", "m_5"};
    // Methods 2 to 6 map to marks m_1 to m_5, hence i - 2: lines under method 3 mark m_2. Any of
    // the five also marks m1, once, after the loop. Methods 0 and 1 take no part.
    for (int i = 2; i <= 6; ++i) {
        otroMetodo = otroMetodo || cuenta(i) > 0;
        if (cuenta(i) > 0)
            poner(marcas[i - 2], QStringLiteral("|X|"));
    }
    if (otroMetodo)
        poner("m1", QStringLiteral("|X|"));

    poner("Nom_Rep_leg", valor(qrepleg, "nombrecomp").toString().trimmed());
    poner("V_rfcRepLeg", valor(qrepleg, "rfc").toString().trimmed());
    // The date of printing in the default locale's short form, not the declaration's date.
    poner("fecha_elab", QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    poner("V_14_patente", d.patente.trimmed());

    // No line at its transaction value: that method does not apply.
    if (cuenta(1) == 0) {
        // Must come last, as it replaces captions written above. A declaration without lines also
        // lands here. The boxes filled from valorcom need no clearing: that sum is null in this
        // case and was already printed blank.
        for (const char *c : {"V_8_t", "V_valAduana", "V_fletes", "V_carga", "V_total6"})
            poner(c, QString());
        poner("V_1_si", QStringLiteral("SI(  )"));
        poner("V_no1", QStringLiteral("NO(X)"));
        for (const char *c : {"V_2_no", "v3no", "v4no", "v5no"})
            poner(c, QStringLiteral("NO(  )"));
    }
}

Tfrm_hojaCalculo_anexo::Tfrm_hojaCalculo_anexo(const QString &connectionName, QObject *parent)
    : ReportForm(QStringLiteral("Tfrm_hojaCalculo_anexo"), parent)
{
    ponerLogo(*this);
    // The two arrays run in step: each name is both the query's name on the report and its key in
    // Sql, and the pointer at the same position receives the dataset.
    Dataset **consultas[] = {&MSQuery1, &MSQuery2, &QSubdiv, &qVendedor};
    const char *const nombres[] = {"MSQuery1", "MSQuery2", "QSubdiv", "qVendedor"};
    for (int i = 0; i < 4; ++i) {
        *consultas[i] = addQuery(QString::fromLatin1(nombres[i]));
        (*consultas[i])->setConnectionName(connectionName);
        (*consultas[i])->setSql(Sql[QString::fromLatin1(nombres[i])]);
    }
    for (const char *c : {"fecha", "fechafacturacion"})
        MSQuery2->defineField(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
}

// Call it before the preview, with the connection named in the constructor already set up. Closing
// first lets the form be reused for another declaration.
void Tfrm_hojaCalculo_anexo::abrir(const QString &pedimento)
{
    for (Dataset *q : {MSQuery1, MSQuery2, QSubdiv, qVendedor}) {
        q->close();
        q->setParam(QStringLiteral("pedimento"), pedimento.trimmed());
        q->open();
    }
}

void ImprimirHojaCalculo(const EntornoPantalla &entorno, HojaCalculo cual, const DeclaracionHoja &d)
{
    // Read through the main connection, since it is this row that names the VUCEM schema. It stays
    // alive to the end because llenar() takes the company's data from it.
    Dataset qDatosgenerales(entorno.conexion);
    qDatosgenerales.setSql(TfrmHoja_Calculo::Sql[QStringLiteral("qDatosgenerales")]);
    qDatosgenerales.open();
    const QString base = qDatosgenerales.isEmpty()
        ? QString() : qDatosgenerales.field(QStringLiteral("BASEVUCEM")).asString().trimmed();
    // A missing company row and a blank BASEVUCEM both end here, before the VUCEM connection is
    // touched.
    if (base.isEmpty()) {
        showErrorMessage(QStringLiteral("No tiene configurada la base VUCEM"));
        return;
    }
    // The company's credentials, each parameter on its own; the schema is one identifier.
    Connection &vucem = entorno.dm->MSConnection3;
    // The schema has to be set before the connection is opened. The connection belongs to the data
    // module and is used here by reference.
    entorno.dm->configurarVucem(base);
    vucem.open();
    // Each form is a local object destroyed at the end of its branch, so its data must be loaded
    // before Preview() and the preview must be done with it on return.
    if (cual == HojaCalculo::Anexo) {
        Tfrm_hojaCalculo_anexo f(vucem.name());
        f.abrir(d.numero);
        f.Impresion().Preview();
    } else {
        TfrmHoja_Calculo f;
        f.llenar(qDatosgenerales, vucem, d);
        f.Impresion().Preview();
    }
}

} // namespace wexa
