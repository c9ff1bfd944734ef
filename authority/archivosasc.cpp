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
    QDir d(carpeta);
    if (d.exists() && d.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        d.rmdir(carpeta);
    ExtraerZip(archivoZip, carpeta, mascaras, limites);
    QStringList archivos = ListaArchivos(carpeta, QStringLiteral("*.ASC"));
    // The file system's order is no order: the list is shown and loaded by name.
    std::sort(archivos.begin(), archivos.end());
    return archivos;
}

} // namespace wexa::autoridad
