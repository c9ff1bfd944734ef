// The database installer's name checks and the local cluster's folder checks.
#include "app/data/error.h"
#include "schema/installer.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>
#include <ostream>

// Tries the installer and the wexa-db and pg-local programs with names and folders they must
// refuse, comparing the whole message and checking that nothing was left behind. The installer is
// called directly and its wexa::Error caught, while the programs run through correr(), which
// returns exit code and output together. The last test also starts a real cluster, feeds the lines
// it prints to a shell and stops it again. This printer stands outside the unnamed namespace
// because the test library finds it through the namespace of QString, the global one.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Counts the databases whose name begins with the prefix, over a short-lived connection to the
// postgres database. It returns -1 when the query fails, so a failure cannot pass for "none
// found". An underscore in the prefix matches any one character in LIKE, so the count can only be
// too wide.
qint64 basesLlamadas(const QString &prefijo)
{
    const QString nombre = QStringLiteral("instalador-") + QUuid::createUuid().toString(QUuid::Id128);
    qint64 n = -1;
    {
        // The inner block ends the query and the connection object before removeDatabase, which
        // needs the name to be out of use.
        wexa::ConnectionParams p = wexa::test::serverParams();
        p.database = QStringLiteral("postgres");
        QSqlDatabase db = wexa::openDatabase(nombre, p);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select count(*) from pg_database where datname like :p"));
        q.bindValue(QStringLiteral(":p"), prefijo + QLatin1Char('%'));
        if (q.exec() && q.next())
            n = q.value(0).toLongLong();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return n;
}

struct Salida {
    int codigo;
    QString texto;
};

// Runs a program to its end and returns its exit code with both output streams merged. A code of
// -1 means that it did not start or was still running after two minutes; in the latter case the
// QProcess destructor kills it.
Salida correr(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000))
        return {-1, QStringLiteral("sin terminar")};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

} // namespace

TEST(Instalador, RefusesNamesTheServerWouldCutAndItsOwnDatabases)
{
    const wexa::ConnectionParams servidor = wexa::test::serverParams();
    const QString largo = QStringLiteral("wexa_nombre_largo_") + QString(50, QLatin1Char('x')); // 68 bytes
    const QString acentos = QStringLiteral("compañía_") + QString(27, QChar(u'ñ'));            // 63 letters, 100 bytes
    struct Caso {
        QString nombre;
        QString mensaje;
    } casos[] = {
        {largo, QStringLiteral("El nombre de la base de datos %1 tiene 68 bytes; el servidor admite hasta 63.").arg(largo)},
        {acentos, QStringLiteral("El nombre de la base de datos %1 tiene 68 bytes; el servidor admite hasta 63.").arg(acentos)},
        {QStringLiteral("postgres"), QStringLiteral("postgres es una base de datos del propio servidor; la empresa necesita una suya.")},
        {QStringLiteral("template1"), QStringLiteral("template1 es una base de datos del propio servidor; la empresa necesita una suya.")},
    };
    // The limit counts bytes, not letters: ñ and í take two bytes each in UTF-8, so this name has
    // 36 letters but 65 bytes. The size in the message is therefore computed from the name.
    casos[1].mensaje = QStringLiteral("El nombre de la base de datos %1 tiene %2 bytes; el servidor admite hasta 63.")
                           .arg(acentos).arg(acentos.toUtf8().size());
    for (const Caso &c : casos) {
        try {
            // Coming back without an exception means that the name was accepted, which is the
            // failure here.
            wexa::schema::installCompanyDatabase(servidor, c.nombre, {});
            ADD_FAILURE() << "aceptado: " << c.nombre.toStdString();
        } catch (const wexa::Error &e) {
            EXPECT_EQ(e.mensaje(), c.mensaje);
        }
    }
    // Nothing was created under a cut name, nor installed in the server's own database.
    EXPECT_EQ(basesLlamadas(QStringLiteral("wexa_nombre_largo_")), 0);
    EXPECT_EQ(basesLlamadas(QStringLiteral("compañía_")), 0);
    const QString nombre = QStringLiteral("instalador-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        wexa::ConnectionParams p = servidor;
        p.database = QStringLiteral("postgres");
        QSqlDatabase db = wexa::openDatabase(nombre, p);
        QSqlQuery q(db);
        // The design lives in the dbo schema, so its absence shows that the refusal came before
        // anything was installed in postgres.
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from pg_namespace where nspname = 'dbo'")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);

    // The program says it and ends with an error.
    const Salida s = correr(QStringLiteral(WEXA_DB), {QStringLiteral("postgres")});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.texto, QStringLiteral("wexa-db: postgres es una base de datos del propio servidor; la empresa necesita una suya.\n"));
}

TEST(ClusterLocal, RefusesFoldersItsConfigurationCannotNameAndQuotesWhatItPrints)
{
    QTemporaryDir dir;
    // As root the server runs as the postgres user, which must reach the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther);
    for (const char *malo : {"con'comilla", "con,coma", "con\"doble", "con\\barra", "con$dolar", "con`orden`"}) {
        const QString carpeta = dir.filePath(QString::fromUtf8(malo));
        const Salida s = correr(QStringLiteral(WEXA_PG_LOCAL), {QStringLiteral("start"), carpeta});
        EXPECT_EQ(s.codigo, 2) << malo;
        EXPECT_EQ(s.texto, QStringLiteral("pg-local: la carpeta %1 contiene alguno de los caracteres ' \" , \\ $ ` que el"
                                          " servidor no admite en su ruta; use otra\n").arg(carpeta))
            << malo;
        // The refusal has to come before the folder is created.
        EXPECT_FALSE(QDir(carpeta).exists()) << malo;
    }

    // The name alone has 100 bytes, so the path passes the limit of 90 wherever the temporary
    // folder lies.
    const QString larga = dir.filePath(QString(100, QLatin1Char('l')));
    const Salida l = correr(QStringLiteral(WEXA_PG_LOCAL), {QStringLiteral("start"), larga});
    EXPECT_EQ(l.codigo, 2);
    EXPECT_EQ(l.texto, QStringLiteral("pg-local: la carpeta %1 es demasiado larga para el socket del servidor; use una de 90 bytes"
                                      " o menos\n").arg(larga));
    EXPECT_FALSE(QDir(larga).exists());

    // A folder with blanks starts, and the lines it prints work as they stand in a shell.
    const QString carpeta = dir.filePath(QStringLiteral("con blancos & ñ (x)"));
    const Salida s = correr(QStringLiteral(WEXA_PG_LOCAL), {QStringLiteral("start"), carpeta});
    ASSERT_EQ(s.codigo, 0) << s.texto.toStdString();
    const QString linea = s.texto.section(QLatin1Char('\n'), 0, 0);
    // The first printed line is put before a command, as settings for its environment. The single
    // quotes keep the outer shell from expanding $PGHOST, so the inner one prints what it really
    // received, without a line end.
    const Salida eco = correr(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), linea + QStringLiteral(" sh -c 'printf %s \"$PGHOST\"'")});
    EXPECT_EQ(eco.texto, carpeta) << linea.toStdString();
    const QString psql = s.texto.section(QLatin1Char('\n'), 1, 1);
    // The second printed line is a psql command that must still accept options after it. -A and -t
    // leave only the bare value in the output.
    const Salida consulta = correr(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), psql + QStringLiteral(" -Atc 'select 41 + 1'")});
    EXPECT_EQ(consulta.texto.trimmed(), QStringLiteral("42")) << psql.toStdString();
    // The server has to be stopped before dir goes out of scope and deletes the folder that holds
    // its data.
    EXPECT_EQ(correr(QStringLiteral(WEXA_PG_LOCAL), {QStringLiteral("stop"), carpeta}).codigo, 0);
}
