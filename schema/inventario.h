#pragma once

// The screen inventory in its three renderings, made from the catalogue when the program is
// built and carried beside it.

#include "schema/catalogo.h"

#include <QByteArray>

namespace wexa::esquema {

QByteArray inventarioJson(const Catalogo &catalogo);
// UTF-8 with byte-order mark, CRLF after every line; a value with a comma, a double quote or a
// line break is quoted, its quotes doubled.
QByteArray inventarioCsv(const Catalogo &catalogo);
// One self-contained page on one line; every text of the catalogue is escaped (line breaks too).
QByteArray inventarioHtml(const Catalogo &catalogo);

QString campoCsv(const QString &valor);
QString escaparHtml(const QString &texto);

} // namespace wexa::esquema
