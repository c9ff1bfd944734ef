// The main road on a fresh company on a 1366 x 768 screen, only through key presses and clicks
// on controls first seen visible and inside the screen, each screen opened from its side-bar
// entry: a material of the catalogue, an import declaration with two lines (one of a material
// added from the line dialog, one of the catalogue's picked from its list and read again with
// F2), a product with its bill of materials, an export of the product with its line, the batch
// discharge from its dialog, then what the discharge left: the export's discharges naming the
// import line, printed to PDF through the preview and the print dialog, the lines' balances, the
// analysis and its workbook, and the start screen's count of declarations about to expire.
// Dates are typed with and without separators; an impossible one is refused with its message.
#include "app/home/inicio.h"
#include "app/shell/mainfrm.h"
#include "app/shell/screenregistry.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/altarapida.h"
#include "app/forms/selectores.h"
#include "catalogs/estructuras.h"
#include "catalogs/materiales.h"
#include "catalogs/productos.h"
#include "catalogs/registro.h"
#include "discharges/frmdescargas.h"
#include "discharges/frmdescargatodos.h"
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

namespace {

// The cell of a grid's row under the column of that caption.
QString celda(wexa::DataGrid *grid, int fila, const QString &titulo)
{
    QAbstractItemModel *m = grid->tableView()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == titulo)
            return grid->cellText(fila, c);
    ADD_FAILURE() << "sin columna " << titulo.toStdString();
    return {};
}

// The column of a grid under that caption (-1 when none).
int columna(wexa::DataGrid *grid, const QString &titulo)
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
::testing::AssertionResult alcanzable(QWidget *w)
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
void clic(QWidget *w, const QPoint &donde = {})
{
    ASSERT_TRUE(alcanzable(w));
    QApplication::setActiveWindow(w->window());
    QTest::mouseClick(w, Qt::LeftButton, {}, donde.isNull() ? w->rect().center() : donde);
    QApplication::processEvents();
}

void pulsar(QAbstractButton *b)
{
    clic(b);
}

// Typed into a box as the user types: a click in it, everything selected, the text, then Tab
// to leave it (a text area is left by the click on the next control).
void teclear(QWidget *w, const QString &texto)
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
void elegirDeLista(QComboBox *c, const QString &inicio)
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
void enCelda(wexa::DataGrid *grid, int fila, int columna, const QString &texto)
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
void insertarEn(wexa::DataGrid *grid)
{
    clic(grid->tableView()->viewport(), QPoint(20, 8));
    QTest::keyClick(grid->tableView(), Qt::Key_Insert);
}

void pulsar(DBNavigator *n, DBNavigator::Button boton)
{
    pulsar(n->button(boton));
}

// A tab clicked by its caption.
void pestana(QTabWidget *paginas, const QString &titulo)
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
int fila(wexa::DataGrid *grid, const QString &titulo, const QString &texto)
{
    const int c = columna(grid, titulo);
    for (int r = 0; c >= 0 && r < grid->tableView()->model()->rowCount(); ++r)
        if (grid->cellText(r, c).trimmed() == texto)
            return r;
    ADD_FAILURE() << "sin fila " << texto.toStdString();
    return -1;
}

// A click on a grid's cell (a button cell reacts to it).
void clicCelda(wexa::DataGrid *grid, int fila, int columna)
{
    QTableView *vista = grid->tableView();
    const QModelIndex celda = vista->model()->index(fila, columna);
    vista->scrollTo(celda);
    ASSERT_TRUE(alcanzable(vista->viewport()));
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
}

// A click on a side-bar entry, scrolled into the side bar's view as the user scrolls it.
void clicEnMenu(QTreeWidget *menu, QTreeWidgetItem *item)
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
    void SetUp() override
    {
        // What a new company has before its first declaration: a category, a broker, a
        // supplier, a customer, a warehouse, its own data.
        t.exec(QStringLiteral(
            "update categorias set dias_validos = 540 where categoria = 'I';"
            "insert into agentes (clave, patente, nombre) values ('AG1', '3456', 'AGENCIA DEL NORTE');"
            "insert into clientes (clave, nombre) values ('CLI-1', 'MOTORES DEL NORTE');"
            "insert into proveedores (clave, nombre, proveedorkey) values ('PROV-1', 'ACEROS DE TEXAS', 1);"
            "insert into almacen (almacenkey, almacen, descripcion) values (0, 'GENERAL', 'Almacen general');"
            "insert into datosgenerales (denominacion, rfc) values ('MAQUILADORA DEL NORTE', 'MNO010101AAA');"));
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

} // namespace

TEST_F(CaminoPrincipal, FromTheFirstMaterialToTheDischargeOfItsExport)
{
    // Dated from today: the goods entered 17 months ago stay 18, so they expire within two months.
    const QDate hoy = QDate::currentDate();
    const QDate importada = hoy.addMonths(-17);
    const QDate exportada = hoy.addMonths(-1);
    const QString numero = QStringLiteral("240-3456-4000001");
    const QString documento = QStringLiteral("240-3456-5000001");
    const auto dma = [](const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };

    // A material of the catalogue, before any declaration names it.
    material(QStringLiteral("SOLERA-6MM"), QStringLiteral("SOLERA DE ACERO 6MM"), QStringLiteral("72085101"),
             QStringLiteral("KG"));

    // The import declaration from the side bar: its header ...
    TfrmImportacion *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(imp, nullptr);
    pulsar(imp->navEncabezado, wexa::DBNavigator::Insert);
    elegirDeLista(imp->lcPatente, QStringLiteral("3456"));
    elegirDeLista(imp->cbAduana, QStringLiteral("240"));
    elegirDeLista(imp->lcProveedor, QStringLiteral("PROV-1"));
    elegirDeLista(imp->cbClavePedimento, QStringLiteral("IN"));
    teclear(imp->edNumero, numero);
    teclear(imp->edTC, QStringLiteral("18.25"));
    // An impossible date is refused with its message; the right one is then taken.
    auto *fecha = imp->findChild<wexa::DBDateEdit *>(QStringLiteral("Fecha"));
    teclear(fecha, QStringLiteral("31/02/2026"));
    const QStringList refusal = usuario.tomar();
    ASSERT_EQ(refusal.size(), 1) << refusal.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(refusal.first(), QStringLiteral("'31/02/2026' no es un valor valido para el campo Fecha de pago"));
    teclear(fecha, dma(importada));
    EXPECT_EQ(fecha->date(), importada);
    pulsar(imp->BitBtn1);
    ASSERT_TRUE(usuario.tomar().isEmpty());

    // ... and its two lines through the line dialog: the first of a material added from it, the
    // second of the catalogue's, picked from its list.
    const auto boton = [](QWidget *d, const QString &texto) {
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == texto)
                return b;
        ADD_FAILURE() << "sin boton " << texto.toStdString();
        return static_cast<QPushButton *>(nullptr);
    };
    const auto linea = [&](const std::function<void(TDetailImport *)> &articulo, const QString &cantidad,
                           const QString &dolares, const QString &fechaFactura, const QString &factura) {
        ConDialogo<TDetailImport>([imp] { insertarEn(imp->DBGridlist); }, [&](TDetailImport *d) {
            articulo(d);
            teclear(d->edCantidad, cantidad);
            teclear(d->edDolares, dolares);
            pulsar(d->btnDolares);
            teclear(d->findChild<wexa::DBDateEdit *>(QStringLiteral("FechaFactura")), fechaFactura);
            teclear(d->findChild<wexa::DBEdit *>(QStringLiteral("Factura")), factura);
            capturar(d, QStringLiteral("camino-partida-") + factura);
            pulsar(d->Aceptar);
            if (d->isVisible()) {
                ADD_FAILURE() << "la partida no se acepto: " << usuario.textos().join(QLatin1Char('|')).toStdString();
                pulsar(d->Cancelar);
            }
        });
        ASSERT_TRUE(usuario.tomar().isEmpty());
    };
    const auto nuevoArticulo = [&](const QString &clave, const QString &nombre) {
        return [&, clave, nombre](TDetailImport *d) {
            ConDialogo<TAltaArticulo>([&] { pulsar(boton(d, QStringLiteral("Nuevo Articulo"))); }, [&](TAltaArticulo *alta) {
                teclear(alta->cxDBTextEdit1, clave);
                teclear(alta->cxDBTextEdit2, nombre);
                teclear(alta->cxDBTextEdit3, QStringLiteral("72085101"));
                elegirDeLista(alta->RxDBComboBox2, QStringLiteral("KG"));
                elegirDeLista(alta->BFC_DBComboBox2, QStringLiteral("KG"));
                pulsar(alta->Aceptar);
            });
        };
    };
    // The catalogue's material: its code typed into the list's "Localizar:", its row clicked,
    // Enter. Typing its code again empties the description; F2 reads it back.
    const auto delCatalogo = [&](const QString &clave, const QString &nombre) {
        return [&, clave, nombre](TDetailImport *d) {
            auto *descripcion = d->findChild<wexa::DBEdit *>(QStringLiteral("Descripcion"));
            ASSERT_NE(descripcion, nullptr);
            ConDialogo<TRawMaterials>([&] { pulsar(boton(d, QStringLiteral("Buscar Articulo"))); }, [&](TRawMaterials *m) {
                clic(m->Localizar->lineEdit());
                QTest::keyClicks(m->Localizar->lineEdit(), clave.left(4));
                QTest::keyClick(m->Localizar->lineEdit(), Qt::Key_Return);
                ASSERT_TRUE(m->isVisible()) << "Enter en Localizar: cerro la lista";
                const int renglon = fila(m->cxGrid1, QStringLiteral("Clave"), clave);
                ASSERT_EQ(m->Query1.recNo(), renglon);
                capturar(m, QStringLiteral("camino-materiales-lista"));
                clicFila(m->cxGrid1, renglon);
                QTest::keyClick(m->cxGrid1->tableView(), Qt::Key_Return);
                if (m->isVisible()) {
                    ADD_FAILURE() << "Enter no eligio el material";
                    pulsar(m->Aceptar);
                }
            });
            EXPECT_EQ(d->edClave->text(), clave);
            EXPECT_EQ(descripcion->text(), nombre);
            clic(d->edClave);
            QTest::keyClick(d->edClave, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d->edClave, clave);
            EXPECT_EQ(descripcion->text(), QString());
            QTest::keyClick(d->edClave, Qt::Key_F2);
            EXPECT_EQ(descripcion->text(), nombre);
        };
    };
    // Invoice dates typed without separators and with them.
    linea(nuevoArticulo(QStringLiteral("LAMINA-3MM"), QStringLiteral("LAMINA DE ACERO 3MM")), QStringLiteral("100"),
          QStringLiteral("250"), QStringLiteral("15112026"), QStringLiteral("INV-2201"));
    linea(delCatalogo(QStringLiteral("SOLERA-6MM"), QStringLiteral("SOLERA DE ACERO 6MM")), QStringLiteral("50"),
          QStringLiteral("125"), QStringLiteral("15/11/2026"), QStringLiteral("INV-2202"));
    capturar(imp, QStringLiteral("camino-importacion"));
    ASSERT_EQ(e.filas(QStringLiteral("select trim(i.numero_ped), i.fecha::date, p.clave, p.cantidad, p.saldo, p.fechafactura::date"
                                     " from partidas p join importaciones i on i.ipedimentokey = p.importacionlink"
                                     " order by p.factura")),
              QStringLiteral("%1|%2|LAMINA-3MM|100.0000|100.0000|2026-11-15\n%1|%2|SOLERA-6MM|50.0000|50.0000|2026-11-15")
                  .arg(numero, importada.toString(Qt::ISODate)));
    const QStringList partidas = e.filas(QStringLiteral("select partidakey from partidas order by factura")).split(QLatin1Char('\n'));
    ASSERT_EQ(partidas.size(), 2);

    // Its goods expire within two months: the start screen counts the declaration.
    EXPECT_EQ(porVencer(), 1);

    // The product with its bill of materials (per piece 2 kg incorporated, 0.1 shrinkage, 0.4
    // waste) from the day of the import, and an export of 40 pieces: 100 kg, the whole first line.
    producto(QStringLiteral("ESTRUCTURA-100"), QStringLiteral("ESTRUCTURA METALICA"), QStringLiteral("73089099"), importada,
             QStringLiteral("LAMINA-3MM"), QStringLiteral("2"), QStringLiteral("0.1"), QStringLiteral("0.4"));
    ASSERT_TRUE(usuario.tomar().isEmpty());
    exportacion(documento, exportada, QStringLiteral("ESTRUCTURA-100"), QStringLiteral("40"), QStringLiteral("20000"));
    ASSERT_EQ(e.filas(QStringLiteral("select trim(s.documento), s.descarga, s.fecha::date, ps.clave, ps.cantidad,"
                                     " ps.val_dolares from salidas s join psalidas ps on ps.salidalink = s.salidakey")),
              QStringLiteral("%1|SI|%2|ESTRUCTURA-100|40.0000|1000.0000").arg(documento, exportada.toString(Qt::ISODate)));

    // The batch discharge from its dialog, opened on the manual discharge screen.
    TfrmDescargas *descargas = abrir<TfrmDescargas>(QStringLiteral("Descargos"));
    ASSERT_NE(descargas, nullptr);
    QString final;
    usuario.otraVentana = [&](QDialog *d) {
        auto *lote = qobject_cast<TfrmDescargaTodos *>(d);
        if (!lote || !lote->IniciarDescarga->isEnabled() || !final.isEmpty())
            return false;
        teclear(lote->cxFechaDescarga, dma(hoy));
        pulsar(lote->IniciarDescarga);
        esperar([&] { return !lote->enCurso(); });
        pestana(lote->Paginas, QStringLiteral("Status"));
        pulsar(lote->VerStatus);
        for (int r = 0; r < lote->GridStatus->model()->rowCount(); ++r)
            if (lote->GridStatus->cellText(r, 0) == QStringLiteral("ESTADO_DESCARGA_"))
                final = lote->GridStatus->cellText(r, 1);
        capturar(lote, QStringLiteral("camino-lote"));
        pestana(lote->Paginas, QStringLiteral("Errores"));
        pulsar(lote->VerErrores);
        EXPECT_EQ(lote->GridErrores->model()->rowCount(), 0);
        lote->close();
        return true;
    };
    // Its button is on the tab "Por Estructura.", clicked first.
    pestana(descargas->Paginas, QStringLiteral("Por Estructura."));
    pulsar(descargas->DescargaTodo);
    usuario.otraVentana = {};
    EXPECT_EQ(final, QStringLiteral("PROCESO FINALIZADO"));
    EXPECT_TRUE(usuario.tomar().isEmpty());

    // The export's discharges name the import line of its material with what each part took.
    elegirDeLista(descargas->cbSalidas, documento);
    pulsar(descargas->Buscar);
    clicFila(descargas->GridPsalidas, 0);
    ASSERT_EQ(descargas->GridDescargas->model()->rowCount(), 1);
    capturar(descargas, QStringLiteral("camino-descargas"));
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Doc. Importacion")), numero);
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Clave Art. Importacion")), QStringLiteral("LAMINA-3MM"));
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Cantidad utilizada")), QStringLiteral("80.0000"));
    EXPECT_EQ(e.filas(QStringLiteral("select pentradalink, cantutil, merma, desperdicio from descarga")),
              QStringLiteral("%1|80.0000|4.0000|16.0000").arg(partidas.at(0)));

    // The discharge of the document printed from "Imprimir descarga" as the user prints it to a
    // PDF file: its preview's print button, in the print dialog the printer "Print to File (PDF)"
    // and the file's name, then its print button.
    QTemporaryDir pdfs;
    const QString pdf = QDir(pdfs.path()).filePath(QStringLiteral("descarga.pdf"));
    bool vista = false;
    bool dialogo = false;
    usuario.otraVentana = [&](QDialog *d) {
        if (auto *previa = qobject_cast<QPrintPreviewDialog *>(d); previa && !vista) {
            vista = true;
            capturar(previa, QStringLiteral("camino-vista-previa"));
            // Large enough to read, inside the screen.
            const QRect area = QApplication::primaryScreen()->availableGeometry();
            EXPECT_TRUE(area.contains(previa->frameGeometry()));
            EXPECT_GE(previa->height(), area.height() * 3 / 4);
            QAbstractButton *imprimir = nullptr;
            for (QToolButton *b : previa->findChildren<QToolButton *>())
                if (b->defaultAction() && b->defaultAction()->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
                    imprimir = b;
            EXPECT_NE(imprimir, nullptr);
            // Clicked from a timer of its own: the print dialog it opens is answered meanwhile.
            if (imprimir)
                QTimer::singleShot(0, previa, [imprimir] { clic(imprimir); });
            else
                previa->reject();
            return true;
        }
        if (auto *impresion = qobject_cast<QPrintDialog *>(d); impresion && !dialogo) {
            dialogo = true;
            auto *impresoras = impresion->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *archivo = impresion->findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *botones = impresion->findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
            EXPECT_TRUE(impresoras && archivo && botones);
            if (!impresoras || !archivo || !botones) {
                impresion->reject();
                return true;
            }
            elegirDeLista(impresoras, QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
            teclear(archivo, pdf);
            capturar(impresion, QStringLiteral("camino-impresion"));
            pulsar(botones->button(QDialogButtonBox::Ok));
            return true;
        }
        return false;
    };
    pulsar(descargas->ImprimirDescarga);
    usuario.otraVentana = {};
    EXPECT_TRUE(vista && dialogo);
    QFile archivoPdf(pdf);
    ASSERT_TRUE(archivoPdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(archivoPdf.read(5), QByteArray("%PDF-"));
    QProcess lector;
    lector.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(lector.waitForFinished(30000));
    const QString impreso = QString::fromUtf8(lector.readAllStandardOutput());
    EXPECT_TRUE(impreso.contains(documento) && impreso.contains(numero) && impreso.contains(QStringLiteral("LAMINA-3MM")))
        << impreso.toStdString();
    EXPECT_TRUE(usuario.tomar().isEmpty());

    // The analysis of the last discharge finds nothing missing.
    auto *analisis = abrir<TfrmTrazoCompleto>(QStringLiteral("Analisis Descarga"));
    ASSERT_NE(analisis, nullptr);
    pulsar(analisis->botonGenerar);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Reporte generado")});
    capturar(analisis, QStringLiteral("camino-analisis"));
    ASSERT_EQ(analisis->qInforme.recordCount(), 1);
    EXPECT_EQ(analisis->qInforme.field(QStringLiteral("Clave_Descargado")).asString(), QStringLiteral("LAMINA-3MM"));
    EXPECT_EQ(analisis->qInforme.field(QStringLiteral("descargo")).asFloat(), 100.0);
    EXPECT_EQ(analisis->qInforme.field(QStringLiteral("falto")).asFloat(), 0.0);
    // ... and goes to a workbook from its "Exportar", named in the save dialog.
    QTemporaryDir carpeta;
    const QString libro = carpeta.filePath(QStringLiteral("analisis.xlsx"));
    usuario.guardarComo(libro);
    pulsar(analisis->Exportar);
    EXPECT_TRUE(esperar([&] { return QFileInfo(libro).size() > 0; }));
    // The workbook as another program reads it: the company's name above the analysed material.
    QStringList celdas;
    for (const QJsonValue &f : wexa::test::LeerConOpenpyxl(libro, 40).value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                   .value(QStringLiteral("primeras")).toArray())
        for (const QJsonValue &c : f.toArray())
            celdas << c.toVariant().toString().trimmed();
    const qsizetype empresa = celdas.indexOf(QStringLiteral("MAQUILADORA DEL NORTE"));
    EXPECT_GE(empresa, 0) << celdas.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(celdas.indexOf(QStringLiteral("LAMINA-3MM")), empresa) << celdas.join(QLatin1Char('|')).toStdString();
    usuario.tomar();

    // The first line's balance is lower by exactly that; the second still expires.
    EXPECT_EQ(e.filas(QStringLiteral("select saldo from partidas order by factura")), QStringLiteral("0.0000\n50.0000"));
    EXPECT_EQ(porVencer(), 1);
    EXPECT_TRUE(usuario.tomar().isEmpty());
}
