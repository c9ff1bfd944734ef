// A screen described once over a plain dataset (no line dialog): a clerk types into its boxes in
// the order described, Tab by Tab, picks from its list, presses its "=" and its button, and the
// record holds what the screen showed; a grid's button column and a failing button answer as the
// screen's actions do.
#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/forms/forma.h"
#include "app/shell/pantalla.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/messages.h"
#include "tests/data/fixture.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUuid>

using namespace wexa::formas;

namespace {

const QRect Pantalla1366(0, 0, 1366, 768);

class Forma : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        conexion = std::make_unique<wexa::Connection>(QStringLiteral("forma-") + QUuid::createUuid().toString(QUuid::Id128));
        conexion->configure(db->params());
        conexion->open();
        wexa::setErrorHandler([this](const QString &t) { errores << t; });
        docs = std::make_unique<wexa::Dataset>(conexion.get());
        docs->setSql(QStringLiteral("select dockey, numero, cliente, importe from documentos where dockey = :k"));
        docs->setParam(QStringLiteral("k"), 3);
        docs->setUpdateTable(QStringLiteral("documentos"), QStringLiteral("dockey"));
        docs->open();
        fuente = std::make_unique<wexa::DataSource>(docs.get());
        pantalla = std::make_unique<wexa::Pantalla>(wexa::EntornoPantalla{nullptr, conexion.get()});
    }
    void TearDown() override
    {
        pantalla.reset();
        wexa::setErrorHandler({});
    }
    void mostrar()
    {
        pantalla->setGeometry(40, 40, 640, 420);
        pantalla->show();
        QApplication::setActiveWindow(pantalla.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pantalla.get()));
    }
    template <class T>
    T *hijo(const char *nombre)
    {
        auto *w = pantalla->findChild<T *>(QString::fromLatin1(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        if (w) {
            EXPECT_TRUE(w->isVisible()) << nombre;
            EXPECT_TRUE(Pantalla1366.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) << nombre;
        }
        return w;
    }

    std::unique_ptr<wexa::Connection> conexion;
    std::unique_ptr<wexa::Dataset> docs;
    std::unique_ptr<wexa::DataSource> fuente;
    std::unique_ptr<wexa::Pantalla> pantalla;
    QStringList errores;
};

TEST_F(Forma, TheFieldsOfAPlainDatasetAreTypedInTheOrderDescribedAndSaved)
{
    wexa::DBEdit *numero = nullptr;
    QPushButton *doble = nullptr;
    {
        wexa::formas::Forma forma(*pantalla, {.fuente = fuente.get()});
        forma.construir(pantalla->contenido(), Pila{.piezas = {
            Grupo{.titulo = "Documento", .campos = {
                {.columna = "numero", .titulo = "Numero:", .tomar = guardar(numero), .mayusculas = true},
                {.columna = "cliente", .titulo = "Cliente:", .control = Control::ListaEditable,
                 .valores = {"Aceros del Norte", "Baterias SA"}, .nombre = "edCliente"},
                {.columna = "importe", .titulo = "Importe:", .control = Control::Numero,
                 .calculo = Calculo{"btnDoble", "=", [](wexa::ValoresPartida &v, const wexa::Tasas &) {
                     v.escribir(QStringLiteral("importe"), wexa::montos::por(v.leer(QStringLiteral("importe")),
                                                                             wexa::Decimal(2)));
                     return true;
                 }, &doble}}}},
            Fila{.piezas = {Espacio{},
                            Boton{.texto = "Guardar", .nombre = "btnGuardar", .alPulsar = [this] { docs->post(); }}}},
            Espacio{}}});
    }
    mostrar();
    ASSERT_NE(numero, nullptr);
    ASSERT_NE(doble, nullptr);
    EXPECT_EQ(hijo<QGroupBox>("")->title(), QStringLiteral("Documento"));
    // Each caption names its box.
    const QHash<QString, QString> buddies{{QStringLiteral("Numero:"), QStringLiteral("numero")},
                                          {QStringLiteral("Cliente:"), QStringLiteral("edCliente")},
                                          {QStringLiteral("Importe:"), QStringLiteral("importe")}};
    for (QLabel *l : pantalla->findChildren<QLabel *>()) {
        if (buddies.contains(l->text())) {
            ASSERT_NE(l->buddy(), nullptr) << l->text().toStdString();
            EXPECT_EQ(l->buddy()->objectName(), buddies.value(l->text()));
        }
    }

    QTest::mouseClick(hijo<wexa::DBEdit>("numero"), Qt::LeftButton);
    numero->selectAll();
    QTest::keyClicks(numero, QStringLiteral("b-009"));
    EXPECT_EQ(numero->text(), QStringLiteral("B-009"));
    QTest::keyClick(numero, Qt::Key_Tab);
    auto *cliente = hijo<wexa::DBComboBox>("edCliente");
    ASSERT_EQ(QApplication::focusWidget(), cliente);
    cliente->lineEdit()->selectAll();
    QTest::keyClicks(cliente, QStringLiteral("Aceros del Norte"));
    QTest::keyClick(cliente, Qt::Key_Tab);
    auto *importe = hijo<wexa::DBNumericEdit>("importe");
    ASSERT_EQ(QApplication::focusWidget(), importe);
    QTest::keyClicks(importe, QStringLiteral("12.25"));
    QTest::mouseClick(hijo<QPushButton>("btnDoble"), Qt::LeftButton);
    EXPECT_EQ(docs->field(QStringLiteral("importe")).asDecimal(), wexa::Decimal::fromString(QStringLiteral("24.50")));
    QTest::mouseClick(hijo<QPushButton>("btnGuardar"), Qt::LeftButton);

    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("select numero || '|' || cliente || '|' || importe from documentos"
                                        " where dockey = 3"))
                  .toString(),
              QStringLiteral("B-009|Aceros del Norte|24.50"));
}

// A grid's button column and a button whose work fails run as the screen's actions: the failure
// is said once.
TEST_F(Forma, AGridButtonAndAFailingButtonAnswerAsTheScreensActions)
{
    QList<int> pulsadas;
    {
        wexa::formas::Forma forma(*pantalla);
        forma.construir(pantalla->contenido(), Pila{.piezas = {
            Paginas{.nombre = "paginas", .paginas = {
                {.titulo = "Datos", .piezas = {
                    Rejilla{.nombre = "rejilla", .fuente = fuente.get(),
                            .columnas = {{.field = "numero", .caption = "Numero"},
                                         {.caption = "Ver", .width = 60, .kind = wexa::GridColumn::Kind::Button,
                                          .buttonText = "Ver"}},
                            .soloLectura = true, .alPulsar = [&](int columna, int) { pulsadas << columna; }}}}}},
            Boton{.texto = "Fallar", .nombre = "btnFallar",
                  .alPulsar = [] { throw wexa::Error(QStringLiteral("No se pudo")); }}}});
    }
    mostrar();
    auto *rejilla = hijo<wexa::DataGrid>("rejilla");
    ASSERT_NE(rejilla, nullptr);
    QTableView *t = rejilla->tableView();
    const QModelIndex ver = t->model()->index(0, 1);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(ver).center());
    EXPECT_EQ(pulsadas, QList<int>{1});

    QTest::mouseClick(hijo<QPushButton>("btnFallar"), Qt::LeftButton);
    EXPECT_EQ(errores, QStringList{QStringLiteral("No se pudo")});
}

} // namespace
