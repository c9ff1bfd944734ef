// The return dialog of a submanufacturing transfer, driven through its list and buttons: what it
// shows before and after a return, its refusal, and the closing of the transfer.
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "outgoing/frmretornosubmaquila.h"
#include "tests/discharges/empresa.h"
#include "tests/outgoing/pantallasprueba.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using wexa::TFrmRetornoSubmaquila;
using wexa::test::Empresa;
using wexa::test::MensajesLeidos;
using wexa::test::TestDatabase;

namespace {

// Follows a transfer of 100 units through one or more returns, opening a new dialog for each.
// transferencia builds the rows, devolver fills in the list and accepts, and lista and estado read
// what the dialog shows and whether the transfer is closed. Because every dialog is new, the list
// it shows before a return must come from what the earlier ones stored. The quantities returned
// appear as new import lines with sbm filled in, which is how the tests find them.
class Retorno : public ::testing::Test {
protected:
    void SetUp() override { dm.conectar(t.params()); }

    // A transfer with one line of `cantidad` discharged against import lines of 60 and 40 of it,
    // and, when asked, a second line that has no discharges.
    qint64 transferencia(const QString &numero, bool conLineaSinDescarga)
    {
        const qint64 imp = e.importacion(QStringLiteral("IMP-") + numero, QStringLiteral("2024-01-10"));
        const qint64 s = e.salida(numero, QStringLiteral("2024-02-01"), QStringLiteral("SI"), {}, QStringLiteral("SUB"));
        e.exec(QStringLiteral("update salidas set transfiere = 'Abierto', tipo_operacion = 'SUBMAQUILA' where salidakey = ?"), {s});
        const qint64 l = e.psalida(s, QStringLiteral("PT-A"), QStringLiteral("100"));
        // The 60 and 40 set the proportion in which a return is split between import lines.
        // Returning 50 gives 50 × 60 / 100 = 30 and 50 × 40 / 100 = 20.
        for (const char *c : {"60", "40"}) {
            const qint64 p = e.partida(imp, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("1000"));
            e.exec(QStringLiteral("insert into descarga (entradalink, pentradalink, salidalink, psalidalink, cantutil)"
                                  " values (?, ?, ?, ?, ?::numeric)"), {imp, p, s, l, QString::fromLatin1(c)});
        }
        if (conLineaSinDescarga)
            e.psalida(s, QStringLiteral("PT-B"), QStringLiteral("5"));
        return s;
    }

    // "CLAVE|DESCARGO|CANTIDAD|RETORNADO|POR RETORNAR" per row.
    static QString lista(TFrmRetornoSubmaquila &d)
    {
        QStringList filas;
        for (int r = 0; r < d.Grid->model()->rowCount(); ++r) {
            QStringList c;
            // Columns 0 and 2 are left out; the other five are joined in the order they have in
            // the grid.
            for (int i = 1; i < 7; ++i)
                if (i != 2)
                    c << d.Grid->cellText(r, i);
            filas << c.join(QLatin1Char('|'));
        }
        return filas.join(QLatin1Char('\n'));
    }

    // Opens the dialog on the transfer, ticks the rows given with the quantities given, accepts.
    QStringList devolver(qint64 s, const QList<QPair<int, QString>> &filas, QString *antes = nullptr)
    {
        // Created before the dialog, so that it is already there for any message raised while the
        // dialog opens.
        MensajesLeidos m;
        TFrmRetornoSubmaquila d(wexa::EntornoPantalla::de(dm));
        // The transfer's key is given before show, and the list is read right after it, before any
        // cell is changed.
        d.SALIDAKEY = s;
        d.show();
        if (antes)
            *antes = lista(d);
        QAbstractItemModel *modelo = d.Grid->model();
        for (const auto &[fila, cantidad] : filas) {
            // The tick is a check state, not a text, so it needs its own role; the quantity goes
            // in as an ordinary edit. Both are set before Aceptar is pressed.
            modelo->setData(modelo->index(fila, d.Grid->columnOf(QStringLiteral("CHECK"))), Qt::Checked, Qt::CheckStateRole);
            modelo->setData(modelo->index(fila, d.Grid->columnOf(QStringLiteral("POR RETORNAR"))), cantidad, Qt::EditRole);
        }
        d.Aceptar->click();
        // Lets the event loop run for a moment, so that work queued by the click is done before
        // the messages are taken.
        QTest::qWait(50);
        return m.tomar();
    }

    QString estado(qint64 s) { return e.valor(QStringLiteral("select trim(transfiere) from salidas where salidakey = %1").arg(s)).toString(); }

    // The order matters: e is built on t, and members are destroyed in reverse, so dm goes before
    // the database it is connected to.
    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
};

} // namespace

TEST_F(Retorno, EachReturnShowsWhatCameBackAndTheLastOneClosesTheTransfer)
{
    const qint64 s = transferencia(QStringLiteral("SUB-1"), false);
    QString antes;
    EXPECT_EQ(devolver(s, {{0, QStringLiteral("50")}}, &antes), QStringList{QStringLiteral("Proceso terminado")});
    EXPECT_EQ(antes, QStringLiteral("PT-A|SI|100.0000|0.0000|100.0000"));
    // The new import lines start with their balance equal to their quantity, so all that came back
    // is available again.
    EXPECT_EQ(e.filas(QStringLiteral("select cantidad, saldo from partidas where sbm is not null order by partidakey")),
              QStringLiteral("30.0000|30.0000\n20.0000|20.0000"));
    EXPECT_EQ(estado(s), QStringLiteral("Abierto"));

    // Above what is out: refused, nothing returned.
    EXPECT_EQ(devolver(s, {{0, QStringLiteral("50.0001")}}, &antes),
              QStringList{QStringLiteral("Las cantidades de retorno sin mayores ")});
    EXPECT_EQ(antes, QStringLiteral("PT-A|SI|100.0000|50.0000|50.0000"));
    EXPECT_EQ(devolver(s, {{0, QStringLiteral("-1")}}), QStringList{QStringLiteral("Las cantidades de retorno sin mayores ")});
    // Still the two lines of the first return: neither the excess nor the negative quantity stored
    // anything.
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from partidas where sbm is not null")).toInt(), 2);

    EXPECT_EQ(devolver(s, {{0, QStringLiteral("20")}}), QStringList{QStringLiteral("Proceso terminado")});
    // offset 2 skips the lines of the first return. The 20 are split by the same proportion as
    // before: 12 and 8.
    EXPECT_EQ(e.filas(QStringLiteral("select cantidad from partidas where sbm is not null order by partidakey offset 2")),
              QStringLiteral("12.0000\n8.0000"));
    EXPECT_EQ(estado(s), QStringLiteral("Abierto"));
    // 50 + 20 + 30 make the 100 that went out, so nothing remains to return, and this return is
    // the one that closes the transfer.
    EXPECT_EQ(devolver(s, {{0, QStringLiteral("30")}}, &antes), QStringList{QStringLiteral("Proceso terminado")});
    EXPECT_EQ(antes, QStringLiteral("PT-A|SI|100.0000|70.0000|30.0000"));
    EXPECT_EQ(estado(s), QStringLiteral("CERRADO"));
}

TEST_F(Retorno, ALineWithoutDischargesIsBlockedAndClosesTheTransfer)
{
    const qint64 s = transferencia(QStringLiteral("SUB-2"), true);
    QString antes;
    // Only the second row is ticked, with quantity 0, since the list offers nothing to return for
    // a line without discharges.
    EXPECT_EQ(devolver(s, {{1, QStringLiteral("0")}}, &antes), QStringList{QStringLiteral("Proceso terminado")});
    EXPECT_EQ(antes, QStringLiteral("PT-A|SI|100.0000|0.0000|100.0000\nPT-B|NO|5.0000|0.0000|0.0000"));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from partidas where sbm is not null")).toInt(), 0);
    // The ticked line alone gets the mark. PT-A keeps 0, and the transfer is closed although none
    // of its 100 units came back.
    EXPECT_EQ(e.filas(QStringLiteral("select clave, bloqueado from psalidas order by clave")),
              QStringLiteral("PT-A|0\nPT-B|1"));
    EXPECT_EQ(estado(s), QStringLiteral("CERRADO"));
}
