// The common preparation of forms before they are shown.
#include "app/look/presentation.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTranslator>

#include <gtest/gtest.h>

// Runs three preparation steps on small forms and checks the outcome: gathering group boxes into
// one scroll area, shrinking an oversized dialog to the screen, and loading Qt's Spanish texts.
// The tests share nothing but the application's list of translators, which the last one restores.
TEST(Presentacion, FilterGroupsGoIntoOneScrollBoxOnce)
{
    QWidget form;
    auto *panel = new QWidget(&form);
    panel->setObjectName(QStringLiteral("AdvToolPanelTab1"));
    for (int i = 0; i < 3; ++i) {
        auto *g = new QGroupBox(QStringLiteral("Filtro %1").arg(i), panel);
        new QLabel(QStringLiteral("x"), g);
    }
    OrganizarFiltros(&form);
    // The second call must recognise the scroll box left by the first, or the groups would be
    // wrapped twice.
    OrganizarFiltros(&form);
    const QList<QScrollArea *> scrolls = form.findChildren<QScrollArea *>(QStringLiteral("WexaFiltrosScroll"));
    ASSERT_EQ(scrolls.size(), 1);
    const QList<QGroupBox *> grupos = scrolls.first()->widget()->findChildren<QGroupBox *>();
    ASSERT_EQ(grupos.size(), 3);
    // The minimum follows the resolution: 80 pixels at 96 dpi, 120 at 144.
    for (QGroupBox *g : grupos)
        EXPECT_GE(g->minimumHeight(), 80 * form.logicalDpiY() / 96);
    EXPECT_EQ(grupos[0]->title(), QStringLiteral("Filtro 0"));
}

TEST(Presentacion, LargeDialogIsShrunkToTheWorkArea)
{
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    QDialog d;
    d.resize(area.width() + 400, area.height() + 300);
    AjustarAPantallaPrincipal(&d);
    EXPECT_EQ(d.size(), area.size());
    EXPECT_EQ(d.pos(), area.topLeft());

    // A docked form is left where it is.
    QWidget principal;
    auto *docked = new QWidget(&principal);
    // The position is relative to the parent, so it says nothing about the screen.
    docked->setGeometry(5, 6, 70, 80);
    AjustarAPantallaPrincipal(docked);
    EXPECT_EQ(docked->geometry(), QRect(5, 6, 70, 80));
}

TEST(Presentacion, QtsOwnWindowsSpeakSpanish)
{
    QTranslator *traductor = InstalarTraduccionQt();
    ASSERT_NE(traductor, nullptr) << "falta el catálogo de Qt en español (qt6-translations-l10n)";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("&Nombre de fichero:"));
    // Removed so that later tests see the source texts again.
    QCoreApplication::removeTranslator(traductor);
    delete traductor;
}
