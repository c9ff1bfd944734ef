#pragma once

// JSON written with its members in a fixed order (QJsonObject keeps them sorted by name), on one
// line or indented by two blanks with CRLF line ends; text outside ASCII is written as UTF-8.

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>

#include <functional>

namespace wexa::esquema {

// The member order of an object, given the name of the member that holds it (empty at the top,
// the array's name for its elements). Members not listed follow in name order.
using OrdenMiembros = std::function<QStringList(const QString &contenedor)>;

QByteArray escribirJson(const QJsonValue &valor, const OrdenMiembros &orden, bool sangrado);

} // namespace wexa::esquema
