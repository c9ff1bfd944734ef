// wexa-catalogo: builds the schema catalogue and the three renderings of the screen inventory
// while the program is built.
//   wexa-catalogo --salida DIR --fuentes SRC --pg-local SCRIPT
// It starts a throw-away PostgreSQL cluster of its own (scripts/pg-local in a temporary folder),
// installs the database design there statement by statement, prepares every SQL text that the
// linked screens and modules declare, checks the catalogue's rules (among them, that every object
// of the design is reached by a declared text or named in schema/internos.txt) and writes
// WEXA_ESCRITORIO_CATALOGO and WEXA_ESCRITORIO_INVENTARIO_{HTML,JSON,CSV} into DIR; a file whose
// content did not change is left alone. Any breach stops the build with its list.

#include "app/data/connection.h"
#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "schema/catalogo.h"
#include "schema/catalogogen.h"
#include "schema/inventario.h"
#include "app/data/textossql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

void escribirSiCambia(const QString &ruta, const QByteArray &bytes)
{
    QFile actual(ruta);
    if (actual.open(QIODevice::ReadOnly) && actual.readAll() == bytes)
        return;
    actual.close();
    wexa::ArchivoSeguro::Escribir(ruta, bytes);
}

// A private cluster in a temporary folder, stopped and removed when the object goes.
class Borrador {
public:
    explicit Borrador(QString script)
        : script_(std::move(script)), carpeta_(QDir::tempPath() + QStringLiteral("/wexa-catalogo-XXXXXX"))
    {
        if (!carpeta_.isValid())
            throw wexa::Error(QStringLiteral("No se pudo crear la carpeta del servidor temporal"));
        correr(QStringLiteral("start"));
        arrancado_ = true;
    }
    ~Borrador()
    {
        if (arrancado_) {
            try {
                correr(QStringLiteral("stop"));
            } catch (const wexa::Error &e) {
                err() << "wexa-catalogo: " << e.mensaje() << "\n";
            }
        }
    }

    wexa::ConnectionParams params(const QString &base) const
    {
        wexa::ConnectionParams p;
        p.host = carpeta_.path();
        p.port = 5432;
        QFile f(carpeta_.path() + QStringLiteral("/superuser"));
        if (f.open(QIODevice::ReadOnly))
            p.user = QString::fromUtf8(f.readAll()).trimmed();
        p.database = base;
        p.searchPath = {QStringLiteral("dbo"), QStringLiteral("public")};
        p.applicationName = QStringLiteral("wexa-catalogo");
        return p;
    }

private:
    void correr(const QString &orden)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PG_LOCAL_FAST"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(script_, {orden, carpeta_.path()});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw wexa::Error(QStringLiteral("pg-local %1 falló").arg(orden));
    }

    QString script_;
    QTemporaryDir carpeta_;
    bool arrancado_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString salida, fuentes, pgLocal;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--salida"))
            salida = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--fuentes"))
            fuentes = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--pg-local"))
            pgLocal = args.at(i + 1);
    }
    if (salida.isEmpty() || pgLocal.isEmpty()) {
        err() << "uso: wexa-catalogo --salida DIR --fuentes SRC --pg-local SCRIPT\n";
        return 2;
    }
    try {
        QByteArray catalogo;
        QStringList avisos;
        {
            Borrador servidor(pgLocal);
            {
                QSqlDatabase adm = wexa::openDatabase(QStringLiteral("catalogo-adm"), servidor.params(QStringLiteral("postgres")));
                QSqlQuery q(adm);
                if (!q.exec(QStringLiteral("create database wexa_catalogo encoding 'UTF8' template template0")))
                    throw wexa::Error(QStringLiteral("No se pudo crear la base temporal"));
                adm.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("catalogo-adm"));
            {
                QSqlDatabase db = wexa::openDatabase(QStringLiteral("catalogo"), servidor.params(QStringLiteral("wexa_catalogo")));
                const auto r = wexa::esquema::generarCatalogo(db, wexa::PantallasDeclaradas(), QDir::cleanPath(fuentes),
                                                              wexa::ModulosDeclarados());
                // The program holds every screen and module: an object none of them reaches is dead or undeclared.
                if (!r.faltasDeUso.isEmpty())
                    throw wexa::Error(QStringLiteral("El catálogo no cumple sus reglas:\n") + r.faltasDeUso.join(QLatin1Char('\n')));
                catalogo = wexa::esquema::escribirCatalogo(r.catalogo);
                avisos = r.avisos;
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("catalogo"));
        }
        const auto cat = wexa::esquema::Catalogo::desdeJson(catalogo);
        QDir().mkpath(salida);
        escribirSiCambia(salida + QStringLiteral("/WEXA_ESCRITORIO_CATALOGO"), catalogo);
        escribirSiCambia(salida + QStringLiteral("/WEXA_ESCRITORIO_INVENTARIO_HTML"), wexa::esquema::inventarioHtml(cat));
        escribirSiCambia(salida + QStringLiteral("/WEXA_ESCRITORIO_INVENTARIO_JSON"), wexa::esquema::inventarioJson(cat));
        escribirSiCambia(salida + QStringLiteral("/WEXA_ESCRITORIO_INVENTARIO_CSV"), wexa::esquema::inventarioCsv(cat));
        for (const QString &a : avisos)
            QTextStream(stdout) << "wexa-catalogo: " << a << "\n";
        QTextStream(stdout) << "wexa-catalogo: " << cat.objetos().size() << " objetos, " << cat.pantallas().size()
                            << " pantallas\n";
        return 0;
    } catch (const wexa::Error &e) {
        err() << "wexa-catalogo: " << e.mensaje() << "\n";
        return 1;
    }
}
