// wexa-db: creates a company database on the server named by the libpq environment
// (PGHOST, PGPORT, PGUSER, PGPASSWORD) and installs the database design in it.
//   wexa-db NAME            create NAME (or bring an existing one up to the design)
//   wexa-db --demo NAME     also add the small demo company
//   wexa-db --recreate NAME drop NAME first

#include "app/data/error.h"
#include "schema/installer.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);

    wexa::schema::InstallOptions options;
    QString name;
    const QStringList args = app.arguments().mid(1);
    for (const QString &a : args) {
        if (a == QLatin1String("--demo"))
            options.demo = true;
        else if (a == QLatin1String("--recreate"))
            options.recreate = true;
        else if (a.startsWith(QLatin1String("-")) || !name.isEmpty()) {
            err << "uso: wexa-db [--demo] [--recreate] NOMBRE\n";
            return 2;
        } else
            name = a;
    }
    if (name.isEmpty()) {
        err << "uso: wexa-db [--demo] [--recreate] NOMBRE\n";
        return 2;
    }
    try {
        const bool created = wexa::schema::installCompanyDatabase({}, name, options);
        out << (created ? "Base de datos creada: " : "Base de datos actualizada: ") << name << "\n";
        return 0;
    } catch (const wexa::Error &e) {
        err << "wexa-db: " << e.mensaje() << "\n";
        return 1;
    }
}
