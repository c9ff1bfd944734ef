// ZIP extraction with its path checks, and folder lists.
#include "app/data/error.h"
#include "app/export/zip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

struct Entrada {
    const char *nombre;
    QByteArray datos;
    bool enlace = false;
};

void crearZip(const QString &archivo, const std::vector<Entrada> &entradas)
{
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(archivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    ASSERT_NE(z, nullptr);
    for (const Entrada &en : entradas) {
        // The entries' bytes outlive zip_close, which reads them.
        zip_source_t *s = zip_source_buffer(z, en.datos.constData(), zip_uint64_t(en.datos.size()), 0);
        ASSERT_NE(s, nullptr) << en.nombre;
        // Raw names, so that backslashes and drive letters reach the archive as written.
        const zip_int64_t i = zip_file_add(z, en.nombre, s, ZIP_FL_ENC_RAW);
        if (i < 0)
            zip_source_free(s);
        ASSERT_GE(i, 0) << en.nombre;
        if (en.enlace)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

QStringList archivosBajo(const QString &carpeta)
{
    QStringList r;
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(carpeta).relativeFilePath(it.next());
    r.sort();
    return r;
}

const QStringList Mascaras{QStringLiteral("*_501.ASC"), QStringLiteral("*_551.ASC")};

} // namespace

TEST(Zip, ExtractsTheMatchingEntriesWithTheirFolders)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("carga.zip"));
    crearZip(zip, {{"sub/a_501.ASC", "uno"}, {"a_505.ASC", "no"}, {"B_551.asc", "dos"}, {"./c_501.ASC", "tres"},
                   {"otra/", ""}, {"sub\\d_501.ASC", "cuatro"}});
    const QString destino = dir.filePath(QStringLiteral("Datos/Carga"));
    QDir().mkpath(destino + QStringLiteral("/sub"));
    QFile viejo(destino + QStringLiteral("/sub/a_501.ASC"));
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("viejo contenido");
    viejo.close();

    wexa::ExtraerZip(zip, destino, Mascaras);
    EXPECT_EQ(archivosBajo(destino), (QStringList{QStringLiteral("B_551.asc"), QStringLiteral("c_501.ASC"),
                                                  QStringLiteral("sub/a_501.ASC"), QStringLiteral("sub/d_501.ASC")}));
    QFile a(destino + QStringLiteral("/sub/a_501.ASC"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("uno"));
}

TEST(Zip, AnEntryOutsideTheFolderRefusesTheArchiveBeforeAnythingIsExtracted)
{
    const std::vector<Entrada> malas = {
        {"../x_501.ASC", "x"},           {"..\\..\\Windows\\x.ASC", "x"}, {"C:\\x.ASC", "x"},
        {"c:x_501.ASC", "x"},            {"/etc/x_501.ASC", "x"},         {"\\\\servidor\\x_501.ASC", "x"},
        {"sub/../../Carga2/x", "x"},     {"sub/../x_501.ASC", "x"},       {"enlace_501.ASC", "/etc/passwd", true},
    };
    for (const Entrada &mala : malas) {
        QTemporaryDir dir;
        const QString zip = dir.filePath(QStringLiteral("carga.zip"));
        // Safe matching entries come first: they must not be written either.
        crearZip(zip, {{"a_501.ASC", "uno"}, {"sub/b_551.ASC", "dos"}, mala, {"c_501.ASC", "tres"}});
        const QString destino = dir.filePath(QStringLiteral("Carga"));
        try {
            wexa::ExtraerZip(zip, destino, Mascaras);
            ADD_FAILURE() << "aceptado: " << mala.nombre;
        } catch (const wexa::Error &e) {
            EXPECT_EQ(e.mensaje(), QStringLiteral("El ZIP contiene una ruta fuera de la carpeta de destino.")) << mala.nombre;
        }
        EXPECT_TRUE(archivosBajo(dir.path()) == QStringList{QStringLiteral("carga.zip")}) << mala.nombre;
        // Whatever the masks: an unselected bad entry refuses the archive too.
        EXPECT_THROW(wexa::ExtraerZip(zip, destino, {QStringLiteral("*.nada")}), wexa::Error) << mala.nombre;
    }
}

TEST(Zip, EntryNamesBelowTheDestination)
{
    EXPECT_EQ(wexa::RutaRelativaEntradaZip(QStringLiteral("sub\\a.ASC")), QStringLiteral("sub/a.ASC"));
    EXPECT_EQ(wexa::RutaRelativaEntradaZip(QStringLiteral("./sub//./a.ASC")), QStringLiteral("sub/a.ASC"));
    EXPECT_EQ(wexa::RutaRelativaEntradaZip(QStringLiteral("./")), QStringLiteral("."));
    EXPECT_EQ(wexa::RutaRelativaEntradaZip(QStringLiteral("a..b/..c")), QStringLiteral("a..b/..c"));
    EXPECT_TRUE(wexa::RutaRelativaEntradaZip(QStringLiteral("")).isEmpty());
    EXPECT_TRUE(wexa::RutaRelativaEntradaZip(QStringLiteral("D:/x")).isEmpty());
}

TEST(Zip, AFileThatIsNoArchiveFails)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("no.zip")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("esto no es un zip");
    f.close();
    EXPECT_THROW(wexa::ExtraerZip(f.fileName(), dir.filePath(QStringLiteral("d")), Mascaras), wexa::Error);
    EXPECT_THROW(wexa::ExtraerZip(dir.filePath(QStringLiteral("falta.zip")), dir.filePath(QStringLiteral("d")), Mascaras),
                 wexa::Error);
}

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
}

TEST(Zip, LinksInTheDestinationAreNotFollowed)
{
    QTemporaryDir dir;
    const QString afuera = dir.filePath(QStringLiteral("afuera"));
    QDir().mkpath(afuera);
    QFile victima(afuera + QStringLiteral("/victima.txt"));
    ASSERT_TRUE(victima.open(QIODevice::WriteOnly));
    victima.write("intacto");
    victima.close();
    const QString destino = dir.filePath(QStringLiteral("Carga"));
    QDir().mkpath(destino);
    ASSERT_TRUE(QFile::link(victima.fileName(), destino + QStringLiteral("/a_501.ASC")));
    ASSERT_TRUE(QFile::link(afuera, destino + QStringLiteral("/sub")));

    // A link with the entry's name is replaced by the entry; the file it pointed to stays.
    const QString zip = dir.filePath(QStringLiteral("carga.zip"));
    crearZip(zip, {{"a_501.ASC", "nuevo"}});
    wexa::ExtraerZip(zip, destino, Mascaras);
    EXPECT_EQ(leer(victima.fileName()), QByteArray("intacto"));
    EXPECT_FALSE(QFileInfo(destino + QStringLiteral("/a_501.ASC")).isSymLink());
    EXPECT_EQ(leer(destino + QStringLiteral("/a_501.ASC")), QByteArray("nuevo"));

    // A link in the way of a sub-folder leads out of the destination: refused.
    crearZip(zip, {{"sub/victima_501.ASC", "nuevo"}});
    try {
        wexa::ExtraerZip(zip, destino, {QStringLiteral("*")});
        ADD_FAILURE() << "aceptado";
    } catch (const wexa::Error &e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("El ZIP contiene una ruta fuera de la carpeta de destino."));
    }
    EXPECT_EQ(archivosBajo(afuera), QStringList{QStringLiteral("victima.txt")});
}

// Extracted into a folder of its own below a base, an archive leaves only its own entries there:
// what an earlier extraction left goes first (once the archive has passed its checks), links
// go as links, and a link in the place of the folder is never entered.
TEST(Zip, AFolderOfItsOwnHoldsOnlyTheArchivesEntries)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("datos"));
    const QString afuera = dir.filePath(QStringLiteral("afuera"));
    QDir().mkpath(afuera + QStringLiteral("/hondo"));
    QFile victima(afuera + QStringLiteral("/hondo/victima.txt"));
    ASSERT_TRUE(victima.open(QIODevice::WriteOnly));
    victima.write("intacto");
    victima.close();
    const QString zip = dir.filePath(QStringLiteral("carga.zip"));
    crearZip(zip, {{"viejo_501.ASC", "viejo"}, {"sub/hondo/b_551.ASC", "viejo"}});
    const QString carpeta = wexa::ExtraerZipEnCarpetaLimpia(zip, base, QStringLiteral("carga.zip"), Mascaras);
    EXPECT_EQ(carpeta, base + QStringLiteral("/carga.zip"));
    ASSERT_TRUE(QFile::link(victima.fileName(), carpeta + QStringLiteral("/enlace_501.ASC")));
    ASSERT_TRUE(QFile::link(afuera, carpeta + QStringLiteral("/afuera")));
    QFile suelto(carpeta + QStringLiteral("/.oculto"));
    ASSERT_TRUE(suelto.open(QIODevice::WriteOnly));
    suelto.close();

    // A refused archive leaves the earlier extraction as it was.
    crearZip(zip, {{"a_501.ASC", "nuevo"}, {"../x_501.ASC", "x"}});
    EXPECT_THROW(wexa::ExtraerZipEnCarpetaLimpia(zip, base, QStringLiteral("carga.zip"), Mascaras), wexa::Error);
    EXPECT_EQ(archivosBajo(carpeta).size(), 4) << archivosBajo(carpeta).join(u' ').toStdString();

    crearZip(zip, {{"a_501.ASC", "nuevo"}});
    wexa::ExtraerZipEnCarpetaLimpia(zip, base, QStringLiteral("carga.zip"), Mascaras);
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("a_501.ASC")});
    EXPECT_EQ(leer(carpeta + QStringLiteral("/a_501.ASC")), QByteArray("nuevo"));
    EXPECT_EQ(archivosBajo(afuera), QStringList{QStringLiteral("hondo/victima.txt")});
    EXPECT_EQ(leer(victima.fileName()), QByteArray("intacto"));

    // The folder itself a link to another: the link goes, a folder of the base's is made, and
    // the other keeps what it held.
    ASSERT_TRUE(QDir(carpeta).removeRecursively());
    ASSERT_TRUE(QFile::link(afuera, carpeta));
    wexa::ExtraerZipEnCarpetaLimpia(zip, base, QStringLiteral("carga.zip"), Mascaras);
    EXPECT_FALSE(QFileInfo(carpeta).isSymLink());
    EXPECT_EQ(archivosBajo(carpeta), QStringList{QStringLiteral("a_501.ASC")});
    EXPECT_EQ(archivosBajo(afuera), QStringList{QStringLiteral("hondo/victima.txt")});

    // Only one folder name directly below the base.
    for (const char *nombre : {"", ".", "..", "a/b", "../datos2"})
        EXPECT_THROW(wexa::ExtraerZipEnCarpetaLimpia(zip, base, QString::fromLatin1(nombre), Mascaras), wexa::Error) << nombre;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("datos2"))));
}

// Rewrites the uncompressed size that the archive declares for an entry (local header and
// central directory), as a hostile archive would.
void declarar(const QString &zip, const QByteArray &nombre, quint32 tamano)
{
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    const auto poner = [&](qsizetype en) {
        for (int i = 0; i < 4; ++i)
            b[en + i] = char((tamano >> (8 * i)) & 0xff);
    };
    for (qsizetype i = b.indexOf("PK\x03\x04"); i >= 0; i = b.indexOf("PK\x03\x04", i + 4))
        if (b.mid(i + 30, nombre.size()) == nombre)
            poner(i + 22);
    for (qsizetype i = b.indexOf("PK\x01\x02"); i >= 0; i = b.indexOf("PK\x01\x02", i + 4))
        if (b.mid(i + 46, nombre.size()) == nombre)
            poner(i + 24);
    f.seek(0);
    f.write(b);
}

TEST(Zip, WhatAnArchiveWritesIsLimited)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("carga.zip"));
    const QString destino = dir.filePath(QStringLiteral("Carga"));
    const QByteArray ceros(64 << 20, '\0');

    // 64 MB of zeros in 64 KB: refused by its ratio before anything is written.
    crearZip(zip, {{"a_501.ASC", "uno"}, {"bomba_501.ASC", ceros}, {"c_501.ASC", "tres"}});
    ASSERT_LT(QFileInfo(zip).size(), 1 << 20);
    try {
        wexa::ExtraerZip(zip, destino, Mascaras);
        ADD_FAILURE() << "aceptado";
    } catch (const wexa::Error &e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("La entrada bomba_501.ASC del ZIP se expande más de 200 veces su tamaño comprimido."));
    }
    EXPECT_TRUE(archivosBajo(destino).isEmpty());

    // The same entry declaring a kilobyte: refused as soon as it writes more than that; what
    // came before stays and nothing of the refused entry is left.
    declarar(zip, "bomba_501.ASC", 1000);
    try {
        wexa::ExtraerZip(zip, destino, Mascaras);
        ADD_FAILURE() << "aceptado";
    } catch (const wexa::Error &e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("La entrada bomba_501.ASC del ZIP no tiene el tamaño que declara."));
    }
    EXPECT_EQ(archivosBajo(destino), QStringList{QStringLiteral("a_501.ASC")});

    // Per entry and in all, with limits of a few bytes; entries that no mask selects count for nothing.
    wexa::LimitesZip limites;
    limites.bytesPorEntrada = 10;
    limites.bytesTotales = 16;
    struct Caso {
        std::vector<Entrada> entradas;
        QString mensaje;
    } casos[] = {
        {{{"a_501.ASC", "0123456789"}, {"b_501.ASC", "0123456789x"}},
         QStringLiteral("La entrada b_501.ASC del ZIP pasa de 10 bytes al extraerla.")},
        {{{"a_501.ASC", "0123456789"}, {"otro.txt", "0123456789"}, {"b_501.ASC", "012345"}, {"c_501.ASC", "0"}},
         QStringLiteral("El contenido del ZIP pasa de 16 bytes al extraerlo.")},
    };
    for (const Caso &c : casos) {
        QDir(destino).removeRecursively();
        crearZip(zip, c.entradas);
        try {
            wexa::ExtraerZip(zip, destino, Mascaras, limites);
            ADD_FAILURE() << "aceptado: " << c.mensaje.toStdString();
        } catch (const wexa::Error &e) {
            EXPECT_EQ(e.mensaje(), c.mensaje);
        }
        EXPECT_TRUE(archivosBajo(destino).isEmpty()) << c.mensaje.toStdString();
    }
    crearZip(zip, {{"a_501.ASC", "0123456789"}, {"otro.txt", "0123456789"}, {"b_501.ASC", "012345"}});
    wexa::ExtraerZip(zip, destino, Mascaras, limites);
    EXPECT_EQ(archivosBajo(destino), (QStringList{QStringLiteral("a_501.ASC"), QStringLiteral("b_501.ASC")}));
}

TEST(ListaArchivos, FilesOfTheFolderThatMatchTheMask)
{
    QTemporaryDir dir;
    for (const char *n : {"a.xml", "B.XML", "c.xml.bak", "sub/d.xml"}) {
        const QString ruta = dir.filePath(QString::fromUtf8(n));
        QDir().mkpath(QFileInfo(ruta).absolutePath());
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList l = wexa::ListaArchivos(dir.path(), QStringLiteral("*.xml"));
    l.sort();
    EXPECT_EQ(l, (QStringList{QStringLiteral("B.XML"), QStringLiteral("a.xml")}));
    EXPECT_TRUE(wexa::ListaArchivos(dir.filePath(QStringLiteral("no_existe")), QStringLiteral("*.xml")).isEmpty());
}
