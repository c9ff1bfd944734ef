#pragma once

#include "app/export/zip.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace wexa::autoridad {

// What a load reports while it runs (the status label's text).
using AvisoCarga = std::function<void(const QString &texto)>;

// The folder an archive is extracted into: `base` followed by the archive's file name,
// extension included.
QString CarpetaExtraccion(const QString &base, const QString &archivoZip);

// "Abrir archivo": the entries of the archive that match `mascaras` are extracted into the
// folder through ExtraerZipEnCarpetaLimpia with its limits (an entry that would leave the folder
// refuses the archive, and the folder stays as it was), what an earlier extraction left there
// removed first; answers the "*.ASC" files of the folder, by name.
QStringList ExtraerArchivoAsc(const QString &archivoZip, const QString &carpeta, const QStringList &mascaras,
                              const LimitesZip &limites = {});

} // namespace wexa::autoridad
