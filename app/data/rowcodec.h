#pragma once

#include <QByteArray>
#include <QVariant>

namespace wexa {

// The values of one record packed into one byte array: a tag per value and its bytes
// (text as Latin-1 when it fits, otherwise UTF-16). A grid of a large result keeps its rows
// this way, at a fraction of the memory of one QVariant per value.
void packValue(QByteArray &out, const QVariant &v);
QVariant unpackValue(const QByteArray &packed, int index);

} // namespace wexa
