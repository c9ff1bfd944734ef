#pragma once

// The encodings of the outside text files. The authority's files are Windows-1252, written and
// read explicitly whatever the workstation's locale; what the first bytes of a file say of its
// encoding tells a file of another one (a byte-order mark, or UTF-16 written without one).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace wexa {

// Windows-1252. The five bytes it leaves unassigned (81, 8D, 8F, 90, 9D) read as the control
// characters of the same code and write back to it, so any bytes come back from a read and a
// write unchanged.
QString DeWindows1252(QByteArrayView bytes);
// The same text appended to `salida` as UTF-8, with no QString in between (the loads' COPY).
void Utf8DeWindows1252(const char *datos, qsizetype n, QByteArray &salida);
// The byte of one UTF-16 unit, or -1 when the code page lacks it.
int ByteWindows1252(char16_t c);
// A text as the code page holds it: one "?" for each character it lacks. A character beyond the
// 16-bit range (a pair of surrogates) is one character too: every character stays one byte, so a
// field keeps the width the user typed.
QByteArray AWindows1252(QStringView texto);

// The bytes of a file as text: UTF-8 or UTF-16 when a byte-order mark says so, else Windows-1252.
QString TextoDeArchivo(QByteArrayView bytes);

// What the first bytes of an outside text file say of its encoding, when it is no single-byte
// text: a byte-order mark, or UTF-16 written without one (every other byte of its first line
// NUL, which no Windows-1252 header has).
struct Codificacion {
    QString nombre;          // "UTF-8", "UTF-16 LE", "UTF-16 BE"; empty: nothing says so
    bool conMarca = false;   // announced by a byte-order mark
    // "UTF-16 LE sin marca de orden de bytes", "UTF-8 con marca de orden de bytes"...
    QString descripcion() const;
};

Codificacion CodificacionDeInicio(QByteArrayView inicio);

} // namespace wexa
