// The header, titles, file lists and dataset export as screens use them.
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/export/formularios.h"
#include "tests/export/lectores.h"
#include "tests/support/espera.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

// Checks the report helpers on small widget trees built inside each test, with company data
// inserted into a TestDatabase where a test needs it. hijo makes the named children that helpers
// and assertions look for; the two screen classes only give a bare QWidget a Qt class name of its
// own, which is why the file ends by including its own moc output. Where an export blocks in a
// modal dialog, alAbrir is armed first and then acts from inside the dialog's event loop.
class TfrmInformePlantas : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// A second form class lets the export test hold two screens at once and reach a dataset of one
// from a dialog that belongs to the other.
class TfrmOtroReporte : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace {

// The parent passed to the constructor owns the widget, so tests drop these pointers without
// deleting them. T needs a constructor that accepts just the parent.
template <class T>
T *hijo(QWidget *padre, const char *nombre, QRect g = {})
{
    auto *w = new T(padre);
    w->setObjectName(QString::fromLatin1(nombre));
    // A default QRect is null (width and height 0), so a call without a rectangle keeps the
    // geometry Qt gives a new child.
    if (!g.isNull())
        w->setGeometry(g);
    return w;
}

// Acts on the next modal dialog once it is up, for as long as `contexto` lives; looked for until
// something is stuck (a loaded machine may take its time).
void alAbrir(QObject *contexto, std::function<void(QDialog *)> accion, QDeadlineTimer limite = QDeadlineTimer(wexa::test::kAtascado))
{
    // Each miss arms another 10 ms shot with the same limite, so the deadline counts from the
    // first call and is not renewed. Arm this before the call that opens the dialog: that call
    // blocks, and its nested event loop is what lets the timer fire.
    QTimer::singleShot(10, contexto, [contexto, accion, limite] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d && !limite.hasExpired())
            return alAbrir(contexto, accion, limite);
        ASSERT_NE(d, nullptr);
        accion(d);
    });
}

} // namespace

TEST(Formularios, TitleLabelAndHeaderOfAReportScreen)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA SA', 'EMP010101AAA')"));
    TfrmInformePlantas f;
    f.setWindowTitle(QStringLiteral("Plantas"));
    auto *panel1 = hijo<QWidget>(&f, "Panel1", {0, 0, 600, 60});
    // Starts 5 pixels left of the panel, so preparation has to bring it to x 0 while keeping y 4.
    // Its bottom edge, 4 + 20 = 24, decides where the button goes.
    auto *titulo = hijo<QLabel>(panel1, "TitleLabel", {-5, 4, 200, 20});
    titulo->setText(QStringLiteral("INFORME "));
    auto *boton = hijo<QPushButton>(panel1, "cxButton1", {8, 10, 80, 24});
    auto *desde = hijo<QDateEdit>(panel1, "desde");
    // A fixed format keeps the editor's text independent of the machine's locale; the header line
    // is compared with 01/01/2026 literally.
    desde->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    desde->setDate(QDate(2026, 1, 1));
    auto *hasta = hijo<QDateEdit>(panel1, "Hasta");
    hasta->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    hasta->setDate(QDate(2026, 1, 31));
    desde->move(300, 30);
    hasta->move(420, 30);

    wexa::PrepararTituloReporte(&f);
    EXPECT_EQ(titulo->text(), QStringLiteral("Reporte de plantas"));
    EXPECT_EQ(titulo->pos(), QPoint(0, 4));
    // The button moves below the title zone (title bottom 24, gap 8).
    EXPECT_EQ(boton->y(), 32);

    const QStringList l = wexa::EncabezadoReporte(boton, t.db());
    ASSERT_EQ(l.size(), 9);
    EXPECT_EQ(l.at(0), QStringLiteral("EMPRESA SA"));
    EXPECT_EQ(l.at(6), QStringLiteral("REPORTE: Reporte de plantas"));
    EXPECT_EQ(l.at(8), QStringLiteral("DESDE: 01/01/2026 HASTA: 31/01/2026"));
    // Without the company connection there is no header.
    EXPECT_TRUE(wexa::EncabezadoReporte(boton).isEmpty());
}

TEST(Formularios, AScreenWithoutTitleLabelGetsOne)
{
    TfrmOtroReporte f;
    f.setWindowTitle(QStringLiteral("Saldos por material"));
    auto *panel1 = hijo<QWidget>(&f, "Panel1", {0, 0, 600, 40});
    hijo<QLabel>(&f, "LabelMensaje1");
    auto *edit = hijo<QWidget>(panel1, "Edit1", {8, 8, 100, 20});
    // The title zone is 28 pixels at 96 dpi and scales with the screen: at 144 dpi d is 42, so
    // Edit1 must end up at y 50 or lower instead of 36.
    const int d = f.logicalDpiY() * 28 / 96;
    wexa::PrepararTituloReporte(&f);
    auto *titulo = panel1->findChild<QLabel *>(QStringLiteral("TitleLabel"));
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), QStringLiteral("Saldos por material"));
    EXPECT_TRUE(titulo->font().bold());
    EXPECT_EQ(titulo->pos(), QPoint(8, 4));
    EXPECT_GE(edit->y(), 8 + d);
    // The panel has to grow with what was pushed down: at 96 dpi Edit1 ends at 36 + 20 = 56 or
    // lower, past the original height of 40.
    EXPECT_GE(panel1->height(), edit->y() + edit->height());
    EXPECT_EQ(wexa::TituloReporte(edit), QStringLiteral("Saldos por material"));
}

TEST(Formularios, OwnerFormOfAComponent)
{
    QWidget principal;
    auto *mainPanel = hijo<QWidget>(&principal, "MainPanel");
    auto *pantalla = hijo<TfrmInformePlantas>(mainPanel, "frmInformePlantas");
    auto *boton = hijo<QPushButton>(hijo<QWidget>(pantalla, "Panel1"), "cxButton1");
    EXPECT_EQ(wexa::FormularioPropietario(boton), pantalla);
    // The search stops at the nearest form: the button belongs to the screen nested in MainPanel,
    // while MainPanel itself belongs to the outer window.
    EXPECT_EQ(wexa::FormularioPropietario(mainPanel), &principal);
    QObject suelto;
    EXPECT_EQ(wexa::FormularioPropietario(&suelto), nullptr);
    EXPECT_EQ(wexa::TituloReporte(&suelto), QString());
}

TEST(Formularios, FileListIsACheckList)
{
    QTemporaryDir dir;
    // B.XML must match *.xml despite its case, and c.xml.bak must not match although it contains
    // .xml.
    for (const char *n : {"a.xml", "B.XML", "c.xml.bak"}) {
        QFile f(dir.filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QListWidget lista;
    lista.addItem(QStringLiteral("viejo"));
    EXPECT_EQ(wexa::LlenarListaArchivos(&lista, dir.path(), QStringLiteral("*.xml")), dir.path());
    QStringList nombres;
    for (int i = 0; i < lista.count(); ++i) {
        nombres << lista.item(i)->text();
        EXPECT_TRUE(lista.item(i)->flags() & Qt::ItemIsUserCheckable);
    }
    // The order in which files are listed is not part of the check. Sorting by code point puts the
    // capital B before the small a.
    nombres.sort();
    EXPECT_EQ(nombres, (QStringList{QStringLiteral("B.XML"), QStringLiteral("a.xml")}));
    // A folder that does not exist still comes back as the path given, and the list is emptied
    // rather than left with the previous files.
    EXPECT_EQ(wexa::LlenarListaArchivos(&lista, dir.filePath(QStringLiteral("no")), QStringLiteral("*.xml")),
              dir.filePath(QStringLiteral("no")));
    EXPECT_EQ(lista.count(), 0);
}

TEST(Formularios, ExportarConsultaFindsTheDatasetAsksForTheFileAndForcesXlsx)
{
    TestDatabase t;
    t.exec(QStringLiteral("insert into datosgenerales (denominacion, rfc) values ('EMPRESA SA', 'EMP010101AAA')"));
    TfrmInformePlantas f;
    f.setObjectName(QStringLiteral("frmInformePlantas"));
    auto *ds = new wexa::Dataset(&f);
    ds->setObjectName(QStringLiteral("QInforme"));
    ds->setConnectionName(t.connectionName());
    ds->setSql(QStringLiteral("select n as clave from generate_series(1, 3) n"));
    TfrmOtroReporte otro;
    otro.setObjectName(QStringLiteral("frmOtro"));
    auto *ds2 = new wexa::Dataset(&otro);
    ds2->setObjectName(QStringLiteral("DS"));

    QTemporaryDir dir;
    QFileDialog dialogo(&f);
    // The native dialog has no Qt children, so the fileNameEdit lookup further down needs Qt's own
    // dialog.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setDirectory(dir.path());

    const auto mensaje = [&](const QString &nombre) -> std::string {
        try {
            wexa::ExportarConsulta(&dialogo, nombre);
        } catch (const wexa::Error &e) {
            return e.mensaje().toStdString();
        }
        return "(sin error)";
    };
    EXPECT_EQ(mensaje(QStringLiteral("QInforme")), "Primero ejecute la consulta que desea exportar.");
    EXPECT_EQ(mensaje(QStringLiteral("QNada")), "No se encontro la consulta para exportar: QNada");
    // A form prefix is binding: QInforme exists in the dialog's own form, but frmOtro has none, so
    // there is no fallback.
    EXPECT_EQ(mensaje(QStringLiteral("frmOtro.QInforme")), "No se encontro la consulta para exportar: frmOtro.QInforme");
    // Form and dataset names match without regard to case; finding DS closed proves the lookup got
    // that far.
    EXPECT_EQ(mensaje(QStringLiteral("FRMOTRO.ds")), "Primero ejecute la consulta que desea exportar.");
    EXPECT_EQ(wexa::BuscarConsulta(&dialogo, QStringLiteral("frmOtro.DS")), ds2);

    ds->open();
    alAbrir(&dialogo, [](QDialog *d) { d->reject(); });
    EXPECT_FALSE(wexa::ExportarConsulta(&dialogo, QStringLiteral("qinforme")));

    // The typed .xls ending must be replaced, not kept or extended: the result is informe.xlsx,
    // and informe.xls must not appear.
    const QString elegido = dir.filePath(QStringLiteral("informe.xls"));
    alAbrir(&dialogo, [&](QDialog *d) {
        auto *fd = qobject_cast<QFileDialog *>(d);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->nameFilters(), QStringList{QStringLiteral("Libro de Excel (*.xlsx)")});
        // As the user types the name.
        auto *nombre = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nombre, nullptr);
        nombre->setText(elegido);
        d->accept();
    });
    EXPECT_TRUE(wexa::ExportarConsulta(&dialogo, QStringLiteral("frmInformePlantas.QInforme")));
    EXPECT_FALSE(QFileInfo::exists(elegido));
    const QString escrito = dir.filePath(QStringLiteral("informe.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(escrito));
    // No company connection named MSConnection1 here: the workbook has no header.
    const QJsonObject h = wexa::test::LeerConOpenpyxl(escrito, 5).value(QStringLiteral("hojas")).toArray().at(0).toObject();
    // One row of column names plus the three rows of generate_series(1, 3).
    EXPECT_EQ(h.value(QStringLiteral("filas")).toInt(), 4);
    EXPECT_EQ(h.value(QStringLiteral("primeras")).toArray().at(0).toArray().at(0).toString(), QStringLiteral("clave"));
}

#include "test_formularios.moc"
