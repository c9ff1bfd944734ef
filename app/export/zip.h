#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

namespace wexa {

// What one extraction may write. An archive whose selected entries declare more is refused
// before anything is written; an entry that writes more than it declares is stopped there.
struct LimitesZip {
    qint64 bytesPorEntrada = qint64(4) << 30;
    qint64 bytesTotales = qint64(16) << 30;
    // Times its compressed size that an entry may take, once it passes 1 MB.
    int razon = 200;
};

// Extracts into `carpeta` (created when missing) the entries of a ZIP archive whose file names
// match any of the masks (*, ?, [set]; letter case ignored), keeping their sub-folders and
// overwriting files of the same name. Every entry's path is checked before anything is written:
// one absolute name, drive letter, ".." part or link, matched or not, refuses the whole archive
// with "El ZIP contiene una ruta fuera de la carpeta de destino.". Below the destination no
// link is followed: a link with an entry's name is replaced by the entry, and a link in the
// place of a sub-folder refuses the entry with that same message.
void ExtraerZip(const QString &archivoZip, const QString &carpeta, const QStringList &mascaras,
                const LimitesZip &limites = {});

// Extracts as ExtraerZip into the folder `nombre` directly below `base` (both made when missing)
// and answers its path; once the archive has passed every check, what an earlier extraction
// left in that folder is removed first, so that the folder holds this archive's entries only.
// No link is followed: a link or file in the place of the folder is removed and a folder made
// there, and links inside it go as links, leaving what they point at. A `nombre` that is no
// single folder name (empty, ".", "..", with a "/") is refused.
QString ExtraerZipEnCarpetaLimpia(const QString &archivoZip, const QString &base, const QString &nombre,
                                  const QStringList &mascaras, const LimitesZip &limites = {});

// The path below the destination that a ZIP entry name stands for ('/' and '\' both separate
// parts, "." parts dropped; "." for the destination itself); empty when the name would leave
// the destination.
QString RutaRelativaEntradaZip(const QString &nombre);

// Names (without folder) of the files directly in `carpeta` that match `mascara` (letter case
// ignored), in the order the file system gives them; empty when the folder does not exist.
QStringList ListaArchivos(const QString &carpeta, const QString &mascara);

} // namespace wexa
