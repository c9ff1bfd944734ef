// "Informe F4 CTMA" driven by its buttons over a small company: a CTM A transfer of 10 against two
// regularising lines of 6 of the same import and material, one with no regularisation at all,
// and one of an A1 import that is never pending.
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "authority/ctmaf4.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

// Walks the whole dataset from its first row and leaves the cursor past the end. Fields are joined
// by a bar and rows by a line break with none after the last, so an empty dataset gives an empty
// string. A null is written out as "null", which keeps it apart from 0 or an empty text in the
// expected values.
QString filas(wexa::Dataset &ds, const QStringList &campos)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList c;
        for (const QString &f : campos)
            c << (ds.field(f).isNull() ? QStringLiteral("null") : ds.field(f).asString());
        out << c.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

TEST(InformeF4Ctma, LinksEachTransferToItsRegularisationsAndListsWhatIsPending)
{
    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    dm.conectar(t.params());
    Usuario usuario;
    QTemporaryDir carpeta;
    // The company block of the exports.
    e.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc, registroimmex) values"
                          " ('PLANTA SA', 'PLA010101AAA', '1234-2006')"));

    // Builds one whole chain: import, import line of 100, CT exit, exit line and the descarga row
    // that ties their four keys together. The last argument becomes cantutil, and that is the
    // quantity the expected balances start from, not the 100 imported.
    auto transferencia = [&](const QString &impo, const QString &cve, const QString &clave, const QString &ctm,
                             const QString &fecha, const QString &cantidad) {
        const qint64 i = e.importacion(impo, QStringLiteral("2024-01-05"));
        e.exec(QStringLiteral("update importaciones set cve_pedimento = ? where ipedimentokey = ?"), {cve, i});
        const qint64 p = e.partida(i, clave, QStringLiteral("100"), QStringLiteral("1000"));
        const qint64 s = e.salida(ctm, fecha, QStringLiteral("SI"), {}, QStringLiteral("CT"));
        const qint64 ps = e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1"));
        e.exec(QStringLiteral("update psalidas set anexo = 'A' where psalidakey = ?"), {ps});
        e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil)"
                              " values (?, ?, ?, ?, ?)"),
               {i, p, s, ps, cantidad});
    };
    // The two F4 lines below give 12 for these 10, so the first goes in whole and the second only
    // in part.
    transferencia(QStringLiteral("240-3456-1000001"), QStringLiteral("IN"), QStringLiteral("MAT-A"),
                  QStringLiteral("240-3456-5000001"), QStringLiteral("2024-02-01"), QStringLiteral("10"));
    // No F4 line names this import, so its full 3 stays as balance.
    transferencia(QStringLiteral("240-3456-1000002"), QStringLiteral("IN"), QStringLiteral("MAT-B"),
                  QStringLiteral("240-3456-5000002"), QStringLiteral("2024-02-02"), QStringLiteral("3"));
    transferencia(QStringLiteral("240-3456-1000003"), QStringLiteral("A1"), QStringLiteral("MAT-C"),
                  QStringLiteral("240-3456-5000003"), QStringLiteral("2024-02-03"), QStringLiteral("4"));
    // The F4 lines point at the import document and the material; nothing here names the transfer
    // 240-3456-5000001 that they are expected to regularise.
    for (const char *f4 : {"240-3456-6000001", "240-3456-6000002"}) {
        const qint64 s = e.salida(QString::fromLatin1(f4), QStringLiteral("2024-03-01"), QStringLiteral("SI"),
                                  QStringLiteral("CTMAPAA"), QStringLiteral("F4"));
        e.dirigido(s, e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("1")), QStringLiteral("240-3456-1000001"),
                   QStringLiteral("MAT-A"), 6);
    }

    TfrmDESCCTMAF4 w(wexa::EntornoPantalla::de(dm));
    w.resize(1300, 700);
    w.show();
    QTest::mouseClick(w.btnAplicar, Qt::LeftButton);
    // Comparing the whole list also proves that the click gave no other message.
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Proceso Terminado")});
    // Ordered by link key: the first F4 line gives its 6, the second only the 10 - 6 = 4 still
    // open.
    EXPECT_EQ(e.filas(QStringLiteral("select r.documento || ':' || l.cantidad from descdirctma l"
                                     " join dirigido r on r.dirigidokey = l.dirigidokey order by l.descdirctma")),
              QStringLiteral("240-3456-1000001:6.0000\n240-3456-1000001:4.0000"));
    // What each F4 line has left: 6 - 6 = 0 and 6 - 4 = 2.
    EXPECT_EQ(e.filas(QStringLiteral("select saldo from dirigido order by dirigidokey")), QStringLiteral("0.0000\n2.0000"));
    // Linking again gives the same links, not twice as many.
    QTest::mouseClick(w.btnAplicar, Qt::LeftButton);
    // Drops the message of the second click, so that the next check sees only that of the report.
    usuario.tomar();
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descdirctma")).toInt(), 2);

    QTest::mouseClick(w.btnVerInformes, Qt::LeftButton);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Reporte generado")});
    // Each transfer has a DESCARGA CTM row with its balance and regularised total, followed by a
    // row for each link. The columns that belong to the other kind of row are null.
    EXPECT_EQ(filas(w.qHistoria, {QStringLiteral("tipocolumna"), QStringLiteral("documento"), QStringLiteral("saldoctma"),
                                  QStringLiteral("regularizado"), QStringLiteral("documentoregularizacion"),
                                  QStringLiteral("cantidadregularizada")}),
              QStringLiteral("DESCARGA CTM|240-3456-5000001|0|10|null|null\n"
                             "REGULARIZACIÓN|240-3456-5000001|null|null|240-3456-6000001|6\n"
                             "REGULARIZACIÓN|240-3456-5000001|null|null|240-3456-6000002|4\n"
                             "DESCARGA CTM|240-3456-5000002|3|0|null|null\n"
                             "DESCARGA CTM|240-3456-5000003|4|0|null|null"));
    // The first transfer is out because its balance is 0. The A1 one is out although the history
    // shows 4 open.
    EXPECT_EQ(filas(w.qPendientes, {QStringLiteral("documento"), QStringLiteral("saldoctma"), QStringLiteral("clave")}),
              QStringLiteral("240-3456-5000002|3|MAT-B"));

    w.cxPageControl1->setCurrentIndex(1);
    wexa::test::capturar(&w, QStringLiteral("TfrmDESCCTMAF4"));
    // The frame counts the window border too, so the limit is on more than the 1300 set above.
    EXPECT_LE(w.frameGeometry().width(), 1366);
    // The answer to the save dialog has to be ready before the click. The name goes in without
    // extension and the file is expected with .xlsx.
    usuario.guardarComo(carpeta.filePath(QStringLiteral("pendientes")));
    QTest::mouseClick(w.btnExportarPendientes, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(carpeta.filePath(QStringLiteral("pendientes.xlsx"))));
    EXPECT_TRUE(usuario.textos().isEmpty()) << usuario.textos().join(QLatin1Char('\n')).toStdString();
}
