/*
 * Extracts chosen entries of a ZIP archive below a folder in two passes: elegir reads the
 * archive's directory and vets its entries, then escribir unpacks the list it answers. Both
 * extraction functions run these passes in that order, and the clean-folder one empties the folder
 * between them, so a refused archive leaves the earlier contents alone. Below the destination the
 * work goes through open folder descriptors, one path part at a time, so that a link put in place
 * of a folder meanwhile is not followed. Failures leave as a thrown Error, and small owner structs
 * close the archive, its entries and the descriptors on the way out.
 */
#include "app/export/zip.h"

#include "app/data/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cerrno>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wexa {

namespace {

// One text for a path refused while choosing entries and for a link met later in
// abrirCarpetaEntrada. The static lives until the program ends, so the reference stays valid.
const QString &MensajeRutaFuera()
{
    static const QString m = QStringLiteral("El ZIP contiene una ruta fuera de la carpeta de destino.");
    return m;
}

// Owns the libzip handle; z stays null when the archive did not open. It must outlive the
// zip_file_t opened from it, which escribir closes one by one.
struct Archivo {
    zip_t *z = nullptr;
    ~Archivo()
    {
        if (z)
            zip_discard(z);
    }
};

// Unix archivers keep the file mode in the upper 16 bits of the external attributes: 0xA1FF0000
// shifts to 0xA1FF, octal 120777, whose type bits are S_IFLNK. Other systems give those bits
// another meaning, hence the test on the system.
bool esEnlace(zip_t *z, zip_uint64_t i)
{
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, i, 0, &sistema, &atributos) != 0)
        return false;
    return sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & S_IFMT) == S_IFLNK;
}

} // namespace

// An empty answer means refused, which is why the destination itself needs the separate answer
// ".". For example "a\.\b//c.txt" gives "a/b/c.txt" and "./" gives ".".
QString RutaRelativaEntradaZip(const QString &nombre)
{
    QString n = nombre;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return {};
    // A drive letter makes the name absolute on the systems that wrote such archives.
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':') && n.at(0).isLetter())
        return {};
    QStringList partes;
    // Skipping empty parts also drops a trailing separator ("docs/" comes out as "docs"), so
    // whether an entry is a folder has to be read from the original name.
    for (const QString &p : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Refused even where it would stay inside, as in "a/../b", rather than resolved.
        if (p == QLatin1String(".."))
            return {};
        if (p != QLatin1String("."))
            partes << p;
    }
    if (partes.isEmpty())
        return QStringLiteral("."); // the destination itself
    return partes.join(QLatin1Char('/'));
}

namespace {

// Sole owner of a file descriptor, -1 for none; with copying deleted it is closed once. reset
// closes the held one before taking the new, so it must not be given the number it already holds.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(-1); }
    void reset(int f)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

// Whole megabytes are shown as such, anything else to the byte: 4 << 30 gives "4096 MB", 1500000
// gives "1500000 bytes".
QString enBytes(qint64 bytes)
{
    return bytes % (1 << 20) == 0 ? QStringLiteral("%1 MB").arg(bytes >> 20) : QStringLiteral("%1 bytes").arg(bytes);
}

// The code comes as an argument because the cleanup before the throw may change errno.
Error errorEscritura(const QString &ruta, int codigo)
{
    return Error(QStringLiteral("No se pudo escribir el archivo %1: %2")
                     .arg(QDir::toNativeSeparators(ruta), QString::fromLocal8Bit(std::strerror(codigo))));
}

// The folder of an entry below the destination, each part opened (and made when missing)
// without following a link: a link there would lead out of the destination.
int abrirCarpetaEntrada(int raiz, const QStringList &partes, const QString &destino)
{
    // A duplicate, because the loop closes each folder as it steps into the next while `raiz`
    // stays open for the caller. With no parts the duplicate itself is the answer.
    Descriptor actual(::fcntl(raiz, F_DUPFD_CLOEXEC, 0));
    QString ruta = destino;
    for (const QString &parte : partes) {
        ruta += QLatin1Char('/') + parte;
        const QByteArray nombre = QFile::encodeName(parte);
        // O_NOFOLLOW covers only the last part of a path, so each part gets its own openat; "a/b"
        // in one call would follow a link at "a".
        int fd = ::openat(actual.fd, nombre.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // EEXIST counts as made: another process may have created it between the two calls, and
        // the second open decides whether it is a real folder.
        if (fd < 0 && errno == ENOENT && (::mkdirat(actual.fd, nombre.constData(), 0777) == 0 || errno == EEXIST))
            fd = ::openat(actual.fd, nombre.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Saved before fstatat can overwrite it. The open's code alone does not tell a link
            // from a plain file, so the name is looked at again to choose the message.
            const int codigo = errno;
            struct stat st {};
            if (::fstatat(actual.fd, nombre.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                throw Error(MensajeRutaFuera());
            throw Error(QStringLiteral("No se pudo crear la carpeta %1: %2")
                            .arg(QDir::toNativeSeparators(ruta), QString::fromLocal8Bit(std::strerror(codigo))));
        }
        actual.reset(fd);
    }
    // Ownership passes to the caller; clearing the field keeps the destructor from closing the
    // descriptor being returned.
    const int r = actual.fd;
    actual.fd = -1;
    return r;
}

// What escribir needs of a vetted entry. `indice` is the position in the archive, so the entry
// opened later is the one checked even if two share a name; the later one then replaces the
// earlier on disk.
struct Entrada {
    zip_uint64_t indice;
    QString nombre;
    QString ruta;     // below the destination
    qint64 tamano;    // as the archive declares it
};

// The archive opened and the entries to extract chosen and weighed; throws, before anything is
// written, for an archive that cannot be opened, an entry that would leave `destino` or what
// passes the limits.
std::vector<Entrada> elegir(Archivo &a, const QString &archivoZip, const QString &destino, const QStringList &mascaras,
                            const LimitesZip &limites)
{
    int codigoZip = 0;
    a.z = zip_open(QFile::encodeName(archivoZip).constData(), ZIP_RDONLY, &codigoZip);
    if (!a.z) {
        // With no handle to ask, the cause is built from the code alone, and its text is copied
        // before zip_error_fini releases it.
        zip_error_t e;
        zip_error_init_with_code(&e, codigoZip);
        const QString causa = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw Error(QStringLiteral("No se pudo abrir el archivo ZIP %1: %2").arg(QDir::toNativeSeparators(archivoZip), causa));
    }

    std::vector<Entrada> elegidas;
    qint64 total = 0;
    const zip_int64_t cuantas = zip_get_num_entries(a.z, 0);
    // The closing separator makes the comparison below stop at a whole folder name: "/tmp/out"
    // must not accept "/tmp/outside/x". A destination of "/" already has it.
    const QString prefijo = destino.endsWith(QLatin1Char('/')) ? destino : destino + QLatin1Char('/');
    for (zip_int64_t i = 0; i < cuantas; ++i) {
        const char *crudo = zip_get_name(a.z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!crudo)
            throw Error(MensajeRutaFuera());
        const QString nombre = QString::fromUtf8(crudo);
        const bool esCarpeta = nombre.endsWith(QLatin1Char('/')) || nombre.endsWith(QLatin1Char('\\'));
        const QString ruta = RutaRelativaEntradaZip(nombre);
        // These checks come before the masks, so an entry nobody asked for can still refuse the
        // archive. A "." that is not a folder would be a file with no name of its own.
        if (ruta.isEmpty() || esEnlace(a.z, zip_uint64_t(i)) || (ruta == QLatin1String(".") && !esCarpeta))
            throw Error(MensajeRutaFuera());
        if (ruta == QLatin1String("."))
            continue;
        const QString completa = QDir::cleanPath(prefijo + ruta);
        if (!completa.startsWith(prefijo))
            throw Error(MensajeRutaFuera());
        // Folder entries are not created for themselves; a folder appears when a file inside it is
        // written. Masks see the last part only, so "*.txt" matches "a/b/c.txt".
        if (esCarpeta || !QDir::match(mascaras, QFileInfo(completa).fileName()))
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a.z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            throw Error(QStringLiteral("No se pudo leer %1 del archivo ZIP: %2").arg(nombre, QString::fromUtf8(zip_strerror(a.z))));
        // What the archive declares is weighed before anything is written.
        const auto tamano = qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(std::numeric_limits<qint64>::max() / 2)));
        const auto comprimido = qint64(std::min<zip_uint64_t>(st.comp_size, zip_uint64_t(std::numeric_limits<qint64>::max() / 2)));
        if (tamano > limites.bytesPorEntrada)
            throw Error(QStringLiteral("La entrada %1 del ZIP pasa de %2 al extraerla.").arg(nombre, enBytes(limites.bytesPorEntrada)));
        // Dividing avoids the overflow that multiplying `comprimido` could cause. With a ratio of
        // 200 and 1 MB compressed, 200 MB gives exactly 1048576 and passes, while 300 MB gives
        // 1572864 and is refused.
        if (tamano > (1 << 20) && tamano / limites.razon > comprimido)
            throw Error(QStringLiteral("La entrada %1 del ZIP se expande más de %2 veces su tamaño comprimido.").arg(nombre).arg(limites.razon));
        total += tamano;
        if (total > limites.bytesTotales)
            throw Error(QStringLiteral("El contenido del ZIP pasa de %1 al extraerlo.").arg(enBytes(limites.bytesTotales)));
        elegidas.push_back({zip_uint64_t(i), nombre, ruta, tamano});
    }
    return elegidas;
}

// The chosen entries written below the folder open as `raiz` (named `destino` in messages).
void escribir(Archivo &a, const std::vector<Entrada> &elegidas, int raiz, const QString &destino)
{
    const QString prefijo = destino.endsWith(QLatin1Char('/')) ? destino : destino + QLatin1Char('/');
    std::vector<char> bufer(1 << 16);
    for (const Entrada &e : elegidas) {
        QStringList partes = e.ruta.split(QLatin1Char('/'));
        // takeLast leaves only the folders in `partes`: "a/b/c.txt" opens a/b and writes c.txt
        // there, and a bare "c.txt" leaves the list empty.
        const QByteArray archivo = QFile::encodeName(partes.takeLast());
        const QString completa = prefijo + e.ruta;
        Descriptor carpetaEntrada(abrirCarpetaEntrada(raiz, partes, destino));
        zip_file_t *f = zip_fopen_index(a.z, e.indice, 0);
        if (!f)
            throw Error(QStringLiteral("No se pudo leer %1 del archivo ZIP: %2")
                            .arg(QDir::toNativeSeparators(completa), QString::fromUtf8(zip_strerror(a.z))));
        struct Cerrar {
            zip_file_t *f;
            ~Cerrar() { zip_fclose(f); }
        } cerrar{f};
        // Written beside its place under a name of its own, then put in place in one step: a
        // link that stands there is replaced, never followed.
        QByteArray temporal;
        Descriptor salida;
        // O_EXCL fails if the name is taken, and another random one is tried, ten attempts in all;
        // any other error throws at once.
        for (int intento = 0; salida.fd < 0; ++intento) {
            temporal = ".wexa-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
            salida.reset(::openat(carpetaEntrada.fd, temporal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (salida.fd < 0 && (errno != EEXIST || intento > 8))
                throw errorEscritura(completa, errno);
        }
        // Closes and removes the unfinished file. Callers save errno first, since both calls may
        // change it.
        const auto descartar = [&] {
            salida.reset(-1);
            ::unlinkat(carpetaEntrada.fd, temporal.constData(), 0);
        };
        qint64 escritos = 0;
        for (;;) {
            const zip_int64_t leidos = zip_fread(f, bufer.data(), bufer.size());
            if (leidos < 0) {
                const QString causa = QString::fromUtf8(zip_file_strerror(f));
                descartar();
                throw Error(QStringLiteral("No se pudo leer %1 del archivo ZIP: %2").arg(QDir::toNativeSeparators(completa), causa));
            }
            if (leidos == 0)
                break;
            escritos += leidos;
            // Counted on what really unpacks and tested before the block is written, so the file
            // never grows past the declared size that the limits were checked against.
            if (escritos > e.tamano) {
                descartar();
                throw Error(QStringLiteral("La entrada %1 del ZIP no tiene el tamaño que declara.").arg(e.nombre));
            }
            // write may take only part of a block: of 65536 bytes it may accept 40000, and the
            // next turn sends the remaining 25536.
            for (zip_int64_t hecho = 0; hecho < leidos;) {
                const ssize_t n = ::write(salida.fd, bufer.data() + hecho, size_t(leidos - hecho));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // A write that returns 0 sets no errno, so it is reported as a full disk.
                    const int codigo = n < 0 ? errno : ENOSPC;
                    descartar();
                    throw errorEscritura(completa, codigo);
                }
                hecho += n;
            }
        }
        // Closed before the rename because close can still report a failed write; the target is
        // replaced only after it succeeds. The field is cleared either way, so descartar does not
        // close the number again.
        const int cerrado = ::close(salida.fd);
        salida.fd = -1;
        if (cerrado != 0 || ::renameat(carpetaEntrada.fd, temporal.constData(), carpetaEntrada.fd, archivo.constData()) != 0) {
            const int codigo = errno;
            descartar();
            throw errorEscritura(completa, codigo);
        }
    }
}

// Removes everything below the folder open as `fd`, never following a link: a link is removed
// as the link it is, and what it points at stays.
void vaciar(int fd, const QString &ruta)
{
    // Reads errno when called, so it must directly follow the call that failed. An empty name
    // stands for the folder itself.
    const auto fallo = [&](const QByteArray &nombre) {
        const QString donde = nombre.isEmpty() ? ruta : ruta + QLatin1Char('/') + QFile::decodeName(nombre);
        return Error(QStringLiteral("No se pudo vaciar la carpeta de extracción (%1): %2")
                         .arg(QDir::toNativeSeparators(donde), QString::fromLocal8Bit(std::strerror(errno))));
    };
    // closedir also closes the descriptor given to fdopendir, so it gets a duplicate and `fd`
    // stays usable below. Duplicates share their read position, hence the rewind before listing.
    const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *d = copia >= 0 ? ::fdopendir(copia) : nullptr;
    if (!d) {
        if (copia >= 0)
            ::close(copia);
        throw fallo({});
    }
    struct Cerrar {
        DIR *d;
        ~Cerrar() { ::closedir(d); }
    } cerrar{d};
    ::rewinddir(d);
    // Names are collected before anything is removed, since deleting while readdir runs leaves it
    // open which entries it still reports.
    std::vector<QByteArray> nombres;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            nombres.push_back(n);
    }
    for (const QByteArray &n : nombres) {
        struct stat st {};
        if (::fstatat(fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Already gone is the result wanted, so it is no failure.
            if (errno == ENOENT)
                continue;
            throw fallo(n);
        }
        // Contents go first because AT_REMOVEDIR takes only an empty folder.
        if (S_ISDIR(st.st_mode)) {
            Descriptor sub(::openat(fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.fd < 0)
                throw fallo(n);
            vaciar(sub.fd, ruta + QLatin1Char('/') + QFile::decodeName(n));
            if (::unlinkat(fd, n.constData(), AT_REMOVEDIR) != 0)
                throw fallo(n);
        } else if (::unlinkat(fd, n.constData(), 0) != 0 && errno != ENOENT) {
            throw fallo(n);
        }
    }
}

} // namespace

void ExtraerZip(const QString &archivoZip, const QString &carpeta, const QStringList &mascaras, const LimitesZip &limites)
{
    // Absolute and cleaned, because elegir compares cleaned paths against it as text.
    const QString destino = QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
    if (!QDir().mkpath(destino))
        throw Error(QStringLiteral("No se pudo crear la carpeta ") + QDir::toNativeSeparators(destino));
    Archivo a;
    const std::vector<Entrada> elegidas = elegir(a, archivoZip, destino, mascaras, limites);
    // The destination itself may be a link, as this open follows it; links are refused or replaced
    // only below it.
    Descriptor raiz(::open(QFile::encodeName(destino).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (raiz.fd < 0)
        throw Error(QStringLiteral("No se pudo abrir la carpeta %1: %2")
                        .arg(QDir::toNativeSeparators(destino), QString::fromLocal8Bit(std::strerror(errno))));
    escribir(a, elegidas, raiz.fd, destino);
}

QString ExtraerZipEnCarpetaLimpia(const QString &archivoZip, const QString &base, const QString &nombre,
                                  const QStringList &mascaras, const LimitesZip &limites)
{
    // The name must be a single part: it is used relative to `padre`, and with "." or ".." the
    // emptying below would hit `base` or its parent.
    if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..") || nombre.contains(QLatin1Char('/')))
        throw Error(QStringLiteral("El nombre %1 no sirve como carpeta de extracción.").arg(nombre));
    const QString raiz = QDir::cleanPath(QFileInfo(base).absoluteFilePath());
    const QString destino = raiz + QLatin1Char('/') + nombre;
    const auto error = [&](const QString &ruta) {
        return Error(QStringLiteral("No se pudo abrir la carpeta %1: %2")
                         .arg(QDir::toNativeSeparators(ruta), QString::fromLocal8Bit(std::strerror(errno))));
    };
    if (!QDir().mkpath(raiz))
        throw Error(QStringLiteral("No se pudo crear la carpeta ") + QDir::toNativeSeparators(raiz));
    Archivo a;
    // The archive is checked whole before the earlier extraction goes.
    const std::vector<Entrada> elegidas = elegir(a, archivoZip, destino, mascaras, limites);

    Descriptor padre(::open(QFile::encodeName(raiz).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (padre.fd < 0)
        throw error(raiz);
    const QByteArray n = QFile::encodeName(nombre);
    struct stat st {};
    // Only something that is not a folder is removed here. An existing folder is kept and emptied
    // later, and a missing one is made by mkdirat.
    if (::fstatat(padre.fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)
        && ::unlinkat(padre.fd, n.constData(), 0) != 0)
        throw error(destino);
    // A new folder is open to its owner only; one that was there keeps its permissions.
    if (::mkdirat(padre.fd, n.constData(), 0700) != 0 && errno != EEXIST)
        throw error(destino);
    // Opened without following a link: one planted there since is refused, never entered.
    Descriptor carpeta(::openat(padre.fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (carpeta.fd < 0)
        throw error(destino);
    // From here the earlier contents are gone: if writing then fails, the folder keeps just the
    // entries completed so far.
    vaciar(carpeta.fd, destino);
    escribir(a, elegidas, carpeta.fd, destino);
    return destino;
}

QStringList ListaArchivos(const QString &carpeta, const QString &mascara)
{
    QDir d(carpeta);
    // Tested on its own because QDir takes an empty path as the current directory, which would
    // then be listed.
    if (carpeta.isEmpty() || !d.exists())
        return {};
    return d.entryList(QStringList{mascara}, QDir::Files | QDir::Hidden, QDir::Unsorted);
}

} // namespace wexa
