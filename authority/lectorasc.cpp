#include "authority/lectorasc.h"

#include "app/data/codificacion.h"
#include "app/data/error.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace wexa::autoridad {

namespace {

constexpr qsizetype kBloque = 1 << 16;

inline bool esBlanco(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool lineaEnBlanco(const char *p, qsizetype n)
{
    return std::all_of(p, p + n, esBlanco);
}

} // namespace

LectorAsc::LectorAsc(QIODevice &origen, const QString &nombre, std::function<void()> comprobar)
    : origen_(origen), nombre_(nombre), comprobar_(std::move(comprobar)), bufer_(size_t(kBloque))
{
    if (nombre_.isEmpty())
        if (const auto *archivo = qobject_cast<const QFileDevice *>(&origen_))
            nombre_ = QFileInfo(archivo->fileName()).fileName();
}

void LectorAsc::demasiadoLargo() const
{
    const QString donde = lineas_ == 0 ? QStringLiteral("encabezado") : QStringLiteral("registro %1").arg(lineas_);
    throw Error(QStringLiteral("Archivo %1, %2: el renglón pasa de %3 bytes, más que cualquier registro.")
                    .arg(nombre_, donde)
                    .arg(kLargoMaximoRenglon));
}

void LectorAsc::otraCodificacion(const Codificacion &c) const
{
    if (!c.nombre.isEmpty())
        throw Error(QStringLiteral("El archivo %1 está en %2; se espera texto Windows-1252 (ANSI) sin marca de orden de bytes.")
                        .arg(nombre_, c.descripcion()));
}

// Moves what is left to the front and reads one more block behind it; false at the end.
bool LectorAsc::rellenar()
{
    if (agotado_)
        return false;
    if (comprobar_)
        comprobar_();
    if (inicio_ > 0) {
        std::memmove(bufer_.data(), bufer_.data() + inicio_, size_t(fin_ - inicio_));
        fin_ -= inicio_;
        inicio_ = 0;
    }
    if (fin_ + kBloque > qsizetype(bufer_.size()))
        bufer_.resize(size_t(fin_ + kBloque));
    const qint64 leidos = origen_.read(bufer_.data() + fin_, kBloque);
    if (leidos < 0) {
        const auto *archivo = qobject_cast<const QFileDevice *>(&origen_);
        throw Error(QStringLiteral("No se pudo leer el archivo %1: %2")
                        .arg(archivo ? archivo->fileName() : QString(), origen_.errorString()));
    }
    if (leidos == 0) {
        agotado_ = true;
        return false;
    }
    fin_ += leidos;
    return true;
}

bool LectorAsc::siguiente(QByteArray &linea)
{
    if (!revisado_) {
        // A file of another encoding would give its marks and NUL bytes as names and values.
        revisado_ = true;
        while (fin_ < 512 && rellenar()) {
        }
        otraCodificacion(CodificacionDeInicio(QByteArrayView(bufer_.data(), fin_)));
    }
    for (;;) {
        const char *base = bufer_.data();
        const qsizetype pendiente = fin_ - inicio_;
        // Only the bytes read since the last look: a long line costs its length once.
        const void *lf = std::memchr(base + inicio_ + buscado_, '\n', size_t(pendiente - buscado_));
        qsizetype largo;
        qsizetype avance;
        if (lf) {
            largo = static_cast<const char *>(lf) - (base + inicio_);
            avance = largo + 1;
        } else {
            buscado_ = pendiente;
            if (pendiente > kLargoMaximoRenglon + 1)   // its CR still to come
                demasiadoLargo();
            if (rellenar())
                continue;
            if (inicio_ >= fin_)
                return false;
            largo = fin_ - inicio_;   // the last line, without its line end
            avance = largo;
        }
        buscado_ = 0;
        const char *p = bufer_.data() + inicio_;
        qsizetype n = largo;
        if (n > 0 && p[n - 1] == '\r')
            --n;
        if (n > kLargoMaximoRenglon)
            demasiadoLargo();
        inicio_ += avance;
        ++fisicas_;
        if (lineaEnBlanco(p, n))
            continue;
        if (!utf8_.decidida())
            otraCodificacion(utf8_.linea(QByteArrayView(p, n), fisicas_));
        linea.resize(n);   // keeps its storage from line to line
        if (n > 0)
            std::memcpy(linea.data(), p, size_t(n));
        ++lineas_;
        return true;
    }
}

void PartirRenglonAsc(const QByteArray &linea, RenglonAsc &renglon)
{
    renglon.fines.clear();
    renglon.cerrado = false;
    const char *p = linea.constData();
    const qsizetype n = linea.size();
    renglon.texto.resize(n);   // never longer than the line; keeps its storage
    char *q = renglon.texto.data();
    qsizetype k = 0;           // written
    qsizetype inicio = 0;      // where the current value begins
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '|') {
            if (i + 1 < n) {
                while (k > inicio && esBlanco(q[k - 1]))
                    --k;
            } else {
                renglon.cerrado = true;
            }
            renglon.fines.push_back(k);
            inicio = k;
        } else if (c != '\'' && c != '$' && c != '\0') {
            q[k++] = c;
        }
    }
    // What follows the last "|" is a field that no "|" closes.
    if (!renglon.cerrado)
        renglon.fines.push_back(k);
    renglon.texto.resize(k);
}

QStringList NombresEncabezadoAsc(const QByteArray &linea)
{
    // "|" is one byte in Windows-1252: the line is split as it came and only each name is
    // turned into text, so a long header is not copied whole once more.
    const QByteArrayView bytes(linea);
    QStringList nombres;
    nombres.reserve(bytes.count('|') + 1);
    // One pass: each name is found from where the last one ended.
    for (qsizetype desde = 0; desde <= bytes.size();) {
        qsizetype hasta = bytes.indexOf('|', desde);
        if (hasta < 0)
            hasta = bytes.size();
        QString nombre = DeWindows1252(bytes.sliced(desde, hasta - desde)).trimmed();
        if (nombre.isEmpty())
            break;
        nombres << std::move(nombre);
        desde = hasta + 1;
    }
    return nombres;
}

QString CampoTubo(const QString &linea, int n)
{
    int desde = 0;
    for (int i = 0; i < n; ++i) {
        desde = int(linea.indexOf(QLatin1Char('|'), desde));
        if (desde < 0)
            return {};
        ++desde;
    }
    const qsizetype hasta = linea.indexOf(QLatin1Char('|'), desde);
    return linea.mid(desde, hasta < 0 ? -1 : hasta - desde).trimmed();
}

QString SufijoTablaDeNombre(const QString &nombreArchivo)
{
    QString nombre = nombreArchivo;
    nombre.replace(QLatin1Char('\\'), QLatin1Char('/'));
    nombre = nombre.mid(nombre.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype punto = nombre.indexOf(QLatin1Char('.'));
    const qsizetype raya = nombre.indexOf(QLatin1Char('_'));
    const qsizetype fin = punto < 0 ? nombre.size() : punto;
    const qsizetype desde = raya < 0 ? 0 : raya + 1;
    if (desde > fin)
        return {};
    return nombre.mid(desde, fin - desde);
}

} // namespace wexa::autoridad
