// The second walk along the road: what a newcomer meets on the way besides the road itself,
// each step as the user takes it, with clicks and keys on the controls the screen shows.
#include "tests/discharges/camino.h"

using namespace camino;

namespace {

class Recorrido : public CaminoPrincipal {
protected:
    // A saved import declaration (exchange rate 20, factors 1) shown on "Datos" of its screen,
    // opened from the side bar, through its " Ver " on "Buscar".
    TfrmImportacion *importacionGuardada(const QString &numero = QStringLiteral("240-3456-4000010"))
    {
        const qint64 k = e.importacion(numero, QDate::currentDate().toString(Qt::ISODate));
        e.exec(QStringLiteral("update importaciones set factorinc = 1, factorme = 1, aduana = '240', patente = '3456',"
                              " cveproveedor = 'PROV-1' where ipedimentokey = ?"),
               {k});
        auto *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
        if (!imp)
            return nullptr;
        const int r = fila(imp->gridBuscar, QStringLiteral("Numero de pedimento"), numero);
        if (r < 0)
            return nullptr;
        clicCelda(imp->gridBuscar, r, 0);
        EXPECT_EQ(imp->PageControl1->currentWidget(), imp->tabDatos);
        return imp;
    }
};

} // namespace

// The invoice date of a new line starts empty; typed over from its start, with or without
// separators, the digits take its place, as they do in a header's date box.
TEST_F(Recorrido, DigitsTypedOverADateBoxTakeThePlaceOfItsText)
{
    TfrmImportacion *imp = importacionGuardada();
    ASSERT_NE(imp, nullptr);
    const auto sobreescribir = [](wexa::DBDateEdit *caja, const QString &tecleado) {
        clic(caja);
        QTest::keyClick(caja, Qt::Key_Home);
        QTest::keyClicks(caja, tecleado);
        QTest::keyClick(caja, Qt::Key_Tab);
        QApplication::processEvents();
    };
    ConDialogo<TDetailImport>([imp] { insertarEn(imp->DBGridlist); }, [&](TDetailImport *d) {
        auto *fecha = d->findChild<wexa::DBDateEdit *>(QStringLiteral("FechaFactura"));
        ASSERT_NE(fecha, nullptr);
        EXPECT_EQ(fecha->text(), QString());
        for (const auto &[tecleado, dia] : {std::pair{"03122026", QDate(2026, 12, 3)}, std::pair{"15/01/2027", QDate(2027, 1, 15)},
                                            std::pair{"0402", QDate(2027, 2, 4)}}) {
            sobreescribir(fecha, QString::fromLatin1(tecleado));
            EXPECT_EQ(fecha->date(), dia) << tecleado << ": " << fecha->text().toStdString();
        }
        EXPECT_EQ(d->linea().field(QStringLiteral("FechaFactura")).asDate(), QDate(2027, 2, 4));
        pulsar(d->Cancelar);
    });
    // The header's payment date, typed over the same way.
    auto *pago = imp->findChild<wexa::DBDateEdit *>(QStringLiteral("Fecha"));
    ASSERT_NE(pago, nullptr);
    sobreescribir(pago, QStringLiteral("01022026"));
    EXPECT_EQ(pago->date(), QDate(2026, 2, 1)) << pago->text().toStdString();
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// Dollars and the invoice currency typed, each "=" computes from what the boxes show (beside an
// empty box, from the box that holds a value) and never empties a box the user typed.
TEST_F(Recorrido, TheCalculatorsOfALineWorkFromWhatTheBoxesShow)
{
    TfrmImportacion *imp = importacionGuardada();
    ASSERT_NE(imp, nullptr);
    ConDialogo<TDetailImport>([imp] { insertarEn(imp->DBGridlist); }, [&](TDetailImport *d) {
        const auto cajas = [d] {
            return QStringList{d->edDolares->text(), d->edComercial->text(), d->edAduana->text(), d->edME->text()};
        };
        teclear(d->edDolares, QStringLiteral("500"));
        teclear(d->edME, QStringLiteral("500"));
        usuario.tomar();
        // Beside the empty customs value: from the dollars the boxes show.
        pulsar(d->btnAduana);
        EXPECT_EQ(cajas(), (QStringList{QStringLiteral("500"), QStringLiteral("10000"), QStringLiteral("10000"), QStringLiteral("500")}));
        EXPECT_TRUE(usuario.tomar().isEmpty());
        for (QPushButton *b : {d->btnComercial, d->btnDolares}) {
            pulsar(b);
            EXPECT_EQ(cajas(), (QStringList{QStringLiteral("500"), QStringLiteral("10000"), QStringLiteral("10000"), QStringLiteral("500")}))
                << b->objectName().toStdString();
        }
        EXPECT_TRUE(usuario.tomar().isEmpty());
        // With every box emptied by hand there is nothing to start from: it says so.
        for (QLineEdit *caja : {static_cast<QLineEdit *>(d->edDolares), static_cast<QLineEdit *>(d->edComercial),
                                static_cast<QLineEdit *>(d->edAduana), static_cast<QLineEdit *>(d->edME)}) {
            clic(caja);
            QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(caja, Qt::Key_Delete);
            QTest::keyClick(caja, Qt::Key_Tab);
        }
        EXPECT_TRUE(usuario.tomar().isEmpty());
        EXPECT_EQ(cajas(), QStringList(4));
        pulsar(d->btnME);
        EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Escriba primero uno de los valores: Valor Dolares, "
                                                              "Valor Comercial, Valor Aduana o Valor Moneda Extranjera")});
        pulsar(d->Cancelar);
    });
}

namespace {

// Where each control of a header stands, by its name or caption: shown ones only.
QStringList posiciones(QWidget *area)
{
    QStringList r;
    for (QWidget *w : area->findChildren<QWidget *>()) {
        const auto *l = qobject_cast<QLabel *>(w);
        if (!w->isVisibleTo(area) || (w->objectName().isEmpty() && !l))
            continue;
        const QRect g(w->mapTo(area, QPoint(0, 0)), w->size());
        r << QStringLiteral("%1 %2,%3 %4x%5").arg(l ? l->text() : w->objectName()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    }
    r.sort();
    return r;
}

QLabel *etiqueta(QWidget *area, const QString &texto)
{
    for (QLabel *l : area->findChildren<QLabel *>())
        if (l->text() == texto)
            return l;
    ADD_FAILURE() << "sin etiqueta " << texto.toStdString();
    return nullptr;
}

} // namespace

// Choosing a declaration key moves no field of a new header: what the key leaves out is shown
// disabled where it stands, and comes back when a key needs it.
TEST_F(Recorrido, ADeclarationKeyDisablesWhatItLeavesOutAndMovesNothing)
{
    auto *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(imp, nullptr);
    pulsar(imp->navEncabezado, DBNavigator::Insert);
    QApplication::processEvents();
    const QStringList antes = posiciones(imp->areaEncabezado);
    QLabel *programa = etiqueta(imp->areaEncabezado, QStringLiteral("Reg. Programa"));
    QLabel *recibe = etiqueta(imp->areaEncabezado, QStringLiteral("La mercancia se recibe de:"));
    ASSERT_TRUE(programa && recibe);
    for (const auto &[clave, aplica] : {std::pair{"IN", false}, std::pair{"V1", true}, std::pair{"A1", false}}) {
        SCOPED_TRACE(clave);
        // A list closed a moment ago does not open again on the next click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        elegirDeLista(imp->cbClavePedimento, QString::fromLatin1(clave));
        QApplication::processEvents();
        EXPECT_EQ(posiciones(imp->areaEncabezado), antes);
        for (QWidget *w : {static_cast<QWidget *>(programa), static_cast<QWidget *>(imp->cbPrograma),
                           static_cast<QWidget *>(recibe), static_cast<QWidget *>(imp->cbRecibe)}) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->isEnabled(), aplica) << w->objectName().toStdString();
        }
    }
    // The box after the key takes the next click: the customs office, typed.
    elegirDeLista(imp->cbAduana, QStringLiteral("240"));
    EXPECT_EQ(imp->Table1->field(QStringLiteral("Aduana")).asString().trimmed(), QStringLiteral("240"));

    // Left unsaved.
    usuario.responder(QStringLiteral("No"));
    auto *f = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea guardar los cambios?")});
    pulsar(f->navEncabezado, DBNavigator::Insert);
    QApplication::processEvents();
    const QStringList salida = posiciones(f->areaEncabezado);
    QLabel *transfiere = etiqueta(f->areaEncabezado, QStringLiteral("Transfiere:"));
    QLabel *fechaDescarga = etiqueta(f->areaEncabezado, QStringLiteral("Fecha descarga:"));
    ASSERT_TRUE(transfiere && fechaDescarga);
    EXPECT_TRUE(fechaDescarga->isVisible());
    EXPECT_FALSE(fechaDescarga->isEnabled());
    for (const auto &[clave, aplica] : {std::pair{"RT", false}, std::pair{"V1", true}, std::pair{"A1", false}}) {
        SCOPED_TRACE(clave);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        elegirDeLista(f->cbClavePedimento, QString::fromLatin1(clave));
        QApplication::processEvents();
        EXPECT_EQ(posiciones(f->areaEncabezado), salida);
        EXPECT_TRUE(transfiere->isVisible() && f->cbTransfiere->isVisible());
        EXPECT_EQ(transfiere->isEnabled(), aplica);
        EXPECT_EQ(f->cbTransfiere->isEnabled(), aplica);
        EXPECT_TRUE(fechaDescarga->isEnabled());
    }
    pulsar(f->navEncabezado, DBNavigator::Cancel);
}

// Leaving a half-filled new declaration through the side bar asks once whether to keep it:
// "Cancel" stays on it as it was, "No" leaves it unsaved, "Yes" saves it (its checks refusing a
// half-filled one, which then stays).
TEST_F(Recorrido, LeavingAHalfFilledHeaderThroughTheSideBarAsksOnce)
{
    const auto empezar = [&] {
        auto *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
        if (!imp)
            return imp;
        pulsar(imp->navEncabezado, DBNavigator::Insert);
        teclear(imp->edNumero, QStringLiteral("240-3456-4000020"));
        teclear(imp->edTC, QStringLiteral("18.5"));
        EXPECT_TRUE(usuario.tomar().isEmpty());
        return imp;
    };
    TfrmMain &m = sesion->principal();
    TfrmImportacion *imp = empezar();
    ASSERT_NE(imp, nullptr);
    usuario.responder(QStringLiteral("Cancel"));
    clicEnMenu(m.MenuLateral, m.ItemMenuLateral(QStringLiteral("Inicio")));
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea guardar los cambios?")});
    ASSERT_EQ(m.frmClient.data(), imp);
    EXPECT_EQ(imp->Table1->state(), wexa::DatasetState::Insert);
    EXPECT_EQ(imp->edNumero->text(), QStringLiteral("240-3456-4000020"));

    usuario.responder(QStringLiteral("Yes"));
    clicEnMenu(m.MenuLateral, m.ItemMenuLateral(QStringLiteral("Inicio")));
    const QStringList refusal = usuario.tomar();
    ASSERT_EQ(refusal.size(), 2) << refusal.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(refusal.at(0), QStringLiteral("Desea guardar los cambios?"));
    EXPECT_TRUE(refusal.at(1).startsWith(QStringLiteral("Errores : "))) << refusal.at(1).toStdString();
    ASSERT_EQ(m.frmClient.data(), imp);

    usuario.responder(QStringLiteral("No"));
    clicEnMenu(m.MenuLateral, m.ItemMenuLateral(QStringLiteral("Inicio")));
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Desea guardar los cambios?")});
    EXPECT_NE(qobject_cast<TfrmInicio *>(m.frmClient.data()), nullptr);
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from importaciones")).toInt(), 0);
}

// "Realizar el Descargo." without the two lines it needs says which one is missing, step by step
// as the user chooses them.
TEST_F(Recorrido, ADischargeWithoutItsLinesSaysWhatIsMissing)
{
    const qint64 s = e.salida(QStringLiteral("240-3456-5000030"), QDate::currentDate().toString(Qt::ISODate));
    e.psalida(s, QStringLiteral("ESTRUCTURA-100"), QStringLiteral("10"));
    TfrmDescargas *d = abrir<TfrmDescargas>(QStringLiteral("Descargos"));
    ASSERT_NE(d, nullptr);
    usuario.tomar();
    pulsar(d->RealizarDescargo);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Falta la partida de salida: elija el documento en \"Documento de "
                                                          "Salida:\", pulse \"Buscar\" y elija la partida")});
    elegirDeLista(d->cbSalidas, QStringLiteral("240-3456-5000030"));
    pulsar(d->Buscar);
    pulsar(d->RealizarDescargo);
    EXPECT_EQ(usuario.tomar(), QStringList{QStringLiteral("Falta el material: elíjalo en \"Materiales de Importacion:\"")});
    for (const auto &[pagina, falta] :
         {std::pair{"Por Lote", "Falta el lote: elíjalo en \"Lotes con Saldo:\""},
          std::pair{"Por Importacion", "Falta el pedimento: elíjalo en \"Pedimento de Importacion:\""},
          std::pair{"Por Estructura.", "Elija la pestaña \"Por Articulo\", \"Por Lote\" o \"Por Importacion\" y en ella la "
                                       "partida de entrada a descargar"}}) {
        pestana(d->Paginas, QString::fromLatin1(pagina));
        if (d->RealizarDescargo->isVisible())
            pulsar(d->RealizarDescargo);
        EXPECT_EQ(usuario.tomar(), QStringList{QString::fromUtf8(falta)}) << pagina;
    }
    EXPECT_EQ(e.valor(QStringLiteral("select count(*) from descarga")).toInt(), 0);
}

namespace {

// The hint a control shows when the mouse rests on it, on what lies at that point (a disabled
// button shows its hint too); empty when none shows.
QString pista(QWidget *w, const QPoint &donde = {})
{
    const QRect pantalla = QApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(w->isVisible() && pantalla.contains(w->mapToGlobal(w->rect().center())))
        << w->objectName().toStdString();
    QPoint p = donde.isNull() ? w->rect().center() : donde;
    if (QWidget *hijo = w->childAt(p)) {
        p = hijo->mapFrom(w, p);
        w = hijo;
    }
    QToolTip::hideText();
    QTest::mouseMove(w, p);
    QHelpEvent e(QEvent::ToolTip, p, w->mapToGlobal(p));
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// The commands reached by a key name it where the user looks for them: the lines' buttons of a
// document, the amounts of a manual discharge, a date's calendar.
TEST_F(Recorrido, ACommandReachedByAKeyNamesItsKey)
{
    TfrmImportacion *imp = importacionGuardada();
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(pista(imp->DBNavigator1->button(DBNavigator::Insert)), QStringLiteral("Agregar (Insert)"));
    EXPECT_EQ(pista(imp->DBNavigator1->button(DBNavigator::Edit)), QStringLiteral("Modificar (F2)"));
    EXPECT_EQ(pista(imp->DBNavigator1->button(DBNavigator::Delete)), QStringLiteral("Borrar (Supr)"));
    auto *fecha = imp->findChild<wexa::DBDateEdit *>(QStringLiteral("Fecha"));
    ASSERT_NE(fecha, nullptr);
    // The calendar button at the box's right end.
    EXPECT_EQ(pista(fecha, QPoint(fecha->width() - 10, fecha->height() / 2)), QStringLiteral("Calendario (F4)"));

    usuario.responder(QStringLiteral("No"));
    TfrmDescargas *d = abrir<TfrmDescargas>(QStringLiteral("Descargos"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pista(d->Incorporada),
              QStringLiteral("Agregar el Saldo Incorporado (Insert)\nAgregar el Saldo a Desperdiciado (Mayús+Insert)\n"
                             "Agragar el Saldo a Merma (Ctrl+Insert)\n(también con el botón derecho)"));
}

namespace {

// Each caption shows whole (no part of it left for the hover) in a column at least as wide as its
// longest word.
void captionsEnteros(wexa::DataGrid *g, const QStringList &titulos)
{
    QHeaderView *h = g->tableView()->horizontalHeader();
    QFont negrita = h->font();
    negrita.setBold(true);
    const QFontMetrics fm(negrita);
    for (const QString &t : titulos) {
        const int c = columna(g, t);
        ASSERT_GE(c, 0) << t.toStdString();
        g->tableView()->scrollTo(g->tableView()->model()->index(0, c));
        int palabra = 0;
        for (const QString &w : t.split(QLatin1Char(' ')))
            palabra = std::max(palabra, fm.horizontalAdvance(w));
        EXPECT_GE(h->sectionSize(c), palabra) << t.toStdString();
        const QPoint p(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
        QToolTip::hideText();
        QHelpEvent e(QEvent::ToolTip, p, h->viewport()->mapToGlobal(p));
        QApplication::sendEvent(h->viewport(), &e);
        EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == t) << "cortado: " << t.toStdString();
    }
}

// The value of the row under that caption shows whole in its cell.
void valorEntero(wexa::DataGrid *g, int fila, const QString &titulo)
{
    const int c = columna(g, titulo);
    ASSERT_GE(c, 0) << titulo.toStdString();
    const QString v = g->cellText(fila, c).trimmed();
    EXPECT_GE(g->tableView()->columnWidth(c), g->tableView()->fontMetrics().horizontalAdvance(v) + 4)
        << titulo.toStdString() << ": " << v.toStdString();
}

// A picker opened with a click: inside the screen, each value of its list whole in its column.
void listaEntera(QComboBox *lista)
{
    clic(lista);
    auto *vista = qobject_cast<QTableView *>(lista->view());
    ASSERT_NE(vista, nullptr);
    ASSERT_TRUE(esperar([&] { return vista->isVisible(); }));
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const QRect marco(vista->window()->mapToGlobal(QPoint(0, 0)), vista->window()->size());
    EXPECT_TRUE(area.contains(marco)) << lista->objectName().toStdString() << " " << marco.x() << "," << marco.y() << " "
                                      << marco.width() << "x" << marco.height();
    QAbstractItemModel *m = vista->model();
    for (int c = 0; c < m->columnCount(); ++c)
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString v = m->index(r, c).data().toString().trimmed();
            EXPECT_GE(vista->columnWidth(c), vista->fontMetrics().horizontalAdvance(v)) << v.toStdString();
            EXPECT_LE(vista->columnViewportPosition(c) + vista->columnWidth(c), vista->viewport()->width() + 1) << v.toStdString();
        }
    QTest::keyClick(vista, Qt::Key_Escape);
    QApplication::processEvents();
}

} // namespace

// The captions and values the road meets show whole: the declarations' search grids, the
// discharge screens, the products catalogue; and the pickers of a document, a warehouse and a
// material keep their lists whole inside the screen.
TEST_F(Recorrido, CaptionsDeclarationNumbersAndPickersShowWhole)
{
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    const QString numero = QStringLiteral("470-3210-6003921");
    const QString documento = QStringLiteral("470-3210-6103477");
    const qint64 imp = e.importacion(numero, hoy);
    e.exec(QStringLiteral("update importaciones set factorinc = 1, factorme = 1 where ipedimentokey = ?"), {imp});
    e.psalida(e.salida(documento, hoy), QStringLiteral("ESTRUCTURA-100"), QStringLiteral("1"));
    e.exec(QStringLiteral("insert into almacen (almacenkey, almacen, descripcion) values"
                          " (7, 'MATERIA-PRIMA-NORTE', 'MATERIA PRIMA DE LA PLANTA INDUSTRIAL NORTE')"));
    e.material(QStringLiteral("SOLERA-ACERO-6MM-X-6100"));
    const qint64 producto = e.producto(QStringLiteral("ESTRUCTURA-METALICA-100"));
    e.estructura(producto, QStringLiteral("2020-01-01"));

    auto *importacion = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(importacion, nullptr);
    captionsEnteros(importacion->gridBuscar, {QStringLiteral("Numero de pedimento"), QStringLiteral("Clave del pedimento"),
                                              QStringLiteral("Fecha de pago declarada en pedimento")});
    const int r = fila(importacion->gridBuscar, QStringLiteral("Numero de pedimento"), numero);
    ASSERT_GE(r, 0);
    valorEntero(importacion->gridBuscar, r, QStringLiteral("Numero de pedimento"));
    // The warehouse of a new line, picked from its list.
    clicCelda(importacion->gridBuscar, r, 0);
    ConDialogo<TDetailImport>([importacion] { insertarEn(importacion->DBGridlist); }, [&](TDetailImport *d) {
        listaEntera(d->findChild<wexa::DBLookupComboBox *>(QStringLiteral("ALMACENKEY")));
        pulsar(d->Cancelar);
    });

    auto *exportacion = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(exportacion, nullptr);
    const int s = fila(exportacion->gridBuscar, QStringLiteral("Documento"), documento);
    ASSERT_GE(s, 0);
    valorEntero(exportacion->gridBuscar, s, QStringLiteral("Documento"));

    TfrmDescargas *descargas = abrir<TfrmDescargas>(QStringLiteral("Descargos"));
    ASSERT_NE(descargas, nullptr);
    listaEntera(descargas->cbSalidas);
    captionsEnteros(descargas->GridDescargas, {QStringLiteral("Cantidad utilizada"), QStringLiteral("Clave Art. Importacion")});

    auto *bloqueos = abrir<TfrmDescargasBloqueadas>(QStringLiteral("Bloquear descargos"));
    ASSERT_NE(bloqueos, nullptr);
    pulsar(bloqueos->Activar);
    captionsEnteros(bloqueos->Grid, {QStringLiteral("TIENE DESCARGA"), QStringLiteral("BLOQUEADO")});

    // The material of a bill of materials, picked from its list.
    auto *productos = abrir<TfrmCatProductos>(QStringLiteral("Productos"));
    ASSERT_NE(productos, nullptr);
    captionsEnteros(productos->cxGrid1, {QStringLiteral("Lista de Materiales")});
    const int p = fila(productos->cxGrid1, QStringLiteral("Clave de Identificacion"), QStringLiteral("ESTRUCTURA-METALICA-100"));
    ASSERT_GE(p, 0);
    ConDialogo<Tfrmstruct>([&] { clicCelda(productos->cxGrid1, p, columna(productos->cxGrid1, QStringLiteral("Lista de Materiales"))); },
                           [&](Tfrmstruct *st) {
                               ConDialogo<TfrmListaMaterial>([st] { pulsar(st->NavegadorLineas, DBNavigator::Insert); },
                                                             [&](TfrmListaMaterial *d) {
                                                                 listaEntera(d->Material);
                                                                 pulsar(d->Cancelar);
                                                             });
                               st->close();
                           });
}

namespace {

// The screen as the window shows it: the main window's scrolling area does not scroll, its
// titles, toolbar and header fields lie inside it, and the lines grid shows `lineas` whole rows.
void deUnVistazo(TfrmMain &m, wexa::EditorDocumento *doc, int lineas)
{
    QApplication::processEvents();
    auto *area = m.findChild<QScrollArea *>(QStringLiteral("AreaPantalla"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0)
        << "la pagina se desplaza " << area->verticalScrollBar()->maximum() << " px a " << m.height() << " de alto";
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    const QRect vista(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    const auto dentro = [&](QWidget *w) {
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersected(vista) == QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    };
    EXPECT_TRUE(dentro(doc->panelTitulos));
    EXPECT_TRUE(dentro(doc->navEncabezado));
    for (QWidget *w : doc->areaEncabezado->findChildren<QWidget *>())
        if (w->isVisibleTo(doc->areaEncabezado) && w->parentWidget() == doc->areaEncabezado) {
            EXPECT_TRUE(dentro(w)) << "fuera de la vista: " << w->objectName().toStdString();
        }
    ASSERT_EQ(doc->pestanas->currentWidget(), doc->paginaPartidas);
    QTableView *v = doc->DBGridlist->tableView();
    ASSERT_TRUE(dentro(doc->DBGridlist));
    int enteras = 0;
    for (int r = 0; r < v->model()->rowCount(); ++r)
        if (v->viewport()->rect().contains(v->visualRect(v->model()->index(r, 0)).adjusted(0, 0, -1, -1)))
            ++enteras;
    EXPECT_GE(enteras, lineas);
}

} // namespace

// The two document screens of the road open at their top and show a declaration's header and
// ten of its lines without scrolling: maximized, and with the height a window manager's title
// bar leaves; a new header, once saved, shows its lines' page.
TEST_F(Recorrido, ADocumentScreenShowsItsHeaderAndTenLinesWithoutScrolling)
{
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    const qint64 imp = e.importacion(QStringLiteral("240-3456-4000040"), hoy);
    e.exec(QStringLiteral("update importaciones set factorinc = 1, factorme = 1, aduana = '240', patente = '3456',"
                          " cveproveedor = 'PROV-1' where ipedimentokey = ?"),
           {imp});
    const qint64 sal = e.salida(QStringLiteral("240-3456-5000040"), hoy);
    for (int i = 1; i <= 12; ++i) {
        e.partida(imp, QStringLiteral("MAT-%1").arg(i), QStringLiteral("10"), QStringLiteral("100"));
        e.psalida(sal, QStringLiteral("PT-%1").arg(i), QStringLiteral("1"));
    }
    TfrmMain &m = sesion->principal();
    const QRect pantalla = QApplication::primaryScreen()->availableGeometry();
    // Each screen from the side bar, its document shown through its " Ver " on "Buscar".
    const auto verDocumento = [&](auto *doc, const QString &titulo, const QString &numero, const QString &foto) {
        ASSERT_NE(doc, nullptr);
        clicCelda(doc->gridBuscar, fila(doc->gridBuscar, titulo, numero), 0);
        deUnVistazo(m, doc, 10);
        capturar(doc, foto);
    };
    for (const int alto : {pantalla.height(), pantalla.height() - 30}) {
        SCOPED_TRACE(alto);
        m.showNormal();
        m.setGeometry(QRect(pantalla.topLeft(), QSize(pantalla.width(), alto)));
        QApplication::processEvents();
        verDocumento(abrir<TfrmImportacion>(QStringLiteral("Importacion")), QStringLiteral("Numero de pedimento"),
                     QStringLiteral("240-3456-4000040"), QStringLiteral("recorrido-importacion-%1").arg(alto));
        verDocumento(abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias")),
                     QStringLiteral("Documento"), QStringLiteral("240-3456-5000040"),
                     QStringLiteral("recorrido-exportacion-%1").arg(alto));
    }

    // A new header: saved, its lines' page comes to the front.
    auto *importacion = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(importacion, nullptr);
    pulsar(importacion->navEncabezado, DBNavigator::Insert);
    EXPECT_NE(importacion->pestanas->currentWidget(), importacion->paginaPartidas);
    elegirDeLista(importacion->lcPatente, QStringLiteral("3456"));
    elegirDeLista(importacion->cbAduana, QStringLiteral("240"));
    elegirDeLista(importacion->lcProveedor, QStringLiteral("PROV-1"));
    elegirDeLista(importacion->cbClavePedimento, QStringLiteral("IN"));
    teclear(importacion->edNumero, QStringLiteral("240-3456-4000041"));
    teclear(importacion->edTC, QStringLiteral("18.25"));
    teclear(importacion->findChild<wexa::DBDateEdit *>(QStringLiteral("Fecha")), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    pulsar(importacion->BitBtn1);
    ASSERT_TRUE(usuario.tomar().isEmpty());
    EXPECT_EQ(importacion->pestanas->currentWidget(), importacion->paginaPartidas);
    EXPECT_TRUE(alcanzable(importacion->DBGridlist->tableView()->viewport()));
}
