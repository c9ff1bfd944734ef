/*
 * Builds zip archives from pairs of name and content, and moves whole files to and from memory; a
 * failed write throws, while a file that cannot be opened reads as empty.
 */
#pragma once

// What the archive tests share: archives made on the spot and files read back whole.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

#include <utility>
#include <vector>

namespace wexa::test {

inline void CrearZip(const QString &archivo, const std::vector<std::pair<QByteArray, QByteArray>> &entradas)
{
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(archivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    if (!z)
        throw std::runtime_error("zip_open");
    for (const auto &[nombre, datos] : entradas) {
        // The extra byte keeps the request above zero for an empty entry.
        void *copia = std::malloc(size_t(datos.size()) + 1);
        std::memcpy(copia, datos.constData(), size_t(datos.size()));
        // The final 1 makes libzip free the copy, which must outlive this loop because zip_close
        // reads it.
        zip_source_t *s = zip_source_buffer(z, copia, zip_uint64_t(datos.size()), 1);
        if (!s || zip_file_add(z, nombre.constData(), s, ZIP_FL_ENC_RAW) < 0)
            throw std::runtime_error("zip_file_add");
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("zip_close");
}

inline QByteArray LeerArchivo(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void EscribirArchivo(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        throw std::runtime_error("escribir");
}

} // namespace wexa::test
