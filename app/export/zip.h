#pragma once

#include <QString>
#include <QStringList>

namespace wexa {

// Extracts into `carpeta` (created when missing) the entries of a ZIP archive whose file names
// match any of the masks (*, ?, [set]; letter case ignored), keeping their sub-folders and
// overwriting files of the same name. Every entry's path is checked before anything is written:
// one absolute name, drive letter, ".." part or link, matched or not, refuses the whole archive
// with "El ZIP contiene una ruta fuera de la carpeta de destino.".
void ExtraerZip(const QString &archivoZip, const QString &carpeta, const QStringList &mascaras);

// The path below the destination that a ZIP entry name stands for ('/' and '\' both separate
// parts, "." parts dropped; "." for the destination itself); empty when the name would leave
// the destination.
QString RutaRelativaEntradaZip(const QString &nombre);

// Names (without folder) of the files directly in `carpeta` that match `mascara` (letter case
// ignored), in the order the file system gives them; empty when the folder does not exist.
QStringList ListaArchivos(const QString &carpeta, const QString &mascara);

} // namespace wexa
