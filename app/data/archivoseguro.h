#pragma once

// Writing a file whole or not at all, and never through a link: the new contents go to a
// temporary file created beside the destination (exclusive, not following a link) and take the
// destination's place by renaming within the same folder. A symbolic link planted at the
// destination is replaced, never followed, so its target is left alone. A file that was there
// keeps its permissions; a new one gets `permisos` (less the process's umask).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

namespace wexa {

class ArchivoSeguro {
public:
    // Creates the temporary file; throws wexa::Error with the system's reason.
    explicit ArchivoSeguro(const QString &destino, mode_t permisos = 0666);
    ~ArchivoSeguro();   // not confirmed: the temporary file is removed, the destination untouched
    ArchivoSeguro(const ArchivoSeguro &) = delete;
    ArchivoSeguro &operator=(const ArchivoSeguro &) = delete;

    // The open device to write to (for streams and painters).
    QIODevice *dispositivo() { return &archivo_; }
    void escribir(const QByteArray &bytes);
    // Cuts what was written back to its first `largo` bytes; writing goes on from there.
    void recortar(qint64 largo);

    // Puts the written file in the destination's place; throws wexa::Error when anything failed.
    void confirmar();
    void descartar() noexcept;

    const QString &destino() const { return destino_; }

    // The whole of `bytes` as the contents of `destino`.
    static void Escribir(const QString &destino, const QByteArray &bytes, mode_t permisos = 0666);

private:
    [[noreturn]] void fallar(int codigo);
    QString destino_;
    QByteArray nombre_, temporal_;
    int carpeta_ = -1;
    int fd_ = -1;
    QFile archivo_;
};

} // namespace wexa
