#pragma once

// Builds the schema catalogue from the database design and the screens' declared SQL texts, on
// an empty scratch database: the design is installed statement by statement, so every object is
// known by the statement that created it, and every text is prepared there to learn what it reads.

#include "app/forms/textossql.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace wexa::esquema {

struct ResultadoGenerador {
    QJsonObject catalogo;
    QStringList avisos;      // facts worth printing that do not stop the build
    // The objects that no screen of those given uses and schema/internos.txt does not name, and
    // the breaches of that rule: they stop the build of the whole program (wexa-catalogo), where
    // every screen is given.
    QStringList sinPantalla;
    QStringList faltasDeUso;
};

// `raizFuentes` is taken off the screens' file names. Throws wexa::Error listing every breach
// of the catalogue's rules (a text that does not prepare, an unknown base form, ...).
ResultadoGenerador generarCatalogo(const QSqlDatabase &borrador, const QList<const TextosPantalla *> &pantallas,
                                   const QString &raizFuentes);

// Names that are never created or changed, whether the design holds them or not (discharge
// processes, their dependencies and the routines of the companion web edition).
QStringList nombresProtegidos();

// Objects that no screen names, because only other objects (triggers, procedures naming them in
// dynamic text) or the installer use them: schema/internos.txt, one "schema.name  why" a line.
QStringList nombresInternos();

// The catalogue written as it is carried: one line, members in order.
QByteArray escribirCatalogo(const QJsonObject &catalogo);

} // namespace wexa::esquema
