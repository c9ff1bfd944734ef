#include "authority/archivosasc.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace wexa::autoridad {

QString CarpetaExtraccion(const QString &base, const QString &archivoZip)
{
    return QDir(base).filePath(QFileInfo(archivoZip).fileName());
}

QStringList ExtraerArchivoAsc(const QString &archivoZip, const QString &carpeta, const QStringList &mascaras,
                              const LimitesZip &limites)
{
    // Only this archive's files are listed and loaded: what an earlier extraction of an archive
    // of the same name left there goes first.
    const QFileInfo destino(QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath()));
    ExtraerZipEnCarpetaLimpia(archivoZip, destino.path(), destino.fileName(), mascaras, limites);
    QStringList archivos = ListaArchivos(carpeta, QStringLiteral("*.ASC"));
    // The file system's order is no order: the list is shown and loaded by name.
    std::sort(archivos.begin(), archivos.end());
    return archivos;
}

} // namespace wexa::autoridad
