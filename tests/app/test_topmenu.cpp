// The top menu bar: captions, places, following the menu items, the drop-down copy.
#include "app/shell/version.h"
#include "app/look/wexatopmenu.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// The four addMenu calls fix the button indexes the tests use: 0 Archivo, 1 Ayuda, 2
// Administracion, 3 Herramientas. Members are built in declaration order, so the window comes
// before the menu bar that hangs from it.
struct Ventana {
    QMainWindow w;
    QMenuBar *menu = new QMenuBar(&w);
    QMenu *archivo = menu->addMenu(QStringLiteral("Archivo"));
    QMenu *ayuda = menu->addMenu(QStringLiteral("Ayuda"));
    QMenu *admin = menu->addMenu(QStringLiteral("Administracion"));
    QMenu *extra = menu->addMenu(QStringLiteral("Herramientas"));
    QAction *acceso = archivo->addAction(QStringLiteral("Establecer Acceso"));
    QAction *origen = archivo->addAction(QStringLiteral("Origen de Datos"));
    QAction *salir;
    QMenu *sub;
    QAction *hoja;
    TWexaTopMenu *barra;

    Ventana()
    {
        archivo->addSeparator();
        salir = archivo->addAction(QStringLiteral("Salir"));
        salir->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
        ayuda->addAction(QStringLiteral("Acerca del sistema"));
        admin->addAction(QStringLiteral("Usuarios"));
        sub = extra->addMenu(QStringLiteral("Hojas"));
        hoja = sub->addAction(QStringLiteral("Nueva hoja"));
        menu->hide();
        // Built once the items are complete; the hidden QMenuBar stays alive as the source that
        // the bar follows.
        barra = new TWexaTopMenu(&w, menu);
        w.setMenuWidget(barra);
        w.resize(1200, 600);
        w.show();
        // Delivers the pending show and layout events, so that visibility and geometry can be
        // checked at once.
        QApplication::processEvents();
    }
    // A test may end with the drop-down open; it is closed here, while the bar and the window
    // still exist.
    ~Ventana() { barra->FPopup->close(); }

    // Separators come out as "-", so one list comparison checks the texts, their order and their
    // grouping.
    QStringList textosDesplegados() const
    {
        QStringList r;
        for (QAction *a : barra->FPopup->actions())
            r << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return r;
    }
    // Looks for an exact text in the drop-down, or in the submenu given, without descending
    // further. The result is the copied entry, not the source action, or null when none matches.
    QAction *copia(const QString &texto, QMenu *en = nullptr) const
    {
        for (QAction *a : (en ? en : barra->FPopup)->actions())
            if (a->text() == texto)
                return a;
        return nullptr;
    }
};

// The text goes in without its ampersand, since the mnemonic mark takes no width of its own.
int anchoDe(const TWexaTopMenu *barra, const QString &sinAmpersand)
{
    return QFontMetrics(barra->font()).horizontalAdvance(sinAmpersand) + 44;
}

} // namespace

TEST(MenuSuperior, BotonesYSusLugares)
{
    Ventana v;
    const QList<TBotonMenuSuperior *> &b = v.barra->FButtons;
    ASSERT_EQ(b.size(), 4);
    EXPECT_EQ(b[0]->text(), QStringLiteral("&Archivo"));
    EXPECT_EQ(b[1]->text(), QStringLiteral("A&yuda"));
    EXPECT_EQ(b[2]->text(), QStringLiteral("A&dministración")); // although the item reads "Administracion"
    EXPECT_EQ(b[3]->text(), QStringLiteral("Herramientas"));
    EXPECT_EQ(QKeySequence::mnemonic(b[2]->text()), QKeySequence(Qt::ALT | Qt::Key_D));
    EXPECT_EQ(v.barra->height(), 48);
    EXPECT_EQ(v.barra->FBrand->text(), QStringLiteral("WEXA"));
    EXPECT_EQ(v.barra->FVersion->text(), QStringLiteral("v") + ObtenerVersion());

    // 48 high less 14 leaves 7 pixels above and 7 below the button.
    EXPECT_EQ(b[0]->geometry(), QRect(94, 7, anchoDe(v.barra, QStringLiteral("Archivo")), 48 - 14));
    EXPECT_EQ(b[1]->x(), b[0]->x() + b[0]->width() + 4);
    EXPECT_EQ(b[2]->width(), anchoDe(v.barra, QStringLiteral("Administración")));

    // A hidden item hides its button and leaves a gap; a disabled one disables it.
    const int x2 = b[2]->x();
    v.ayuda->menuAction()->setVisible(false);
    v.admin->menuAction()->setEnabled(false);
    EXPECT_TRUE(b[1]->isHidden());
    EXPECT_EQ(b[2]->x(), x2);
    EXPECT_FALSE(b[2]->isEnabled());
    v.ayuda->menuAction()->setVisible(true);
    EXPECT_FALSE(b[1]->isHidden());

    // The version shows only while it fits beside the buttons.
    EXPECT_TRUE(v.barra->FVersion->isVisible());
    // QRect::right() is left + width - 1, hence the + 1: the label ends 20 pixels from the edge.
    EXPECT_EQ(v.barra->FVersion->geometry().right() + 1, v.barra->width() - 20);
    // Leaves 29 pixels after the last button; with 20 of them for the margin, 9 remain, too few
    // for the version.
    v.w.resize(b[3]->geometry().right() + 30, 600);
    QApplication::processEvents();
    EXPECT_FALSE(v.barra->FVersion->isVisible());

    // The shortcuts of the hidden menu live on the bar.
    EXPECT_TRUE(v.barra->actions().contains(v.salir));

    // A menu added later gets its button.
    v.menu->addMenu(QStringLiteral("Ventanas"));
    ASSERT_EQ(v.barra->FButtons.size(), 5);
    EXPECT_EQ(v.barra->FButtons[4]->text(), QStringLiteral("Ventanas"));
}

TEST(MenuSuperior, DesplegableCopiaYRemiteAlOriginal)
{
    Ventana v;
    int salidas = 0, origenes = 0, hojas = 0;
    QObject::connect(v.salir, &QAction::triggered, [&] { ++salidas; });
    QObject::connect(v.origen, &QAction::triggered, [&] { ++origenes; });
    QObject::connect(v.hoja, &QAction::triggered, [&] { ++hojas; });

    v.barra->FButtons[0]->click();
    EXPECT_EQ(v.textosDesplegados(),
              (QStringList{QStringLiteral("Establecer Acceso"), QStringLiteral("Origen de Datos"), QStringLiteral("-"),
                           QStringLiteral("Salir")}));
    EXPECT_TRUE(v.barra->FPopup->isVisible());
    EXPECT_EQ(v.copia(QStringLiteral("Salir"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // Triggering the copy must reach the source action exactly once.
    v.copia(QStringLiteral("Salir"))->trigger();
    EXPECT_EQ(salidas, 1);

    // A source disabled after the copy was made is not clicked.
    v.origen->setEnabled(false);
    v.copia(QStringLiteral("Origen de Datos"))->trigger();
    EXPECT_EQ(origenes, 0);
    v.barra->FPopup->close();

    // Submenus are copied too; an entry fires only while all its parents are enabled and visible.
    v.barra->Desplegar(3);
    QAction *hojas_ = v.copia(QStringLiteral("Hojas"));
    ASSERT_TRUE(hojas_ && hojas_->menu());
    QAction *nueva = v.copia(QStringLiteral("Nueva hoja"), hojas_->menu());
    ASSERT_TRUE(nueva);
    nueva->trigger();
    EXPECT_EQ(hojas, 1);
    // Only the parent is disabled, not the entry itself, so the count staying at 1 shows that the
    // parents are looked at.
    v.sub->menuAction()->setEnabled(false);
    nueva->trigger();
    EXPECT_EQ(hojas, 1);
    v.barra->FPopup->close();

    // A hidden item's button does nothing.
    v.ayuda->menuAction()->setVisible(false);
    // The popup was closed just before, so if it were visible this call would have opened it.
    v.barra->Desplegar(1);
    EXPECT_FALSE(v.barra->FPopup->isVisible());
}
