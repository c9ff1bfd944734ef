// "Carga Data Stage" as a user works it: opened from the dispatcher, the archive chosen in the
// open dialog, its files listed, the load run under the progress dialog.
#include "app/shell/screenregistry.h"
#include "app/widgets/messages.h"
#include "authority/frmcargaglosa.h"
#include "authority/frmdatastage.h"
#include "authority/registro.h"
#include "tests/app/sesion.h"
#include "tests/authority/ayuda.h"
#include "tests/discharges/usuario.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `hacer` on the first visible modal window of type T once it is up.
template <typename T>
void cuandoAparezca(std::function<void(T *)> hacer)
{
    auto *intento = new std::function<void()>;
    *intento = [hacer, intento] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            delete intento;
            hacer(w);
        } else {
            QTimer::singleShot(10, *intento);
        }
    };
    QTimer::singleShot(0, *intento);
}

// Answers the system's message dialog (the one with its "Message" text) once it comes up,
// keeping its text.
void aceptarMensaje(QString *texto)
{
    auto *intento = new std::function<void()>;
    *intento = [texto, intento] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *m = d ? d->findChild<QLabel *>(QStringLiteral("Message")) : nullptr;
        if (!m) {
            QTimer::singleShot(10, *intento);
            return;
        }
        delete intento;
        *texto = m->text();
        if (auto *ok = d->findChild<QPushButton *>(QStringLiteral("OK")))
            ok->click();
        else
            d->accept();
    };
    QTimer::singleShot(0, *intento);
}

const QByteArray k501 = "Patente|Pedimento|SeccionAduanera|TipoOperacion|ClaveDocumento|FechaPagoReal|\r\n"
                        "3420|4001234|470|1|IN|2024-01-15|\r\n";
const QByteArray k551 = "Patente|Pedimento|SeccionAduanera|Fraccion|SecuenciaFraccion|ValorAduana|\r\n"
                        "3420|4001234|470|85423901|1|100|\r\n3420|4001234|470|85423902|2|200|\r\n";

} // namespace

TEST(PantallaDataStage, OpensFromTheDispatcherListsTheArchiveAndLoadsIt)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("datos"))));
    RegistrarPantallasAutoridad();
    wexa::test::TestDatabase t;
    wexa::test::SesionPrueba sesion(t);
    ASSERT_TRUE(sesion.dm.conectado);
    sesion.principal().resize(1366, 768);
    sesion.principal().AbrirPantalla(QStringLiteral("Carga Data Stage"));
    auto *p = qobject_cast<TfrmDataStage *>(sesion.principal().frmClient);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sesion.principal().ActiveFrm, 1015);
    EXPECT_EQ(p->lblEstado->text(), QStringLiteral("..."));
    ASSERT_TRUE(p->btnAbrir->isVisible() && p->btnInsertar->isVisible());

    // A cancelled dialog says so and changes nothing.
    QString mensaje;
    cuandoAparezca<QFileDialog>([&](QFileDialog *d) {
        aceptarMensaje(&mensaje);
        d->reject();
    });
    QTest::mouseClick(p->btnAbrir, Qt::LeftButton);
    EXPECT_EQ(mensaje, QStringLiteral("Open file was cancelled"));
    EXPECT_EQ(p->lstArchivos->count(), 0);

    const QString zip = dir.filePath(QStringLiteral("DS 2024.zip"));
    wexa::test::CrearZip(zip, {{"3120_501.ASC", k501}, {"3120_551.ASC", k551}, {"3120_701.ASC", "x|"}});
    cuandoAparezca<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(zip);
        static_cast<QDialog *>(d)->accept();
    });
    QTest::mouseClick(p->btnAbrir, Qt::LeftButton);
    ASSERT_EQ(p->lstArchivos->count(), 2);
    EXPECT_EQ(p->lstArchivos->item(0)->text(), QStringLiteral("3120_501.ASC"));
    EXPECT_TRUE(QFile::exists(QDir(TfrmDataStage::CarpetaPrograma()).filePath(QStringLiteral("DS 2024.zip/3120_551.ASC"))));

    QTest::mouseClick(p->btnInsertar, Qt::LeftButton);
    EXPECT_EQ(p->lblEstado->text(), QStringLiteral("Proceso Terminado"));
    EXPECT_TRUE(p->btnInsertar->isEnabled());
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from glosa")).toInt(), 2);

    // A refused load shows the database's text and not the completion.
    wexa::test::EscribirArchivo(QDir(TfrmDataStage::CarpetaPrograma()).filePath(QStringLiteral("DS 2024.zip/3120_551.ASC")),
                                k551 + "3420|4001234|470|" + QByteArray(60, '9') + "|3|300|\r\n");
    mensaje.clear();
    wexa::setErrorHandler([&mensaje](const QString &texto) { mensaje = texto; });
    QTest::mouseClick(p->btnInsertar, Qt::LeftButton);
    wexa::setErrorHandler({});
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Archivo 3120_551.ASC, registro 3: "))) << mensaje.toStdString();
    // Nothing runs any more: the label says the load stopped, where and why, as the message does.
    EXPECT_EQ(p->lblEstado->text(), QStringLiteral("CARGA DETENIDA, NO SE CARGÓ NADA: ") + mensaje);
    EXPECT_TRUE(p->lblEstado->isVisible());
    wexa::test::capturar(p, QStringLiteral("TfrmDataStage_detenida"));
    EXPECT_TRUE(p->btnInsertar->isEnabled());
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from t551")).toInt(), 2);
}

// "Carga Glosa ASC": the archive listed, the script created and run into the staging tables; a
// script altered by hand is refused with its line and the label keeps "Ejecutando Script".
TEST(PantallaCargaGlosa, CreatesAndRunsTheScript)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("datos"))));
    wexa::test::TestDatabase t;
    wexa::test::SesionPrueba sesion(t);
    ASSERT_TRUE(sesion.dm.conectado);
    TfrmCargaGlosa p(wexa::EntornoPantalla::de(sesion.dm));
    p.show();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Carga Glosa ASC"));
    EXPECT_TRUE(p.btnEjecutar->isEnabled());

    // Extracted into a folder of the program's named after the archive, which other runs on the
    // machine share: a name of this run's own.
    const QString zip = dir.filePath(QStringLiteral("glosa-%1.zip").arg(QCoreApplication::applicationPid()));
    const QByteArray partida = "h|\r\n3420|4001234|470|1|IN|R|N|2024-01-15|1|85423901|1|D|USA|USA|1|2|3|\r\n";
    wexa::test::CrearZip(zip, {{"3420_Contribuciones.ASC", "h|\r\n3420|4001234|470|85423901|1|6|0|15|\r\n"},
                               {"3420_Partida.ASC", partida}, {"2501Partida.ASC", partida},
                               {"3420_2501_Partida.ASC", partida}});
    cuandoAparezca<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(zip);
        static_cast<QDialog *>(d)->accept();
    });
    QTest::mouseClick(p.btnAbrir, Qt::LeftButton);
    ASSERT_EQ(p.lstArchivos->count(), 4);
    // The files of a kind the script does not know are named as soon as they are listed.
    const QString omitidos = QStringLiteral(
        "No se cargan, porque no son de Contribuciones ni de Partida: 2501Partida.ASC, 3420_2501_Partida.ASC");
    EXPECT_TRUE(p.lblOmitidos->isVisible());
    EXPECT_EQ(p.lblOmitidos->text(), omitidos);

    QString error;
    wexa::setErrorHandler([&error](const QString &texto) { error = texto; });
    QTest::mouseClick(p.btnCrear, Qt::LeftButton);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(p.lblEstado->text(), QStringLiteral("GENERANDO SCRIPT: 3420_Partida.ASC Registro (1)"));
    ASSERT_TRUE(QFile::exists(TfrmCargaGlosa::RutaScript()));
    QTest::mouseClick(p.btnEjecutar, Qt::LeftButton);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(p.lblEstado->text(), QStringLiteral("Proceso Terminado"));
    EXPECT_EQ(t.scalar(QStringLiteral("select (select count(*) from contribuciones) || '|' || (select count(*) from partidasglosa)")).toString(),
              QStringLiteral("1|1"));
    // ...and stay named when the run has ended.
    EXPECT_TRUE(p.lblOmitidos->isVisible());
    EXPECT_EQ(p.lblOmitidos->text(), omitidos);
    wexa::test::capturar(&p, QStringLiteral("TfrmCargaGlosa"));

    wexa::test::EscribirArchivo(TfrmCargaGlosa::RutaScript(),
                                wexa::test::LeerArchivo(TfrmCargaGlosa::RutaScript()).replace("'15')", "'15'); delete from glosa; --')"));
    QTest::mouseClick(p.btnEjecutar, Qt::LeftButton);
    wexa::setErrorHandler({});
    EXPECT_EQ(error, QStringLiteral("Carga.sql, renglón 5: la instrucción no es de las que escribe \"Crear Script\"; no se ejecutó nada."));
    EXPECT_EQ(p.lblEstado->text(), QStringLiteral("Ejecutando Script"));
    EXPECT_TRUE(p.btnCrear->isEnabled() && p.btnEjecutar->isEnabled());
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from contribuciones")).toInt(), 1);
}
