#include "app/export/hojacalculo.h"

#include "app/data/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>
#include <functional>

namespace wexa {

int HojaCalculo::columnas() const
{
    int n = 0;
    for (const QList<QVariant> &f : filas)
        n = std::max(n, int(f.size()));
    return n;
}

QVariant HojaCalculo::celda(int columna, int renglon) const
{
    if (renglon < 0 || renglon >= filas.size() || columna < 0)
        return {};
    const QList<QVariant> &f = filas.at(renglon);
    return columna < f.size() ? f.at(columna) : QVariant();
}

const HojaCalculo *LibroCalculo::hojaActiva() const
{
    if (activa >= 0 && activa < hojas.size())
        return &hojas.at(activa);
    return hojas.isEmpty() ? nullptr : &hojas.first();
}

QDateTime FechaDeSerialExcel(double serial, bool sistema1904)
{
    double dias = std::floor(serial);
    qint64 ms = std::llround((serial - dias) * 86400000.0);
    if (ms >= 86400000) {
        dias += 1;
        ms -= 86400000;
    }
    QDate base;
    if (sistema1904)
        base = QDate(1904, 1, 1);
    else if (dias < 61)
        // The 1900 system counts a 29 February 1900 that never was.
        base = dias == 60 ? QDate(1899, 12, 30) : QDate(1899, 12, 31);
    else
        base = QDate(1899, 12, 30);
    return QDateTime(base.addDays(qint64(dias)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

namespace {

Error errorLectura(const QString &archivo, const QString &causa)
{
    return Error(QStringLiteral("No se pudo leer el libro %1: %2").arg(QDir::toNativeSeparators(archivo), causa));
}

// ---- .xlsx ----

struct Zip {
    zip_t *z = nullptr;
    ~Zip()
    {
        if (z)
            zip_discard(z);
    }
};

// Streams one entry of the package through a reader, token by token, in constant memory.
// Answers false when the entry does not exist.
bool recorrerXml(zip_t *z, const QString &archivo, const QString &entrada,
                 const std::function<void(QXmlStreamReader &)> &alToken)
{
    zip_file_t *f = zip_fopen(z, entrada.toUtf8().constData(), 0);
    if (!f)
        return false;
    QXmlStreamReader xml;
    QByteArray bufer(1 << 16, Qt::Uninitialized);
    bool fin = false;
    QString error;
    while (error.isEmpty()) {
        if (!fin) {
            const zip_int64_t n = zip_fread(f, bufer.data(), bufer.size());
            if (n < 0) {
                error = QString::fromUtf8(zip_file_strerror(f));
                break;
            }
            if (n == 0)
                fin = true;
            else
                xml.addData(QByteArray(bufer.constData(), n));
        }
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            if (t == QXmlStreamReader::Invalid)
                break;
            if (t == QXmlStreamReader::DTD) {
                // Workbooks have no document types; one here can only be an attack.
                error = QStringLiteral("el XML declara un tipo de documento");
                break;
            }
            alToken(xml);
        }
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            error = xml.errorString();
            break;
        }
        if (fin) {
            if (xml.hasError())
                error = xml.errorString();
            break;
        }
    }
    zip_fclose(f);
    if (!error.isEmpty())
        throw errorLectura(archivo, entrada + QStringLiteral(": ") + error);
    return true;
}

QString atributo(const QXmlStreamReader &xml, QLatin1String nombre)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == nombre)
            return a.value().toString();
    return {};
}

struct Relacion {
    QString tipo;
    QString destino;
};

QString carpetaDe(const QString &entrada)
{
    const qsizetype i = entrada.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QString() : entrada.left(i);
}

QString resolver(const QString &desde, const QString &destino)
{
    if (destino.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(destino.mid(1));
    return QDir::cleanPath(desde.isEmpty() ? destino : desde + QLatin1Char('/') + destino);
}

QHash<QString, Relacion> leerRelaciones(zip_t *z, const QString &archivo, const QString &entrada)
{
    QHash<QString, Relacion> r;
    const QString carpeta = carpetaDe(carpetaDe(entrada)); // rels live in a "_rels" folder
    recorrerXml(z, archivo, entrada, [&](QXmlStreamReader &xml) {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            if (atributo(xml, QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
                return;
            r.insert(atributo(xml, QLatin1String("Id")),
                     {atributo(xml, QLatin1String("Type")), resolver(carpeta, atributo(xml, QLatin1String("Target")))});
        }
    });
    return r;
}

// Whether a number format shows dates or times: a d, m, y, h or s outside quoted text,
// escapes and bracketed colours or conditions.
bool esFormatoFecha(const QString &codigo)
{
    if (codigo.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    bool comillas = false;
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        const QChar c = codigo.at(i);
        if (comillas) {
            if (c == QLatin1Char('"'))
                comillas = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            comillas = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            // [h], [mm] and [ss] are elapsed times; other brackets are colours, locales, conditions.
            const qsizetype fin = codigo.indexOf(QLatin1Char(']'), i);
            const QString dentro = codigo.mid(i + 1, fin < 0 ? -1 : fin - i - 1).toLower();
            if (!dentro.isEmpty() && (dentro.count(QLatin1Char('h')) == dentro.size() || dentro.count(QLatin1Char('m')) == dentro.size()
                                      || dentro.count(QLatin1Char('s')) == dentro.size()))
                return true;
            if (fin < 0)
                break;
            i = fin;
        } else {
            const QChar l = c.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h')
                || l == QLatin1Char('s'))
                return true;
        }
    }
    return false;
}

bool esFormatoFechaIntegrado(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

int columnaDeReferencia(QStringView ref)
{
    int c = 0;
    int letras = 0;
    for (QChar ch : ref) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        c = c * 26 + (u - u'A' + 1);
        ++letras;
    }
    return letras == 0 ? -1 : c - 1;
}

int filaDeReferencia(QStringView ref)
{
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    bool ok = false;
    const int f = ref.mid(i).toInt(&ok);
    return ok ? f - 1 : -1;
}

void recortar(HojaCalculo &h)
{
    const auto vacia = [](const QList<QVariant> &f) {
        for (const QVariant &v : f)
            if (!v.isNull())
                return false;
        return true;
    };
    while (!h.filas.isEmpty() && vacia(h.filas.last()))
        h.filas.removeLast();
}

void poner(HojaCalculo &h, int fila, int col, QVariant v)
{
    if (fila < 0 || col < 0 || fila >= 1048576 || col >= 16384)
        return;
    if (h.filas.size() <= fila)
        h.filas.resize(fila + 1);
    QList<QVariant> &f = h.filas[fila];
    if (f.size() <= col)
        f.resize(col + 1);
    f[col] = std::move(v);
}

LibroCalculo leerXlsx(const QString &archivo)
{
    Zip zip;
    int codigo = 0;
    zip.z = zip_open(QFile::encodeName(archivo).constData(), ZIP_RDONLY, &codigo);
    if (!zip.z)
        throw errorLectura(archivo, QStringLiteral("no es un libro de Excel válido"));
    zip_t *z = zip.z;

    QString libroXml = QStringLiteral("xl/workbook.xml");
    for (const Relacion &r : leerRelaciones(z, archivo, QStringLiteral("_rels/.rels")))
        if (r.tipo.endsWith(QLatin1String("/officeDocument")))
            libroXml = r.destino;
    const QString carpeta = carpetaDe(libroXml);
    const QHash<QString, Relacion> rels =
        leerRelaciones(z, archivo, carpeta + QStringLiteral("/_rels/") + QFileInfo(libroXml).fileName() + QStringLiteral(".rels"));

    LibroCalculo libro;
    bool sistema1904 = false;
    struct Hoja {
        QString nombre;
        QString id;
    };
    QList<Hoja> hojas;
    if (!recorrerXml(z, archivo, libroXml, [&](QXmlStreamReader &xml) {
            if (!xml.isStartElement())
                return;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = atributo(xml, QLatin1String("date1904"));
                sistema1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (xml.name() == QLatin1String("workbookView")) {
                libro.activa = atributo(xml, QLatin1String("activeTab")).toInt();
            } else if (xml.name() == QLatin1String("sheet")) {
                hojas << Hoja{atributo(xml, QLatin1String("name")), atributo(xml, QLatin1String("id"))};
            }
        }))
        throw errorLectura(archivo, QStringLiteral("no es un libro de Excel válido"));

    QStringList compartidas;
    QList<bool> estilosFecha;
    for (const Relacion &r : rels) {
        if (r.tipo.endsWith(QLatin1String("/sharedStrings"))) {
            QString actual;
            bool enTexto = false;
            int fonetica = 0;
            recorrerXml(z, archivo, r.destino, [&](QXmlStreamReader &xml) {
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("si"))
                        actual.clear();
                    else if (xml.name() == QLatin1String("rPh"))
                        ++fonetica;
                    else if (xml.name() == QLatin1String("t") && fonetica == 0)
                        enTexto = true;
                } else if (xml.isEndElement()) {
                    if (xml.name() == QLatin1String("si"))
                        compartidas << actual;
                    else if (xml.name() == QLatin1String("rPh"))
                        --fonetica;
                    else if (xml.name() == QLatin1String("t"))
                        enTexto = false;
                } else if (xml.isCharacters() && enTexto) {
                    actual += xml.text();
                }
            });
        } else if (r.tipo.endsWith(QLatin1String("/styles"))) {
            QHash<int, bool> formatos;
            QList<int> xfs;
            bool enCellXfs = false;
            recorrerXml(z, archivo, r.destino, [&](QXmlStreamReader &xml) {
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("numFmt"))
                        formatos.insert(atributo(xml, QLatin1String("numFmtId")).toInt(),
                                        esFormatoFecha(atributo(xml, QLatin1String("formatCode"))));
                    else if (xml.name() == QLatin1String("cellXfs"))
                        enCellXfs = true;
                    else if (enCellXfs && xml.name() == QLatin1String("xf"))
                        xfs << atributo(xml, QLatin1String("numFmtId")).toInt();
                } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                    enCellXfs = false;
                }
            });
            for (int id : xfs)
                estilosFecha << (formatos.contains(id) ? formatos.value(id) : esFormatoFechaIntegrado(id));
        }
    }

    for (const Hoja &h : hojas) {
        HojaCalculo hoja;
        hoja.nombre = h.nombre;
        const Relacion r = rels.value(h.id);
        if (r.tipo.endsWith(QLatin1String("/worksheet"))) {
            int fila = -1;
            int col = -1;
            QString tipo;
            int estilo = 0;
            QString valor;
            bool hayValor = false;
            enum { Nada, Valor, Inline } recogiendo = Nada;
            int fonetica = 0;
            recorrerXml(z, archivo, r.destino, [&](QXmlStreamReader &xml) {
                if (xml.isStartElement()) {
                    const QStringView n = xml.name();
                    if (n == QLatin1String("row")) {
                        const QString ref = atributo(xml, QLatin1String("r"));
                        fila = ref.isEmpty() ? fila + 1 : ref.toInt() - 1;
                        col = -1;
                    } else if (n == QLatin1String("c")) {
                        const QString ref = atributo(xml, QLatin1String("r"));
                        if (ref.isEmpty()) {
                            ++col;
                        } else {
                            col = columnaDeReferencia(ref);
                            const int f = filaDeReferencia(ref);
                            if (f >= 0)
                                fila = f;
                        }
                        tipo = atributo(xml, QLatin1String("t"));
                        estilo = atributo(xml, QLatin1String("s")).toInt();
                        valor.clear();
                        hayValor = false;
                    } else if (n == QLatin1String("v")) {
                        recogiendo = Valor;
                        hayValor = true;
                    } else if (n == QLatin1String("rPh")) {
                        ++fonetica;
                    } else if (n == QLatin1String("t") && tipo == QLatin1String("inlineStr") && fonetica == 0) {
                        recogiendo = Inline;
                        hayValor = true;
                    }
                } else if (xml.isCharacters()) {
                    if (recogiendo != Nada)
                        valor += xml.text();
                } else if (xml.isEndElement()) {
                    const QStringView n = xml.name();
                    if (n == QLatin1String("v") || n == QLatin1String("t")) {
                        recogiendo = Nada;
                    } else if (n == QLatin1String("rPh")) {
                        --fonetica;
                    } else if (n == QLatin1String("c") && hayValor) {
                        QVariant v;
                        if (tipo == QLatin1String("s")) {
                            bool ok = false;
                            const int i = valor.toInt(&ok);
                            if (ok && i >= 0 && i < compartidas.size())
                                v = compartidas.at(i);
                        } else if (tipo == QLatin1String("inlineStr") || tipo == QLatin1String("str")
                                   || tipo == QLatin1String("e")) {
                            v = valor;
                        } else if (tipo == QLatin1String("b")) {
                            v = valor.trimmed() == QLatin1String("1") || valor.trimmed() == QLatin1String("true");
                        } else if (tipo == QLatin1String("d")) {
                            QDateTime dt = QDateTime::fromString(valor.trimmed(), Qt::ISODateWithMs);
                            if (!dt.isValid())
                                dt = QDateTime(QDate::fromString(valor.trimmed(), Qt::ISODate), QTime(0, 0));
                            v = dt.isValid() ? QVariant(dt) : QVariant(valor);
                        } else {
                            bool ok = false;
                            const double d = QLocale::c().toDouble(valor.trimmed(), &ok);
                            if (!ok)
                                v = valor;
                            else if (estilo >= 0 && estilo < estilosFecha.size() && estilosFecha.at(estilo))
                                v = FechaDeSerialExcel(d, sistema1904);
                            else
                                v = d;
                        }
                        if (!v.isNull())
                            poner(hoja, fila, col, std::move(v));
                        hayValor = false;
                    }
                }
            });
            recortar(hoja);
        }
        libro.hojas << hoja;
    }
    return libro;
}

// ---- .xls ----

LibroCalculo leerXls(const QString &archivo)
{
    const void *h = nullptr;
    int rc = freexl_open(QFile::encodeName(archivo).constData(), &h);
    if (rc != FREEXL_OK) {
        if (h)
            freexl_close(h);
        throw errorLectura(archivo, QStringLiteral("no es un libro de Excel válido (%1)").arg(rc));
    }
    struct Cerrar {
        const void *h;
        ~Cerrar() { freexl_close(h); }
    } cerrar{h};

    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw errorLectura(archivo, QStringLiteral("el libro está protegido con contraseña"));
    unsigned int modoFecha = 0;
    freexl_get_info(h, FREEXL_BIFF_DATEMODE, &modoFecha);
    unsigned int numHojas = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &numHojas) != FREEXL_OK)
        throw errorLectura(archivo, QStringLiteral("no se pudieron contar sus hojas"));

    LibroCalculo libro;
    for (unsigned int s = 0; s < numHojas; ++s) {
        HojaCalculo hoja;
        const char *nombre = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(s), &nombre) == FREEXL_OK && nombre)
            hoja.nombre = QString::fromUtf8(nombre);
        if (freexl_select_active_worksheet(h, static_cast<unsigned short>(s)) != FREEXL_OK)
            throw errorLectura(archivo, QStringLiteral("no se pudo abrir la hoja ") + hoja.nombre);
        unsigned int filas = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h, &filas, &cols) != FREEXL_OK)
            throw errorLectura(archivo, QStringLiteral("no se pudo medir la hoja ") + hoja.nombre);
        for (unsigned int r = 0; r < filas; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    throw errorLectura(archivo, QStringLiteral("celda ilegible en la hoja ") + hoja.nombre);
                QVariant valor;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    valor = double(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    valor = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    valor = QString::fromUtf8(v.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                    valor = QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
                    break;
                case FREEXL_CELL_DATETIME:
                    valor = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    break;
                case FREEXL_CELL_TIME:
                    valor = QDateTime(QDate(1899, 12, 30), QTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("HH:mm:ss")));
                    break;
                default:
                    break;
                }
                if (!valor.isNull())
                    poner(hoja, int(r), int(c), std::move(valor));
            }
        }
        recortar(hoja);
        libro.hojas << hoja;
    }
    Q_UNUSED(modoFecha);
    return libro;
}

} // namespace

LibroCalculo LeerLibroCalculo(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(QDir::toNativeSeparators(archivo), f.errorString()));
    const QByteArray firma = f.read(8);
    f.close();
    if (firma.startsWith("PK"))
        return leerXlsx(archivo);
    if (firma.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return leerXls(archivo);
    throw errorLectura(archivo, QStringLiteral("no es un libro de Excel (.xls o .xlsx)"));
}

QString TextoCeldaHoja(const HojaCalculo *hoja, int columna, int renglon)
{
    if (!hoja)
        return {};
    const QVariant v = hoja->celda(columna, renglon);
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return QLocale::system().toString(v.toDateTime().date(), QLocale::ShortFormat);
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("VERDADERO") : QStringLiteral("FALSO");
    default:
        return v.toString();
    }
}

} // namespace wexa
