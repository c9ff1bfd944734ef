// The start screen's count of declarations about to expire and the expiry report.
#include "app/shell/dmdescargas.h"
#include "app/export/exportargrid.h"
#include "app/home/inicio.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// Each test gets its own fixture object, with a connected data module and the one category that
// the inserted lines refer to. The tests add declarations first and build the screen afterwards,
// because the constructor already reads the count.
class Inicio : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        t.exec(QStringLiteral("insert into categorias values ('MP', 'MATERIA PRIMA', 18, 540)"));
    }

    // A declaration of `clave` imported `meses` months and `dias` days ago, with one line per balance.
    void declaracion(const QString &numero, const QString &clave, int meses, int dias, const QVariant &descarga,
                     const QList<double> &saldos)
    {
        // Months are taken off before days, and addMonths falls back to the last day of a shorter
        // month. The order therefore matters, and the expected days further down repeat it.
        const QDate fecha = QDate::currentDate().addMonths(-meses).addDays(-dias);
        // The mark is quoted only when it has a value, so an empty QVariant reaches the table as
        // an SQL null and not as the text 'null'.
        t.exec(QStringLiteral("insert into importaciones (ipedimentokey, numero_ped, fecha, cve_pedimento, descarga)"
                              " values (dbo.generador('importaciones', 'ipedimentokey'), '%1', '%2', '%3', %4)")
                   .arg(numero, fecha.toString(Qt::ISODate), clave,
                        descarga.isNull() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(descarga.toString())));
        // The line finds its declaration by number, so a number must be unique within a test; a
        // repeated one would get a line for each match.
        for (double saldo : saldos)
            t.exec(QStringLiteral("insert into partidas (partidakey, importacionlink, categoria, saldo, clave, cantidad)"
                                  " select dbo.generador('partidas', 'partidakey'), ipedimentokey, 'MP', %1, 'M-1', 10"
                                  " from importaciones where numero_ped = '%2'").arg(saldo).arg(numero));
    }

    // Members are destroyed in reverse order, so the data module goes before the database it is
    // connected to.
    TestDatabase t;
    TDescargasdm dm;
};

} // namespace

TEST_F(Inicio, CountsDeclarationsWhoseStayEndsWithinTwoMonths)
{
    // The stay runs 18 months from the date, so 17 months ago leaves about one month, P-NUEVA
    // still has 17, and P-VENCIDA is a week past its end but still counts. P-CERO has no balance
    // above 0.01 and P-A1 is left out by its key.
    declaracion(QStringLiteral("P-VENCE"), QStringLiteral("IN"), 17, 0, QStringLiteral("SI"), {0.0005, 2.0, 3.0});
    declaracion(QStringLiteral("P-CERO"), QStringLiteral("A2"), 17, 0, QStringLiteral("SI"), {0.001, 0.0});
    declaracion(QStringLiteral("P-A1"), QStringLiteral("A1"), 17, 0, QStringLiteral("SI"), {5.0});
    declaracion(QStringLiteral("P-NULA"), QStringLiteral("V1"), 17, 0, QVariant(), {5.0});
    declaracion(QStringLiteral("P-NUEVA"), QStringLiteral("IN"), 1, 0, QStringLiteral("SI"), {5.0});
    declaracion(QStringLiteral("P-VENCIDA"), QStringLiteral("IN"), 18, 7, QStringLiteral("SI"), {1.0});
    TfrmInicio inicio(wexa::EntornoPantalla::de(dm));
    // P-VENCE once (two open lines), P-NULA (no discharge mark counts as "SI"), P-VENCIDA.
    EXPECT_EQ(inicio.porVencer(), 3);
    EXPECT_EQ(inicio.Label2->text(), QStringLiteral("Por vencer: 3"));
    // The form is not shown in this test, so isVisible() would be false for both pictures.
    // isVisibleTo() tells whether each would appear along with the form.
    EXPECT_TRUE(inicio.Image3->isVisibleTo(&inicio));
    EXPECT_FALSE(inicio.Image2->isVisibleTo(&inicio));

    TRepVencimientosFrm reporte(inicio.entorno(), &inicio);
    // Building the report does not open its dataset; Generar() does.
    EXPECT_FALSE(reporte.DS.isActive());
    reporte.Generar();
    QStringList pedimentos;
    // The report has one row per open line, so P-VENCE comes twice in the list but has a single
    // entry here.
    QHash<QString, double> dias;
    for (reporte.DS.first(); !reporte.DS.eof(); reporte.DS.next()) {
        const QString ped = reporte.DS.field(QStringLiteral("NumeroPedimento")).asString().trimmed();
        pedimentos << ped;
        dias[ped] = reporte.DS.field(QStringLiteral("DiasRestantes")).asFloat();
    }
    // Newest first; A1 never, null discharge mark not in the report, balances of 0.01 or less left out.
    EXPECT_EQ(pedimentos, (QStringList{QStringLiteral("P-NUEVA"), QStringLiteral("P-VENCE"), QStringLiteral("P-VENCE"),
                                       QStringLiteral("P-VENCIDA")}));
    // The result is not simply -7, because of month ends. On 31 August 2026, 18 months back is 28
    // February 2025, seven days less is 21 February, and 18 months on is 21 August 2026, which
    // gives -10.
    EXPECT_DOUBLE_EQ(dias.value(QStringLiteral("P-VENCIDA")),
                     double(QDate::currentDate().daysTo(QDate::currentDate().addMonths(-18).addDays(-7).addMonths(18))));
    EXPECT_LT(dias.value(QStringLiteral("P-VENCIDA")), 0);
    // Seventeen months are well over 500 days, so 400 holds whatever the lengths of the months.
    EXPECT_GT(dias.value(QStringLiteral("P-NUEVA")), 400);
}

TEST_F(Inicio, NothingAboutToExpireShowsTheOtherPicture)
{
    declaracion(QStringLiteral("P-NUEVA"), QStringLiteral("IN"), 1, 0, QStringLiteral("SI"), {5.0});
    t.exec(QStringLiteral("insert into mensajesinicio (mensaje, clave, importancia) values ('Respaldo pendiente', 'R1', 'ALTA')"));
    TfrmInicio inicio(wexa::EntornoPantalla::de(dm));
    EXPECT_EQ(inicio.porVencer(), 0);
    EXPECT_TRUE(inicio.Image2->isVisibleTo(&inicio));
    EXPECT_FALSE(inicio.Image3->isVisibleTo(&inicio));
    EXPECT_EQ(inicio.qMensajes.recordCount(), 1);
    // A refresh has to replace the rows already loaded; appending them would give 2.
    inicio.Actualizar();
    EXPECT_EQ(inicio.qMensajes.recordCount(), 1);

    // "Enviar a archivo xlsx" writes the messages under the name given, with ".xlsx" forced.
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA', 'EMP010101AAA')"));
    QTemporaryDir dir;
    // The function returns the path it really wrote, which differs from the name passed in when
    // the suffix is added. Callers should use the returned one.
    const QString escrito = wexa::ExportarGridExcel(dir.filePath(QStringLiteral("mensajes")), inicio.GridMensajes);
    EXPECT_EQ(escrito, dir.filePath(QStringLiteral("mensajes.xlsx")));
    EXPECT_GT(QFileInfo(escrito).size(), 0);
}
