/*
 * Runs the demo scripts in order on a test's database and, for the full company, the discharge
 * procedure afterwards.
 */
#include "tests/support/demo.h"

#include "schema/installer.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace wexa::test {

void InstalarEmpresaDemoSinDescargar(const TestDatabase &t)
{
    QSqlQuery q(t.db());
    for (const QString &archivo : wexa::schema::demoFiles()) {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << archivo.toStdString();
        // Repeated so that no script inherits the path left by the previous one.
        ASSERT_TRUE(q.exec(QStringLiteral("set search_path = dbo, public")));
        ASSERT_TRUE(q.exec(QString::fromUtf8(f.readAll()))) << q.lastError().text().toStdString();
    }
}

void InstalarEmpresaDemo(const TestDatabase &t)
{
    // A fatal failure only leaves the helper, so this stops the discharge as well.
    ASSERT_NO_FATAL_FAILURE(InstalarEmpresaDemoSinDescargar(t));
    QSqlQuery q(t.db());
    ASSERT_TRUE(q.exec(QStringLiteral("call dbo.descargaxfecha51(localtimestamp(0)::timestamp)")))
        << q.lastError().text().toStdString();
}

} // namespace wexa::test
