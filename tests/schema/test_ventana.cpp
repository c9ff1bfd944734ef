// The review-and-update window, driven through its controls by an administrator.
#include "app/data/error.h"
#include "app/jobs/dlgprogreso.h"
#include "app/look/wexadialogs.h"
#include "schema/frmactualizacionprocesos.h"
#include "tests/app/sesion.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using wexa::test::SesionPrueba;
using wexa::test::TestDatabase;

namespace {

// Installation settings of the test: the backup folder in a private place.
struct Ajustes {
    QTemporaryDir dir;
    Ajustes()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("wexa"), QStringLiteral("wexa"));
        s.setValue(QStringLiteral("respaldos/carpeta"), dir.path() + QStringLiteral("/respaldos"));
    }
};

void firmarAdministrador(const TestDatabase &t, SesionPrueba &s, int nivel)
{
    t.exec(QStringLiteral("insert into dbo.usuarios (userid, nombre, privilegios) values ('ADMIN', 'Administrador', 1)"
                          " on conflict do nothing"));
    s.dm.usuario = QStringLiteral("ADMIN");
    s.dm.nivel = nivel;
    s.dm.conectado = true;
}

// Accepts the next message dialog that opens while it waits and keeps its text; it stops
// waiting when it goes.
struct Mensaje : QObject {
    QString texto;
    void esperar()
    {
        QTimer::singleShot(20, this, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || qobject_cast<TfrmProcesosActualizacion *>(d) || qobject_cast<wexa::DlgProgreso *>(d)) {
                esperar();
                return;
            }
            for (QLabel *l : d->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texto = l->text();
            d->accept();
        });
    }
};

// The titles of the progress dialogs that open while it lives: the engine's work runs as jobs.
struct Progresos : QObject {
    QStringList titulos;
    Progresos() { qApp->installEventFilter(this); }
    ~Progresos() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *d = qobject_cast<wexa::DlgProgreso *>(o))
                titulos << d->windowTitle();
        return false;
    }
};

QTreeWidgetItem *item(QTreeWidget *lista, const QString &objeto, const QString &campo = {})
{
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lista->topLevelItem(i);
        if (it->text(2) == objeto && it->text(3) == campo)
            return it;
    }
    return nullptr;
}

// Runs `pasos` once the window is on screen, then closes it.
int conVentana(TfrmProcesosActualizacion &w, const std::function<void()> &pasos)
{
    // The steps are due only during this call, which holds them.
    QObject llamada;
    QTimer::singleShot(0, &llamada, [&] {
        pasos();
        w.accept();
    });
    return w.exec();
}

} // namespace

TEST(VentanaRevision, AnAdministratorReviewsTicksAndApplies)
{
    Ajustes ajustes;
    TestDatabase t;
    t.exec(QStringLiteral("alter table dbo.importaciones drop column fechaentrada; drop view dbo.progresodescarga;"));
    SesionPrueba s(t);
    firmarAdministrador(t, s, 1);
    TfrmProcesosActualizacion w(&s.principal());
    const int r = conVentana(w, [&] {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Revisión y actualización de WEXA escritorio"));
        EXPECT_FALSE(w.FEstructura->isEnabled());
        EXPECT_EQ(w.FBaseKVX->itemText(0), QStringLiteral("(sin asignar)"));
        EXPECT_GE(w.FBaseKVX->findText(QStringLiteral("dbo")), 1);

        // The same schema for VUCEM and Data Stage is refused and the list stays empty.
        w.FBaseKVX->setCurrentIndex(w.FBaseKVX->findText(QStringLiteral("dbo")));
        Mensaje mensaje;
        mensaje.esperar();
        w.FRevisar->click();
        EXPECT_EQ(mensaje.texto, QStringLiteral("Asigne bases diferentes a Principal, VUCEM y Data Stage."));
        EXPECT_EQ(w.FLista->topLevelItemCount(), 0);
        EXPECT_EQ(w.FEstado->text(), mensaje.texto);

        w.FBaseKVX->setCurrentIndex(0);
        Progresos progresos;
        w.FRevisar->click();
        EXPECT_EQ(progresos.titulos, QStringList{QStringLiteral("Revisando la base de datos")});
        ASSERT_GT(w.FLista->topLevelItemCount(), 0);
        EXPECT_TRUE(w.FEstructura->isEnabled());
        QTreeWidgetItem *columna = item(w.FLista, QStringLiteral("dbo.importaciones"), QStringLiteral("fechaentrada"));
        QTreeWidgetItem *vista = item(w.FLista, QStringLiteral("dbo.progresodescarga"));
        QTreeWidgetItem *motor = item(w.FLista, QStringLiteral("dbo.descargaxfecha51"));
        ASSERT_TRUE(columna && vista && motor);
        EXPECT_EQ(columna->text(4), QStringLiteral("Falta campo"));
        EXPECT_EQ(columna->checkState(0), Qt::Checked);
        // A protected line cannot be ticked.
        motor->setCheckState(0, Qt::Checked);
        EXPECT_EQ(motor->checkState(0), Qt::Unchecked);
        w.FLista->setCurrentItem(vista);
        EXPECT_TRUE(w.FSQLVista->toPlainText().startsWith(QStringLiteral("Falta objeto · Crear únicamente con la definición original")));
        EXPECT_TRUE(w.FSQLVista->toPlainText().contains(QStringLiteral("create or replace view dbo.progresodescarga")));

        if (!qEnvironmentVariableIsEmpty("WEXA_CAPTURA"))
            w.grab().save(qEnvironmentVariable("WEXA_CAPTURA"));

        // Filtered to the window's own screen, the view's line is hidden: ticked or not, it waits.
        w.FPantalla->setCurrentIndex(w.FPantalla->findData(QStringLiteral("frmActualizacionProcesos")));
        EXPECT_FALSE(item(w.FLista, QStringLiteral("dbo.progresodescarga")));
        w.FPantalla->setCurrentIndex(0);
        columna = item(w.FLista, QStringLiteral("dbo.importaciones"), QStringLiteral("fechaentrada"));
        progresos.titulos.clear();
        w.FEstructura->click();
        EXPECT_EQ(progresos.titulos, QStringList{QStringLiteral("Actualizando la base de datos")});
        EXPECT_TRUE(w.FLog->toPlainText().contains(QStringLiteral("CONFIRMADO: 1 cambios. Procesos de descargos sin modificación.")));
        EXPECT_TRUE(w.FLog->toPlainText().contains(QStringLiteral("Cambios confirmados: 1. Registro: ")));
        EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from information_schema.columns where table_name = 'importaciones'"
                                          " and column_name = 'fechaentrada'")).toInt(), 1);
        // The list shows the new review: the view still waits for its own button.
        EXPECT_FALSE(item(w.FLista, QStringLiteral("dbo.importaciones"), QStringLiteral("fechaentrada"))->text(4) == QStringLiteral("Falta campo"));
        w.FModulos->click();
        EXPECT_EQ(item(w.FLista, QStringLiteral("dbo.progresodescarga"))->text(4), QStringLiteral("Correcto"));
        EXPECT_FALSE(w.FOcupado);
    });
    EXPECT_EQ(r, QDialog::Accepted);
}

TEST(VentanaRevision, ScreenModeAddsTheScreensMissingColumnsByItself)
{
    Ajustes ajustes;
    TestDatabase t;
    t.exec(QStringLiteral("alter table dbo.datosgenerales drop column basevucem"));
    SesionPrueba s(t);
    firmarAdministrador(t, s, 1);
    TfrmProcesosActualizacion w(&s.principal());
    w.ConfigurarPantalla(QStringLiteral("frmActualizacionProcesos"));
    conVentana(w, [&] {
        // The review has started by itself once the window is up.
        QApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Configuración de pantalla: Actualizacion de procesos en la base de datos"));
        EXPECT_EQ(w.FRevisar->text(), QStringLiteral("Revisar y crear campos"));
        EXPECT_FALSE(w.FPantalla->isEnabled());
        EXPECT_TRUE(w.FLog->toPlainText().contains(QStringLiteral("Campos creados para esta pantalla: 1.")));
        EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from information_schema.columns where table_name = 'datosgenerales'"
                                          " and column_name = 'basevucem'")).toInt(), 1);
        // Only what the screen reads is listed.
        for (int i = 0; i < w.FLista->topLevelItemCount(); ++i)
            EXPECT_EQ(w.FLista->topLevelItem(i)->text(2), QStringLiteral("dbo.datosgenerales"));
    });
    EXPECT_THROW(w.ConfigurarPantalla(QStringLiteral("Otra")), wexa::Error);
}

TEST(VentanaRevision, OnlyAnAdministratorOpensIt)
{
    TestDatabase t;
    SesionPrueba s(t);
    firmarAdministrador(t, s, 0);
    TfrmProcesosActualizacion w(&s.principal());
    Mensaje mensaje;
    mensaje.esperar();
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_EQ(mensaje.texto, QStringLiteral("Esta configuración solo está disponible para el perfil Administrador."));
    // Signed in as administrator, but no longer one in the company's table of users.
    firmarAdministrador(t, s, 1);
    t.exec(QStringLiteral("update dbo.usuarios set privilegios = 2 where userid = 'ADMIN'"));
    mensaje.esperar();
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_EQ(mensaje.texto, QStringLiteral("El usuario conectado no tiene perfil Administrador en esta empresa."));
}
