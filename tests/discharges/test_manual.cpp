// The manual discharge screen driven through its controls: its four refusals, the values it
// writes, giving discharges back, and the last balance taken by two workstations at once.
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/frmdescargas.h"
#include "discharges/frmdescargatodos.h"
#include "tests/discharges/empresa.h"
#include "tests/discharges/usuario.h"
#include "tests/support/espera.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>
#include <thread>

using wexa::test::clicFila;
using wexa::test::elegir;
using wexa::test::Empresa;
using wexa::test::escribir;
using wexa::test::TestDatabase;
using wexa::test::Usuario;

namespace {

const QString kCero = QStringLiteral("La cantidad a descargar es cero");
const QString kSaldo = QStringLiteral("El saldo es menor que la cantidad seleccionada");
const QString kFecha = QStringLiteral("La fecha de salida es menor que la de entrada");
const QString kVencida = QStringLiteral("LA MERCANCIA ESTA VENCIDA");

class Manual : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        salida = e.salida(QStringLiteral("E-1"), QStringLiteral("2024-06-10"));
        linea = e.psalida(salida, QStringLiteral("PT-1"), QStringLiteral("10"));
    }

    // A declaration of one line: quantity 100, customs value 1000, dollar value 50, tariff
    // quantity 200, duty 5 %, balance `saldo`.
    qint64 declaracion(const QString &numero, const QString &fecha, const QString &clave = QStringLiteral("IN"),
                       const QString &saldo = QStringLiteral("100"))
    {
        const qint64 imp = e.importacion(numero, fecha);
        e.exec(QStringLiteral("update importaciones set cve_pedimento = ? where ipedimentokey = ?"), {clave, imp});
        const qint64 p = e.partida(imp, QStringLiteral("MAT-1"), QStringLiteral("100"), QStringLiteral("1200"),
                                   QStringLiteral("200"));
        e.exec(QStringLiteral("update partidas set val_aduanal = 1000, val_dolares = 50, saldo = ?::numeric"
                              " where partidakey = ?"), {saldo, p});
        return p;
    }

    // Opens the screen on the outgoing document and its first line.
    std::unique_ptr<TfrmDescargas> abrir()
    {
        auto f = std::make_unique<TfrmDescargas>(wexa::EntornoPantalla::de(dm));
        f->show();
        EXPECT_TRUE(elegir(f->cbSalidas, QStringLiteral("E-1")));
        f->Buscar->click();
        EXPECT_EQ(f->lbDocumento->text(), QStringLiteral("E-1"));
        clicFila(f->GridPsalidas, 0);
        return f;
    }

    // Discharges the amounts from the line of `pedimento` on the "Por Importacion" tab.
    void descargar(TfrmDescargas &f, const QString &pedimento, const QString &i, const QString &w = QStringLiteral("0"),
                   const QString &m = QStringLiteral("0"))
    {
        f.Paginas->setCurrentIndex(3);
        ASSERT_TRUE(elegir(f.cbPedimentos, pedimento)) << pedimento.toStdString();
        ASSERT_TRUE(f.GridSaldosPedimento->isVisibleTo(&f));
        clicFila(f.GridSaldosPedimento, 0);
        escribir(f.Incorporada, i);
        escribir(f.Desperdiciada, w);
        escribir(f.Mermada, m);
        f.RealizarDescargo->click();
    }

    QString saldo(qint64 partida) const
    {
        return e.valor(QStringLiteral("select saldo from partidas where partidakey = %1").arg(partida)).toString();
    }

    TestDatabase t;
    Empresa e{t};
    TDescargasdm dm;
    Usuario usuario;
    qint64 salida = 0;
    qint64 linea = 0;
};

} // namespace

// Each check refuses with its text, all that apply in order, and then nothing is written; the
// exceptions of the declaration keys are exact ("V1") or without regard to case ("A1").
TEST_F(Manual, RefusesWithTheTextsOfEveryCheckThatFails)
{
    struct Caso {
        const char *pedimento;
        const char *fecha;
        const char *clave;
        const char *saldo;
        const char *cantidad;
        QStringList rechazos;
    };
    const Caso casos[] = {
        {"CERO", "2024-01-01", "IN", "10", "0", {kCero}},
        {"TOLERADO", "2024-01-01", "IN", "10", "10.05", {}},
        {"EXCEDE", "2024-01-01", "IN", "10", "10.2", {kSaldo}},
        {"POSTERIOR", "2024-07-01", "IN", "10", "1", {kFecha}},
        {"POSTERIOR-V1", "2024-07-01", "V1", "10", "1", {}},
        {"POSTERIOR-v1", "2024-07-02", "v1", "10", "1", {kFecha}},
        {"VENCIDA", "2022-12-01", "IN", "10", "1", {kVencida}},
        {"VENCIDA-a1", "2022-12-02", "a1", "10", "1", {}},
        {"VENCIDA-EXCEDE", "2022-12-03", "IN", "10", "11", {kSaldo, kVencida}},
    };
    QHash<QString, qint64> partidas;
    for (const Caso &c : casos)
        partidas.insert(QString::fromLatin1(c.pedimento),
                        declaracion(QString::fromLatin1(c.pedimento), QString::fromLatin1(c.fecha),
                                    QString::fromLatin1(c.clave), QString::fromLatin1(c.saldo)));
    const auto f = abrir();
    for (const Caso &c : casos) {
        const QString pedimento = QString::fromLatin1(c.pedimento);
        SCOPED_TRACE(c.pedimento);
        descargar(*f, pedimento, QString::fromLatin1(c.cantidad));
        EXPECT_EQ(usuario.tomar(), c.rechazos);
        const int filas = e.valor(QStringLiteral("select count(*) from descarga where pentradalink = %1")
                                      .arg(partidas.value(pedimento))).toInt();
        EXPECT_EQ(filas, c.rechazos.isEmpty() ? 1 : 0);
        const wexa::Decimal esperado = wexa::Decimal::fromString(QString::fromLatin1(c.saldo))
                                       - (c.rechazos.isEmpty() ? wexa::Decimal::fromString(QString::fromLatin1(c.cantidad))
                                                               : wexa::Decimal());
        EXPECT_EQ(saldo(partidas.value(pedimento)), esperado.rounded(4).toString());
    }
    // Tolerated up to 0.1 above the balance: it is left at -0.05.
    EXPECT_EQ(saldo(partidas.value(QStringLiteral("TOLERADO"))), QStringLiteral("-0.0500"));

    // An empty material hides the by-article list, and the command then only says so.
    f->Paginas->setCurrentIndex(0);
    EXPECT_FALSE(f->GridSaldos->isVisibleTo(f.get()));
    escribir(f->Incorporada, QStringLiteral("1"));
    f->RealizarDescargo->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Falta el material: elíjalo en \"Materiales de Importacion:\"")});
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga")).toInt(), 3);
}

// The row written from amounts 8, 1 and 1 on a line of quantity 100, customs value 1000, dollar
// value 50 and tariff quantity 200; one that does not divide evenly; one of a line without
// quantity. Giving back one row and then all raises the balances by exactly what they took.
TEST_F(Manual, WritesTheValuesOfTheLineAndGivesThemBack)
{
    const qint64 p = declaracion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"));
    const qint64 tercios = declaracion(QStringLiteral("P-3"), QStringLiteral("2024-01-02"));
    e.exec(QStringLiteral("update partidas set cantidad = 3, saldo = 3, cantidadt = 7 where partidakey = ?"), {tercios});
    const qint64 sinCantidad = declaracion(QStringLiteral("P-0"), QStringLiteral("2024-01-03"));
    e.exec(QStringLiteral("update partidas set cantidad = 0, saldo = 5 where partidakey = ?"), {sinCantidad});
    const auto f = abrir();

    // By article: the material's lines, oldest first.
    ASSERT_TRUE(elegir(f->cbMateriales, QStringLiteral("MAT-1")));
    EXPECT_EQ(f->lbMaterial->text(), QStringLiteral("MAT-1"));
    ASSERT_TRUE(f->GridSaldos->isVisibleTo(f.get()));
    ASSERT_EQ(f->QSaldos.recordCount(), 3);
    clicFila(f->GridSaldos, 0);
    escribir(f->Incorporada, QStringLiteral("8"));
    escribir(f->Desperdiciada, QStringLiteral("1"));
    escribir(f->Mermada, QStringLiteral("1"));
    QTest::keyClick(f->Mermada, Qt::Key_Return);
    EXPECT_TRUE(usuario.tomar().isEmpty());
    descargar(*f, QStringLiteral("P-3"), QStringLiteral("1"), QStringLiteral("0.5"));
    descargar(*f, QStringLiteral("P-0"), QStringLiteral("1"));
    EXPECT_TRUE(usuario.tomar().isEmpty());

    EXPECT_EQ(e.filas(QStringLiteral(
                  "select pentradalink, salidalink, psalidalink, cantutil, desperdicio, merma, valor_pesos, valor_dolares,"
                  "       val_desperdicio, val_merma, cantutilt, desperdiciot, mermat, tasa, impuestos_causados,"
                  "       rtrim(unidad), rtrim(unidadt), rtrim(origen), linea, orden, promkey, originalitem, tipoitem"
                  "  from descarga order by descargakey")),
              QStringLiteral("%1|%4|%5|8.0000|1.0000|1.0000|80.0000|4.0000|10.0000|10.0000|16.0000|2.0000|2.0000|5|4|KG|KG|USA|"
                             "null|null|null|null|null\n"
                             "%2|%4|%5|1.0000|0.5000|0.0000|333.3333|16.6667|166.6667|0.0000|2.3333|1.1667|0.0000|5|"
                             "16.666665|KG|KG|USA|null|null|null|null|null\n"
                             "%3|%4|%5|1.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|5|0|KG|KG|USA|"
                             "null|null|null|null|null")
                  .arg(p).arg(tercios).arg(sinCantidad).arg(salida).arg(linea));
    EXPECT_EQ(saldo(p), QStringLiteral("90.0000"));
    EXPECT_EQ(saldo(tercios), QStringLiteral("1.5000"));
    EXPECT_EQ(saldo(sinCantidad), QStringLiteral("4.0000"));

    // The line's discharges, with the sums of the footer.
    ASSERT_EQ(f->aDescargas.recordCount(), 3);
    EXPECT_TRUE(wexa::test::esperar([&] { return !f->GridDescargas->footerText(2).isEmpty(); }));
    EXPECT_EQ(f->GridDescargas->footerText(2), QStringLiteral("10.0000"));
    EXPECT_EQ(f->GridDescargas->footerText(11), QStringLiteral("1.5000"));

    // "E&liminar" gives back the row the grid points at: 8 + 1 + 1.
    f->PaginasDescarga->setCurrentIndex(0);
    ASSERT_TRUE(f->aDescargas.locate(QStringLiteral("pentradalink"), p));
    const int fila = f->aDescargas.recNo();
    clicFila(f->GridDescargas, fila);
    f->Eliminar->click();
    EXPECT_EQ(saldo(p), QStringLiteral("100.0000"));
    EXPECT_EQ(f->aDescargas.recordCount(), 2);
    f->EliminarTodos->click();
    EXPECT_EQ(saldo(tercios), QStringLiteral("3.0000"));
    EXPECT_EQ(saldo(sinCantidad), QStringLiteral("5.0000"));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga")).toInt(), 0);
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// The amounts' menu puts the current line's balance into one amount and zeros the others.
TEST_F(Manual, TheMenuTakesTheBalanceOfTheCurrentLine)
{
    declaracion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"), QStringLiteral("IN"), QStringLiteral("12.5"));
    const auto f = abrir();
    descargar(*f, QStringLiteral("P-1"), QStringLiteral("0"));
    usuario.tomar();
    escribir(f->Incorporada, QStringLiteral("3"));
    const QList<QAction *> menu = f->PanelCantidades->actions();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu.at(1)->text(), QStringLiteral("Agregar el Saldo a &Desperdiciado "));
    EXPECT_EQ(menu.at(1)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    menu.at(1)->trigger();
    EXPECT_EQ(f->Incorporada->text(), QStringLiteral("0"));
    EXPECT_EQ(f->Desperdiciada->text(), QStringLiteral("12.5000"));
    EXPECT_EQ(f->Mermada->text(), QStringLiteral("0"));
}

// Two workstations take the last balance at the same moment: one discharge goes through, the
// other is refused, and the balance stays at its floor.
TEST_F(Manual, TwoWorkstationsCannotBothTakeTheLastBalance)
{
    const qint64 p = declaracion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"), QStringLiteral("IN"),
                                 QStringLiteral("10"));
    // Both wait behind a third session's lock on the line, then go together.
    QSqlDatabase freno = t.openConnection(QStringLiteral("freno-") + t.name());
    QSqlQuery f(freno);
    ASSERT_TRUE(freno.transaction());
    ASSERT_TRUE(f.exec(QStringLiteral("select 1 from dbo.partidas where partidakey = %1 for update").arg(p)));

    QStringList resultados[2];
    std::thread estaciones[2];
    for (int i = 0; i < 2; ++i)
        estaciones[i] = std::thread([&, i] {
            const QString nombre = QStringLiteral("estacion-%1-").arg(i) + t.name();
            {
                QSqlDatabase db = wexa::openDatabase(nombre, t.params());
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("select dbo.descarga_manual(%1, %2, %3, 10, 0, 0)").arg(p).arg(salida).arg(linea)))
                    resultados[i] << QStringLiteral("ok");
                else
                    resultados[i] << wexa::Error::deSql(q.lastError()).mensaje();
                db.close();
            }
            QSqlDatabase::removeDatabase(nombre);
        });
    const auto esperando = [&] {
        return e.valor(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                      " and wait_event_type = 'Lock'")).toInt();
    };
    wexa::test::EsperarQue([&] { return esperando() >= 2; });
    EXPECT_EQ(esperando(), 2);
    freno.commit();
    for (std::thread &h : estaciones)
        h.join();

    QStringList todos = resultados[0] + resultados[1];
    todos.sort();
    EXPECT_EQ(todos, (QStringList{kSaldo, QStringLiteral("ok")}));
    EXPECT_EQ(saldo(p), QStringLiteral("0.0000"));
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga")).toInt(), 1);

    // A screen whose list still shows the old balance is refused the same way and shows what is left.
    e.exec(QStringLiteral("update partidas set saldo = 10 where partidakey = ?"), {p});
    const auto pantalla = abrir();
    pantalla->Paginas->setCurrentIndex(3);
    ASSERT_TRUE(elegir(pantalla->cbPedimentos, QStringLiteral("P-1")));
    clicFila(pantalla->GridSaldosPedimento, 0);
    e.exec(QStringLiteral("select dbo.descarga_manual(?, ?, ?, 10, 0, 0)"), {p, salida, linea});
    escribir(pantalla->Incorporada, QStringLiteral("10"));
    pantalla->RealizarDescargo->click();
    EXPECT_EQ(usuario.tomar(), QStringList{kSaldo});
    EXPECT_EQ(saldo(p), QStringLiteral("0.0000"));
    EXPECT_EQ(pantalla->qSaldosPedimento.recordCount(), 0);
}

// "Convertir en descarga dirigida" replaces the document's directed rows by its present
// discharges; the batch dialog opens from its tab and the discharges are reread after it.
TEST_F(Manual, ConvertsTheDocumentAndOpensTheBatchRun)
{
    const qint64 p = declaracion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"));
    e.dirigido(salida, linea, QStringLiteral("OTRA"), QStringLiteral("MAT-9"), 3);
    const auto f = abrir();
    descargar(*f, QStringLiteral("P-1"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("0.5"));
    f->ConvertirDirigida->click();
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Agregado a dirigidos")});
    EXPECT_EQ(e.filas(QStringLiteral("select documento, clave, incorporado, desperdicio, merma, salidakey, psalidakey"
                                     "  from dirigido")),
              QStringLiteral("P-1|MAT-1|6|1|0.5|%1|%2").arg(salida).arg(linea));
    EXPECT_GT(e.valor(QStringLiteral("select dirigidokey from dirigido")).toLongLong(), 1);
    EXPECT_EQ(saldo(p), QStringLiteral("92.5000"));

    QString abierto;
    usuario.otraVentana = [&](QDialog *d) {
        if (auto *lote = qobject_cast<TfrmDescargaTodos *>(d)) {
            abierto = lote->windowTitle();
            e.exec(QStringLiteral("delete from descarga"));
            lote->close();
            return true;
        }
        return false;
    };
    f->Paginas->setCurrentIndex(2);
    EXPECT_EQ(f->Paginas->tabText(2), QStringLiteral("Por Estructura."));
    f->DescargaTodo->click();
    EXPECT_EQ(abierto, QStringLiteral("Descarga"));
    EXPECT_EQ(f->aDescargas.recordCount(), 0);
}

// The document chooser's drop-down, opened by a click, names its columns as the clerk knows them.
TEST_F(Manual, TheDocumentChooserShowsItsColumnCaptions)
{
    auto f = std::make_unique<TfrmDescargas>(wexa::EntornoPantalla::de(dm));
    f->setGeometry(0, 0, 1366, 740);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    ASSERT_TRUE(f->cbSalidas->isVisible());
    ASSERT_TRUE(QRect(0, 0, 1366, 768).contains(QRect(f->cbSalidas->mapToGlobal(QPoint(0, 0)), f->cbSalidas->size())));
    QTest::mouseClick(f->cbSalidas, Qt::LeftButton);
    QAbstractItemView *lista = f->cbSalidas->view();
    EXPECT_TRUE(lista->isVisible());
    QStringList titulos;
    for (int c = 0; c < lista->model()->columnCount(); ++c)
        titulos << lista->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos.join(QLatin1Char('|')), QStringLiteral("Documento|Tipo de operacion|Fecha|Clave pedimento"));
    f->cbSalidas->hidePopup();
    f->Paginas->setCurrentIndex(3);
    QAbstractItemModel *pedimentos = f->cbPedimentos->view()->model();
    EXPECT_EQ(pedimentos->headerData(0, Qt::Horizontal).toString() + QLatin1Char('|') + pedimentos->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Pedimento|Fecha"));
}

// The amounts' keys put the current balance into their amount wherever the focus is in the
// panel: in an amount box Shift+Ins and Ctrl+Ins are the panel's, not the box's paste and copy.
TEST_F(Manual, TheAmountsKeysWorkFromEveryAmountBox)
{
    declaracion(QStringLiteral("P-1"), QStringLiteral("2024-01-01"), QStringLiteral("IN"), QStringLiteral("12.5"));
    const auto f = abrir();
    descargar(*f, QStringLiteral("P-1"), QStringLiteral("0"));
    usuario.tomar();
    const struct {
        QKeyCombination tecla;
        QLineEdit *destino;
    } teclas[] = {{Qt::Key_Insert, f->Incorporada},
                  {Qt::SHIFT | Qt::Key_Insert, f->Desperdiciada},
                  {Qt::CTRL | Qt::Key_Insert, f->Mermada}};
    for (QLineEdit *foco : {f->Incorporada, f->Desperdiciada, f->Mermada})
        for (const auto &t : teclas) {
            SCOPED_TRACE(foco->objectName().toStdString() + " " + QKeySequence(t.tecla).toString().toStdString());
            escribir(f->Incorporada, QStringLiteral("3"));
            escribir(f->Desperdiciada, QStringLiteral("4"));
            escribir(f->Mermada, QStringLiteral("5"));
            QApplication::setActiveWindow(f.get());
            foco->setFocus(Qt::TabFocusReason);
            QTest::keyClick(foco, t.tecla.key(), t.tecla.keyboardModifiers());
            for (QLineEdit *e : {f->Incorporada, f->Desperdiciada, f->Mermada})
                EXPECT_EQ(e->text(), e == t.destino ? QStringLiteral("12.5000") : QStringLiteral("0")) << e->objectName().toStdString();
        }
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// "Documento de Salida:" shows the lines of the document picked from its list, and Enter in it
// reads them again, as "Buscar" does.
TEST_F(Manual, TheDocumentChooserSearchesOnAPickAndOnEnter)
{
    e.salida(QStringLiteral("E-2"), QStringLiteral("2024-06-11"));
    auto f = std::make_unique<TfrmDescargas>(wexa::EntornoPantalla::de(dm));
    f->setGeometry(0, 0, 1366, 740);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    wexa::test::elegirConTeclado(f->cbSalidas, QStringLiteral("E-1"));
    EXPECT_EQ(f->lbDocumento->text(), QStringLiteral("E-1"));
    EXPECT_EQ(wexa::test::celdasBajo(f->GridPsalidas, QStringLiteral("Clave")), QStringList{QStringLiteral("PT-1")});

    e.psalida(salida, QStringLiteral("PT-2"), QStringLiteral("4"));
    f->cbSalidas->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f->cbSalidas, Qt::Key_Return);
    EXPECT_EQ(wexa::test::celdasBajo(f->GridPsalidas, QStringLiteral("Clave")),
              (QStringList{QStringLiteral("PT-1"), QStringLiteral("PT-2")}));
    EXPECT_TRUE(usuario.tomar().isEmpty());
}
