// The main road on a fresh company, only through the screens a user works with: an import
// declaration with its line and its material, a product with its bill of materials, an export of
// the product with its line, the batch discharge from its dialog, then what the discharge left:
// the export's discharges naming the import line, the line's balance, and the start screen's
// count of declarations about to expire.
#include "app/home/inicio.h"
#include "app/shell/mainfrm.h"
#include "app/shell/screenregistry.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/altarapida.h"
#include "catalogs/estructuras.h"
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
#include "tests/app/sesion.h"
#include "tests/catalogs/ayuda.h"
#include "tests/discharges/empresa.h"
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

#include <gtest/gtest.h>

using wexa::test::capturar;
using wexa::test::clicFila;
using wexa::test::ConDialogo;
using wexa::test::elegir;
using wexa::test::Empresa;
using wexa::test::esperar;
using wexa::test::Escribir;
using wexa::test::Salir;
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

// A click as the user gives it: the control scrolled into view inside its screen when the screen
// is larger than the window, then checked visible and inside the 1366 x 768 screen, then clicked.
void pulsar(QAbstractButton *b)
{
    ASSERT_NE(b, nullptr);
    for (QWidget *p = b->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(b))
            area->ensureWidgetVisible(b);
    QApplication::processEvents();
    const QRect pantalla = QApplication::primaryScreen()->availableGeometry();
    const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString() << " " << b->objectName().toStdString();
    ASSERT_TRUE(pantalla.contains(r.center()) && !b->visibleRegion().isEmpty())
        << "fuera de la pantalla: " << b->text().toStdString() << " " << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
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
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
}

// A date typed into a grid cell's editor as dd/MM/yyyy, confirmed with Enter.
void fechaEnCelda(wexa::DataGrid *grid, int fila, int columna, const QDate &fecha)
{
    QTableView *vista = grid->tableView();
    const QModelIndex celda = vista->model()->index(fila, columna);
    vista->setCurrentIndex(celda);
    vista->edit(celda);
    QLineEdit *editor = nullptr;
    for (auto *w : vista->viewport()->findChildren<QLineEdit *>())
        if (w->isVisible())
            editor = w;
    ASSERT_NE(editor, nullptr) << "sin editor de fecha en " << fila << "," << columna;
    editor->selectAll();
    QTest::keyClicks(editor, fecha.toString(QStringLiteral("dd/MM/yyyy")));
    QTest::keyClick(editor, Qt::Key_Return);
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
        sesion = std::make_unique<SesionPrueba>(t);
        // As the program shows it, on the whole of a 1366 x 768 screen.
        sesion->principal().showMaximized();
        RegistrarPantallasShell();
        RegistrarPantallasCatalogos();
        RegistrarPantallasEntradas();
        RegistrarPantallasSalidas();
        RegistrarPantallasDescargas();
    }

    void TearDown() override { sesion.reset(); }

    template <class T>
    T *abrir(const QString &entrada)
    {
        sesion->principal().Outlook1ItemClick(entrada);
        auto *p = qobject_cast<T *>(sesion->principal().frmClient.data());
        if (p)
            QApplication::setActiveWindow(&sesion->principal());
        return p;
    }

    static void elegirTexto(QComboBox *c, const QString &texto)
    {
        const int i = c->findText(texto, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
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
            prueba::teclear(grid, nuevo, columna(grid, QString::fromLatin1(titulo)), texto, false);
        usuario.responder(QStringLiteral("Yes"));
        pulsar(catalogo->cxDBNavigator1, DBNavigator::Post);
        ASSERT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea guardar los cambios?")});

        const int renglon = fila(grid, QStringLiteral("Clave de Identificacion"), clave);
        ASSERT_GE(renglon, 0);
        clicFila(grid, renglon);
        const int boton = columna(grid, QStringLiteral("Lista de Materiales"));
        ConDialogo<Tfrmstruct>([&] { clicCelda(grid, renglon, boton); }, [&](Tfrmstruct *s) {
            pulsar(s->NavegadorPeriodos, DBNavigator::Insert);
            fechaEnCelda(s->GridPeriodos, s->qStruct.recNo(), columna(s->GridPeriodos, QStringLiteral("Inicio de Vigencia")),
                         inicio);
            pulsar(s->NavegadorPeriodos, DBNavigator::Post);
            ConDialogo<TfrmListaMaterial>([s] { pulsar(s->NavegadorLineas, DBNavigator::Insert); },
                                          [&](TfrmListaMaterial *d) {
                                              EXPECT_TRUE(elegir(d->Material, material)) << material.toStdString();
                                              Escribir(d->CantidadUtilizada, utilizada);
                                              Escribir(d->CantidadMermada, merma);
                                              Escribir(d->CantidadDesperdiciada, desperdicio);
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
        elegirTexto(f->cbTipoOperacion, QStringLiteral("Exportacion Directa"));
        elegirTexto(f->cbAduana, QStringLiteral("240"));
        elegirTexto(f->lcAgente, QStringLiteral("3456"));
        Salir(f->lcAgente);
        Salir(f->edTC);
        Escribir(f->edDocumento, documento);
        elegirTexto(f->cbClavePedimento, QStringLiteral("RT"));
        elegirTexto(f->lcCliente, QStringLiteral("CLI-1"));
        elegirTexto(f->cbPais, QStringLiteral("USA"));
        f->edFecha->setDate(fecha);
        Escribir(f->edTC, QStringLiteral("20"));
        auto *descarga = f->findChild<wexa::DBComboBox *>(QStringLiteral("Descarga"));
        ASSERT_NE(descarga, nullptr);
        f->pestanas->setCurrentWidget(descarga->parentWidget());
        elegirTexto(descarga, QStringLiteral("SI"));
        pulsar(f->BitBtn1);
        ASSERT_TRUE(usuario.tomar().isEmpty());

        ConDialogo<TDetailExport1>([f] { f->mnuAgregar->trigger(); }, [&](TDetailExport1 *d) {
            Escribir(d->edClave, producto);
            Escribir(d->findChild<wexa::DBEdit *>(QStringLiteral("partida")), QStringLiteral("1"));
            Escribir(d->edCantidad, cantidad);
            Escribir(d->edPesos, pesos);
            Salir(d->edDolares);
            pulsar(d->btnPesos);
            Escribir(d->findChild<wexa::DBEdit *>(QStringLiteral("Factura")), QStringLiteral("F-100"));
            pulsar(d->Aceptar);
        });
        ASSERT_TRUE(usuario.tomar().isEmpty());
        capturar(f, QStringLiteral("camino-exportacion"));
    }

    TestDatabase t;
    Empresa e{t};
    Usuario usuario;
    std::unique_ptr<SesionPrueba> sesion;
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

    // The import declaration from the side bar: its header ...
    TfrmImportacion *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(imp, nullptr);
    pulsar(imp->navEncabezado, wexa::DBNavigator::Insert);
    elegirTexto(imp->lcPatente, QStringLiteral("3456"));
    elegirTexto(imp->cbAduana, QStringLiteral("240"));
    elegirTexto(imp->lcProveedor, QStringLiteral("PROV-1"));
    elegirTexto(imp->cbClavePedimento, QStringLiteral("IN"));
    Salir(imp->lcPatente);
    Salir(imp->edTC);
    Escribir(imp->edNumero, numero);
    Escribir(imp->edTC, QStringLiteral("18.25"));
    imp->findChild<wexa::DBDateEdit *>(QStringLiteral("Fecha"))->setDate(importada);
    pulsar(imp->BitBtn1);
    ASSERT_TRUE(usuario.tomar().isEmpty());

    // ... and its line, whose material is added from the line dialog.
    ConDialogo<TDetailImport>([imp] { imp->mnuAgregar->trigger(); }, [&](TDetailImport *d) {
        QPushButton *nuevo = nullptr;
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Nuevo Articulo"))
                nuevo = b;
        ASSERT_NE(nuevo, nullptr);
        ConDialogo<TAltaArticulo>([&] { pulsar(nuevo); }, [](TAltaArticulo *alta) {
            alta->cxDBTextEdit1->setText(QStringLiteral("LAMINA-3MM"));
            alta->cxDBTextEdit2->setPlainText(QStringLiteral("LAMINA DE ACERO 3MM"));
            alta->cxDBTextEdit3->setText(QStringLiteral("72085101"));
            alta->RxDBComboBox2->setCurrentText(QStringLiteral("KG"));
            alta->BFC_DBComboBox2->setCurrentText(QStringLiteral("KG"));
            pulsar(alta->Aceptar);
        });
        Escribir(d->edCantidad, QStringLiteral("100"));
        Salir(d->edDolares);
        Escribir(d->edDolares, QStringLiteral("250"));
        Salir(d->edComercial);
        pulsar(d->btnDolares);
        d->findChild<wexa::DBDateEdit *>(QStringLiteral("FechaFactura"))->setDate(importada);
        Escribir(d->findChild<wexa::DBEdit *>(QStringLiteral("Factura")), QStringLiteral("INV-2201"));
        pulsar(d->Aceptar);
    });
    ASSERT_TRUE(usuario.tomar().isEmpty());
    capturar(imp, QStringLiteral("camino-importacion"));
    ASSERT_EQ(e.filas(QStringLiteral("select trim(i.numero_ped), p.clave, p.cantidad, p.saldo from partidas p"
                                     " join importaciones i on i.ipedimentokey = p.importacionlink")),
              numero + QStringLiteral("|LAMINA-3MM|100.0000|100.0000"));
    const qint64 partida = e.valor(QStringLiteral("select partidakey from partidas")).toLongLong();

    // Its goods expire within two months: the start screen counts the declaration.
    EXPECT_EQ(porVencer(), 1);

    // The product with its bill of materials (per piece 2 kg incorporated, 0.1 shrinkage, 0.4
    // waste) from the day of the import, and an export of 40 pieces: 100 kg, the whole line.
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
        lote->cxFechaDescarga->setDate(hoy);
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

    // The export's discharges name the import line with what each part took.
    ASSERT_TRUE(elegir(descargas->cbSalidas, documento));
    pulsar(descargas->Buscar);
    clicFila(descargas->GridPsalidas, 0);
    ASSERT_EQ(descargas->GridDescargas->model()->rowCount(), 1);
    capturar(descargas, QStringLiteral("camino-descargas"));
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Doc. Importacion")), numero);
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Clave Art. Importacion")), QStringLiteral("LAMINA-3MM"));
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Cantidad utilizada")), QStringLiteral("80.0000"));
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Merma")), QStringLiteral("4.0000"));
    EXPECT_EQ(celda(descargas->GridDescargas, 0, QStringLiteral("Desperdicio")), QStringLiteral("16.0000"));
    EXPECT_EQ(e.filas(QStringLiteral("select pentradalink, cantutil, merma, desperdicio from descarga")),
              QStringLiteral("%1|80.0000|4.0000|16.0000").arg(partida));

    // The analysis of the last discharge finds nothing missing.
    auto *analisis = abrir<TfrmTrazoCompleto>(QStringLiteral("Analisis Descarga"));
    ASSERT_NE(analisis, nullptr);
    pulsar(analisis->botonGenerar);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Reporte generado")});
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
    QFile xlsx(libro);
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_EQ(xlsx.read(2), QByteArray("PK"));
    usuario.tomar();

    // The line's balance is lower by exactly that; nothing is left to expire.
    EXPECT_EQ(e.valor(QStringLiteral("select saldo from partidas")).toString(), QStringLiteral("0.0000"));
    EXPECT_EQ(porVencer(), 0);
    EXPECT_TRUE(usuario.tomar().isEmpty());
}
