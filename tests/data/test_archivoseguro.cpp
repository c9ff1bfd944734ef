// Files written whole or not at all, never through a link planted at their name.
#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "app/data/memtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

using wexa::ArchivoSeguro;
using wexa::Error;

namespace {

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Every writer on the shared one: a link at the destination is replaced by the new file and
// its target keeps what it held.
TEST(ArchivoSeguro, ALinkAtTheDestinationIsReplacedNeverFollowed)
{
    const std::pair<const char *, std::function<void(const QString &)>> escritores[] = {
        {"bytes", [](const QString &r) { ArchivoSeguro::Escribir(r, "nuevo"); }},
        {"dispositivo",
         [](const QString &r) {
             ArchivoSeguro f(r);
             f.dispositivo()->write("nuevo");
             f.confirmar();
         }},
        {"tabla en memoria",
         [](const QString &r) {
             wexa::MemTable t;
             t.addField(QStringLiteral("NOMBRE"), wexa::FieldType::String, 10);
             t.open();
             t.saveToFile(r);
         }},
    };
    for (const auto &[nombre, escritor] : escritores) {
        QTemporaryDir dir;
        const QString victima = dir.filePath(QStringLiteral("victima.txt"));
        const QString destino = dir.filePath(QStringLiteral("salida.dat"));
        escribir(victima, "intacto");
        ASSERT_TRUE(QFile::link(victima, destino));
        escritor(destino);
        EXPECT_EQ(leer(victima), "intacto") << nombre;
        EXPECT_FALSE(QFileInfo(destino).isSymLink()) << nombre;
        EXPECT_TRUE(QFileInfo(destino).isFile()) << nombre;
        EXPECT_FALSE(leer(destino).isEmpty()) << nombre;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2) << nombre;
    }
}

TEST(ArchivoSeguro, NothingChangesUntilConfirmedAndAnOldFileKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString destino = dir.filePath(QStringLiteral("informe.txt"));
    escribir(destino, "anterior");
    ASSERT_EQ(::chmod(QFile::encodeName(destino).constData(), 0640), 0);
    {
        ArchivoSeguro f(destino);
        f.escribir("a medias");
        EXPECT_EQ(leer(destino), "anterior");
    }   // not confirmed: the old file stays, the temporary one is gone
    EXPECT_EQ(leer(destino), "anterior");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    ArchivoSeguro::Escribir(destino, "nuevo");
    EXPECT_EQ(leer(destino), "nuevo");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(destino).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A new file gets the mode asked for.
    const QString privado = dir.filePath(QStringLiteral("bitacora.txt"));
    ArchivoSeguro::Escribir(privado, "x", 0600);
    ASSERT_EQ(::stat(QFile::encodeName(privado).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);

    // A missing folder, and a folder in the destination's place, are errors with their reason.
    const QString falta = dir.filePath(QStringLiteral("no/existe.txt"));
    try {
        ArchivoSeguro::Escribir(falta, "x");
        ADD_FAILURE() << "sin error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.mensaje().startsWith(QStringLiteral("No se pudo escribir el archivo ") + falta + QStringLiteral(": ")))
            << e.mensaje().toStdString();
    }
    const QString carpeta = dir.filePath(QStringLiteral("carpeta"));
    ASSERT_TRUE(QDir().mkpath(carpeta + QStringLiteral("/dentro")));
    EXPECT_THROW(ArchivoSeguro::Escribir(carpeta, "x"), Error);
    EXPECT_TRUE(QFileInfo(carpeta + QStringLiteral("/dentro")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
