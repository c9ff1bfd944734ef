#include "app/export/zip.h"

#include "app/data/error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <sys/stat.h>
#include <vector>

namespace wexa {

namespace {

const QString &MensajeRutaFuera()
{
    static const QString m = QStringLiteral("El ZIP contiene una ruta fuera de la carpeta de destino.");
    return m;
}

struct Archivo {
    zip_t *z = nullptr;
    ~Archivo()
    {
        if (z)
            zip_discard(z);
    }
};

bool esEnlace(zip_t *z, zip_uint64_t i)
{
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, i, 0, &sistema, &atributos) != 0)
        return false;
    return sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & S_IFMT) == S_IFLNK;
}

} // namespace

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
    for (const QString &p : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            return {};
        if (p != QLatin1String("."))
            partes << p;
    }
    if (partes.isEmpty())
        return QStringLiteral("."); // the destination itself
    return partes.join(QLatin1Char('/'));
}

void ExtraerZip(const QString &archivoZip, const QString &carpeta, const QStringList &mascaras)
{
    const QString destino = QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
    if (!QDir().mkpath(destino))
        throw Error(QStringLiteral("No se pudo crear la carpeta ") + QDir::toNativeSeparators(destino));

    Archivo a;
    int codigo = 0;
    a.z = zip_open(QFile::encodeName(archivoZip).constData(), ZIP_RDONLY, &codigo);
    if (!a.z) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        const QString causa = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw Error(QStringLiteral("No se pudo abrir el archivo ZIP %1: %2").arg(QDir::toNativeSeparators(archivoZip), causa));
    }

    struct Entrada {
        zip_uint64_t indice;
        QString ruta;
    };
    std::vector<Entrada> elegidas;
    const zip_int64_t total = zip_get_num_entries(a.z, 0);
    const QString prefijo = destino.endsWith(QLatin1Char('/')) ? destino : destino + QLatin1Char('/');
    for (zip_int64_t i = 0; i < total; ++i) {
        const char *crudo = zip_get_name(a.z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!crudo)
            throw Error(MensajeRutaFuera());
        const QString nombre = QString::fromUtf8(crudo);
        const bool esCarpeta = nombre.endsWith(QLatin1Char('/')) || nombre.endsWith(QLatin1Char('\\'));
        const QString ruta = RutaRelativaEntradaZip(nombre);
        if (ruta.isEmpty() || esEnlace(a.z, zip_uint64_t(i)) || (ruta == QLatin1String(".") && !esCarpeta))
            throw Error(MensajeRutaFuera());
        if (ruta == QLatin1String("."))
            continue;
        const QString completa = QDir::cleanPath(prefijo + ruta);
        if (!completa.startsWith(prefijo))
            throw Error(MensajeRutaFuera());
        if (!esCarpeta && QDir::match(mascaras, QFileInfo(completa).fileName()))
            elegidas.push_back({zip_uint64_t(i), completa});
    }

    std::vector<char> bufer(1 << 16);
    for (const Entrada &e : elegidas) {
        const QString carpetaEntrada = QFileInfo(e.ruta).absolutePath();
        if (!QDir().mkpath(carpetaEntrada))
            throw Error(QStringLiteral("No se pudo crear la carpeta ") + QDir::toNativeSeparators(carpetaEntrada));
        zip_file_t *f = zip_fopen_index(a.z, e.indice, 0);
        if (!f)
            throw Error(QStringLiteral("No se pudo leer %1 del archivo ZIP: %2")
                            .arg(QDir::toNativeSeparators(e.ruta), QString::fromUtf8(zip_strerror(a.z))));
        QSaveFile salida(e.ruta);
        if (!salida.open(QIODevice::WriteOnly)) {
            zip_fclose(f);
            throw Error(QStringLiteral("No se pudo escribir el archivo %1: %2")
                            .arg(QDir::toNativeSeparators(e.ruta), salida.errorString()));
        }
        zip_int64_t leidos = 0;
        while ((leidos = zip_fread(f, bufer.data(), bufer.size())) > 0) {
            if (salida.write(bufer.data(), leidos) != leidos)
                break;
        }
        const QString errorZip = leidos < 0 ? QString::fromUtf8(zip_file_strerror(f)) : QString();
        zip_fclose(f);
        if (!errorZip.isEmpty()) {
            salida.cancelWriting();
            throw Error(QStringLiteral("No se pudo leer %1 del archivo ZIP: %2").arg(QDir::toNativeSeparators(e.ruta), errorZip));
        }
        if (!salida.commit())
            throw Error(QStringLiteral("No se pudo escribir el archivo %1: %2")
                            .arg(QDir::toNativeSeparators(e.ruta), salida.errorString()));
    }
}

QStringList ListaArchivos(const QString &carpeta, const QString &mascara)
{
    QDir d(carpeta);
    if (carpeta.isEmpty() || !d.exists())
        return {};
    return d.entryList(QStringList{mascara}, QDir::Files | QDir::Hidden, QDir::Unsorted);
}

} // namespace wexa
