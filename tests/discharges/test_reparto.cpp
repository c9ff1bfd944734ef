// Every quantity split into parts adds up exactly to its whole, on every road of a discharge: what
// one incoming line gives, split into incorporated, waste and shrinkage; its value and its tariff
// quantity, split the same way; one need taken from several lines; and the balance each line is
// left with, which re-saving the line (or the balance rule) finds again from the discharge rows.
#include "tests/discharges/empresa.h"

#include "app/forms/textossql.h"
#include "app/shell/dmdescargas.h"
#include "discharges/informedescargos1.h"
#include "incoming/editorimportacion.h"
#include "tests/export/lectores.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;

namespace {

const QString kDescargas = QStringLiteral(
    "select rtrim(i.numero_ped), d.cantutil, d.desperdicio, d.merma, d.valor_pesos, d.val_desperdicio, d.val_merma,"
    "       d.valor_dolares, d.cantutilt, d.desperdiciot, d.mermat"
    "  from descarga d join importaciones i on i.ipedimentokey = d.entradalink order by d.descargakey");
const QString kSaldos = QStringLiteral("select string_agg(saldo::text, '|' order by partidakey) from partidas");

// One material, one product of `estructura` per piece (incorporated, shrinkage, waste) and its
// export of `piezas` on 2024-01-10.
struct Exportacion {
    qint64 salida = 0;
    qint64 psalida = 0;
};

Exportacion exportar(Empresa &e, const char *utilizada, const char *mermada, const char *desperdiciada,
                     const char *piezas)
{
    e.material(QStringLiteral("MAT-1"));
    const qint64 pt = e.producto(QStringLiteral("PT-1"));
    e.lineaEstructura(e.estructura(pt, QStringLiteral("2023-01-01")), pt, QStringLiteral("MAT-1"),
                      QString::fromLatin1(utilizada), QString::fromLatin1(mermada), QString::fromLatin1(desperdiciada));
    Exportacion x;
    x.salida = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-01-10"));
    x.psalida = e.psalida(x.salida, QStringLiteral("PT-1"), QString::fromLatin1(piezas));
    return x;
}

qint64 linea(Empresa &e, const char *pedimento, const char *fecha, const char *cantidad, const char *valor,
             const char *cantidadT = nullptr)
{
    return e.partida(e.importacion(QString::fromLatin1(pedimento), QString::fromLatin1(fecha)), QStringLiteral("MAT-1"),
                     QString::fromLatin1(cantidad), QString::fromLatin1(valor),
                     cantidadT ? QString::fromLatin1(cantidadT) : QString());
}

// An export of 0.5 KG of the material and 0.02 KG of shrinkage (or of waste) per piece,
// 200 pieces; 104 KG taken, 100 from the first line and 4 from the second, at 87.50 pesos a KG.
void cientoCuatro(Empresa &e, bool desperdicio)
{
    exportar(e, "0.5", desperdicio ? "0" : "0.02", desperdicio ? "0.02" : "0", "200");
    linea(e, "P-1", "2024-01-01", "100", "8750");
    linea(e, "P-2", "2024-01-02", "60", "5250");
    e.exec(QStringLiteral("update partidas set val_aduanal = val_comercial"));
}

struct Caso {
    const char *nombre;
    std::function<void(Empresa &)> descargar;
    // pedimento|cantutil|desperdicio|merma|valor_pesos|val_desperdicio|val_merma|valor_dolares|
    // cantutilt|desperdiciot|mermat, one row per discharge row.
    const char *descargas;
    const char *saldos;
    // producto|descargo|falto of the trace rows of the needs.
    const char *trazo;
};

} // namespace

// The parts are the differences of bounds rounded once (the incorporated part, then it with the
// waste, then the whole), so they can neither drift from the whole nor go below zero. Hand-worked
// from the unit values and tariff factors the runs use: rounded to 4 places in the batch run,
// exact in the manual and directed discharges.
TEST(Reparto, EveryPartAddsUpToItsWhole)
{
    const Caso casos[] = {
        {"104 KG: 100 from the first line, 4 from the second",
         [](Empresa &e) {
             cientoCuatro(e, false);
             e.descargar(QStringLiteral("2024-02-01"));
         },
         "P-1|96.1538|0.0000|3.8462|8413.4575|0.0000|336.5425|420.6729|96.1538|0.0000|3.8462\n"
         "P-2|3.8462|0.0000|0.1538|336.5425|0.0000|13.4575|16.8271|3.8462|0.0000|0.1538",
         "0.0000|56.0000", "MAT-1|104|0"},
        // Thirds of each line, and the values and tariff quantities of a third: the second line's
        // 1.5 KG at 6.6667 are worth 10.0001, never 10.0002.
        {"a need of 3 split in thirds over three lines with their own tariff factors",
         [](Empresa &e) {
             exportar(e, "1", "1", "1", "1");
             linea(e, "P-1", "2024-01-01", "1", "10", "3");
             linea(e, "P-2", "2024-01-02", "1.5", "10", "1");
             linea(e, "P-3", "2024-01-03", "7", "100", "10");
             e.descargar(QStringLiteral("2024-02-01"));
         },
         "P-1|0.3333|0.3334|0.3333|3.3330|3.3340|3.3330|0.1667|0.9999|1.0002|0.9999\n"
         "P-2|0.5000|0.5000|0.5000|3.3334|3.3333|3.3334|0.1667|0.3334|0.3333|0.3334\n"
         "P-3|0.1667|0.1666|0.1667|2.3814|2.3800|2.3815|0.1191|0.2381|0.2381|0.2381",
         "0.0000|0.0000|6.5000", "MAT-1|3|0"},
        // A third of a KG incorporated and a third shrunk: 0.3333 from the first line, and what is
        // left of the need (0.333366) taken as 0.3334 from the second.
        {"a need of two thirds over a line of a third and another",
         [](Empresa &e) {
             exportar(e, "0.333333", "0.333333", "0", "1");
             linea(e, "P-1", "2024-01-01", "0.3333", "1");
             linea(e, "P-2", "2024-01-02", "10", "10");
             e.descargar(QStringLiteral("2024-02-01"));
         },
         "P-1|0.1667|0.0000|0.1666|0.5002|0.0000|0.4998|0.0250|0.1667|0.0000|0.1666\n"
         "P-2|0.1667|0.0000|0.1667|0.1667|0.0000|0.1667|0.0083|0.1667|0.0000|0.1667",
         "0.0000|9.6666", "MAT-1|0.6667|0"},
        // Amounts typed with more places than are stored: each is stored to 4, the balance goes
        // down by their sum, and the three values add up to the value of that sum (10 pesos for 3
        // KG, a tariff quantity of 1).
        {"a manual discharge of 1.23456, 0.00005 and 0.5",
         [](Empresa &e) {
             const Exportacion x = exportar(e, "1", "0", "0", "1");
             const qint64 p = linea(e, "P-1", "2024-01-01", "3", "10", "1");
             e.exec(QStringLiteral("update partidas set val_aduanal = 10, val_dolares = 0.5"));
             e.valor(QStringLiteral("select dbo.descarga_manual(%1, %2, %3, 1.23456, 0.00005, 0.5)")
                         .arg(p).arg(x.salida).arg(x.psalida));
         },
         "P-1|1.2346|0.0001|0.5000|4.1153|0.0004|1.6666|0.2058|0.4115|0.0001|0.1666", "1.2653", ""},
        // A third of a KG of each part directed to a declaration whose first line has 0.5 KG.
        {"a directed need of three thirds over two lines",
         [](Empresa &e) {
             const Exportacion x = exportar(e, "1", "0", "0", "1");
             const qint64 ped = e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"));
             e.partida(ped, QStringLiteral("MAT-1"), QStringLiteral("0.5"), QStringLiteral("10"), QStringLiteral("1"));
             e.partida(ped, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("10"));
             e.dirigido(x.salida, x.psalida, QStringLiteral("P-1"), QStringLiteral("MAT-1"), 1.0 / 3, 1.0 / 3, 1.0 / 3);
             e.call(QStringLiteral("call dbo.descargatodosdirigidos()"));
         },
         "P-1|0.1667|0.1666|0.1667|3.3340|3.3320|3.3340|0.1667|0.3334|0.3332|0.3334\n"
         "P-1|0.1667|0.1666|0.1667|0.1667|0.1666|0.1667|0.0083|0.1667|0.1666|0.1667",
         "0.0000|9.5000", "MAT-1|1|0"},
        // The same 104 KG with the 4 as waste, linked to two waste documents of the first
        // declaration (2.5 and 5): the links and what is left add up to each row's waste.
        {"104 KG with waste linked to two waste documents",
         [](Empresa &e) {
             cientoCuatro(e, true);
             for (const auto &[documento, fecha, cantidad] :
                  {std::tuple{"F4-1", "2024-03-01", 2.5}, std::tuple{"F4-2", "2024-03-02", 5.0}}) {
                 const qint64 w = e.salida(QString::fromLatin1(documento), QString::fromLatin1(fecha), QStringLiteral("SI"),
                                           QStringLiteral("DESP"), QStringLiteral("F4"));
                 e.dirigido(w, e.psalida(w, QStringLiteral("MAT-1"), QString::number(cantidad)), QStringLiteral("P-1"),
                            QStringLiteral("MAT-1"), cantidad);
             }
             e.descargar(QStringLiteral("2024-02-01"));
             EXPECT_EQ(e.filas(QStringLiteral("select l.cantidad from descdirdesperdicios l order by l.descdirdesperdicios")),
                       QStringLiteral("2.5000\n1.3462"));
         },
         "P-1|96.1538|3.8462|0.0000|8413.4575|336.5425|0.0000|420.6729|96.1538|3.8462|0.0000\n"
         "P-2|3.8462|0.1538|0.0000|336.5425|13.4575|0.0000|16.8271|3.8462|0.1538|0.0000",
         "0.0000|56.0000", "MAT-1|104|0"},
    };
    // What re-saving an incoming line writes: its quantity less the screen's own sum of its rows.
    QString consumido = wexa::EditorImportacion::SqlBase[QStringLiteral("qTotaldescargado")];
    consumido.replace(QStringLiteral(":Partidakey"), QStringLiteral("p.partidakey"));
    const QString resguardado = QStringLiteral("select string_agg((p.cantidad - (%1))::text, '|' order by p.partidakey)"
                                               "  from partidas p").arg(consumido);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TestDatabase t;
        Empresa e(t);
        c.descargar(e);

        EXPECT_EQ(e.filas(kDescargas), QString::fromLatin1(c.descargas));
        EXPECT_EQ(e.filas(QStringLiteral("select producto, descargo, falto from trazo where padre in ('EST', 'DIR')"
                                         " order by trazokey")),
                  QString::fromLatin1(c.trazo));
        const QString saldos = e.filas(kSaldos);
        EXPECT_EQ(saldos, QString::fromLatin1(c.saldos));
        EXPECT_EQ(e.filas(resguardado), saldos);
        e.call(QStringLiteral("call dbo.descarga_saldos()"));
        EXPECT_EQ(e.filas(kSaldos), saldos);
        // What each need discharged is what its rows took.
        EXPECT_EQ(e.filas(QStringLiteral("select count(*) from trazo t where t.padre in ('EST', 'DIR')"
                                         "   and t.descargo::numeric <> (select sum(d.cantutil + d.desperdicio + d.merma)"
                                         "                                 from descarga d where d.psalidalink = t.psalidakey)")),
                  QStringLiteral("0"));
        // The waste of a row is what its links covered and what is left of it.
        EXPECT_EQ(e.filas(QStringLiteral("select count(*) from descarga d where d.saldodesperdicio is not null"
                                         "   and d.desperdicio <> d.saldodesperdicio + coalesce((select sum(l.cantidad)"
                                         "       from descdirdesperdicios l where l.descargakey = d.descargakey), 0)")),
                  QStringLiteral("0"));
    }
}

// The discharge report of the 104 KG export: the first line gave 100 KG worth 8,750.00 pesos, in
// its rows and in the workbook written from them.
TEST(Reparto, TheDischargeReportShowsWhatEachLineGave)
{
    TestDatabase t;
    Empresa e(t);
    cientoCuatro(e, false);
    e.descargar(QStringLiteral("2024-02-01"));
    e.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('MAQUILAS DEL NORTE SA', 'MNO010101AB1')"));

    TDescargasdm dm;
    dm.conectar(t.params());
    wexa::TfrmInformeDescargos1 r(wexa::EntornoPantalla::de(dm));
    r.Edit1->setText(QStringLiteral("E-1"));
    r.btnVerInforme->click();
    EXPECT_EQ(e.filas(QStringLiteral("select numeropedimentoentrada, incorporado, mermado, totaldescargado, valordeladescarga"
                                     "  from historiadescargasalida where tipooperacion = 'DESCARGA'"
                                     " order by historiadescargaskey")),
              QStringLiteral("P-1|96.1538|3.8462|100.0000|8750.0000\nP-2|3.8462|0.1538|4.0000|350.0000"));

    QTemporaryDir carpeta;
    const QString libro = r.exportar(carpeta.filePath(QStringLiteral("descarga.xlsx")));
    const QJsonArray filas = wexa::test::LeerConOpenpyxl(libro, 40).value(QStringLiteral("hojas")).toArray().at(0)
                                 .toObject().value(QStringLiteral("primeras")).toArray();
    int titulos = -1;
    for (int i = 0; i < filas.size() && titulos < 0; ++i)
        if (filas.at(i).toArray().at(0).toString() == QStringLiteral("TipoColumna"))
            titulos = i;
    ASSERT_GE(titulos, 0);
    const QJsonArray columnas = filas.at(titulos).toArray();
    const auto columna = [&](const QString &titulo) {
        for (int i = 0; i < columnas.size(); ++i)
            if (columnas.at(i).toString() == titulo)
                return i;
        return -1;
    };
    const int pedimento = columna(QStringLiteral("NumeroPedimentoEntrada")), total = columna(QStringLiteral("TotalDescargado")),
              valor = columna(QStringLiteral("Valor de la descarga"));
    ASSERT_TRUE(pedimento >= 0 && total >= 0 && valor >= 0);
    QStringList vistas;
    for (int i = titulos + 1; i < filas.size(); ++i) {
        const QJsonArray f = filas.at(i).toArray();
        if (f.at(pedimento).toString().isEmpty())
            continue;
        vistas << QStringLiteral("%1|%2|%3").arg(f.at(pedimento).toString(),
                                                 QString::number(f.at(total).toVariant().toString().toDouble(), 'f', 4),
                                                 QString::number(f.at(valor).toVariant().toString().toDouble(), 'f', 2));
    }
    EXPECT_EQ(vistas.join(QLatin1Char('\n')), QStringLiteral("P-1|100.0000|8750.00\nP-2|4.0000|350.00"));
}
