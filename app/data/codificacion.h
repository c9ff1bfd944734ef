#pragma once

// What the first bytes of an outside text file say of its encoding, when it is no single-byte
// text (the authority's files are Windows-1252): a byte-order mark, or UTF-16 written without
// one (every other byte of its first line NUL, which no Windows-1252 header has).

#include <QByteArrayView>
#include <QString>

namespace wexa {

struct Codificacion {
    QString nombre;          // "UTF-8", "UTF-16 LE", "UTF-16 BE"; empty: nothing says so
    bool conMarca = false;   // announced by a byte-order mark
    // "UTF-16 LE sin marca de orden de bytes", "UTF-8 con marca de orden de bytes"...
    QString descripcion() const;
};

Codificacion CodificacionDeInicio(QByteArrayView inicio);

} // namespace wexa
