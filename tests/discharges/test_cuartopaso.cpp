// The fourth walk along the road: the dates a clerk never typed, the tab a new document opens
// on and the warehouse it proposes, each step with clicks and keys on the controls the screen
// shows.
#include "tests/discharges/camino.h"

#include "discharges/informedescargos1.h"
#include "tests/support/demo.h"

using namespace camino;

namespace {

// The cells of a workbook's first sheet, as text.
QStringList celdasDeLibro(const QString &libro)
{
    // Rows are flattened one after another into a single list, so a cell's position is lost and a
    // caller can ask just whether some text appears. A missing key or an empty sheet gives an
    // empty list, because Qt's JSON accessors return empty values instead of failing.
    QStringList celdas;
    for (const QJsonValue &f : wexa::test::LeerConOpenpyxl(libro, 400).value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                   .value(QStringLiteral("primeras")).toArray())
        for (const QJsonValue &c : f.toArray())
            celdas << c.toVariant().toString().trimmed();
    return celdas;
}

// The button of that caption among the visible ones of a window.
QAbstractButton *boton(QWidget *raiz, const QString &texto)
{
    // The search goes down through nested children and the caption must match exactly. The
    // visibility test skips a button of the same caption lying on a hidden tab; the first visible
    // match wins.
    for (QAbstractButton *b : raiz->findChildren<QAbstractButton *>())
        if (b->text() == texto && b->isVisible())
            return b;
    // ADD_FAILURE marks the test as failed without leaving it, and the caller then receives null.
    ADD_FAILURE() << "sin boton " << texto.toStdString();
    return nullptr;
}

// Fixture that adds one shared step to the common walk: reaching an existing document the way a
// clerk does, through the search grid. T may be a concrete screen or the base
// wexa::EditorDocumento, as long as it has gridBuscar, PageControl1 and tabDatos.
class CuartoPaso : public CaminoPrincipal {
protected:
    // A document of the screen shown on "Datos" through its " Ver " on "Buscar".
    template <class T>
    T *verDocumento(const QString &entrada, const QString &columnaNumero, const QString &numero)
    {
        // Either a screen that does not open or a number not found in the grid ends in null, so
        // each test asserts the result before using it. Column 0 of the row found is the one
        // clicked to show the document.
        auto *f = abrir<T>(entrada);
        if (!f)
            return nullptr;
        const int r = fila(f->gridBuscar, columnaNumero, numero);
        if (r < 0)
            return nullptr;
        clicCelda(f->gridBuscar, r, 0);
        // This has to be EXPECT: ASSERT macros return without a value and do not compile in a
        // function that returns a pointer. A wrong tab is therefore recorded, and the screen is
        // still handed back.
        EXPECT_EQ(f->PageControl1->currentWidget(), f->tabDatos);
        return f;
    }
};

// The demo company that scripts/run opens.
class CuartoPasoDemo : public CaminoPrincipal {
protected:
    // Tests on this fixture insert no rows of their own: what they look for, such as the GENERAL
    // warehouse, has to come from the demo company installed here.
    void empresaInicial() override { wexa::test::InstalarEmpresaDemo(t); }
};

} // namespace

// An export line saved without a date keeps the date-time value 0 the company's rows take for
// "no date", and nowhere shows it as 30/12/1899: not in the lines grid, the printed discharge,
// the discharge report nor its workbook.
TEST_F(CuartoPaso, ALineLeftWithoutADateShowsNoDay0)
{
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    const QString documento = QStringLiteral("240-3456-5000400");
    e.material(QStringLiteral("MAT-1"));
    const qint64 producto = e.producto(QStringLiteral("PT-1"));
    e.exec(QStringLiteral("update productos set nombre = 'ARNES PT-1', fraccion = '85443001', unidad = 'PZA'"));
    // Each PT-1 takes 2 of MAT-1, so the 10 pieces typed in the dialog below must discharge 10 x 2
    // = 20, the sum checked after the run.
    e.lineaEstructura(e.estructura(producto, QStringLiteral("2020-01-01")), producto, QStringLiteral("MAT-1"),
                      QStringLiteral("2"));
    e.partida(e.importacion(QStringLiteral("240-3456-4000400"), QStringLiteral("2026-01-05")), QStringLiteral("MAT-1"),
              QStringLiteral("100"), QStringLiteral("1000"));
    e.salida(documento, hoy);

    auto *f = verDocumento<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"), QStringLiteral("Documento"),
                                               documento);
    ASSERT_NE(f, nullptr);
    pestana(f->pestanas, QStringLiteral("Partidas"));
    // The first callable opens the line dialog and the second works inside it. The date is
    // deliberately not typed, since its absence is the case under test; the code, quantity, amount
    // and invoice are filled so that the line can be accepted.
    ConDialogo<TDetailExport1>([f] { pulsar(f->DBNavigator1, DBNavigator::Insert); }, [&](TDetailExport1 *d) {
        clic(d->edClave);
        QTest::keyClicks(d->edClave, QStringLiteral("PT-1"));
        pulsar(boton(d, QStringLiteral("(F2)")));
        teclear(d->edCantidad, QStringLiteral("10"));
        teclear(d->edPesos, QStringLiteral("2000"));
        pulsar(d->btnPesos);
        teclear(d->findChild<wexa::DBEdit *>(QStringLiteral("Factura")), QStringLiteral("F-400"));
        pulsar(d->Aceptar);
        // A dialog still visible after Aceptar did not take the line. Its messages go into the
        // failure text, and Cancelar closes it so that it does not stay open over the remaining
        // steps.
        if (d->isVisible()) {
            ADD_FAILURE() << usuario.tomar().join(QLatin1Char('|')).toStdString();
            pulsar(d->Cancelar);
        }
    });
    ASSERT_TRUE(usuario.tomar().isEmpty());
    // Stored as the company's rows keep a date not given.
    EXPECT_EQ(e.filas(QStringLiteral("select fecha::date from psalidas")), QStringLiteral("1899-12-30"));
    // The invoice number typed in the dialog identifies the line here, in the printout and in the
    // workbook.
    const int r = fila(f->DBGridlist, QStringLiteral("Factura"), QStringLiteral("F-400"));
    ASSERT_GE(r, 0);
    EXPECT_EQ(celda(f->DBGridlist, r, QStringLiteral("Fecha")), QString());
    capturar(f, QStringLiteral("cuartopaso-lineas"));

    // Running up to tomorrow puts the document, dated today, before the limit date.
    e.descargar(QDate::currentDate().addDays(1).toString(Qt::ISODate));
    // Without discharge rows the printout and the report would have nothing to show, and finding
    // no 1899 in them would prove nothing.
    ASSERT_EQ(e.filas(QStringLiteral("select sum(cantutil) from descarga")), QStringLiteral("20.0000"));
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("descarga.pdf"));
    // The handler must be in place before the button is pressed, because the press itself brings
    // up the window it answers. It is cleared afterwards so that it does not act on later windows.
    usuario.otraVentana = wexa::test::imprimirEnPdf(pdf);
    pulsar(boton(f, QStringLiteral("Imprimir descarga")));
    usuario.otraVentana = {};
    const QString impreso = wexa::test::paginasPdf(pdf).join(QLatin1Char('\n'));
    // Finding the document and its invoice first proves that the line was printed; a blank PDF
    // would pass the next check as well.
    EXPECT_TRUE(impreso.contains(documento) && impreso.contains(QStringLiteral("F-400"))) << impreso.toStdString();
    // Two forms of day 0 are looked for: 30/12/1899 contains "1899", while the short 30/12/99 is
    // caught by "12/99".
    EXPECT_FALSE(impreso.contains(QStringLiteral("1899")) || impreso.contains(QStringLiteral("12/99"))) << impreso.toStdString();

    const QString libro = carpeta.filePath(QStringLiteral("descarga.xlsx"));
    bool visto = false;
    QStringList fechas;
    // Takes the first report window and returns true for it alone. Other dialogs, including the
    // save dialog that the export brings up, get false, and visto keeps the steps from being
    // scheduled twice.
    usuario.otraVentana = [&](QDialog *d) {
        auto *informe = qobject_cast<wexa::TfrmInformeDescargos1 *>(d);
        if (!informe || visto)
            return false;
        visto = true;
        usuario.guardarComo(libro);
        // From the window's own loop, so that its save dialog is answered in turn.
        QTimer::singleShot(0, informe, [&, informe] {
            // The order matters: "Ver Informe" comes before the grid is read, and the dates are
            // copied while the window is still there. Escape then closes it, with reject() as the
            // fallback, so that the press that opened the report can return.
            pulsar(boton(informe, QStringLiteral("Ver Informe")));
            fechas = wexa::test::celdasBajo(informe->cxGrid1, QStringLiteral("Fecha Factura Salida"));
            pulsar(boton(informe, QStringLiteral("Exportar")));
            QTest::keyClick(informe, Qt::Key_Escape);
            if (informe->isVisible())
                informe->reject();
        });
        return true;
    };
    pulsar(boton(f, QStringLiteral("Informe de descarga")));
    usuario.otraVentana = {};
    ASSERT_TRUE(visto);
    // An empty list would make the loop below pass without checking a single date.
    ASSERT_FALSE(fechas.isEmpty());
    for (const QString &fecha : fechas)
        EXPECT_EQ(fecha.trimmed(), QString());
    // Waits for content, not mere existence, since a file can exist before its bytes are written.
    ASSERT_TRUE(esperar([&] { return QFileInfo(libro).size() > 0; }));
    const QStringList celdas = celdasDeLibro(libro);
    EXPECT_TRUE(celdas.contains(QStringLiteral("F-400"))) << celdas.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(celdas.join(QLatin1Char('|')).contains(QStringLiteral("1899"))) << celdas.join(QLatin1Char('|')).toStdString();
    usuario.tomar();
}

// "+" opens a new document on its first tab, whichever tab the last document showed.
TEST_F(CuartoPaso, ANewDocumentOpensOnItsFirstTab)
{
    const qint64 k = e.importacion(QStringLiteral("240-3456-4000401"), QDate::currentDate().toString(Qt::ISODate));
    // The header's two columns repeat the first parts of the number: 240-3456-4000401 gives 240
    // and 3456.
    e.exec(QStringLiteral("update importaciones set aduana = '240', patente = '3456' where ipedimentokey = ?"), {k});
    e.salida(QStringLiteral("240-3456-5000401"), QDate::currentDate().toString(Qt::ISODate));
    // Each case names the menu entry, the heading of the search column, the document number and a
    // tab other than the first, to be left showing before "+".
    const struct {
        const char *entrada, *columna, *numero, *otra;
    } casos[] = {{"Importacion", "Numero de pedimento", "240-3456-4000401", "Observaciones."},
                 {"Exportacion, Retorno o Transferencias", "Documento", "240-3456-5000401", "Otros"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.entrada);
        auto *f = verDocumento<wexa::EditorDocumento>(QString::fromLatin1(c.entrada), QString::fromLatin1(c.columna),
                                                      QString::fromLatin1(c.numero));
        ASSERT_NE(f, nullptr);
        pestana(f->pestanas, QString::fromLatin1(c.otra));
        // Guards the premise: if the tab had not changed, the check after "+" could pass without
        // the screen having gone back to anything.
        ASSERT_EQ(f->pestanas->tabText(f->pestanas->currentIndex()), QString::fromLatin1(c.otra));
        pulsar(f->navEncabezado, DBNavigator::Insert);
        EXPECT_EQ(f->pestanas->tabText(f->pestanas->currentIndex()), QStringLiteral("Montos"));
        capturar(f, QStringLiteral("cuartopaso-nuevo-") + QString::fromLatin1(c.otra).remove(QLatin1Char('.')));
        // Cancelling drops the new header unsaved, so the next case starts with no edit pending.
        pulsar(f->navEncabezado, DBNavigator::Cancel);
    }
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// On the demo company a new import or export proposes the general warehouse, which the company
// has, and a new import line takes it from its header.
TEST_F(CuartoPasoDemo, ANewDocumentProposesAWarehouseTheCompanyHas)
{
    auto *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(imp, nullptr);
    pulsar(imp->navEncabezado, DBNavigator::Insert);
    // The warehouse box of the import screen sits on this tab, which must be showing for the box
    // to be reachable. On the export screen below, the box is reached without changing tabs.
    pestana(imp->pestanas, QStringLiteral("Datos Auxiliares"));
    auto *almacen = imp->findChild<wexa::DBLookupComboBox *>(QStringLiteral("almacenkey"));
    ASSERT_NE(almacen, nullptr);
    ASSERT_TRUE(alcanzable(almacen));
    EXPECT_EQ(almacen->currentText().trimmed(), QStringLiteral("GENERAL"));
    capturar(imp, QStringLiteral("cuartopaso-almacen-importacion"));
    pulsar(imp->navEncabezado, DBNavigator::Cancel);

    auto *exp = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(exp, nullptr);
    pulsar(exp->navEncabezado, DBNavigator::Insert);
    // The object name differs in case between the screens, almacenkey on the import and Almacenkey
    // here, and findChild compares names case-sensitively.
    auto *division = exp->findChild<wexa::DBLookupComboBox *>(QStringLiteral("Almacenkey"));
    ASSERT_NE(division, nullptr);
    ASSERT_TRUE(alcanzable(division));
    EXPECT_EQ(division->currentText().trimmed(), QStringLiteral("GENERAL"));
    capturar(exp, QStringLiteral("cuartopaso-almacen-exportacion"));
    pulsar(exp->navEncabezado, DBNavigator::Cancel);
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// A description longer than its box shows from its start once the code's lookup fills it, as
// the catalogue writes it, not cut at its front.
TEST_F(CuartoPaso, ALookedUpDescriptionShowsItsStart)
{
    const QString largo = QStringLiteral("TUBO DE ACERO AL CARBON DE UNA PULGADA CEDULA 40 SIN COSTURA");
    e.material(QStringLiteral("MAT-1"));
    e.exec(QStringLiteral("update material set descripcion = ?, fraccion = '73063099'"), {largo});
    const qint64 k = e.importacion(QStringLiteral("240-3456-4000402"), QDate::currentDate().toString(Qt::ISODate));
    e.exec(QStringLiteral("update importaciones set aduana = '240', patente = '3456' where ipedimentokey = ?"), {k});
    auto *imp = verDocumento<TfrmImportacion>(QStringLiteral("Importacion"), QStringLiteral("Numero de pedimento"),
                                              QStringLiteral("240-3456-4000402"));
    ASSERT_NE(imp, nullptr);
    pestana(imp->pestanas, QStringLiteral("Partidas"));
    ConDialogo<TDetailImport>([imp] { pulsar(imp->DBNavigator1, DBNavigator::Insert); }, [&](TDetailImport *d) {
        clic(d->edClave);
        QTest::keyClicks(d->edClave, QStringLiteral("MAT-1"));
        pulsar(boton(d, QStringLiteral("(F2)")));
        auto *descripcion = d->findChild<wexa::DBEdit *>(QStringLiteral("Descripcion"));
        ASSERT_NE(descripcion, nullptr);
        EXPECT_EQ(descripcion->text(), largo);
        // The premise of the test: if the text fitted in the box, its start would show wherever
        // the cursor stood.
        ASSERT_LT(descripcion->width(), descripcion->fontMetrics().horizontalAdvance(largo));
        // text() is the same whether or not the box is scrolled, so the cursor tells the
        // difference: a line edit scrolls to keep its cursor in view, and position 0 keeps the
        // beginning showing.
        EXPECT_EQ(descripcion->cursorPosition(), 0);
        capturar(d, QStringLiteral("cuartopaso-descripcion"));
        pulsar(d->Cancelar);
    });
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// "Salvar los Cambios" hands the keyboard to the document's lines: Insert then opens a new line,
// on the import and on the export screen.
TEST_F(CuartoPaso, SavingAHeaderHandsTheKeysToItsLines)
{
    const qint64 k = e.importacion(QStringLiteral("240-3456-4000403"), QDate::currentDate().toString(Qt::ISODate));
    e.exec(QStringLiteral("update importaciones set aduana = '240', patente = '3456', cveproveedor = 'PROV-1' where ipedimentokey = ?"),
           {k});
    e.salida(QStringLiteral("240-3456-5000403"), QDate::currentDate().toString(Qt::ISODate));
    e.exec(QStringLiteral("update salidas set aduana = '240', agente = '3456', cve_cliente = 'CLI-1', pais = 'USA', tc = 20"));
    // The pointer argument carries just a type: callers pass a null pointer cast to the dialog
    // class they expect, and it is never dereferenced.
    const auto abrirPartida = [&](wexa::EditorDocumento *f, auto *tipo) {
        using Dialogo = std::remove_pointer_t<decltype(tipo)>;
        bool abierta = false;
        // Insert goes to whichever widget holds the focus, as a real key press would, so the
        // dialog opens only if saving left the focus in the right place. The screen itself
        // receives the key when nothing has the focus.
        ConDialogo<Dialogo>([f] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f, Qt::Key_Insert); },
                            [&](Dialogo *d) {
                                abierta = true;
                                pulsar(d->Cancelar);
                            });
        EXPECT_TRUE(abierta);
    };
    const struct {
        const char *entrada, *columna, *numero;
    } casos[] = {{"Importacion", "Numero de pedimento", "240-3456-4000403"},
                 {"Exportacion, Retorno o Transferencias", "Documento", "240-3456-5000403"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.entrada);
        auto *f = verDocumento<wexa::EditorDocumento>(QString::fromLatin1(c.entrada), QString::fromLatin1(c.columna),
                                                      QString::fromLatin1(c.numero));
        ASSERT_NE(f, nullptr);
        pulsar(f->navEncabezado, DBNavigator::Edit);
        pulsar(f->BitBtn1);
        ASSERT_TRUE(usuario.tomar().isEmpty());
        // Back in Browse with no message shown, the header's edit has ended; a refused save would
        // have left it open.
        ASSERT_EQ(f->Table1->state(), wexa::DatasetState::Browse);
        // The focus belongs to the table view inside the grid, not to the grid widget around it.
        EXPECT_EQ(QApplication::focusWidget(), f->DBGridlist->tableView())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string());
        if (qobject_cast<TfrmImportacion *>(f))
            abrirPartida(f, static_cast<TDetailImport *>(nullptr));
        else
            abrirPartida(f, static_cast<TDetailExport1 *>(nullptr));
    }
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// A material saved without a warehouse shows an empty "Division / Almacen" cell, in its own
// row and in the others', though the company has a warehouse 0: the cell is painted plain.
TEST_F(CuartoPaso, AnEmptyPickListCellShowsNoEntry)
{
    // This second material gives the catalogue another row, to which the current row can be moved
    // later on.
    e.material(QStringLiteral("MAT-0"));
    material(QStringLiteral("MAT-SIN"), QStringLiteral("MATERIAL SIN DIVISION"), QStringLiteral("73063099"), QStringLiteral("KG"));
    auto *catalogo = qobject_cast<TfrmCatalogoDACMateriales *>(sesion->principal().frmClient.data());
    ASSERT_NE(catalogo, nullptr);
    // The column must be null, not 0: a stored 0 would point at warehouse 0 and the cell would
    // rightly show an entry.
    EXPECT_EQ(e.filas(QStringLiteral("select coalesce(almacenkey::text, 'vacio') from material where clave = 'MAT-SIN'")),
              QStringLiteral("vacio"));
    wexa::DataGrid *g = catalogo->cxGrid1;
    QTableView *v = g->tableView();
    const int r = fila(g, QStringLiteral("Codigo MP Compañia"), QStringLiteral("MAT-SIN"));
    const int c = columna(g, QStringLiteral("Division / Almacen"));
    ASSERT_GE(r, 0);
    ASSERT_GE(c, 0);
    // Whether the cell's inside holds anything but its background.
    const auto pintada = [&] {
        // Scrolling and processing events come first so that the cell is in view and up to date
        // when grabbed. The 3-pixel inset leaves out borders and grid lines, and one pixel unlike
        // the corner pixel counts as something painted. Comparing with the cell's own corner works
        // for a highlighted row too, whatever its background colour.
        v->scrollTo(v->model()->index(r, c));
        QApplication::processEvents();
        const QRect celda = v->visualRect(v->model()->index(r, c)).adjusted(3, 3, -3, -3);
        const QImage img = v->viewport()->grab(celda).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != img.pixel(0, 0))
                    return true;
        return false;
    };
    capturar(catalogo, QStringLiteral("cuartopaso-division"));
    EXPECT_FALSE(pintada()) << "renglon actual";
    // With exactly two rows, 1 - r is the other one: 0 gives 1 and 1 gives 0. Clicking it takes
    // the current row away from MAT-SIN, so the cell is checked again as part of an ordinary row.
    ASSERT_EQ(v->model()->rowCount(), 2);
    clicFila(g, 1 - r);
    ASSERT_NE(v->currentIndex().row(), r);
    EXPECT_FALSE(pintada()) << "otro renglon";
}
