#pragma once

#include <QString>

// The program's version: four numbers joined by points, compiled in from the build.
QString ObtenerVersion();

// The application title: "WEXA " followed by the version.
QString TituloAplicacion();
