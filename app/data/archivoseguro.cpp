/*
 * Writes a file so that its destination holds either the old content or the complete new one. The
 * constructor opens the folder and a temporary file in it; escribir and recortar work on that
 * file, and confirmar syncs it and renames it over the destination. Without confirmar, or after a
 * failure, descartar removes the temporary file. The static Escribir runs the whole sequence for
 * one block of bytes.
 */
#include "app/data/archivoseguro.h"

#include "app/data/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wexa {

namespace {

QString causa(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

} // namespace

ArchivoSeguro::ArchivoSeguro(const QString &destino, mode_t permisos) : destino_(QFileInfo(destino).absoluteFilePath())
{
    const QFileInfo fi(destino_);
    nombre_ = QFile::encodeName(fi.fileName());
    // A destination ending in "/" has no file name. Nothing is open yet, so there is nothing to
    // release.
    if (nombre_.isEmpty())
        throw Error(QStringLiteral("No se pudo escribir el archivo %1: falta el nombre").arg(QDir::toNativeSeparators(destino_)));
    // Later steps work relative to this descriptor, so they stay in the same folder even if its
    // path is renamed.
    carpeta_ = ::open(QFile::encodeName(fi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta_ < 0)
        fallar(errno);
    // A short name of its own: the destination's may already be as long as the folder allows.
    for (int intento = 0; intento < 20 && fd_ < 0; ++intento) {
        temporal_ = ".wexa-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd_ = ::openat(carpeta_, temporal_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permisos);
        if (fd_ < 0 && errno != EEXIST)
            fallar(errno);
    }
    if (fd_ < 0)
        fallar(EEXIST);
    // DontCloseHandle leaves fd_ to this class: confirmar still needs it after closing archivo_.
    if (!archivo_.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        fallar(EIO);
}

ArchivoSeguro::~ArchivoSeguro()
{
    descartar();
}

// Cleans up itself because the constructor calls it too, and a constructor that throws gets no
// destructor. The code arrives by value, so the closing calls cannot change it.
void ArchivoSeguro::fallar(int codigo)
{
    descartar();
    throw Error(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(QDir::toNativeSeparators(destino_), causa(codigo)));
}

void ArchivoSeguro::escribir(const QByteArray &bytes)
{
    if (archivo_.write(bytes) != bytes.size())
        fallar(errno ? errno : EIO);
}

void ArchivoSeguro::recortar(qint64 largo)
{
    // Buffered bytes go out first; written after the cut, they would lengthen the file again.
    if (!archivo_.flush() || ::ftruncate(fd_, largo) != 0 || !archivo_.seek(largo))
        fallar(errno ? errno : EIO);
}

void ArchivoSeguro::confirmar()
{
    if (fd_ < 0)
        throw Error(QStringLiteral("No se pudo escribir el archivo %1").arg(QDir::toNativeSeparators(destino_)));
    if (!archivo_.flush() || archivo_.error() != QFileDevice::NoError)
        fallar(errno ? errno : EIO);
    archivo_.close();
    // A regular file that was there keeps its permissions; a link is no file of ours.
    struct stat anterior {};
    if (::fstatat(carpeta_, nombre_.constData(), &anterior, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(anterior.st_mode))
        ::fchmod(fd_, anterior.st_mode & 07777);
    // Synced before the rename, so that the final name does not reach the disk ahead of the
    // content.
    if (::fsync(fd_) != 0)
        fallar(errno);
    const int fd = fd_;
    // Cleared before close, so that descartar cannot close the same number twice.
    fd_ = -1;
    if (::close(fd) != 0) {
        const int codigo = errno;
        ::unlinkat(carpeta_, temporal_.constData(), 0);
        temporal_.clear();
        fallar(codigo);
    }
    if (::renameat(carpeta_, temporal_.constData(), carpeta_, nombre_.constData()) != 0)
        fallar(errno);
    // The temporary name no longer exists; empty, it gives descartar nothing to remove.
    temporal_.clear();
    ::fsync(carpeta_);
    ::close(carpeta_);
    carpeta_ = -1;
}

void ArchivoSeguro::descartar() noexcept
{
    if (archivo_.isOpen())
        archivo_.close();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (carpeta_ >= 0) {
        if (!temporal_.isEmpty())
            ::unlinkat(carpeta_, temporal_.constData(), 0);
        ::close(carpeta_);
        carpeta_ = -1;
    }
    temporal_.clear();
}

void ArchivoSeguro::Escribir(const QString &destino, const QByteArray &bytes, mode_t permisos)
{
    ArchivoSeguro f(destino, permisos);
    f.escribir(bytes);
    f.confirmar();
}

} // namespace wexa
