// The base screen: its environment, its user actions, its report parts, the header slot and
// how it behaves docked and as a dialog.
#include "app/data/error.h"
#include "app/export/formularios.h"
#include "app/jobs/trabajo.h"
#include "app/look/wexadialogs.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/pantalla.h"
#include "app/shell/screenregistry.h"
#include "app/widgets/messages.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using wexa::EntornoPantalla;
using wexa::Pantalla;
using wexa::test::TestDatabase;

// A report screen whose parts carry names of its own choosing.
class TfrmInformePlantas : public Pantalla {
    Q_OBJECT
public:
    // The button starts at y 10, overlapping the title, which spans 4 to 24. It is preparing the
    // report title that moves it clear, so its position here is not the final one.
    explicit TfrmInformePlantas(const EntornoPantalla &entorno, QWidget *owner = nullptr) : Pantalla(entorno, owner)
    {
        contenido()->setGeometry(0, 0, 600, 300);
        arriba = new QWidget(contenido());
        arriba->setGeometry(0, 0, 600, 60);
        titulo = new QLabel(QStringLiteral("INFORME"), arriba);
        titulo->setGeometry(0, 4, 200, 20);
        generar = new QPushButton(QStringLiteral("Generar"), arriba);
        generar->setGeometry(8, 10, 80, 24);
        inicio = new QDateEdit(QDate(2026, 2, 1), arriba);
        inicio->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        inicio->move(300, 30);
        fin = new QDateEdit(QDate(2026, 2, 28), arriba);
        fin->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        fin->move(420, 30);
        // None of these widgets is given an object name; the three declarations are what tie them
        // to their roles in a report.
        declararTitulo(titulo);
        declararPanelTitulo(arriba);
        declararPeriodo(inicio, fin);
    }

    // These pointers do not own anything. Each widget is freed through its parent, up to the
    // screen itself.
    QWidget *arriba;
    QLabel *titulo;
    QPushButton *generar;
    QDateEdit *inicio;
    QDateEdit *fin;
};

namespace {

class PantallaBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm.conectar(t.params());
        // Error texts are collected in a list, so a test can check their number and order as well
        // as their wording.
        wexa::setErrorHandler([this](const QString &texto) { mensajes << texto; });
    }
    // The handler holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed. Left in place, a later error would write to a list that no longer exists.
    void TearDown() override { wexa::setErrorHandler({}); }

    TestDatabase t;
    TDescargasdm dm;
    QStringList mensajes;
};

} // namespace

TEST_F(PantallaBase, AReportScreenGivesItsTitleAndCompanyHeaderFromWhatItDeclared)
{
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA SA', 'EMP010101AAA')"));
    // Its connection is the data module's own, not found by any name.
    wexa::Connection otra(QStringLiteral("otra_de_prueba"));
    // A second connection to the same database, so the same company row can be read through it.
    otra.configure(t.params());
    otra.open();
    // The environment pairs the data module with a connection. Passing "otra" in place of the
    // module's own lets the test close it alone, while the module stays connected.
    TfrmInformePlantas f({&dm, &otra});
    wexa::PrepararTituloReporte(&f);
    EXPECT_EQ(f.titulo->text(), QStringLiteral("Reporte de plantas"));
    EXPECT_EQ(f.tituloReporte(), QStringLiteral("Reporte de plantas"));
    // The title panel flows below the title (title bottom 24, gap 8).
    EXPECT_EQ(f.generar->y(), 32);

    // Starting from a child widget gives the same nine lines as asking the screen. The last one
    // takes its dates from the two declared editors, 1 and 28 February 2026.
    const QStringList desdeElBoton = wexa::EncabezadoReporte(f.generar);
    ASSERT_EQ(desdeElBoton.size(), 9);
    EXPECT_EQ(desdeElBoton.at(0), QStringLiteral("EMPRESA SA"));
    EXPECT_EQ(desdeElBoton.at(6), QStringLiteral("REPORTE: Reporte de plantas"));
    EXPECT_EQ(desdeElBoton.at(8), QStringLiteral("DESDE: 01/02/2026 HASTA: 28/02/2026"));
    EXPECT_EQ(f.encabezadoReporte(), desdeElBoton);
    // Closed, its connection gives no header.
    otra.close();
    // With no open connection the result is an empty list, not an exception.
    EXPECT_TRUE(f.encabezadoReporte().isEmpty());
}

TEST_F(PantallaBase, AFailedActionIsShownOnceAndStopsThere)
{
    TfrmInformePlantas f(EntornoPantalla::de(dm));
    QStringList hecho;
    // The handler runs under the screen's error reporting: what it throws is shown and ends there,
    // and does not travel on into Qt's event handling, which does not support exceptions passing
    // through it.
    f.alPulsar(f.generar, [&] {
        hecho << QStringLiteral("antes");
        // Nested actions report their own failure; the outer one goes on.
        EXPECT_FALSE(f.accion([] { throw wexa::Error(QStringLiteral("Fechas Erroneas")); }));
        // Selecting from a missing table makes the server fail. The text shown must be the
        // server's own sentence, without the driver's wording around it.
        QSqlQuery q(f.conexion().db());
        if (!q.exec(QStringLiteral("select * from no_hay_tal_tabla")))
            throw wexa::Error::deSql(q.lastError());
        hecho << QStringLiteral("despues");
    });
    f.generar->click();
    // The handler records "antes", the nested action reports "Fechas Erroneas" and returns false,
    // and then the failed query throws before "despues" can be added.
    EXPECT_EQ(hecho, QStringList{QStringLiteral("antes")});
    EXPECT_EQ(mensajes, (QStringList{QStringLiteral("Fechas Erroneas"),
                                     QStringLiteral("relation \"no_hay_tal_tabla\" does not exist")}));

    // A long job that fails: its database text, once, after the progress dialog closed.
    mensajes.clear();
    // The job receives connection parameters and queries through its context, not through the
    // screen's open connection.
    wexa::Trabajo trabajo(f.conexion().params(), [](wexa::ContextoTrabajo &ctx) {
        QSqlQuery q(ctx.db());
        if (!q.exec(QStringLiteral("do $$ begin raise exception 'No hay saldo'; end $$")))
            throw wexa::Error::deSql(q.lastError());
        return QVariant();
    });
    // ejecutarTrabajo passes the job's failure on to its caller, and the enclosing action shows it
    // and returns false. If both reported it, the list would hold the text twice.
    EXPECT_FALSE(f.accion([&] { f.ejecutarTrabajo(trabajo, QStringLiteral("Descarga")); }));
    EXPECT_EQ(mensajes, QStringList{QStringLiteral("No hay saldo")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PantallaBase, DockedItIsAPanelAndAsADialogItClosesWithEscape)
{
    QWidget panel;
    panel.resize(800, 600);
    new QVBoxLayout(&panel);
    auto *acoplada = new TfrmInformePlantas(EntornoPantalla::de(dm));
    acoplada->setParent(&panel);
    // Plain widget flags make the screen a child drawn inside the panel and not a window of its
    // own.
    acoplada->setWindowFlags(Qt::Widget);
    panel.layout()->addWidget(acoplada);
    panel.show();
    acoplada->show();
    EXPECT_TRUE(acoplada->acoplada());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the next line already sees the effect. An
    // ordinary QDialog would close on Escape; a docked screen has to ignore it.
    QApplication::sendEvent(acoplada, &escape);
    EXPECT_TRUE(acoplada->isVisible());

    // The header slot: docked it keeps its size and pushes the content down; once only.
    const QSize antes = acoplada->size();
    auto *cabecera = new QWidget;
    cabecera->setFixedHeight(32);
    acoplada->ponerCabecera(cabecera);
    // The second header is refused and the first stays. Giving it the screen as parent means it is
    // still freed with the screen.
    acoplada->ponerCabecera(new QWidget(acoplada));
    // Layout changes are applied through posted events, so these are processed before positions
    // are read.
    QApplication::processEvents();
    EXPECT_EQ(acoplada->cabecera(), cabecera);
    EXPECT_EQ(acoplada->size(), antes);
    EXPECT_EQ(acoplada->contenido()->y(), 32);

    // As a dialog of its own it grows by the header, and Escape rejects it.
    TfrmInformePlantas dialogo(EntornoPantalla::de(dm));
    dialogo.resize(600, 300);
    auto *otra = new QWidget;
    otra->setFixedHeight(32);
    dialogo.ponerCabecera(otra);
    EXPECT_EQ(dialogo.height(), 332);
    // exec() blocks, so the key press is queued first and arrives inside the dialog's own loop. If
    // Escape did not reject the dialog, exec() would not return.
    QTimer::singleShot(0, &dialogo, [&dialogo] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialogo, &esc);
    });
    EXPECT_EQ(dialogo.exec(), QDialog::Rejected);
}

TEST_F(PantallaBase, TheRegistryHandsEachScreenItsEnvironment)
{
    RegistrarPantalla<TfrmInformePlantas>(QStringLiteral("TfrmInformePlantas"));
    // No owner widget is given, so the caller has to delete the new screen, here through the
    // unique_ptr.
    std::unique_ptr<QWidget> w(CrearPantalla(QStringLiteral("TfrmInformePlantas"), EntornoPantalla::de(dm), nullptr));
    auto *p = qobject_cast<TfrmInformePlantas *>(w.get());
    ASSERT_NE(p, nullptr);
    // EntornoPantalla::de takes the module's MSConnection1 as the connection, and the screen
    // refers to that very object.
    EXPECT_EQ(&p->conexion(), &dm.MSConnection1);
    EXPECT_EQ(&p->dm(), &dm);
    // A missing connection is refused at construction, so a screen that exists can hand out its
    // connection as a reference.
    EXPECT_THROW(TfrmInformePlantas({&dm, nullptr}), wexa::Error);
}

#include "test_pantalla.moc"
