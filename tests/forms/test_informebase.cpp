// The report bases' period presets and page counts, and the session a report reads on.
#include "app/data/connection.h"
#include "app/forms/bases.h"
#include "app/forms/informebase.h"
#include "app/widgets/datagrid.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

TEST(InformeBase, PeriodPresets)
{
    const struct {
        const char *texto;
        QDate hoy, desde, hasta;
    } casos[] = {
        {"HOY", {2026, 3, 9}, {2026, 3, 9}, {2026, 3, 9}},
        {"ESTE MES", {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}},
        {"ESTE MES", {2026, 2, 10}, {2026, 2, 1}, {2026, 2, 28}},
        {"ESTE MES", {2026, 4, 30}, {2026, 4, 1}, {2026, 4, 30}},
        {"ESTE AÑO", {2026, 7, 1}, {2026, 1, 1}, {2026, 12, 31}},
        {"EL AÑO PASADO", {2026, 1, 1}, {2025, 1, 1}, {2025, 12, 31}},
    };
    for (const auto &c : casos) {
        QDate a, b;
        ASSERT_TRUE(wexa::PeriodoPredefinido(QString::fromUtf8(c.texto), c.hoy, a, b)) << c.texto;
        EXPECT_EQ(a, c.desde) << c.texto;
        EXPECT_EQ(b, c.hasta) << c.texto;
    }
    QDate a(2000, 1, 1), b = a;
    EXPECT_FALSE(wexa::PeriodoPredefinido(QStringLiteral("MAÑANA"), QDate(2026, 1, 1), a, b));
    EXPECT_EQ(a, QDate(2000, 1, 1));
}

TEST(InformeBase, PageCounts)
{
    EXPECT_TRUE(wexa::PaginasInforme(10000, 10000).isEmpty());
    EXPECT_TRUE(wexa::PaginasInforme(0, 10000).isEmpty());
    const auto dos = wexa::PaginasInforme(10001, 10000);
    ASSERT_EQ(dos.size(), 2);
    EXPECT_EQ(dos[1].filtro, QStringLiteral("De:10001 Hasta:20000"));
    // An exact multiple gets one more, empty, page.
    const auto tres = wexa::PaginasInforme(20000, 10000);
    ASSERT_EQ(tres.size(), 3);
    EXPECT_EQ(tres[0].filtro, QStringLiteral("De:1 Hasta:10000"));
    EXPECT_EQ(tres[2].desde, 20001);
    EXPECT_EQ(tres[2].hasta, 30000);
}

namespace {

// A report of three rows naming the backend that read them and the screen's own.
class Sesiones : public ::testing::Test {
protected:
    void SetUp() override
    {
        conexion = std::make_unique<wexa::Connection>(QStringLiteral("informe-") + QUuid::createUuid().toString(QUuid::Id128));
        conexion->configure(db.params());
        conexion->open();
    }
    // The backend each row was read on, and the `sesion` the report bound, from its grid.
    QStringList correr(bool enBloques)
    {
        wexa::DescripcionInforme d;
        d.titulo = QStringLiteral("INFORME");
        d.consulta = QStringLiteral("select pg_backend_pid() as lector, cast(:sesion as integer) as sesion, n"
                                    "  from generate_series(1, 3) n");
        d.columnas = wexa::ColumnasInforme({{"lector"}, {"sesion"}, {"n"}});
        d.enBloques = enBloques;
        wexa::TfrmInformeA24 f(wexa::EntornoPantalla{nullptr, conexion.get()}, d);
        f.setGeometry(0, 0, 1280, 720);
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.botonGenerar, Qt::LeftButton);
        QStringList filas;
        for (int r = 0; r < f.cxGrid1->tableView()->model()->rowCount(); ++r)
            filas << f.cxGrid1->cellText(r, 0) + QLatin1Char('|') + f.cxGrid1->cellText(r, 1);
        EXPECT_EQ(filas.size(), 3);
        return filas;
    }

    wexa::test::TestDatabase db;
    std::unique_ptr<wexa::Connection> conexion;
};

} // namespace

// A report read in blocks reads on a session of its own, so a large result never holds the
// screen's connection; its work-table key is still the screen's session. Another reads on the
// screen's connection.
TEST_F(Sesiones, AReportReadInBlocksReadsOnASessionOfItsOwn)
{
    QSqlQuery q(conexion->db());
    ASSERT_TRUE(q.exec(QStringLiteral("select pg_backend_pid()")) && q.next());
    const QString propia = q.value(0).toString();
    for (const QString &fila : correr(true)) {
        EXPECT_NE(fila.section(QLatin1Char('|'), 0, 0).remove(QLatin1Char(',')), propia) << fila.toStdString();
        EXPECT_EQ(fila.section(QLatin1Char('|'), 1, 1).remove(QLatin1Char(',')), propia) << fila.toStdString();
    }
    for (const QString &fila : correr(false))
        EXPECT_EQ(fila, propia + QLatin1Char('|') + propia);
}
