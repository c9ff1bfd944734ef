#pragma once
// What the road tests do as a user does on a 1366 x 768 screen: clicks and keys on controls first
// seen visible and inside the screen, screens opened from their side-bar entries, on a fresh company
// with a category, a broker, a supplier, a customer, a warehouse and its own data.
#include "app/home/inicio.h"
#include "app/shell/mainfrm.h"
#include "app/shell/screenregistry.h"
#include "app/widgets/datagrid.h"
#include "app/forms/editordocumento.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "catalogs/altarapida.h"
#include "catalogs/selectores.h"
#include "catalogs/estructuras.h"
#include "catalogs/materiales.h"
#include "catalogs/productos.h"
#include "catalogs/registro.h"
#include "discharges/frmdescargas.h"
#include "discharges/frmdescargatodos.h"
#include "discharges/frmdescargasbloqueadas.h"
#include "discharges/frmtrazocompleto.h"
#include "discharges/registro.h"
#include "incoming/detailimport.h"
#include "incoming/frmimportacion.h"
#include "incoming/registro.h"
#include "outgoing/detailexport.h"
#include "outgoing/frmmodexportacion.h"
#include "outgoing/registro.h"
#include "app/printing/engine.h"
#include "app/printing/preview.h"
#include "app/look/presentation.h"
#include "tests/app/sesion.h"
#include "tests/catalogs/ayuda.h"
#include "tests/discharges/empresa.h"
#include "tests/export/lectores.h"
#include "tests/discharges/usuario.h"
#include "tests/incoming/pantallas.h"

#include <QApplication>
#include <QAbstractButton>
#include <QScrollArea>
#include <QScreen>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QJsonArray>
#include <QJsonValue>
#include <QTimer>
#include <QTranslator>
#include <QToolButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTreeWidget>
#include <QScrollBar>
#include <QToolTip>
#include <QHeaderView>
#include <QHelpEvent>

#include <gtest/gtest.h>

#include <functional>


using wexa::test::capturar;
using wexa::test::clicFila;
using wexa::test::ConDialogo;
using wexa::test::Empresa;
using wexa::test::esperar;
using wexa::test::SesionPrueba;
using wexa::test::TestDatabase;
using wexa::test::Usuario;
using wexa::DBNavigator;
using wexa::TDetailExport1;
using wexa::TDetailImport;
using wexa::TfrmImportacion;
using wexa::TfrmModExportacion;

namespace camino {

// The cell of a grid's row under the column of that caption.
inline QString celda(wexa::DataGrid *grid, int fila, const QString &titulo)
{
    QAbstractItemModel *m = grid->tableView()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == titulo)
            return grid->cellText(fila, c);
    ADD_FAILURE() << "sin columna " << titulo.toStdString();
    return {};
}

// The column of a grid under that caption (-1 when none).
inline int columna(wexa::DataGrid *grid, const QString &titulo)
{
    QAbstractItemModel *m = grid->tableView()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == titulo)
            return c;
    ADD_FAILURE() << "sin columna " << titulo.toStdString();
    return -1;
}

// Whether the user can reach the control: scrolled into view inside its screen when the screen
// is larger than the window, then visible, enabled and inside the 1366 x 768 screen.
inline ::testing::AssertionResult alcanzable(QWidget *w)
{
    if (!w)
        return ::testing::AssertionFailure() << "sin control";
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(w);
    QApplication::processEvents();
    const QString nombre = w->objectName() + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className());
    if (!w->isVisible() || !w->isEnabled())
        return ::testing::AssertionFailure() << "no visible o inactivo: " << nombre.toStdString();
    const QRect pantalla = QApplication::primaryScreen()->availableGeometry();
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    if (!pantalla.contains(r.center()) || w->visibleRegion().isEmpty())
        return ::testing::AssertionFailure() << "fuera de la pantalla: " << nombre.toStdString();
    return ::testing::AssertionSuccess();
}

// A click on a control the user can reach.
inline void clic(QWidget *w, const QPoint &donde = {})
{
    ASSERT_TRUE(alcanzable(w));
    QApplication::setActiveWindow(w->window());
    QTest::mouseClick(w, Qt::LeftButton, {}, donde.isNull() ? w->rect().center() : donde);
    QApplication::processEvents();
}

inline void pulsar(QAbstractButton *b)
{
    clic(b);
}

// Typed into a box as the user types: a click in it, everything selected, the text, then Tab
// to leave it (a text area is left by the click on the next control).
inline void teclear(QWidget *w, const QString &texto)
{
    clic(w);
    QWidget *foco = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(foco, texto);
    if (!qobject_cast<QPlainTextEdit *>(foco))
        QTest::keyClick(foco, Qt::Key_Tab);
    QApplication::processEvents();
}

// An entry picked from a list as the user picks it: typed into an editable list (the entry
// whose text starts so, whole), else the list opened with a click, the start typed, Enter.
inline void elegirDeLista(QComboBox *c, const QString &inicio)
{
    ASSERT_NE(c, nullptr);
    const int i = c->findText(inicio, Qt::MatchStartsWith);
    ASSERT_GE(i, 0) << "sin '" << inicio.toStdString() << "' en " << c->objectName().toStdString();
    if (c->isEditable()) {
        teclear(c->lineEdit(), c->itemText(i));
        return;
    }
    clic(c);
    QWidget *lista = QApplication::activePopupWidget();
    QWidget *destino = lista && QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(c);
    QTest::keyClicks(destino, inicio);
    if (lista)
        QTest::keyClick(destino, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(c->currentIndex(), i) << c->objectName().toStdString() << ": " << c->currentText().toStdString();
}

// Typed into a grid cell: a double click opens its editor, then the text and Enter.
inline void enCelda(wexa::DataGrid *grid, int fila, int columna, const QString &texto)
{
    QTableView *vista = grid->tableView();
    const QModelIndex celda = vista->model()->index(fila, columna);
    vista->scrollTo(celda);
    ASSERT_TRUE(alcanzable(vista->viewport()));
    const QPoint centro = vista->visualRect(celda).center();
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, centro);
    QApplication::processEvents();
    QWidget *editor = nullptr;
    for (QWidget *w : vista->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && (qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w)))
            editor = w;
    ASSERT_NE(editor, nullptr) << "sin editor en " << fila << "," << columna;
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && !combo->isEditable()) {
        QTest::keyClicks(combo, texto);
    } else {
        QWidget *linea = combo ? static_cast<QWidget *>(combo->lineEdit()) : editor;
        QTest::keyClick(linea, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(linea, texto);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

// The key Insert on a grid, clicked first (its menu's "Agregar").
inline void insertarEn(wexa::DataGrid *grid)
{
    clic(grid->tableView()->viewport(), QPoint(20, 8));
    QTest::keyClick(grid->tableView(), Qt::Key_Insert);
}

inline void pulsar(DBNavigator *n, DBNavigator::Button boton)
{
    pulsar(n->button(boton));
}

// A tab clicked by its caption.
inline void pestana(QTabWidget *paginas, const QString &titulo)
{
    QTabBar *barra = paginas->tabBar();
    for (int i = 0; i < barra->count(); ++i)
        if (barra->tabText(i) == titulo) {
            ASSERT_TRUE(barra->isVisible() && !barra->visibleRegion().isEmpty());
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
            QApplication::processEvents();
            return;
        }
    ADD_FAILURE() << "sin pestaña " << titulo.toStdString();
}

// The row of a grid whose cell under `titulo` reads `texto` (-1 when none).
inline int fila(wexa::DataGrid *grid, const QString &titulo, const QString &texto)
{
    const int c = columna(grid, titulo);
    for (int r = 0; c >= 0 && r < grid->tableView()->model()->rowCount(); ++r)
        if (grid->cellText(r, c).trimmed() == texto)
            return r;
    ADD_FAILURE() << "sin fila " << texto.toStdString();
    return -1;
}

// A click on a grid's cell (a button cell reacts to it).
inline void clicCelda(wexa::DataGrid *grid, int fila, int columna)
{
    QTableView *vista = grid->tableView();
    const QModelIndex celda = vista->model()->index(fila, columna);
    vista->scrollTo(celda);
    ASSERT_TRUE(alcanzable(vista->viewport()));
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
}

// A click on a side-bar entry, scrolled into the side bar's view as the user scrolls it.
inline void clicEnMenu(QTreeWidget *menu, QTreeWidgetItem *item)
{
    // The tree lays out a group just opened later, on a display server later still.
    esperar([&] {
        menu->scrollToItem(item, QAbstractItemView::PositionAtCenter);
        return menu->viewport()->rect().contains(menu->visualItemRect(item).center());
    }, 2000);
    ASSERT_TRUE(alcanzable(menu->viewport()));
    ASSERT_TRUE(item->flags() & Qt::ItemIsEnabled) << item->text(0).toStdString();
    const QPoint centro = menu->visualItemRect(item).center();
    ASSERT_TRUE(menu->viewport()->rect().contains(centro)) << item->text(0).toStdString() << " " << centro.y() << " de "
        << menu->viewport()->height() << (item->parent() && !item->parent()->isExpanded() ? " grupo cerrado" : "")
        << " oculto " << item->isHidden() << " vbar " << menu->verticalScrollBar()->value() << "/" << menu->verticalScrollBar()->maximum();
    ASSERT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(menu->viewport()->mapToGlobal(centro)))
        << item->text(0).toStdString();
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, centro);
    QApplication::processEvents();
}

class CaminoPrincipal : public ::testing::Test {
protected:
    // The company's database under a unique name, or under `base`.
    explicit CaminoPrincipal(const QString &base = {}) : t(base) {}

    // What a new company has before its first declaration: a category, a broker, a supplier, a
    // customer, a warehouse, its own data.
    virtual void empresaInicial()
    {
        t.exec(QStringLiteral(
            "update categorias set dias_validos = 540 where categoria = 'I';"
            "insert into agentes (clave, patente, nombre) values ('AG1', '3456', 'AGENCIA DEL NORTE');"
            "insert into clientes (clave, nombre) values ('CLI-1', 'MOTORES DEL NORTE');"
            "insert into proveedores (clave, nombre, proveedorkey) values ('PROV-1', 'ACEROS DE TEXAS', 1);"
            "insert into almacen (almacenkey, almacen, descripcion) values (0, 'GENERAL', 'Almacen general');"
            "insert into datosgenerales (denominacion, rfc) values ('MAQUILADORA DEL NORTE', 'MNO010101AAA');"));
    }

    void SetUp() override
    {
        empresaInicial();
        // As the program starts: Qt's own dialogs in Spanish, reports previewed and printed.
        traduccion = InstalarTraduccionQt();
        wexa::InstallPrintOutputs();
        sesion = std::make_unique<SesionPrueba>(t);
        // As the program shows it, on the whole of a 1366 x 768 screen.
        sesion->principal().showMaximized();
        usuario.comoUsuario = true;
        RegistrarPantallasShell();
        RegistrarPantallasCatalogos();
        RegistrarPantallasEntradas();
        RegistrarPantallasSalidas();
        RegistrarPantallasDescargas();
    }

    void TearDown() override
    {
        sesion.reset();
        QCoreApplication::removeTranslator(traduccion);
        delete traduccion;
    }

    // A screen opened as the user opens it: its side-bar entry clicked, after a click on each
    // closed group above it.
    template <class T>
    T *abrir(const QString &entrada)
    {
        TfrmMain &m = sesion->principal();
        QTreeWidgetItem *item = m.ItemMenuLateral(entrada);
        if (!item) {
            ADD_FAILURE() << "sin entrada " << entrada.toStdString();
            return nullptr;
        }
        QList<QTreeWidgetItem *> grupos;
        for (QTreeWidgetItem *g = item->parent(); g; g = g->parent())
            grupos.prepend(g);
        for (QTreeWidgetItem *g : grupos)
            if (!g->isExpanded())
                clicEnMenu(m.MenuLateral, g);
        clicEnMenu(m.MenuLateral, item);
        auto *p = qobject_cast<T *>(m.frmClient.data());
        EXPECT_NE(p, nullptr) << entrada.toStdString() << " abrio " << m.claseActiva.toStdString();
        if (p)
            QApplication::setActiveWindow(&m);
        return p;
    }

    int porVencer()
    {
        auto *inicio = abrir<TfrmInicio>(QStringLiteral("Inicio"));
        EXPECT_NE(inicio, nullptr);
        if (!inicio)
            return -1;
        EXPECT_EQ(inicio->Label2->text(), QStringLiteral("Por vencer: %1").arg(inicio->porVencer()));
        capturar(inicio, inicio->porVencer() ? QStringLiteral("camino-inicio-antes") : QStringLiteral("camino-inicio-despues"));
        return inicio->porVencer();
    }

    // A material typed into a new row of its catalogue.
    void material(const QString &clave, const QString &nombre, const QString &fraccion, const QString &unidad)
    {
        auto *catalogo = abrir<TfrmCatalogoDACMateriales>(QStringLiteral("Materiales"));
        ASSERT_NE(catalogo, nullptr);
        wexa::DataGrid *grid = catalogo->cxGrid1;
        pulsar(catalogo->cxDBNavigator1, DBNavigator::Insert);
        const int nuevo = catalogo->qMaster.recNo();
        for (const auto &[titulo, texto] : {std::pair{"Fraccion arancelaria", fraccion},
                                            std::pair{"Descripcion del material", nombre},
                                            std::pair{"Unidad de medida de la TIGIE", unidad},
                                            std::pair{"Codigo MP Compañia", clave},
                                            std::pair{"Unidad de medida comercial", unidad}})
            enCelda(grid, nuevo, columna(grid, QString::fromUtf8(titulo)), texto);
        usuario.responder(QStringLiteral("Yes"));
        pulsar(catalogo->cxDBNavigator1, DBNavigator::Post);
        ASSERT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea guardar los cambios?")});
        capturar(catalogo, QStringLiteral("camino-materiales"));
    }

    // The product typed into a new row of its catalogue, then its bill of materials from "Ver
    // Estructura" on that row: a period from `inicio` picked in its grid, one line of `material`
    // through the line dialog.
    void producto(const QString &clave, const QString &nombre, const QString &fraccion, const QDate &inicio,
                  const QString &material, const QString &utilizada, const QString &merma, const QString &desperdicio)
    {
        auto *catalogo = abrir<TfrmCatProductos>(QStringLiteral("Productos"));
        ASSERT_NE(catalogo, nullptr);
        wexa::DataGrid *grid = catalogo->cxGrid1;
        pulsar(catalogo->cxDBNavigator1, DBNavigator::Insert);
        const int nuevo = catalogo->qCatalogo.recNo();
        for (const auto &[titulo, texto] : {std::pair{"Fraccion arancelaria", fraccion},
                                            std::pair{"Descripcion del producto", nombre},
                                            std::pair{"Clave de Identificacion", clave},
                                            std::pair{"Unidad de Medida", QStringLiteral("PZA")}})
            enCelda(grid, nuevo, columna(grid, QString::fromLatin1(titulo)), texto);
        usuario.responder(QStringLiteral("Yes"));
        pulsar(catalogo->cxDBNavigator1, DBNavigator::Post);
        ASSERT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea guardar los cambios?")});

        const int renglon = fila(grid, QStringLiteral("Clave de Identificacion"), clave);
        ASSERT_GE(renglon, 0);
        clicFila(grid, renglon);
        capturar(catalogo, QStringLiteral("camino-productos"));
        const int boton = columna(grid, QStringLiteral("Lista de Materiales"));
        ConDialogo<Tfrmstruct>([&] { clicCelda(grid, renglon, boton); }, [&](Tfrmstruct *s) {
            pulsar(s->NavegadorPeriodos, DBNavigator::Insert);
            enCelda(s->GridPeriodos, s->qStruct.recNo(), columna(s->GridPeriodos, QStringLiteral("Inicio de Vigencia")),
                    inicio.toString(QStringLiteral("dd/MM/yyyy")));
            pulsar(s->NavegadorPeriodos, DBNavigator::Post);
            ConDialogo<TfrmListaMaterial>([s] { pulsar(s->NavegadorLineas, DBNavigator::Insert); },
                                          [&](TfrmListaMaterial *d) {
                                              elegirDeLista(d->Material, material);
                                              teclear(d->CantidadUtilizada, utilizada);
                                              teclear(d->CantidadMermada, merma);
                                              teclear(d->CantidadDesperdiciada, desperdicio);
                                              pulsar(d->Aceptar);
                                          });
            capturar(s, QStringLiteral("camino-estructura"));
            EXPECT_EQ(s->GridLineas->model()->rowCount(), 1);
            s->close();
        });
        EXPECT_EQ(grid->cellText(fila(grid, QStringLiteral("Clave de Identificacion"), clave),
                                 columna(grid, QStringLiteral("Tiene Boom?"))).trimmed(),
                  QStringLiteral("SI"));
    }

    // An export of `cantidad` pieces of `producto` from the side bar: its header, its discharge
    // asked for on "Rectificaciones", its line through the line dialog.
    void exportacion(const QString &documento, const QDate &fecha, const QString &producto, const QString &cantidad,
                     const QString &pesos)
    {
        auto *f = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
        ASSERT_NE(f, nullptr);
        pulsar(f->navEncabezado, DBNavigator::Insert);
        elegirDeLista(f->cbTipoOperacion, QStringLiteral("Exportacion Directa"));
        elegirDeLista(f->cbAduana, QStringLiteral("240"));
        elegirDeLista(f->lcAgente, QStringLiteral("3456"));
        teclear(f->edTC, QStringLiteral("20"));
        teclear(f->edDocumento, documento);
        elegirDeLista(f->cbClavePedimento, QStringLiteral("RT"));
        elegirDeLista(f->lcCliente, QStringLiteral("CLI-1"));
        elegirDeLista(f->cbPais, QStringLiteral("USA"));
        // The date typed without separators.
        teclear(f->edFecha, fecha.toString(QStringLiteral("ddMMyyyy")));
        auto *descarga = f->findChild<wexa::DBComboBox *>(QStringLiteral("Descarga"));
        ASSERT_NE(descarga, nullptr);
        pestana(f->pestanas, QStringLiteral("Rectificaciones"));
        elegirDeLista(descarga, QStringLiteral("SI"));
        pulsar(f->BitBtn1);
        ASSERT_TRUE(usuario.tomar().isEmpty());

        ConDialogo<TDetailExport1>([f] { insertarEn(f->DBGridlist); }, [&](TDetailExport1 *d) {
            teclear(d->edClave, producto);
            teclear(d->findChild<wexa::DBEdit *>(QStringLiteral("partida")), QStringLiteral("1"));
            teclear(d->edCantidad, cantidad);
            teclear(d->edPesos, pesos);
            pulsar(d->btnPesos);
            teclear(d->findChild<wexa::DBEdit *>(QStringLiteral("Factura")), QStringLiteral("F-100"));
            capturar(d, QStringLiteral("camino-partida-salida"));
            pulsar(d->Aceptar);
        });
        ASSERT_TRUE(usuario.tomar().isEmpty());
        capturar(f, QStringLiteral("camino-exportacion"));
    }

    TestDatabase t;
    Empresa e{t};
    Usuario usuario;
    std::unique_ptr<SesionPrueba> sesion;
    QTranslator *traduccion = nullptr;
};

} // namespace camino
