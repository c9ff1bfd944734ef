// The interface load screens as a user drives them: opened from the dispatcher in a 1366x768
// main window, a workbook loaded through the import wizard, the merge, the error list and its
// export read back; and the clearing of the declarations inside an open transaction.
#include "app/data/connection.h"
#include "app/export/exportargrid.h"
#include "app/export/hojacalculo.h"
#include "app/export/libroexcel.h"
#include "app/forms/errores.h"
#include "app/shell/screenregistry.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/messages.h"
#include "app/wizard/asistentecargadlg.h"
#include "authority/cargasinterfaz.h"
#include "authority/ctmfacturas.h"
#include "authority/registro.h"
#include "tests/app/sesion.h"
#include "tests/support/printers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using wexa::DataGrid;

namespace {

// The user at the modal dialogs: picks the workbook in the wizard's open dialog, loads it, closes
// the wizard; names the export in the save dialog; answers every message with OK (keeping its
// text); reads and exports the list of the bill-of-materials error dialog.
class Usuario {
public:
    // Path the open dialog is given. A test sets it before pressing the command, because the press
    // does not return until the modal dialogs it opens have been answered.
    QString libro;
    QString exportacion;
    // Texts from three sources in order of arrival: message dialogs, the error message form, and
    // the error handler that SetUp installs. Tests clear the list before a command, so an equality
    // check covers what that command said and nothing earlier.
    QStringList mensajes;
    QStringList erroresDialogo;   // what the error dialog listed
    // Stays in force once set: no step resets it, so each wizard opened later in the same test is
    // left as well.
    bool dejarAsistente = false;  // leaves the wizard without loading

    // Starts the chain of steps; each step then schedules the next one itself. After parar() the
    // chain cannot be started again, because activo_ stays false and the first new step would
    // return at once.
    void empezar() { programar(); }
    void parar() { activo_ = false; }

private:
    // A step still due when this user goes (with its fixture) is dropped with `vida_`.
    void programar()
    {
        // Passing `vida_` as the context makes Qt discard a pending shot when that object is
        // destroyed, so the lambda cannot run with a dangling `this`.
        QTimer::singleShot(10, &vida_, [this] { paso(); });
    }

    static void click(QAbstractButton *b)
    {
        // A failed ASSERT returns from this helper alone. The failure is recorded, but the step
        // that called it goes on.
        ASSERT_TRUE(b && b->isVisible()) << (b ? b->objectName().toStdString() : "sin boton");
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Types the name and presses the dialog's Open or Save.
    static void escribir(QFileDialog *d, const QString &texto)
    {
        // "fileNameEdit" is the name box of Qt's own widget dialog. A native system dialog has no
        // such child, and the assertion then reports it before any key is sent.
        auto *e = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(e, nullptr);
        e->setFocus();
        // Selects whatever name the dialog proposed, so that the first typed key replaces it
        // instead of being added to it.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, texto);
        // The completer's list would take the keys; the user leaves it.
        if (e->completer() && e->completer()->popup()->isVisible())
            e->completer()->popup()->hide();
        // Completion can alter the text while keys arrive. If the box does not hold exactly the
        // wanted name, it is set whole.
        if (e->text() != texto)
            e->setText(texto);
        // Open or Save, as the dialog takes the typed name.
        static_cast<QDialog *>(d)->accept();
        // The offscreen dialog may not have read its folder yet: the typed name stands.
        if (d->isVisible()) {
            d->selectFile(texto);
            // QFileDialog makes accept() and done() protected while QDialog has them public. The
            // cast opens the access, and the call is virtual, so the file dialog's own version
            // still runs.
            static_cast<QDialog *>(d)->done(QDialog::Accepted);
        }

    }

    // One step of the user: looks at the topmost modal widget and does at most one thing for it.
    // Waiting is simply a step that finds nothing to do, since the following one is already
    // scheduled.
    void paso()
    {
        // Returning before programar() is what ends the chain after parar().
        if (!activo_)
            return;
        // The next step is due first, so that it also comes inside the loop of a dialog opened now.
        programar();
        QWidget *w = QApplication::activeModalWidget();
        // A dialog answered in an earlier step may still be up while it closes, and must not be
        // answered twice. `atendido_` is a QPointer, so it turns null when that dialog is
        // destroyed, and a new one at the same address is not mistaken for it.
        if (!w || !w->isVisible() || w == atendido_)
            return;
        if (auto *d = qobject_cast<QFileDialog *>(w)) {
            atendido_ = w;
            escribir(d, d->acceptMode() == QFileDialog::AcceptOpen ? libro : exportacion);
        } else if (auto *m = w->findChild<QLabel *>(QStringLiteral("Message"))) {
            // Marked before the click, because the click may open another dialog whose event loop
            // runs further steps before it returns.
            atendido_ = w;
            mensajes << m->text();
            click(w->findChild<QPushButton *>(QStringLiteral("OK")));
        } else if (w->objectName() == QLatin1String("frmErrorMsg")) {
            atendido_ = w;
            mensajes << w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
            click(w->findChild<QPushButton *>(QStringLiteral("cxButton1")));
        } else if (auto *a = qobject_cast<TAsistenteCarga *>(w)) {
            // The wizard needs several steps, so it is tracked by phase instead of `atendido_`.
            // Another wizard instance starts again from phase 0.
            if (asistente_ != a) {
                asistente_ = a;
                fase_ = 0;
            }
            // Phases: 0 just opened, 1 workbook requested, 2 load pressed, 3 left with Escape.
            // With `dejarAsistente` the path is 0 to 3 directly. Phase 3 matches no branch, so a
            // wizard still closing gets no second Escape.
            if (fase_ == 0 && dejarAsistente) {
                fase_ = 3;
                QTest::keyClick(a, Qt::Key_Escape);
            } else if (fase_ == 0) {
                // The phase moves on before the click, since the click opens the file dialog and
                // steps keep running inside it. With phase 0 still set, the wizard could be asked
                // for its workbook again.
                fase_ = 1;
                click(a->findChild<QPushButton *>(QStringLiteral("cxButton1")));
            } else if (fase_ == 1 && a->registros()->value() > 0) {
                // Reached once the record counter is above zero. Until then the steps pass by
                // without acting, which amounts to polling about every 10 ms for the workbook to
                // be read.
                fase_ = 2;
                click(a->findChild<QPushButton *>(QStringLiteral("cxButton2")));
            } else if (fase_ == 2) {
                // Runs when the wizard is the topmost modal widget again. A message the load puts
                // on top of it is answered first by the message branch.
                fase_ = 3;
                QTest::keyClick(a, Qt::Key_Escape);
            }
        } else if (auto *e = qobject_cast<TfrmErrorCartaMateriales *>(w)) {
            atendido_ = w;
            click(e->findChild<QPushButton *>(QStringLiteral("VerErrores")));
            // This is the dialog's own dataset, not a copy, so the walk moves the row its memo
            // follows. Going back to the first row makes the memo show that row's error: a list
            // with the single error X is collected as {X, X}.
            wexa::Dataset &ds = e->Lista->qErrores;
            for (ds.first(); !ds.eof(); ds.next())
                erroresDialogo << ds.field(QStringLiteral("error")).asString();
            ds.first();
            erroresDialogo << e->Memo1->toPlainText();
            // Pictures are written when WEXA_CAPTURAS names a folder; with the variable unset or
            // empty nothing is saved.
            if (const QString destino = qEnvironmentVariable("WEXA_CAPTURAS"); !destino.isEmpty())
                e->grab().save(QDir(destino).filePath(QStringLiteral("TfrmErrorCartaMateriales.png")));
            // The export opens the save dialog, which a nested step answers with `exportacion`
            // before this click returns. The list can therefore be closed right afterwards.
            click(e->findChild<QPushButton *>(QStringLiteral("ExportarErrores")));
            e->reject();
        }
    }

    // Has no role but its lifetime: it is the context object of the pending timers.
    QObject vida_;
    bool activo_ = true;
    QPointer<QWidget> atendido_;
    QPointer<TAsistenteCarga> asistente_;
    int fase_ = 0;
};

// Gives each test a new database, session, temporary folder and user. A test sets what the user
// will do, presses a command, and checks the collected messages, the screen's datasets and the
// tables.
class PantallasCarga : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegistrarPantallasAutoridad();
        // The catalogues decide which loads fail. PT-1, PT-2 and MAT-KG exist, while codes such as
        // PT-NADA, PT-OTRO, MAT-NADA and COMP-NADA are deliberately absent. PT-1 is counted in
        // PZA, so an invoice of PT-1 in KG ends among the errors.
        t.exec(QStringLiteral(
            "insert into unidad (cve_unidad, nombre, alias) values ('KG', 'KILO', null), ('GR', 'GRAMO', null),"
            "  ('PZA', 'PIEZA', 'PZ');"
            "insert into material (materialkey, clave, descripcion, unidad, tipom) values"
            "  (1, 'MAT-GR', 'RESINA', 'GR', null), (2, 'MAT-KG', 'ACERO', 'KG', 'NACIONAL'), (3, 'COMP-1', 'TORNILLO', 'PZA', null);"
            "insert into productos (productokey, cve_producto, nombre, unidad, fraccion) values"
            "  (1, 'PT-1', 'TAPA', 'PZA', '39269099'), (2, 'PT-2', 'BASE', 'PZA', null);"
            "insert into clientes (clientekey, clave, nombre) values (1, 'CLI-1', 'CLIENTE UNO');"
            "insert into settings (settings, value) values ('I_CARGAPRODUCTOSCONST', 'NO');"
            // The exports head every sheet with the company's data.
            "insert into datosgenerales (denominacion, rfc) values ('MANUFACTURAS DE PRUEBA', 'MPR950301AB1')"));
        sesion = std::make_unique<wexa::test::SesionPrueba>(t);
        // The same size that pulsar() uses as the limit for a visible command; the two must change
        // together.
        sesion->principal().resize(1366, 768);
        // Catches the path of a file handed over for opening and keeps it in `abiertos`, so no
        // outside program starts and the test learns where the export was written.
        wexa::setAbrirConShell([this](const QString &f) { abiertos << f; });
        wexa::setErrorHandler([this](const QString &texto) { usuario.mensajes << texto; });
        usuario.empezar();
    }

    void TearDown() override
    {
        usuario.parar();
        // Both handlers are global and their lambdas hold this fixture. They are emptied here so
        // that nothing calls into it after it is destroyed.
        wexa::setAbrirConShell({});
        wexa::setErrorHandler({});
    }

    // Writes a workbook with the given titles and rows into the temporary folder and returns its
    // full path. The name comes without extension. Each row must follow the order of the titles.
    QString libro(const QString &nombre, const QStringList &titulos, const QList<QVariantList> &filas)
    {
        const QString archivo = dir.filePath(nombre + QStringLiteral(".xlsx"));
        wexa::TWexaLibroExcel l(archivo, titulos);
        for (const QVariantList &f : filas)
            l.Agregar(f);
        l.Guardar();
        return archivo;
    }

    // Opens a screen by the text a user would choose and returns the main window's current client,
    // which may be null, so callers assert on it. The pending events are processed so that layout
    // is done before positions are measured or clicked.
    QWidget *abrir(const QString &texto)
    {
        sesion->principal().AbrirPantalla(texto);
        QWidget *w = sesion->principal().frmClient;
        if (w)
            QApplication::processEvents();
        return w;
    }

    // A user's click on a command of the screen, which must be visible inside the main window.
    void pulsar(QWidget *pantalla, const char *nombre)
    {
        // The two ASSERTs leave pulsar() but not the test that called it, so the test's later
        // checks still run and may fail as a consequence.
        auto *b = pantalla->findChild<QPushButton *>(QString::fromLatin1(nombre));
        ASSERT_NE(b, nullptr) << nombre;
        ASSERT_TRUE(b->isVisible()) << nombre;
        const QWidget *ventana = b->window();
        // The rectangle is taken in the coordinates of the button's own top-level window. For
        // example, a button 80 wide at x = 1300 ends at 1379, past the last column 1365, and is
        // reported. That check is an EXPECT, so the click is still made.
        const QRect r(b->mapTo(ventana, QPoint(0, 0)), b->size());
        EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(r)) << nombre << " fuera de la pantalla";
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Saves the whole main window, with the screen inside it, when WEXA_CAPTURAS names a folder.
    void captura(QWidget *w, const QString &nombre)
    {
        const QString destino = qEnvironmentVariable("WEXA_CAPTURAS");
        if (!destino.isEmpty())
            sesion->principal().grab().save(QDir(destino).filePath(nombre + QStringLiteral(".png")));
        (void)w;
    }

    // Reads one field of all the rows behind a grid, in dataset order. It leaves the dataset past
    // its last row, not where it was. An inactive dataset gives an empty list, the same as one
    // without rows, so tests that care check isActive() apart.
    static QStringList columna(DataGrid *grid, const QString &campo)
    {
        QStringList l;
        wexa::Dataset *ds = grid->dataset();
        if (!ds || !ds->isActive())
            return l;
        for (ds->first(); !ds->eof(); ds->next())
            l << ds->field(campo).asString();
        return l;
    }

    // Every cell of the first sheet of a workbook, as text.
    static QStringList celdas(const QString &archivo)
    {
        // The cells come row by row, heading rows included, and a workbook without an active sheet
        // gives an empty list. Callers look for a text with contains() because the company's data
        // comes before the exported rows.
        const wexa::LibroCalculo libro = wexa::LeerLibroCalculo(archivo);
        const wexa::HojaCalculo *h = libro.hojaActiva();
        QStringList l;
        for (int r = 0; h && r <= h->ultimaFila(); ++r)
            for (int c = 0; c < h->columnas(); ++c)
                l << wexa::TextoCeldaHoja(h, c, r);
        return l;
    }

    // Members are destroyed in reverse order: the user and the folder go first, then the session,
    // and the database last, so the session does not outlive the database it was built on.
    wexa::test::TestDatabase t;
    std::unique_ptr<wexa::test::SesionPrueba> sesion;
    QTemporaryDir dir;
    Usuario usuario;
    QStringList abiertos;
};

const QDate kFecha(2024, 1, 10);

QStringList nombres(std::initializer_list<const char *> l)
{
    QStringList s;
    for (const char *n : l)
        s << QString::fromLatin1(n);
    return s;
}

} // namespace

// The cases share one database and one main window and run in order, so rows left by one case are
// still there for the next. Each case names a staging table of its own, which is why the row
// counts can be compared exactly.
TEST_F(PantallasCarga, EveryLoadGoesFromTheWorkbookThroughTheWizardAndTheMergeToItsExportedErrors)
{
    // The declaration: the required columns; an Aduana of two digits is refused.
    const QStringList pedimento = nombres(
        {"Aduana", "Patente", "NumeroPedimento", "ClavePedimento", "TipoOperacion", "TipoPedimento", "tc", "FechaPago",
         "ClaveCP", "NombreCP", "IGIE", "IVA", "DTA", "PREV", "Sec", "Clave", "Descripcion", "Fraccion",
         "CantidadComercial", "UnidadComercial", "CantidadTarifa", "UnidadTarifa", "PaisOD", "PaisCV", "ValorDolares",
         "ValorComercial", "ValorAduanal", "ValorME", "Factura", "FechaFactura", "PedimentoOriginal", "DescargaDirigida",
         "Descarga", "DIVISION", "CNT", "CATEGORIA", "TASAIGIE", "FPIGIE", "TIPOTASAIGIE", "TASAIVA", "FPIVA", "FME",
         "ESACTIVO", "PESOBRUTO", "COVE", "FACTORINC", "IVA_PRV", "NICO"});
    // One value for each of the 48 titles, in the same order. The amounts agree with each other:
    // 100 dollars at an exchange rate of 17.5 are 1750. The Aduana "24" is what brings the
    // expected length error.
    const QVariantList renglonPedimento{
        "24", "3001", "4001234", "A1", 1, 1, 17.5, kFecha, "PRV-1", "PROVEEDOR", 0, 0, 0, 0, 1, "MAT-KG", "ACERO",
        "72085101", 10, "KG", 10, "KG", "USA", "USA", 100, 1750, 1750, 100, "F-1", kFecha, QVariant(), QVariant(),
        "SI", QVariant(), 0, QVariant(), 0, 0, QVariant(), 0, 0, 0, "NO", 0, QVariant(), 0, 0, "00"};

    // One load as data: how to open its screen, what the workbook holds, which buttons to press
    // and what must come out. A null pointer in the optional fields selects another path in the
    // loop below.
    struct Caso {
        const char *texto;        // as chosen in the side bar or typed in "Abrir módulo..."
        const char *clase;
        int codigo;
        QStringList titulos;
        QList<QVariantList> filas;
        const char *cargar;       // the command that shows the wizard
        const char *fusion;       // the merge's command; null: the wizard's closing merges
        const char *terminado;    // the merge's message
        const char *error;        // a text the error list holds afterwards; null: the load has none
        // Counted right after the wizard closes; it must then hold as many rows as the workbook.
        const char *tablaCarga;
    };
    // Each case holds a single row, and all but the sales invoices carry a value the load refuses:
    // a code missing from the catalogues, the short Aduana, or PT-1 sold in KG.
    const Caso casos[] = {
        {"Carga Archivo Pedimentos", "TfrmCargaFacturas", 201, pedimento, {renglonPedimento}, "btnNuevaCarga",
         "btnInsertar", "Carga Terminada", "LONGITUD DE LA ADUANA ERRONEA", "cargapedimentosie"},
        {"Carga Carta de Materiales", "TfrmCargaGenCartadeMateriales", 204,
         nombres({"codigodeproducto", "codigodematerial1", "iniciovigencia", "cantidadumc", "umc", "desperdicio", "merma",
                  "DIVISION"}),
         {{"PT-NADA", "MAT-KG", kFecha, 1, "KG", 0, 0, QVariant()}}, "btnCargar", "btnCrear", "Carga Terminada",
         "EL PRODUCTO NO ESTA EN EL CATALOGO DE PRODUCTOS", "cartademateriales"},
        {"i-Facturas Exportacion", "TCargaFacturasfrm", 216,
         nombres({"CODIGO", "FACTURA", "FECHA", "CANT", "UM", "CLIENTE", "NOMBRE_CLIENTE"}),
         {{"PT-1", "F-200", kFecha, 1, "KG", "CLI-1", "CLIENTE UNO"}}, "btnNuevaCarga", nullptr, nullptr, "KG",
         "tfactura"},
        {"Carga facturas venta", "TfrmCargaFacturasVenta", 313,
         nombres({"NumeroFactura", "FechaFactura", "CodigoCliente", "NombreCliente", "CodigoProducto",
                  "DescripcionProducto", "Cantidad", "Unidad", "ValorDolares", "ValorPesos", "PaisDestino", "PO",
                  "Fraccion", "CantidadTarifa", "UnidadTarifa", "Partida"}),
         {{"FV-1", kFecha, "CLI-1", "CLIENTE UNO", "PT-1", "TAPA", 12.5, "PZA", 100.25, 1800.5, "USA", "PO-9",
           "39269099", 12.5, "PZA", 1}},
         "btnNuevaCarga", nullptr, nullptr, nullptr, "cargafactura"},
        {"Carga de constancias", "TfrmCargaConstancias", 1005,
         nombres({"NUMERODEFOLIO", "PERIODO", "SEC", "FECHACREACION", "PROV", "LIN", "NOPARTE", "DESCRIPCION", "CANTIDAD",
                  "PEDIMENTO", "ADUANA", "FECHAPEDIMENTO", "MER", "PAI", "ER", "VAL_DOLARES", "VAL_COMERCIAL"}),
         {{"CT-1", kFecha, "1", kFecha, "CLI-1", 1, "PT-OTRO", "OTRO", 4, QVariant(), QVariant(), kFecha, QVariant(),
           QVariant(), QVariant(), 0, 0}},
         "btnNuevaCarga", "btnInsertar", "Proceso Terminado", "EL CODIGO DEL PRODUCTO NO EXISTE EN EL CATALOGO",
         "constanciatransf"},
        {"eml", "TFrmcargaestructurasml", 1053,
         nombres({"PRODUCTO", "NIVELBOM", "COMPONENTE_CORRECTO", "DESCRIPCION", "ADMCTR", "BPDATEREV", "RPLTME", "CL",
                  "UMC", "PC", "UNITCOST", "UNIT_QUANTITY", "QTYREQDFORONE", "CURAOQ", "UNITMATERIAL", "UNITLABOR",
                  "UNITBURDEN"}),
         {{"PT-2", 1, "MAT-NADA", "NADA", QVariant(), QVariant(), QVariant(), QVariant(), "KG", QVariant(), 0, 1, 1, 0,
           0, 0, 0}},
         "btnNuevaCarga", "btnCrear", "Proceso terminado", "EL MATERIAL NO ESTA EN EL CATALOGO", "tmpestructuras"},
        {"EDesensamble", "TFrmCargaestructurasdesensamble", 1054,
         nombres({"MATERIAL", "UNIDADMATERIAL", "CODIGODESENSAMBLE", "UNIDADDESENSAMBLE", "CANTIDADDESENSAMBLE",
                  "VIGENCIA"}),
         {{"MAT-KG", "KG", "COMP-NADA", "PZA", 1, kFecha}}, "btnNuevaCarga", "btnCrear", "Proceso terminado",
         "NO EXISTE EL CODIGO DE DESENSAMBLE", "tmpcartadesensamble"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.clase);
        QWidget *w = abrir(QString::fromUtf8(c.texto));
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.clase);
        EXPECT_EQ(sesion->principal().ActiveFrm, c.codigo);
        captura(w, QString::fromLatin1(c.clase));

        // The path and the emptied message list must be ready before the press, since the whole
        // dialogue with the wizard happens inside pulsar().
        usuario.libro = libro(QString::fromLatin1(c.clase), c.titulos, c.filas);
        usuario.mensajes.clear();
        pulsar(w, c.cargar);
        EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(c.tablaCarga)).toInt(),
                  c.filas.size());
        // The declarations alone announce the number of records and that they are still
        // unprocessed; the other loads give the plain closing message.
        if (QString::fromLatin1(c.clase) == QLatin1String("TfrmCargaFacturas"))
            EXPECT_EQ(usuario.mensajes, QStringList{"Archivo cargado: 1 registros.\r\nLos pedimentos aun no se han procesado."});
        else
            EXPECT_EQ(usuario.mensajes, QStringList{"Proceso Terminado"});

        // Drops the wizard's message so that the next comparison sees just what the merge or the
        // refresh says.
        usuario.mensajes.clear();
        if (c.fusion) {
            pulsar(w, c.fusion);
            EXPECT_EQ(usuario.mensajes, QStringList{QString::fromLatin1(c.terminado)});
        } else if (w->findChild<QPushButton *>(QStringLiteral("btnActualizar"))) {
            // A load with no merge command is just read again here, and that must happen without
            // any message.
            pulsar(w, "btnActualizar");
            EXPECT_TRUE(usuario.mensajes.isEmpty()) << usuario.mensajes.join('\n').toStdString();
        }
        // A button on a page that is not in front is not visible, and pulsar() would refuse to
        // press the export. Screens without this page control skip the step.
        if (auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("cxPageControl1"))) {
            // The error page in front.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QLatin1String("Errores"))
                    tabs->setCurrentIndex(i);
        }
        captura(w, QString::fromLatin1(c.clase) + QStringLiteral("-errores"));
        // The load without errors is checked by its rows instead. The workbook has no
        // cargafacturakey column, so the "1" found there was assigned during the load. `continue`
        // skips the error export.
        if (!c.error) {
            auto *grid = w->findChild<DataGrid *>(QStringLiteral("Grid"));
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(columna(grid, QStringLiteral("numerofactura")), QStringList{"FV-1"});
            EXPECT_EQ(columna(grid, QStringLiteral("cantidad")), QStringList{"12.5"});
            EXPECT_EQ(columna(grid, QStringLiteral("cargafacturakey")), QStringList{"1"});
            continue;
        }
        const QString error = QString::fromLatin1(c.error);
        // Given without extension; the path recorded on opening must end in ".xlsx", so the export
        // is expected to add it.
        usuario.exportacion = dir.filePath(QString::fromLatin1(c.clase) + QStringLiteral("-errores"));
        abiertos.clear();
        if (auto *grid = w->findChild<DataGrid *>(QStringLiteral("GridErrores"))) {
            EXPECT_TRUE(columna(grid, QStringLiteral("error")).contains(error))
                << columna(grid, QStringLiteral("error")).join('|').toStdString();
            pulsar(w, "btnExportarErrores");
        } else {
            // The bill of materials lists its errors in a dialog of their own.
            usuario.erroresDialogo.clear();
            // The user lists, exports and closes the dialog during this press, so both
            // `erroresDialogo` and `abiertos` are filled when it returns.
            pulsar(w, "btnErrores");
            // The list, then the memo of its selected row.
            EXPECT_EQ(usuario.erroresDialogo, (QStringList{error, error}));
        }
        // An ASSERT because the next line takes the first element, which an empty list does not
        // have.
        ASSERT_EQ(abiertos, QStringList{usuario.exportacion + QStringLiteral(".xlsx")});
        EXPECT_TRUE(celdas(abiertos.first()).contains(error)) << celdas(abiertos.first()).join('|').toStdString();
    }
}

// The declarations' staging rows and their errors go together, and never inside a transaction
// that is open on the screen's connection.
TEST_F(PantallasCarga, ClearingTheDeclarationsRefusesAnOpenTransactionAndOtherwiseEmptiesBoth)
{
    // Row 1 has one error and row 2 none. The error with key 99 belongs to no staged row: it must
    // not be listed, yet clearing has to remove it too.
    t.exec(QStringLiteral(
        "insert into cargapedimentosie (cargakey, aduana, numeropedimento) values (1, '24', '1'), (2, '240', '2');"
        "insert into errorcarga (error, cargakey) values ('LONGITUD DE LA ADUANA ERRONEA', 1), ('HUERFANO', 99)"));
    auto *w = qobject_cast<TfrmCargaFacturas *>(abrir(QStringLiteral("Carga Archivo Pedimentos")));
    ASSERT_NE(w, nullptr);
    // Read on show: the count of each row's errors, first.
    EXPECT_EQ(columna(w->GridCarga, QStringLiteral("nerrores")), (QStringList{"1", "0"}));
    EXPECT_EQ(w->GridCarga->columns().first().caption, QStringLiteral("# Errores"));
    EXPECT_EQ(columna(w->GridErrores, QStringLiteral("error")), QStringList{"LONGITUD DE LA ADUANA ERRONEA"});

    // The transaction has to be opened on the screen's own connection, since that is the one the
    // command examines before it deletes.
    QSqlDatabase db = w->conexion().db();
    QSqlQuery(db).exec(QStringLiteral("begin"));
    usuario.mensajes.clear();
    pulsar(w, "btnLimpiar");
    EXPECT_EQ(usuario.mensajes, QStringList{"Finalice la transaccion actual antes de borrar la carga."});
    // Ends the transaction, so the second press meets the same rows with nothing open.
    QSqlQuery(db).exec(QStringLiteral("rollback"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from cargapedimentosie")).toInt(), 2);
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from errorcarga")).toInt(), 2);

    usuario.mensajes.clear();
    pulsar(w, "btnLimpiar");
    EXPECT_TRUE(usuario.mensajes.isEmpty()) << usuario.mensajes.join('\n').toStdString();
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from cargapedimentosie")).toInt(), 0);
    // Zero includes the error with key 99, so the clearing empties the table instead of following
    // the keys of the staged rows.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from errorcarga")).toInt(), 0);
    EXPECT_EQ(w->qCarga->recordCount(), 0);
    EXPECT_EQ(w->cxPageControl1->currentIndex(), 0);
}

// The declarations staged by one workstation stay its own until it inserts or clears them:
// another workstation's screen is refused at once on each command and changes nothing.
TEST_F(PantallasCarga, StagedDeclarationsAreTheLoadingWorkstationsUntilItInsertsOrClearsThem)
{
    t.exec(QStringLiteral("insert into cargapedimentosie (cargakey, aduana, numeropedimento) values (1, '24', '1')"));
    auto *a = qobject_cast<TfrmCargaFacturas *>(abrir(QStringLiteral("Carga Archivo Pedimentos")));
    ASSERT_NE(a, nullptr);
    // The wizard is opened and left without loading. The staged row was put there by the insert
    // above, so opening the wizard is enough for this screen to hold the load against others.
    usuario.dejarAsistente = true;
    usuario.mensajes.clear();
    pulsar(a, "btnNuevaCarga");
    EXPECT_TRUE(usuario.mensajes.isEmpty()) << usuario.mensajes.join('\n').toStdString();

    // A connection with its own name and the same parameters gives a second database session,
    // which plays the other workstation. It is declared before the screen that uses it and so
    // outlives it.
    wexa::Connection otra(QStringLiteral("otra-estacion"));
    otra.configure(t.params());
    otra.open();
    wexa::EntornoPantalla entorno = wexa::EntornoPantalla::de(sesion->dm);
    // The rest of the environment stays that of the first session; the connection is what makes
    // this screen another workstation.
    entorno.conexion = &otra;
    TfrmCargaFacturas b(entorno);
    // Shown as a window of its own, so pulsar() measures its buttons from this window's corner;
    // 1300 by 700 fits within the limit used there.
    b.resize(1300, 700);
    b.show();
    QApplication::processEvents();
    for (const char *boton : {"btnNuevaCarga", "btnInsertar", "btnLimpiar"}) {
        SCOPED_TRACE(boton);
        usuario.mensajes.clear();
        pulsar(&b, boton);
        EXPECT_EQ(usuario.mensajes, QStringList{"Otra estación tiene una carga de cargapedimentosie sin terminar; intente de "
                                                "nuevo cuando la inserte o la limpie."});
    }
    // The row is still there after all three presses, so the refused clearing deleted nothing.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from cargapedimentosie")).toInt(), 1);
    usuario.mensajes.clear();
    pulsar(a, "btnLimpiar");
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from cargapedimentosie")).toInt(), 0);
    // After the first screen has cleared, the same command that was refused opens the wizard.
    // `dejarAsistente` is still set, so the user leaves it, and an empty message list shows there
    // was no refusal.
    pulsar(&b, "btnNuevaCarga");
    EXPECT_TRUE(usuario.mensajes.isEmpty()) << usuario.mensajes.join('\n').toStdString();
}

// Left without a load, the export invoices' wizard still merges what is staged; the generic
// screen without a table reads nothing and keeps its title.
// The errors of the row the user selects show whole under the staging grid, the short ones
// and those that take more than a line.
TEST_F(PantallasCarga, TheErrorsOfTheSelectedRowShowWhole)
{
    // Long enough to need several lines in the grid. It goes straight into an SQL literal below,
    // so it must not contain a quote.
    const QString larga = QStringLiteral("LA FRACCION ARANCELARIA DE LA PARTIDA NO CORRESPONDE A LA QUE EL CATALOGO DE"
                                         " MATERIALES TIENE PARA LA CLAVE, NI A NINGUNA DE LAS QUE EL PEDIMENTO"
                                         " ORIGINAL DECLARA PARA ESA MISMA SECUENCIA; REVISE EL ARCHIVO DE CARGA");
    // Both errors belong to the second row and the first has none, so the list can fill only after
    // the selection moves.
    t.exec(QStringLiteral("insert into cargapedimentosie (cargakey, aduana, numeropedimento) values (1, '240', '1'), (2, '24', '2');"
                          "insert into errorcarga (error, cargakey) values ('LONGITUD DE LA ADUANA ERRONEA', 2), ('%1', 2)")
               .arg(larga));
    auto *w = qobject_cast<TfrmCargaFacturas *>(abrir(QStringLiteral("Carga Archivo Pedimentos")));
    ASSERT_NE(w, nullptr);
    QTableView *carga = w->GridCarga->tableView();
    const QRect celda = carga->visualRect(carga->model()->index(1, 1));
    // A click outside the visible area would not select the row, and the failure would then look
    // like missing errors.
    ASSERT_TRUE(carga->viewport()->rect().contains(celda.center()));
    QTest::mouseClick(carga->viewport(), Qt::LeftButton, {}, celda.center());
    ASSERT_EQ(columna(w->GridErroresRenglon, QStringLiteral("error")),
              (QStringList{QStringLiteral("LONGITUD DE LA ADUANA ERRONEA"), larga}));
    // Lets the grid settle its row heights before they are measured.
    QApplication::processEvents();
    QTableView *errores = w->GridErroresRenglon->tableView();
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const QString texto = errores->model()->index(r, 0).data().toString();
        const QRect rect = errores->visualRect(errores->model()->index(r, 0));
        EXPECT_TRUE(errores->viewport()->rect().contains(rect)) << rect.width() << "x" << rect.height();
        // Measures the text wrapped within the cell less 4 pixels on each side: a cell 400 wide
        // leaves 392. The height check catches lines cut off below, and the width check catches a
        // word too long to wrap.
        const QRect ocupa = errores->fontMetrics().boundingRect(rect.adjusted(4, 0, -4, 0), Qt::TextWordWrap, texto);
        EXPECT_LE(ocupa.width(), rect.width() - 8);
        EXPECT_LE(ocupa.height(), rect.height());
    }
    captura(w, QStringLiteral("TfrmCargaFacturas-errores-renglon"));
}

TEST_F(PantallasCarga, LeavingTheWizardStillMergesTheInvoicesAndTheGenericScreenNeedsItsTable)
{
    // PT-1 is counted in PZA, so F-100 is accepted and F-200, in KG, is refused. No workbook is
    // read in this test: these rows are what the merge finds.
    t.exec(QStringLiteral(
        "insert into tfactura (tfacturakey, codigo, factura, fecha, cant, um, cliente) values"
        " (1, 'PT-1', 'F-100', '2024-03-01', 5, 'PZA', 'CLI-1'), (2, 'PT-1', 'F-200', '2024-03-02', 1, 'KG', 'CLI-1')"));
    auto *w = qobject_cast<TCargaFacturasfrm *>(abrir(QStringLiteral("i-Facturas Exportacion")));
    ASSERT_NE(w, nullptr);
    // Nothing is read when the screen opens.
    EXPECT_FALSE(w->qFacturas->isActive());
    usuario.dejarAsistente = true;
    usuario.mensajes.clear();
    pulsar(w, "btnNuevaCarga");
    EXPECT_TRUE(usuario.mensajes.isEmpty()) << usuario.mensajes.join('\n').toStdString();
    pulsar(w, "btnActualizar");
    // The merge splits the staging: the accepted invoice in one grid, the refused one in another,
    // and both in the list of the last load.
    EXPECT_EQ(columna(w->GridFacturas, QStringLiteral("factura")), QStringList{"F-100"});
    EXPECT_EQ(columna(w->GridErrores, QStringLiteral("factura")), QStringList{"F-200"});
    EXPECT_EQ(columna(w->GridUltima, QStringLiteral("factura")), (QStringList{"F-100", "F-200"}));
    // "Limpiar" empties the three tables; the outgoing document stays.
    pulsar(w, "btnLimpiar");
    EXPECT_EQ(w->qFacturas->recordCount() + w->qErrores->recordCount() + w->qUltima->recordCount(), 0);
    // One outgoing document, from F-100. It proves that the merge ran although the wizard was
    // left, and that the clearing does not reach it.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from salidas")).toInt(), 1);

    // Built directly instead of through the dispatcher, so it receives no table to read.
    TfrmCargaFacturasVenta generica(wexa::EntornoPantalla::de(sesion->dm));
    generica.show();
    QApplication::processEvents();
    EXPECT_FALSE(generica.qGeneral->isActive());
    EXPECT_EQ(generica.lblTitulo->text(), QStringLiteral("Carga facturas venta"));
}

// The two commands the annual adjustment keeps on its form but never shows: the tests press them
// with click(), since a hidden button cannot take the mouse.
TEST_F(PantallasCarga, TheAnnualAdjustmentLoadsCertificatesFromASheetThroughTheWizard)
{
    auto *w = qobject_cast<TfrmModAjusteAnual *>(abrir(QStringLiteral("AANUAL")));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->btnCargaCTMArchivo->isHidden());
    // Two items of one certificate: the same folio with items 1 and 2, and both products in the
    // catalogue.
    usuario.libro = libro(QStringLiteral("ctm"),
                          nombres({"FOLIO", "FECHA", "PARTIDA", "CLAVE", "DESCRIPCION", "CANTIDAD", "VAL_PESOS", "CLIENTE"}),
                          {{"CTM-1", kFecha, 1, "PT-1", "TAPA", 12.5, 300, "CLI-1"},
                           {"CTM-1", kFecha, 2, "PT-2", "BASE", 4, 80, "CLI-1"}});
    usuario.mensajes.clear();
    // Returns after the wizard has been answered and closed, as a mouse press would.
    w->btnCargaCTMArchivo->click();
    EXPECT_EQ(usuario.mensajes, QStringList{QStringLiteral("Proceso Terminado")});
    // The wizard gave the keys; the sheet has no tariff item, and the table takes none.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(clave || '|' || cantidad::text || '|' || (fraccion is null)::text,"
                                      " ',' order by partida) from ctm")).toString(),
              QStringLiteral("PT-1|12.5000|true,PT-2|4.0000|true"));
    // Counts distinct non-null keys: two rows with two keys means that neither was left empty or
    // repeated.
    EXPECT_EQ(t.scalar(QStringLiteral("select count(distinct ctmkey) from ctm where ctmkey is not null")).toInt(), 2);
    EXPECT_EQ(w->cxPageControl1->tabText(w->cxPageControl1->currentIndex()), QStringLiteral("Carga CTM"));
    EXPECT_TRUE(w->qCTM.isActive());
    // The adjustment view sets what the certificates carried against what was invoiced.
    t.exec(QStringLiteral("insert into facturasventa (fvkey, billdoc, material, billedquantity) values"
                          " (1, 'FV-1', 'PT-1', 20), (2, 'FV-2', 'PT-3', 5)"));
    // The last figure is invoiced less certified: PT-1 gives 20 - 12.5 = 7.5, PT-2 gives 0 - 4 =
    // -4 and PT-3 gives 5 - 0 = 5. A product present on one side alone still appears, with 0 for
    // the other.
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(material || '|' || \"TOTAL FACTURADO\"::text || '|' || ctm::text"
                                      " || '|' || ctm13::text, ',' order by material) from v_ajuste")).toString(),
              QStringLiteral("PT-1|20.0000|12.5000|7.5000,PT-2|0|4.0000|-4.0000,PT-3|5.0000|0|5.0000"));
}

TEST_F(PantallasCarga, TheAnnualAdjustmentMovesTheWaitingSalesToTheStoreAllOrNothing)
{
    t.exec(QStringLiteral(
        "insert into almacen_ventasctm (cargaventakey, factura, fechafact, no_partesap, cantidad) values"
        " (1, 'FV-OLD', '2024-01-05', 'PT-1', 3);"
        "insert into ventasctm (cargaventakey, planta, factura, fechafact, no_partesap, cantidad, periodo) values"
        " (2, 'P1', 'FV-10', '2024-01-10', 'PT-1', 7, '2024'), (3, 'P1', 'FV-11', '2024-01-11', 'PT-2', 9, '2024')"));
    auto *w = qobject_cast<TfrmModAjusteAnual *>(abrir(QStringLiteral("AANUAL")));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->btnAgregarAlmacen->isHidden());
    // Shows both tables as "store/waiting", each in key order. string_agg over no rows is null and
    // would make the whole text null, hence the coalesce on the waiting side; the store has at
    // least FV-OLD throughout.
    const auto estado = [&] {
        return t.scalar(QStringLiteral("select (select string_agg(factura, ',' order by cargaventakey) from almacen_ventasctm)"
                                       " || '/' || coalesce((select string_agg(factura, ',' order by cargaventakey)"
                                       " from ventasctm), '')")).toString();
    };
    // The store's page lists January.
    for (auto [e, texto] : {std::pair{static_cast<QLineEdit *>(w->Desde), "01/01/2024"},
                            {static_cast<QLineEdit *>(w->Hasta), "31/01/2024"}}) {
        e->setFocus();
        QTest::keyClicks(e, QString::fromLatin1(texto));
    }
    QTest::mouseClick(w->btnActivarAlmacen, Qt::LeftButton);
    // The one stored sale, dated 5 January, falls within the range typed.
    EXPECT_EQ(w->qAlmacen.recordCount(), 1);

    // The emptying of the waiting table fails: the store keeps what it had.
    t.exec(QStringLiteral(
        "create function public.no_borrar() returns trigger language plpgsql as"
        " $$ begin raise exception 'NO SE PUEDE BORRAR'; end $$;"
        "create trigger no_borrar before delete on ventasctm for each statement execute function public.no_borrar()"));
    // The trigger fires once per statement and raises before the rows are deleted, so the move
    // fails at the emptying step.
    usuario.mensajes.clear();
    w->btnAgregarAlmacen->click();
    EXPECT_TRUE(usuario.mensajes.join('\n').contains(QStringLiteral("NO SE PUEDE BORRAR")))
        << usuario.mensajes.join('\n').toStdString();
    EXPECT_FALSE(usuario.mensajes.contains(QStringLiteral("Proceso terminado")));
    // FV-OLD alone in the store shows that no waiting sale stays copied when the emptying fails.
    EXPECT_EQ(estado(), QStringLiteral("FV-OLD/FV-10,FV-11"));

    t.exec(QStringLiteral("drop trigger no_borrar on ventasctm"));
    usuario.mensajes.clear();
    // Brings another page to the front, so that finding "Almacen Ventas" there afterwards is the
    // command's own doing.
    w->cxPageControl1->setCurrentIndex(0);
    w->btnAgregarAlmacen->click();
    EXPECT_EQ(usuario.mensajes, QStringList{QStringLiteral("Proceso terminado")});
    EXPECT_EQ(estado(), QStringLiteral("FV-OLD,FV-10,FV-11/"));
    EXPECT_EQ(w->cxPageControl1->tabText(w->cxPageControl1->currentIndex()), QStringLiteral("Almacen Ventas"));
    // The list was read again with the January range: the sales of the 5th, 10th and 11th.
    EXPECT_EQ(w->qAlmacen.recordCount(), 3);
    EXPECT_TRUE(w->qVentas.isActive());

    // A key the store already holds refuses the whole load.
    t.exec(QStringLiteral("insert into ventasctm (cargaventakey, factura) values (4, 'FV-12'), (1, 'FV-DUP')"));
    usuario.mensajes.clear();
    w->btnAgregarAlmacen->click();
    EXPECT_FALSE(usuario.mensajes.contains(QStringLiteral("Proceso terminado")));
    // FV-12 has a free key but stays waiting along with FV-DUP, whose key 1 is that of FV-OLD.
    // FV-DUP comes first because the text is ordered by key, 1 before 4.
    EXPECT_EQ(estado(), QStringLiteral("FV-OLD,FV-10,FV-11/FV-DUP,FV-12"));
}
