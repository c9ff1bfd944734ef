// The company header lines and the report titles.
#include "app/data/error.h"
#include "app/export/encabezado.h"
#include "tests/support/testdb.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

// Checks the text that opens a report: the lines built from the company row, and the title chosen
// for a screen. Two tests write the company row into a test database, call EncabezadoReporte on
// its connection and compare the returned list position by position. The title test needs no
// database: it fills a DatosTitulo by hand for each case and compares what TituloReporte returns.
TEST(Encabezado, LinesFromTheCompanyRowWithAndWithoutAPeriod)
{
    TestDatabase t;
    // The name is padded with blanks and the interior number is empty on purpose: the header must
    // trim the first, and leave no trailing blank after the street for the second.
    t.exec(QStringLiteral(
        "insert into datosgenerales (denominacion, rfc, registroimmex, callenumero, callenumerointerior, colonia,"
        " localidad, codigopostal, municipio, entidad, pais)"
        " values ('  MAQUILADORA DEL NORTE  ', 'MNO010101AB1', '2006-123', 'Av. Industrial 100', '', 'Parque Industrial',"
        " 'Tijuana', '22000', 'Tijuana', 'Baja California', 'MEX')"));
    const QStringList l = wexa::EncabezadoReporte(t.db(), QStringLiteral("Reporte de plantas"));
    // An ASSERT, because at() on a shorter list would abort the whole run instead of failing this
    // test. Without a period there are eight lines.
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l.at(0), QStringLiteral("MAQUILADORA DEL NORTE"));
    EXPECT_EQ(l.at(1), QStringLiteral("RFC: MNO010101AB1"));
    EXPECT_EQ(l.at(2), QStringLiteral("IMMEX: 2006-123"));
    EXPECT_EQ(l.at(3), QStringLiteral("DIRECCION: Av. Industrial 100"));
    EXPECT_EQ(l.at(4), QStringLiteral("Parque Industrial Tijuana C.P. 22000"));
    EXPECT_EQ(l.at(5), QStringLiteral("Tijuana Baja California MEX"));
    EXPECT_EQ(l.at(6), QStringLiteral("REPORTE: Reporte de plantas"));
    // The time of the run can't be known beforehand, so just its shape is checked. The anchors
    // also rule out extra text around it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^GENERADO: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(l.at(7)).hasMatch())
        << l.at(7).toStdString();

    // Each flag says whether the text after it counts. The period becomes a ninth line, read with
    // value(8), which gives an empty string and so a plain mismatch if the line is missing.
    wexa::RangoReporte r{true, QStringLiteral("01/01/2026"), true, QStringLiteral("31/01/2026")};
    EXPECT_EQ(wexa::EncabezadoReporte(t.db(), QString(), r).value(8), QStringLiteral("DESDE: 01/01/2026 HASTA: 31/01/2026"));
    // The end date's text stays in r, so this proves that the flag decides and not whether the
    // text is empty.
    r.tieneHasta = false;
    EXPECT_EQ(wexa::EncabezadoReporte(t.db(), QString(), r).value(8), QStringLiteral("DESDE: 01/01/2026"));

    t.exec(QStringLiteral("update datosgenerales set callenumerointerior = 'Int. 4'"));
    EXPECT_EQ(wexa::EncabezadoReporte(t.db(), QString()).at(3), QStringLiteral("DIRECCION: Av. Industrial 100 Int. 4"));
}

TEST(Encabezado, NoCompanyRowFailsAndAClosedConnectionGivesNoHeader)
{
    TestDatabase t;
    // Leaves the connection open but the table empty, which must be an error, unlike the
    // connections further down that give an empty list.
    t.exec(QStringLiteral("delete from datosgenerales"));
    try {
        wexa::EncabezadoReporte(t.db(), QStringLiteral("x"));
        FAIL() << "sin error";
    } catch (const wexa::Error &e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("Faltan los datos generales de la empresa."));
    }
    EXPECT_TRUE(wexa::EncabezadoReporte(QSqlDatabase(), QStringLiteral("x")).isEmpty());
    // Copies of a QSqlDatabase share one connection, so closing this copy closes the test
    // database's own too. That is why it comes last.
    QSqlDatabase cerrada = t.db();
    cerrada.close();
    EXPECT_TRUE(wexa::EncabezadoReporte(cerrada, QStringLiteral("x")).isEmpty());
}

TEST(Encabezado, ReportTitles)
{
    struct Caso {
        wexa::DatosTitulo datos;
        const char *titulo;
    };
    // An absent label and an empty one are different inputs: std::nullopt clears the flag, while
    // "" sets it with no text.
    const auto d = [](const char *clase, std::optional<const char *> titleLabel, const char *caption,
                      std::optional<const char *> label3 = std::nullopt) {
        wexa::DatosTitulo x;
        x.clase = QString::fromUtf8(clase);
        x.tieneTitleLabel = titleLabel.has_value();
        x.titleLabel = QString::fromUtf8(titleLabel.value_or(""));
        x.caption = QString::fromUtf8(caption);
        x.tieneLabel3 = label3.has_value();
        x.label3 = QString::fromUtf8(label3.value_or(""));
        return x;
    };
    // The same label can count or not depending on the class: "INFORME " gives way to "Reporte de
    // plantas" for TfrmInformePlantas, yet "informe" stands as the title for TfrmOtro. The class
    // matches with a namespace before it or in capitals. A third label is added for
    // TfrmInformeCBA24General when it reads "Reporte mensual", but not for "informe mensual".
    const Caso casos[] = {
        {d("TfrmInformePlantas", "INFORME ", "Plantas"), "Reporte de plantas"},
        {d("wexa::TfrmInformePlantas", "Plantas activas", "Plantas"), "Plantas activas"},
        {d("TFRMTRAZOCOMPLETO", "Cualquier cosa", "Trazo"), "Trazo completo"},
        {d("TfrmInformeCBA24General", std::nullopt, "Cubo", "Reporte mensual"), "Cubo de informacion - Reporte mensual"},
        {d("TfrmInformeCBA24General", std::nullopt, "Cubo", "informe mensual"), "Cubo de informacion"},
        {d("TfrmOtro", "Reporte mensual de saldos", "X", "Reporte mensual"), "Reporte mensual de saldos"},
        {d("TfrmOtro", "", "Saldos por material"), "Saldos por material"},
        {d("TfrmOtro", "informe", "Saldos"), "informe"},
        // Docked, a screen has no caption: its heading names the report.
        {[&] { auto x = d("TfrmConsultasDescargas", std::nullopt, ""); x.encabezado = QStringLiteral("Informe de Descargas"); return x; }(),
         "Informe de Descargas"},
        {[&] { auto x = d("TfrmOtro", std::nullopt, "Saldos"); x.encabezado = QStringLiteral("Encabezado"); return x; }(), "Saldos"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(wexa::TituloReporte(c.datos).toStdString(), c.titulo) << c.datos.clase.toStdString();
}
