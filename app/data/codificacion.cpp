#include "app/data/codificacion.h"

#include <QStringDecoder>

#include <algorithm>

namespace wexa {

namespace {

// Windows-1252 where it differs from Latin-1 (bytes 80 to 9F); the unassigned bytes keep their code.
constexpr char16_t kAlto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline char16_t caracter(unsigned char u)
{
    return u >= 0x80 && u < 0xA0 ? kAlto[u - 0x80] : char16_t(u);
}

} // namespace

QString DeWindows1252(QByteArrayView bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar *q = texto.data();
    for (const char c : bytes)
        *q++ = QChar(caracter(static_cast<unsigned char>(c)));
    return texto;
}

void Utf8DeWindows1252(const char *datos, qsizetype n, QByteArray &salida)
{
    qsizetype desde = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto u = static_cast<unsigned char>(datos[i]);
        if (u < 0x80)
            continue;
        salida.append(datos + desde, i - desde);
        desde = i + 1;
        const char16_t c = caracter(u);
        if (c < 0x800) {
            salida.append(char(0xC0 | (c >> 6)));
            salida.append(char(0x80 | (c & 0x3F)));
        } else {
            salida.append(char(0xE0 | (c >> 12)));
            salida.append(char(0x80 | ((c >> 6) & 0x3F)));
            salida.append(char(0x80 | (c & 0x3F)));
        }
    }
    salida.append(datos + desde, n - desde);
}

int ByteWindows1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    const char16_t *hallado = std::find(std::begin(kAlto), std::end(kAlto), c);
    return hallado != std::end(kAlto) ? 0x80 + int(hallado - std::begin(kAlto)) : -1;
}

QByteArray AWindows1252(QStringView texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        const int b = ByteWindows1252(c);
        if (b >= 0) {
            bytes.append(char(b));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    return bytes;
}

QString TextoDeArchivo(QByteArrayView bytes)
{
    const auto con = [&](QStringConverter::Encoding e, qsizetype marca) {
        QStringDecoder d(e);
        return QString(d(bytes.sliced(marca)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return con(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE"))
        return con(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF"))
        return con(QStringConverter::Utf16BE, 2);
    return DeWindows1252(bytes);
}

QString Codificacion::descripcion() const
{
    return nombre + (conMarca ? QStringLiteral(" con marca de orden de bytes") : QStringLiteral(" sin marca de orden de bytes"));
}

Codificacion CodificacionDeInicio(QByteArrayView inicio)
{
    if (inicio.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("UTF-8"), true};
    if (inicio.startsWith("\xFF\xFE"))
        return {QStringLiteral("UTF-16 LE"), true};
    if (inicio.startsWith("\xFE\xFF"))
        return {QStringLiteral("UTF-16 BE"), true};
    // The first line's characters, two bytes each: one of them NUL for every ASCII letter.
    qsizetype pares = 0, nulosAltos = 0, nulosBajos = 0;
    for (qsizetype i = 0; i + 1 < inicio.size() && pares < 256; i += 2, ++pares) {
        const char a = inicio[i], b = inicio[i + 1];
        if ((a == '\n' && b == 0) || (a == 0 && b == '\n'))
            break;
        nulosAltos += b == 0 && a != 0;
        nulosBajos += a == 0 && b != 0;
    }
    if (pares >= 2 && nulosAltos == pares)
        return {QStringLiteral("UTF-16 LE"), false};
    if (pares >= 2 && nulosBajos == pares)
        return {QStringLiteral("UTF-16 BE"), false};
    return {};
}

} // namespace wexa
