#pragma once

// Builds the schema catalogue from the database design and the SQL texts that screens and modules
// declare, on an empty scratch database: the design is installed statement by statement, so every
// object is known by the statement that created it, and every text is prepared there to learn
// what it reads.

#include "app/data/textossql.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace wexa::esquema {

struct ResultadoGenerador {
    QJsonObject catalogo;
    QStringList avisos;      // facts worth printing that do not stop the build
    // The objects that no text of the screens and modules given reaches and schema/internos.txt
    // does not name, and the breaches of that rule: they stop the build of the whole program
    // (wexa-catalogo), where every screen and module is given.
    QStringList sinPantalla;
    QStringList faltasDeUso;
};

// `raizFuentes` is taken off the screens' and modules' file names. A screen lists, besides what
// its own texts and its base form's reach, what the texts of the modules it names reach; every
// module's texts are prepared, whether a screen names it or not (the installer's are nobody's).
// Throws wexa::Error listing every breach of the catalogue's rules (a text that does not prepare,
// an unknown base form or module, ...).
ResultadoGenerador generarCatalogo(const QSqlDatabase &borrador, const QList<const TextosPantalla *> &pantallas,
                                   const QString &raizFuentes, const QList<const TextosModulo *> &modulos = {});

// Names that are never created or changed, whether the design holds them or not (discharge
// processes, their dependencies and the routines of the companion web edition).
QStringList nombresProtegidos();

// Objects that no screen names, because only other objects (triggers, procedures naming them in
// dynamic text) or the installer use them: schema/internos.txt, one "schema.name  why" a line.
QStringList nombresInternos();

// The catalogue written as it is carried: one line, members in order.
QByteArray escribirCatalogo(const QJsonObject &catalogo);

} // namespace wexa::esquema
