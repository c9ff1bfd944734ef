/*
 * Exports rows to an .xlsx workbook and translates display masks into the sheet's format codes. A
 * source, either an executed query or a dataset read through a record stream, first describes its
 * columns and is then read forward once, row by row. The export picks the visible columns that are
 * not binary, opens the workbook with their titles and formats, and hands it each value as server
 * text where the column's type allows, otherwise as a QVariant. The workbook is saved only after
 * the source has ended without an error.
 */
#include "app/export/exportarconsulta.h"

#include "app/data/dataset.h"
#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/format.h"
#include "app/data/rowreader.h"
#include "app/export/libroexcel.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <vector>

namespace wexa {

namespace {

// A literal of a mask in the sheet's syntax: quoted, with a percent sign left bare so that it
// scales the value as the mask's does.
QString literalExcel(const QString &texto)
{
    QString out;
    // Splitting at the percent sign keeps it outside the quotes: the literal " % aprox." becomes "
    // "%" aprox.". Quote marks inside a piece are dropped because they would close the quoted run
    // early.
    const QStringList trozos = texto.split(QLatin1Char('%'));
    for (qsizetype i = 0; i < trozos.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('%');
        if (!trozos.at(i).isEmpty())
            out += QLatin1Char('"') + QString(trozos.at(i)).remove(QLatin1Char('"')) + QLatin1Char('"');
    }
    return out;
}

// One section of a number mask: its literals around the digits ("#,##0.00"); without decimals
// when `conDecimales` is false.
QString seccionExcel(const NumberMaskSection &s, bool conDecimales = true)
{
    if (!s.digits)
        return literalExcel(s.prefix + s.suffix);
    // At least one digit place is written even when the mask asks for none; it then becomes "#",
    // which shows nothing for a zero integer part.
    QString enteros(std::max(s.minInt, 1), QLatin1Char('0'));
    if (s.minInt == 0)
        enteros[0] = QLatin1Char('#');
    // The comma needs a digit before the last three places, so short runs are padded with "#" to
    // four: "0" becomes "###0" and then "#,##0", while "00000" needs no padding and becomes
    // "00,000".
    if (s.thousands) {
        if (enteros.size() < 4)
            enteros.prepend(QString(4 - enteros.size(), QLatin1Char('#')));
        enteros.insert(enteros.size() - 3, QLatin1Char(','));
    }
    QString decimales;
    // Required decimals come first as zeros and optional ones follow as "#": a minimum of 2 and a
    // maximum of 4 give ".00##".
    if (conDecimales && s.maxDec > 0)
        decimales = QLatin1Char('.') + QString(s.minDec, QLatin1Char('0')) + QString(s.maxDec - s.minDec, QLatin1Char('#'));
    return literalExcel(s.prefix) + enteros + decimales + literalExcel(s.suffix);
}

// Relies on the parser giving at least one section, since the first is read without a check. For
// percentages the rounding has two more places than are shown: 0.1234 under one decimal shows as
// 12.3%, so it is rounded to 0.123.
FormatoColumna formatoNumero(const QString &mascara)
{
    const QList<NumberMaskSection> secciones = parseNumberMask(mascara);
    FormatoColumna f;
    QStringList partes;
    // The sheet takes its sections as positive, negative and zero, so a fourth is not carried
    // over. Its negative section shows the number without a sign, hence the explicit "-" when the
    // first section is reused there: "0.00" with an empty second section gives "0.00;-0.00".
    for (int i = 0; i < secciones.size() && i < 3; ++i) {
        // A section left empty shows as the first, as the mask's text does (with its sign).
        const bool vacia = secciones.at(i).empty && i > 0;
        partes << (vacia ? (i == 1 ? QStringLiteral("-") : QString()) + seccionExcel(secciones.first())
                         : seccionExcel(secciones.at(i)));
    }
    f.codigo = partes.join(QLatin1Char(';'));
    // Numbers go rounded to the most decimals a section shows (a percentage shows the value times 100).
    for (const NumberMaskSection &seccion : secciones)
        if (seccion.digits)
            f.redondeo = std::max(f.redondeo, seccion.maxDec + (seccion.percent ? 2 : 0));
    const NumberMaskSection &s = secciones.first();
    // Optional decimals leave no point behind a whole number, as the mask's text leaves none.
    if (secciones.size() == 1 && s.digits && s.minDec == 0 && s.maxDec > 0) {
        // For a single section with up to two optional decimals, codigo is "0.##", which would
        // show 5 as "5."; sinFraccion is then "0" and decimales 2. Masks with several sections get
        // no such alternative.
        f.sinFraccion = seccionExcel(s, false);
        f.decimales = s.maxDec;
    }
    return f;
}

QString fechaExcel(const QString &mascara)
{
    using Kind = DateMaskPart::Kind;
    QString out;
    // Set when a day or month part is longer than two letters, since ddd or mmm and longer show
    // names, whose language depends on the locale prefix added at the end.
    bool nombres = false;
    for (const DateMaskPart &p : parseDateMask(mascara)) {
        switch (p.kind) {
        case Kind::Day: out += QString(p.count, QLatin1Char('d')); nombres |= p.count > 2; break;
        case Kind::Month: out += QString(p.count, QLatin1Char('m')); nombres |= p.count > 2; break;
        case Kind::Year: out += QString(p.count, QLatin1Char('y')); break;
        case Kind::Hour: out += QString(p.count, QLatin1Char('h')); break;
        // Minutes and months share the letter m in a sheet format; the sheet reads it as minutes
        // when it stands next to hours or seconds.
        case Kind::Minute: out += QString(p.count, QLatin1Char('m')); break;
        case Kind::Second: out += QString(p.count, QLatin1Char('s')); break;
        // The sheet writes fractions of a second as zeros after a point, as in ss.000; the point
        // itself has to come from the literal before this part.
        case Kind::Millisecond: out += QString(p.count, QLatin1Char('0')); break;
        case Kind::AmPm: out += QLatin1String("AM/PM"); break;
        case Kind::Literal: {
            // Separators as they are; letters and digits, which a format reads as codes, quoted;
            // any other sign escaped.
            QString entreComillas;
            // Writes out the letters gathered so far, so that they land before the sign that
            // follows. The literal " de " comes out as a blank, "de" in quotes and a blank.
            const auto cerrar = [&] {
                if (!entreComillas.isEmpty())
                    out += QLatin1Char('"') + entreComillas + QLatin1Char('"');
                entreComillas.clear();
            };
            for (QChar c : p.text) {
                if (c.isLetterOrNumber()) {
                    entreComillas += c;
                    continue;
                }
                cerrar();
                if (QStringView(u"./:- ").contains(c))
                    out += c;
                else if (c != QLatin1Char('"'))
                    out += QLatin1Char('\\') + QString(c);
            }
            // A literal that ends in a letter or digit still has its last run pending here.
            cerrar();
            break;
        }
        }
    }
    // Day and month names in Spanish (Mexico).
    return nombres ? QStringLiteral("[$-80A]") + out : out;
}

} // namespace

FormatoColumna FormatoDeCampo(FieldType tipo, const QString &mascara, int escala)
{
    FormatoColumna f;
    switch (tipo) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (!mascara.isEmpty())
            return formatoNumero(mascara);
        f.codigo = QStringLiteral("0");
        return f;
    case FieldType::Numeric:
        if (!mascara.isEmpty())
            return formatoNumero(mascara);
        // A column that declares more decimals than the default shows them all. With 6 as the
        // larger number the code is "0.######", and the "0" alternative spares whole numbers the
        // trailing point.
        f.decimales = std::max(DefaultNumericDecimals, escala);
        f.redondeo = f.decimales;
        f.codigo = QStringLiteral("0.") + QString(f.decimales, QLatin1Char('#'));
        f.sinFraccion = QStringLiteral("0");
        return f;
    case FieldType::Float:
        // Without a mask a double shows its shortest text, as the sheet's General does.
        return mascara.isEmpty() ? f : formatoNumero(mascara);
    case FieldType::Date:
        f.codigo = fechaExcel(mascara.isEmpty() ? QStringLiteral("dd/mm/yyyy") : mascara);
        return f;
    case FieldType::DateTime:
        if (!mascara.isEmpty()) {
            f.codigo = fechaExcel(mascara);
            return f;
        }
        f.codigo = QStringLiteral("dd/mm/yyyy hh:mm:ss");
        // A sheet keeps the time as the fraction of a day, so a value at midnight has none and can
        // show as a bare date. A display mask sets no such alternative.
        f.sinFraccion = QStringLiteral("dd/mm/yyyy");
        return f;
    case FieldType::Time:
        f.codigo = fechaExcel(mascara.isEmpty() ? QStringLiteral("hh:nn:ss") : mascara);
        return f;
    case FieldType::FixedChar:
        f.recortar = true;
        return f;
    default:
        return f;
    }
}

// Keeps a reference to the query, which must outlive this source; reading rows here moves the
// caller's own cursor.
FuenteConsulta::FuenteConsulta(QSqlQuery &consulta, QStringList titulos)
    : consulta_(consulta), titulos_(std::move(titulos))
{
}

bool FuenteConsulta::activa() const
{
    return consulta_.isActive() && consulta_.isSelect();
}

QList<ColumnaExportacion> FuenteConsulta::columnas() const
{
    const QSqlRecord r = consulta_.record();
    QList<ColumnaExportacion> cols;
    for (int i = 0; i < r.count(); ++i) {
        ColumnaExportacion c;
        // Titles are matched by position; a missing or empty one falls back to the name of the
        // result's field.
        c.titulo = i < titulos_.size() && !titulos_.at(i).isEmpty() ? titulos_.at(i) : r.fieldName(i);
        switch (r.field(i).metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            c.tipo = TipoColumnaExportacion::Entero64;
            break;
        case QMetaType::QByteArray:
            c.tipo = TipoColumnaExportacion::Blob;
            break;
        default:
            break;
        }
        c.formato.recortar = r.field(i).typeID() == 1042;   // bpchar
        cols << c;
    }
    return cols;
}

bool FuenteConsulta::siguiente()
{
    if (consulta_.next())
        return true;
    // A result that breaks off must not pass for a complete one.
    if (consulta_.lastError().isValid())
        throw Error::deSql(consulta_.lastError());
    return false;
}

QVariant FuenteConsulta::valor(int columna) const
{
    return consulta_.value(columna);
}

FuenteDataset::FuenteDataset(Dataset &dataset) : registros_(std::make_unique<RecordStream>(dataset)) {}

FuenteDataset::~FuenteDataset() = default;

bool FuenteDataset::activa() const
{
    // The stream exists from construction on, so there is no closed state to report; a null
    // dataset is refused before a source is built.
    return true;
}

Dataset &FuenteDataset::campos() const
{
    return registros_->fields();
}

QList<ColumnaExportacion> FuenteDataset::columnas() const
{
    const Dataset &ds = campos();
    QList<ColumnaExportacion> cols;
    // Hidden and binary fields are listed too, so a position in this list is also the index that
    // valor() and textoServidor() take. Leaving columns out is up to the export.
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field &f = ds.field(i);
        ColumnaExportacion c;
        c.titulo = f.displayLabel();
        c.visible = f.isVisible();
        c.formato = FormatoDeCampo(f.type(), f.displayFormat(), f.scale());
        switch (f.type()) {
        case FieldType::Blob:
            c.tipo = TipoColumnaExportacion::Blob;
            break;
        case FieldType::LargeInt:
            c.tipo = TipoColumnaExportacion::Entero64;
            break;
        case FieldType::Memo:
            c.tipo = TipoColumnaExportacion::Memo;
            break;
        default:
            break;
        }
        cols << c;
    }
    return cols;
}

bool FuenteDataset::siguiente()
{
    return registros_->next();
}

QVariant FuenteDataset::valor(int columna) const
{
    return registros_->value(columna);
}

bool FuenteDataset::textoServidor(int columna, ServerText &texto) const
{
    return registros_->serverText(columna, texto);
}

bool FuenteDataset::filaServidor(std::vector<ServerText> &fila) const
{
    return registros_->serverRow(fila);
}

qint64 FuenteDataset::cuenta()
{
    return registros_->count();
}

void FuenteDataset::soloFilas(QList<int> filas)
{
    registros_->restrictTo(std::move(filas));
}

qint64 ExportarConsultaExcel(Dataset *dataset, const QString &archivo, const QStringList &encabezadoEmpresa)
{
    if (!dataset)
        throw Error(QStringLiteral("Primero ejecute la consulta que desea exportar."));
    FuenteDataset fuente(*dataset);
    return ExportarConsultaExcel(fuente, archivo, encabezadoEmpresa);
}

qint64 ExportarConsultaExcel(FuenteFilas &fuente, const QString &archivo, const QStringList &encabezadoEmpresa)
{
    if (!fuente.activa())
        throw Error(QStringLiteral("Primero ejecute la consulta que desea exportar."));
    const QList<ColumnaExportacion> todas = fuente.columnas();
    // These four lists grow together, one entry per exported column. With field 1 hidden out of
    // three, indices holds 0 and 2, so the second sheet column reads source column 2.
    std::vector<int> indices;
    std::vector<TipoColumnaExportacion> tipos;
    QStringList titulos;
    QList<FormatoColumna> formatos;
    for (int i = 0; i < todas.size(); ++i) {
        const ColumnaExportacion &c = todas.at(i);
        if (!c.visible || c.tipo == TipoColumnaExportacion::Blob)
            continue;
        indices.push_back(i);
        tipos.push_back(c.tipo);
        titulos << c.titulo;
        formatos << c.formato;
    }
    TWexaLibroExcel libro(archivo, titulos, encabezadoEmpresa, formatos);
    const size_t columnas = indices.size();

    // This thread reads (the connection belongs to it); the workbook turns the rows into XML
    // and compresses them on threads of its own. Values the server wrote in a form the sheet
    // takes go as that text; the rest as values.
    using Clase = TWexaLibroExcel::Clase;
    // Says whether the server's text may be copied as it is. A memo that looks like a number is
    // refused, so that it goes through valor() and is turned into text; a 64-bit column takes only
    // integer text.
    const auto tomaTexto = [](TipoColumnaExportacion tipo, Clase clase) {
        switch (tipo) {
        case TipoColumnaExportacion::Memo: return clase == Clase::Texto || clase == Clase::Codigo;
        case TipoColumnaExportacion::Entero64: return clase == Clase::Entero;
        default: return clase != Clase::Otra;
        }
    };
    qint64 filas = 0;
    ServerText texto;
    std::vector<ServerText> fila;
    while (fuente.siguiente()) {
        // One call fetches the row's server texts; only when the source offers none is each column
        // asked separately. The vector is reused, so its entries belong to the current row.
        const bool enFila = fuente.filaServidor(fila);
        libro.AbrirFila();
        for (size_t k = 0; k < columnas; ++k) {
            const auto i = size_t(indices[k]);
            // The row may cover only the first columns, so an index past its end counts as no text
            // and the value is read instead. The comma expression copies the entry and yields
            // true.
            const bool hay = enFila ? i < fila.size() && (texto = fila[i], true) : fuente.textoServidor(indices[k], texto);
            if (hay && tomaTexto(tipos[k], TWexaLibroExcel::ClaseTexto(texto.type))) {
                libro.Poner(texto);
                continue;
            }
            QVariant v = fuente.valor(indices[k]);
            // Nulls skip the conversions, which would turn them into an empty text or a 0.
            if (!v.isNull()) {
                if (tipos[k] == TipoColumnaExportacion::Memo && v.typeId() != QMetaType::QString)
                    v = v.toString();
                else if (tipos[k] == TipoColumnaExportacion::Entero64 && v.typeId() != QMetaType::LongLong)
                    v = v.toLongLong();
            }
            // Poner takes no column number, so nulls are passed too: each exported column needs
            // its call, in order, for the later values to keep their place.
            libro.Poner(v);
        }
        libro.CerrarFila();
        ++filas;
    }
    // Reached only when the source ends normally; an error thrown by siguiente() leaves the
    // function before this call.
    libro.Guardar();
    return filas;
}

} // namespace wexa
