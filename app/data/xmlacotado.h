#pragma once

// Bounds for the XML documents that come from outside (invoices, service replies) that Qt's
// stream reader does not keep itself: it compares each attribute of an element with the earlier
// ones, so one element with a huge number of them costs the square of it.

#include <QByteArrayView>

namespace wexa {

// The most attributes any start tag of the document carries, counted in one pass over the bytes:
// an '=' outside quotes inside a start tag is one attribute. Comments, processing instructions,
// character data and declarations are skipped; whatever is malformed is left to the XML reader.
int AtributosMaximosPorElemento(QByteArrayView xml);

} // namespace wexa
