// The company-wide locks of the loads, runs and imports: each is tried, never waited for.
#include "app/data/error.h"
#include "tests/support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

// While one workstation holds a run's lock, a second one starting the run is told at once, by
// the lock's name, before anything of its own is written. Its statements may last a second at
// most: a try of the lock answers in far less on any machine, so a wait shows as a timeout and
// never passes for the refusal.
TEST(Candados, EveryRunTriesItsLockAndASecondWorkstationIsRefusedAtOnce)
{
    const struct {
        const char *candado;
        const char *sentencia;
    } casos[] = {
        {"cargamaterial", "call dbo.carga_materiales()"},
        {"tmpproductos", "call dbo.carga_productos()"},
        {"tmpagentes", "call dbo.cargaagentes()"},
        {"carga_importdiario", "call dbo.sp_errores_importdiario()"},
        {"carga_preciospt", "call dbo.sp_errores_preciospt()"},
        {"carga_bordercrossing", "call dbo.sp_erroresborder()"},
        {"estdesensamble", "select dbo.estructuras1a1()"},
        {"tfactura", "call dbo.carga_facturas()"},
        {"constanciatransf", "call dbo.cargaconstancias()"},
        {"cartademateriales", "call dbo.creaestructuras()"},
        {"tmpcartadesensamble", "call dbo.carga_estructuradesensamble()"},
        {"tmpestructuras", "call dbo.crea_estructuras_ml()"},
        {"cargapedimentosie", "call dbo.cargapedimentos()"},
        {"tmpsubmaquila", "call dbo.carga_submaquila()"},
        {"acta", "call dbo.cargaactas()"},
        {"glosa", "call dbo.glosa_agregar_partidas()"},
        {"glosa", "call dbo.glosa_pedimentoarmado()"},
        {"glosa", "call dbo.glosa_agregar_datastage()"},
        {"glosa", "call dbo.glosa_contribuciones()"},
        {"errorglosa", "call dbo.compulsaglosafinal()"},
        {"pedimentos importados", "call dbo.carga_encabezados()"},
        {"pedimentos importados", "call dbo.importa_archivos_m('dbo', '2024-01-01')"},
        {"pedimentos importados", "call dbo.importa_datastage('dbo')"},
        {"validación vucem", "call dbo.validacionesvu('2024-01-01', '2024-12-31', '')"},
        {"f4 dirigidos", "call dbo.sp_g6_f4('2024', '01', '', 'X')"},
        {"ctm a", "call dbo.ligactma()"},
        {"ctm facturas", "call dbo.cargactmfacturas('2024')"},
        {"ctm facturas", "call dbo.ligactmfactura()"},
        {"ctm facturas", "call dbo.descargasctmf()"},
        {"ctm facturas", "call dbo.limpiaajusteanual()"},
        {"ctm facturas", "call dbo.agregaalmacenventas()"},
        {"anexo 31", "select dbo.a31_candado()"},
    };
    TestDatabase t;
    QSqlDatabase primera = t.openConnection(QStringLiteral("primera-") + t.name());
    QSqlDatabase segunda = t.openConnection(QStringLiteral("segunda-") + t.name());
    QSqlQuery q(segunda);
    ASSERT_TRUE(q.exec(QStringLiteral("set statement_timeout = 1000")));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.sentencia);
        const QString candado = QString::fromUtf8(c.candado);
        ASSERT_TRUE(primera.transaction());
        QSqlQuery p(primera);
        p.prepare(QStringLiteral("select dbo.carga_candado(:candado)"));
        p.bindValue(QStringLiteral(":candado"), candado);
        ASSERT_TRUE(p.exec()) << p.lastError().text().toStdString();
        ASSERT_TRUE(segunda.transaction());
        EXPECT_FALSE(q.exec(QString::fromUtf8(c.sentencia)));
        EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("55P03"));
        EXPECT_EQ(wexa::Error::deSql(q.lastError()).mensaje(),
                  QStringLiteral("Otra carga de %1 está en curso; intente de nuevo cuando termine.").arg(candado));
        segunda.rollback();
        primera.rollback();
        // Once the first has ended, the same lock is free again.
        ASSERT_TRUE(segunda.transaction());
        p = QSqlQuery(segunda);
        p.prepare(QStringLiteral("select dbo.carga_candado(:candado)"));
        p.bindValue(QStringLiteral(":candado"), candado);
        EXPECT_TRUE(p.exec()) << p.lastError().text().toStdString();
        segunda.rollback();
    }
}
