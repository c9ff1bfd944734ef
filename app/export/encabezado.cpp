/*
 * Works out the title of a report from what its form shows, and builds the block of company lines
 * that goes above it. The title is settled by a chain of fallbacks over two tables keyed by screen
 * class, and it reaches the header function as plain text, so the two share no state. The header
 * reads the company row on the connection it is given and changes nothing there.
 */
#include "app/export/encabezado.h"

#include "app/data/empresa.h"
#include "app/data/error.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace wexa {

namespace {

// Plain C strings let both tables be constexpr. The class is compared as Latin-1 and the title
// decoded as UTF-8, so a class must stay ASCII to match.
struct Titulo {
    const char *clase;
    const char *titulo;
};

// Screens whose title is fixed, whatever their label says.
constexpr Titulo TitulosFijos[] = {
    {"TfrmInformeCBA24DescargaImportacion", "Cubo de descargas por importacion"},
    {"TfrmInformeCBA24DescargaExportacion", "Cubo de descargas por exportacion"},
    {"TfrmInformeCBA24DesperdicosMermas", "Cubo de desperdicios y mermas"},
    {"TfrmInformeCBA24Insumos", "Cubo de materiales"},
    {"TfrmInformeCBA24Productos", "Cubo de productos"},
    {"TfrmInformeCBA24General1", "Cubo de glosa"},
    {"TfrmInformeMaterialesSinEstructura", "Materiales sin estructura"},
    {"TfrmTrazoCompleto", "Trazo completo"},
    {"TfrmInformeCBA24General", "Cubo de informacion"},
};

// Screens whose label is left at its placeholder.
constexpr Titulo TitulosPredeterminados[] = {
    {"TfrmInformeProformasPedimentos", "Proformas y pedimentos"},
    {"TfrmInformePlantas", "Reporte de plantas"},
    {"TfrmInformeA24Rectificaciones", "Reporte de rectificaciones"},
    {"TfrmInformeA24Vencimientos", "Reporte de vencimientos"},
    {"TfrmInformeDesperdicios", "Reporte de desperdicios"},
    {"TfrmInformeF4CTMA", "Reporte F4 y CTM"},
    {"TfrmInformeA5", "Reporte Calvero"},
    {"TfrmA31_Certificacion_De_IVA_IEPS", "Reporte Anexo 31 - Certificacion IVA e IEPS"},
    {"TfrmInformeA24PieSaldo", "Distribucion de saldos"},
    {"TfrmInformeTrazoReport", "Trazo por material"},
};

// Leaves titulo untouched when the class is not in the table, so callers can ignore the answer and
// keep the title they already had.
template <size_t N>
bool buscar(const Titulo (&tabla)[N], const QString &clase, QString &titulo)
{
    for (const Titulo &t : tabla) {
        if (clase.compare(QLatin1String(t.clase), Qt::CaseInsensitive) == 0) {
            titulo = QString::fromUtf8(t.titulo);
            return true;
        }
    }
    return false;
}

// Only the ends of the joined text are trimmed; separators around an empty middle part stay. With
// no locality, "Centro" and "06000" give "Centro", two spaces and "C.P. 06000".
QString unir(std::initializer_list<QString> partes)
{
    QString s;
    for (const QString &p : partes)
        s += p;
    return s.trimmed();
}

} // namespace

QString TituloReporte(const DatosTitulo &d)
{
    // Class names may come qualified by a namespace.
    QString clase = d.clase;
    // The last "::" counts, so "a::b::TfrmX" is looked up as "TfrmX".
    const qsizetype dos = clase.lastIndexOf(QLatin1String("::"));
    if (dos >= 0)
        clase = clase.mid(dos + 2);

    QString titulo = d.tieneTitleLabel ? d.titleLabel.trimmed() : QString();
    // Runs after the label is read, so a fixed title replaces it.
    buscar(TitulosFijos, clase, titulo);
    // "INFORME" is the placeholder caption. A class missing from the table keeps it as its title,
    // since the fallbacks below act only on an empty one.
    if (titulo.isEmpty() || titulo.compare(QLatin1String("INFORME"), Qt::CaseInsensitive) == 0)
        buscar(TitulosPredeterminados, clase, titulo);
    if (titulo.isEmpty())
        titulo = d.caption;
    // simplified() also folds line breaks and repeated blanks in the heading into single spaces,
    // keeping the title on one line.
    if (titulo.isEmpty())
        titulo = d.encabezado.simplified();
    if (d.tieneLabel3) {
        // Added only when it holds "Reporte" in that letter case and the title does not contain it
        // yet: "Trazo completo" with "Reporte mensual" becomes "Trazo completo - Reporte mensual".
        const QString l3 = d.label3.trimmed();
        if (!l3.isEmpty() && l3.contains(QLatin1String("Reporte")) && !titulo.contains(l3))
            titulo += QStringLiteral(" - ") + l3;
    }
    return titulo;
}

QStringList EncabezadoReporte(const QSqlDatabase &empresa, const QString &tituloReporte, const RangoReporte &rango)
{
    if (!empresa.isValid() || !empresa.isOpen())
        return {};
    const QVariantHash r = readCompanyRow(empresa);
    if (r.isEmpty())
        throw Error(QStringLiteral("Faltan los datos generales de la empresa."));
    // A column absent from the row reads as empty text, so its line is still written with the bare
    // label, such as "RFC: ".
    const auto campo = [&](const char *nombre) { return r.value(QLatin1String(nombre)).toString().trimmed(); };
    QStringList lineas;
    lineas << campo("denominacion");
    lineas << QStringLiteral("RFC: ") + campo("rfc");
    lineas << QStringLiteral("IMMEX: ") + campo("registroimmex");
    lineas << QStringLiteral("DIRECCION: ") + unir({campo("callenumero"), QStringLiteral(" "), campo("callenumerointerior")});
    lineas << unir({campo("colonia"), QStringLiteral(" "), campo("localidad"), QStringLiteral(" C.P. "), campo("codigopostal")});
    lineas << unir({campo("municipio"), QStringLiteral(" "), campo("entidad"), QStringLiteral(" "), campo("pais")});
    lineas << QStringLiteral("REPORTE: ") + tituloReporte;
    lineas << QStringLiteral("GENERADO: ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An end date without a start date adds no line, so the header has eight lines or, with a
    // start date, nine.
    if (rango.tieneDesde) {
        QString l = QStringLiteral("DESDE: ") + rango.desde;
        if (rango.tieneHasta)
            l += QStringLiteral(" HASTA: ") + rango.hasta;
        lineas << l;
    }
    return lineas;
}

} // namespace wexa
