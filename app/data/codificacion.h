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
    qint64 linea = 0;        // UTF-8 without a mark: the line (from 1) that shows it
    // "UTF-16 LE sin marca de orden de bytes", "UTF-8 con marca de orden de bytes",
    // "UTF-8 sin marca de orden de bytes (línea 4)"...
    QString descripcion() const;
};

Codificacion CodificacionDeInicio(QByteArrayView inicio);

// UTF-8 written without a mark, told from Windows-1252 line by line: the first line that holds
// a byte beyond ASCII decides. When every such byte of it stands in a well-formed UTF-8
// sequence the file is UTF-8 (Windows-1252 text would need each accented letter followed by a
// symbol of the range 80-BF, as "Ã‘" is "Ñ" read in the wrong code page); otherwise it is
// Windows-1252 and later lines are not looked at. A pure-ASCII file is both and is never named.
class RevisionUtf8 {
public:
    // The next line of the file (its line end may be included) and its number in the file; the
    // encoding when this line shows UTF-8, else an empty one.
    Codificacion linea(QByteArrayView linea, qint64 numero);
    bool decidida() const { return decidida_; }

private:
    bool decidida_ = false;
};

// What a whole text file read as Windows-1252 is in truth: CodificacionDeInicio at its start,
// else RevisionUtf8 over its lines; empty when it is Windows-1252 (or ASCII).
Codificacion CodificacionDeTexto(QByteArrayView bytes);

} // namespace wexa
