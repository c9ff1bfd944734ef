// The destruction certificates' load and the regularisations' block commands, in the database.
#include "app/data/error.h"
#include "tests/discharges/empresa.h"

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

// Inserts rows straight into the acta sheet table, runs the database routines over them, and
// compares what they wrote as plain text. A test of the load goes from preparar to cargar and then
// reads back through certificados and dirigidos. The block commands are tested on outgoing
// documents built through e instead. The member t must stay declared before e, because e is
// constructed from it.
class Actas : public ::testing::Test {
protected:
    TestDatabase t;
    Empresa e{t};

    // The argument is pasted in as the tuples of the values clause, so the caller writes the
    // quotes itself and keeps the eight columns in the order named here.
    void preparar(const QString &filas)
    {
        e.exec(QStringLiteral("insert into acta (folio, fecha, clave, linea, cantidad, umc, descargadirigida, "
                              "valorcomercial) values ") + filas);
    }
    void cargar() { e.call(QStringLiteral("call cargaactas()")); }

    // The filter spells the type in mixed case while the stored value reads DESPERDICIOS, so rows
    // come back only if the column compares without regard to case.
    QString certificados()
    {
        return e.filas(QStringLiteral(
            "select rtrim(s.documento), s.fecha::date, rtrim(s.tipo_operacion), rtrim(s.cve_pedimento),"
            " rtrim(s.cve_cliente), rtrim(s.aduana), rtrim(s.agente), rtrim(s.pais), s.tc, s.bloqueado,"
            " l.partida, l.clave, l.descripcion, rtrim(l.fraccion), rtrim(l.unidad), l.cantidad, l.val_pesos,"
            " l.descargadirigida, l.fecha::date"
            " from salidas s join psalidas l on l.salidalink = s.salidakey"
            " where s.tipo_operacion = 'Desperdicios' order by s.documento, l.partida"));
    }
    // The sixth column compares the header key held by the directed discharge with the header of
    // its line. It reads true only when both point to the same certificate.
    QString dirigidos()
    {
        return e.filas(QStringLiteral(
            "select d.documento, d.clave, d.incorporado, d.desperdicio, d.merma, d.salidakey = l.salidalink,"
            " rtrim(s.documento), l.partida"
            " from dirigido d join psalidas l on l.psalidakey = d.psalidakey join salidas s on s.salidakey = l.salidalink"
            " order by d.dirigidokey"));
    }
};

// Two rows of one folio and one of another; a material, a product, one directed discharge. The
// same sheet loaded again adds nothing, and a line number that another family's document with
// the same number holds does not keep the certificate from getting it.
TEST_F(Actas, ASheetLoadedTwiceCreatesItsCertificatesOnce)
{
    e.material(QStringLiteral("MAT-1"));
    e.exec(QStringLiteral("update material set descripcion = 'ACERO', fraccion = '72085101' where clave = 'MAT-1'"));
    e.producto(QStringLiteral("PT-1"));
    e.exec(QStringLiteral("update productos set nombre = 'ARNES', fraccion = '85443001', unidad = 'PZA'"
                          " where cve_producto = 'PT-1'"));
    const qint64 otro = e.salida(QStringLiteral("A-1"), QStringLiteral("2024-01-05"));
    e.exec(QStringLiteral("update psalidas set partida = 1 where psalidakey = ?"),
           {e.psalida(otro, QStringLiteral("PT-1"), QStringLiteral("1"))});

    // The cases differ on purpose: 'kilos' and 'kg' must both become KG, 12.123456789 must round
    // to 12.1235, and of 'IMP-9', '' and null only the first may create a directed discharge.
    preparar(QStringLiteral(
        "('A-2', '2024-03-02', 'MAT-1', 1, 7, 'kilos', null, null),"
        "('A-1', '2024-03-01', 'MAT-1', 1, 5.5, 'kg', 'IMP-9', 12.123456789),"
        "('A-1', '2024-03-01', 'PT-1', 2, 3, 'pza', '', 100)"));
    cargar();
    const QString esperado = QStringLiteral(
        "A-1|2024-03-01|DESPERDICIOS|DESP|-|-|-|-|0|0|1|MAT-1|ACERO|72085101|KG|5.5000|12.1235|IMP-9|2024-03-01\n"
        "A-1|2024-03-01|DESPERDICIOS|DESP|-|-|-|-|0|0|2|PT-1|ARNES|85443001|PZA|3.0000|100.0000||2024-03-01\n"
        "A-2|2024-03-02|DESPERDICIOS|DESP|-|-|-|-|0|0|1|MAT-1|ACERO|72085101|KG|7.0000|null|null|2024-03-02");
    EXPECT_EQ(certificados(), esperado);
    EXPECT_EQ(dirigidos(), QStringLiteral("IMP-9|MAT-1|5.5|0|0|true|A-1|1"));

    cargar();
    EXPECT_EQ(certificados(), esperado);
    EXPECT_EQ(dirigidos(), QStringLiteral("IMP-9|MAT-1|5.5|0|0|true|A-1|1"));
    // Three is the two certificates plus the document of the other family, so the second load
    // added no header.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from salidas")).toInt(), 3);

    // A new line of a loaded folio joins its certificate; the keys follow the counters.
    e.exec(QStringLiteral("delete from acta"));
    // The folio comes in lower case and must still join A-2. The new line keeps its own April date
    // beside the March line.
    preparar(QStringLiteral("('a-2', '2024-04-01', 'MAT-1', 2, 1, null, null, null)"));
    cargar();
    EXPECT_EQ(e.filas(QStringLiteral(
                  "select l.partida, l.fecha::date from psalidas l join salidas s on s.salidakey = l.salidalink"
                  " where s.documento = 'A-2' and s.tipo_operacion = 'DESPERDICIOS' order by l.partida")),
              QStringLiteral("1|2024-03-02\n2|2024-04-01"));
    // The next key handed out must be one past the highest stored. A load that left the counter
    // behind would make a later insert collide.
    EXPECT_EQ(e.valor(QStringLiteral("select generador('psalidas', 'psalidakey') = max(psalidakey) + 1 from psalidas")),
              QVariant(true));
}

// A load whose last step fails leaves neither certificates nor lines.
TEST_F(Actas, ALoadThatFailsChangesNothing)
{
    e.material(QStringLiteral("MAT-1"));
    t.exec(QStringLiteral("create function pg_temp.falla() returns trigger language plpgsql as $$"
                          " begin raise exception 'falla de prueba'; end $$"));
    // The trigger breaks the insert into dirigido, which the load reaches only because the row
    // below names IMP-9.
    t.exec(QStringLiteral("create trigger falla before insert on dirigido for each row execute function pg_temp.falla()"));
    preparar(QStringLiteral("('A-1', '2024-03-01', 'MAT-1', 1, 5, null, 'IMP-9', null)"));
    try {
        cargar();
        ADD_FAILURE() << "the load did not fail";
    } catch (const wexa::Error &error) {
        EXPECT_TRUE(error.mensaje().contains(QStringLiteral("falla de prueba"))) << error.mensaje().toStdString();
    }
    // Headers and lines must both be gone, which shows that the failure undid the whole call and
    // not just its last insert.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from salidas")).toInt(), 0);
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from psalidas")).toInt(), 0);
}

// Only regularisations with discharge rows are flagged; the unblock clears every regularisation.
TEST_F(Actas, BlockingFlagsOnlyDischargedRegularisations)
{
    const qint64 descargada = e.salida(QStringLiteral("R-1"), QStringLiteral("2024-02-01"));
    const qint64 libre = e.salida(QStringLiteral("R-2"), QStringLiteral("2024-02-01"));
    const qint64 exportacion = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-02-01"));
    const qint64 cambio = e.salida(QStringLiteral("C-1"), QStringLiteral("2024-02-01"));
    e.exec(QStringLiteral("update salidas set tipo_operacion = 'Regularizacion' where salidakey in (?, ?)"),
           {descargada, libre});
    e.exec(QStringLiteral("update salidas set tipo_operacion = 'Exportacion' where salidakey = ?"), {exportacion});
    e.exec(QStringLiteral("update salidas set tipo_operacion = 'Cambio de Regimen' where salidakey = ?"), {cambio});
    // The export and the regime change get discharge rows too, so only their type can keep them
    // from being flagged. R-2 has the right type but no discharge.
    for (const qint64 s : {descargada, exportacion, cambio})
        e.exec(QStringLiteral("insert into descarga (salidalink, psalidalink, cantutil) values (?, ?, 1)"),
               {s, e.psalida(s, QStringLiteral("MAT-1"), QStringLiteral("1"))});

    EXPECT_EQ(e.valor(QStringLiteral("select bloquear_regularizaciones_descargadas()")).toInt(), 1);
    const QString banderas = QStringLiteral("select rtrim(documento), bloqueado from salidas order by documento");
    EXPECT_EQ(e.filas(banderas), QStringLiteral("C-1|0\nE-1|0\nR-1|1\nR-2|0"));
    // The block goes on the header only; the lines keep their own flag.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from psalidas where bloqueado <> 0")).toInt(), 0);

    // With all four documents blocked, the function must report 2, for R-1 and R-2, and leave E-1
    // and C-1 blocked.
    e.exec(QStringLiteral("update salidas set bloqueado = 1"));
    EXPECT_EQ(e.valor(QStringLiteral("select desbloquear_regularizaciones()")).toInt(), 2);
    EXPECT_EQ(e.filas(banderas), QStringLiteral("C-1|1\nE-1|1\nR-1|0\nR-2|0"));
}

} // namespace
