// The waste discharge screen: the documents it offers, the waste of a period taken from a waste
// document's directed rows, and the discharge by invoices, each with its completion message.
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/frmdescargadesp.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"

#include "discharges/comun.h"
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using wexa::test::Empresa;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

const QString kTerminada = QStringLiteral("Descarga terminada");

class DescargaDesperdicio : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        imp = e.importacion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"));
        partida = e.partida(imp, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("100"));
        exportacion = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-03-05"));
        const qint64 linea = e.psalida(exportacion, QStringLiteral("PT-1"), QStringLiteral("5"));
        // A discharge of this period that left 4 of waste uncovered, and one of the next month.
        for (const char *fecha : {"2024-03-05", "2024-04-02"}) {
            const qint64 s = QString::fromLatin1(fecha) == QStringLiteral("2024-03-05")
                                 ? exportacion
                                 : e.salida(QStringLiteral("E-ABRIL"), QString::fromLatin1(fecha));
            const qint64 l = s == exportacion ? linea : e.psalida(s, QStringLiteral("PT-1"), QStringLiteral("5"));
            e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil,"
                                  " desperdicio, merma, saldodesperdicio) values (?, ?, ?, ?, 5, 4, 0, 4)"),
                   {imp, partida, s, l});
        }
        // The waste document: its directed row covers 3 of that declaration's part number.
        residuo = e.salida(QStringLiteral("F4-1"), QStringLiteral("2024-03-20"), QStringLiteral("SI"),
                           QStringLiteral("DESP"), QStringLiteral("F4"));
        const qint64 lr = e.psalida(residuo, QStringLiteral("MAT-1"), QStringLiteral("3"));
        e.dirigido(residuo, lr, QStringLiteral("P-1"), QStringLiteral("MAT-1"), 3);
        e.exec(QStringLiteral("update dirigido set saldo = 3"));
        // Not offered: a document with a blocked line, one not to be discharged.
        e.psalida(e.salida(QStringLiteral("E-BLOQUEADO"), QStringLiteral("2024-03-10")), QStringLiteral("PT-1"),
                  QStringLiteral("1"), 1);
        e.salida(QStringLiteral("E-NO"), QStringLiteral("2024-03-11"), QStringLiteral("NO"));
    }

    std::unique_ptr<TfrmDescargaDesp> abrir()
    {
        auto f = std::make_unique<TfrmDescargaDesp>(wexa::EntornoPantalla::de(dm));
        f->show();
        f->Desde->setDate(QDate(2024, 3, 1));
        f->Hasta->setDate(QDate(2024, 3, 31));
        f->Buscar->click();
        return f;
    }

    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    Usuario usuario;
    qint64 imp = 0, partida = 0, exportacion = 0, residuo = 0;
};

} // namespace

TEST_F(DescargaDesperdicio, OffersDocumentsWithoutBlockedLinesAndDischargesTheWasteOfThePeriod)
{
    const auto f = abrir();
    QStringList listados;
    for (int r = 0; r < f->Grid->model()->rowCount(); ++r)
        listados << f->Grid->cellText(r, 0) + QLatin1Char('|') + f->Grid->cellText(r, 1) + QLatin1Char('|')
                        + f->Grid->cellText(r, 2);
    EXPECT_EQ(listados, (QStringList{QStringLiteral("E-1|05/03/2024|RT"), QStringLiteral("F4-1|20/03/2024|F4")}));

    // "Mover" on the waste document's row, then every row; "Limpiar" empties the list.
    QAbstractItemView *v = f->Grid->tableView();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(1, 3)).center());
    EXPECT_EQ(f->documentos(), QStringList{QStringLiteral("F4-1")});
    f->InsertarTodos->click();
    EXPECT_EQ(f->documentos(), (QStringList{QStringLiteral("F4-1"), QStringLiteral("E-1"), QStringLiteral("F4-1")}));
    f->Limpiar->click();
    f->Lista->addItem(QStringLiteral("F4-1"));
    f->Lista->addItem(QStringLiteral("NO-EXISTE"));
    wexa::test::capturar(f.get(), QStringLiteral("desperdicio"));

    // One message after the whole list; the waste of March only, as far as the document's 3 go.
    f->Descargar->click();
    EXPECT_EQ(usuario.tomar(), QStringList{kTerminada});
    EXPECT_EQ(e.filas(QStringLiteral("select rtrim(s.documento), d.saldodesperdicio from descarga d"
                                     " join salidas s on s.salidakey = d.salidalink order by s.fecha")),
              QStringLiteral("E-1|1.0000\nE-ABRIL|4.0000"));
    EXPECT_EQ(e.filas(QStringLiteral("select cantidad from descdirdesperdicios")), QStringLiteral("3.0000"));
    EXPECT_EQ(e.valor(QStringLiteral("select saldo from dirigido")).toString(), QStringLiteral("0.0000"));
    // Nothing left on the document: a second run changes nothing.
    f->Descargar->click();
    EXPECT_EQ(usuario.tomar(), QStringList{kTerminada});
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descdirdesperdicios")).toInt(), 1);
}

// By invoices: one message per listed document; the document's directed lines discharged again
// from what their directed rows name.
TEST_F(DescargaDesperdicio, DischargesByInvoicesOneMessagePerDocument)
{
    const qint64 linea = e.valor(QStringLiteral("select psalidakey from psalidas where salidalink = %1").arg(exportacion))
                             .toLongLong();
    e.dirigido(exportacion, linea, QStringLiteral("P-1"), QStringLiteral("MAT-1"), 2, 0.5, 0.5);
    const auto f = abrir();
    f->Lista->addItem(QStringLiteral("E-1"));
    f->Lista->addItem(QStringLiteral("NO-EXISTE"));
    f->DescargaFacturas->click();
    EXPECT_EQ(usuario.tomar(), (QStringList{kTerminada, kTerminada}));
    EXPECT_EQ(e.filas(QStringLiteral("select cantutil, desperdicio, merma, tipoitem from descarga where salidalink = %1")
                          .arg(exportacion)),
              QStringLiteral("2.0000|0.5000|0.5000|DI"));
    // The old row of 9 went back to the balance, the new one took 3.
    EXPECT_EQ(e.valor(QStringLiteral("select saldo from partidas")).toString(), QStringLiteral("106.0000"));
}
