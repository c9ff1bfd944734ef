// The broker box of a declaration's header and the item numbers of its new lines, on the import
// and on the export screen, as a newcomer meets them: the broker's list takes what is typed and
// lets the next click reach the box it aims at; Tab goes from the broker to the next box; the
// number's prefix follows a corrected broker; a new line proposes the next item number.
#include "tests/discharges/camino.h"

using namespace camino;

namespace {

// A click where the user sees the control: whatever covers that point on the screen (an open
// list) takes it, as it would take the user's.
void clicDonde(QWidget *control)
{
    ASSERT_TRUE(alcanzable(control));
    const QPoint punto = control->mapToGlobal(control->rect().center());
    QWidget *arriba = QApplication::widgetAt(punto);
    if (!arriba)
        arriba = control;
    QApplication::setActiveWindow(arriba->window());
    QTest::mouseClick(arriba, Qt::LeftButton, {}, arriba->mapFromGlobal(punto));
    QApplication::processEvents();
}

// Whether a list that opened is that of the box.
bool deCaja(QWidget *lista, QWidget *caja)
{
    for (QWidget *w = lista; w; w = w->parentWidget())
        if (w == caja)
            return true;
    return false;
}

// A header of either screen, as a new one shows it.
struct Encabezado {
    const char *pantalla;
    wexa::EditorDocumento *editor = nullptr;
    QComboBox *aduana = nullptr;
    // The box the user fills just before the broker, and the one after it.
    QComboBox *antes = nullptr;
    wexa::DBLookupComboBox *patente = nullptr;
    QWidget *despues = nullptr;
    QLineEdit *numero = nullptr;
    QString campoNumero;
};

class Encabezados : public CaminoPrincipal {
protected:
    void SetUp() override
    {
        CaminoPrincipal::SetUp();
        // Two more brokers, one listed before the first, one whose patent starts with the
        // first's second digit.
        t.exec(QStringLiteral("insert into agentes (clave, patente, nombre) values ('AG2', '1678', 'AGENCIA DEL SUR'),"
                              " ('AG3', '4501', 'AGENCIA DEL CENTRO')"));
    }

    // A new header of the screen, its customs office typed.
    Encabezado nuevo(bool importacion)
    {
        Encabezado h{importacion ? "Importacion" : "Exportacion"};
        if (importacion) {
            auto *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
            if (!imp)
                return h;
            h = {"Importacion", imp, imp->cbAduana, imp->cbClavePedimento, imp->lcPatente, imp->edNumero, imp->edNumero,
                 QStringLiteral("Numero_ped")};
        } else {
            auto *exp = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
            if (!exp)
                return h;
            h = {"Exportacion", exp, exp->cbAduana, exp->cbAduana, exp->lcAgente, exp->cbClavePedimento, exp->edDocumento,
                 QStringLiteral("Documento")};
        }
        pulsar(h.editor->navEncabezado, DBNavigator::Insert);
        elegirDeLista(h.aduana, QStringLiteral("240"));
        return h;
    }

    QString numero(const Encabezado &h) const { return h.editor->Table1->field(h.campoNumero).asString().trimmed(); }
    QString patente(const Encabezado &h) const { return h.patente->currentText(); }

    // The broker picked from its list as the user picks it: the box clicked, its patent typed.
    void escribirPatente(const Encabezado &h, const QString &patente)
    {
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        clic(h.patente);
        QWidget *destino = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(h.patente);
        QTest::keyClicks(destino, patente);
        QApplication::processEvents();
    }

    void dejar(const Encabezado &h)
    {
        if (QWidget *lista = QApplication::activePopupWidget())
            lista->close();
        pulsar(h.editor->navEncabezado, DBNavigator::Cancel);
    }
};

} // namespace

// The patent typed whole into the open list is taken and the list goes: the next click reaches
// the box under it. A patent typed in part, then Tab: the entry shown is taken, the list goes and
// the focus is on the next box.
TEST_F(Encabezados, TheBrokersListTakesTheTypedPatentAndLetsTheNextClickThrough)
{
    for (const bool importacion : {true, false}) {
        Encabezado h = nuevo(importacion);
        SCOPED_TRACE(h.pantalla);
        ASSERT_NE(h.editor, nullptr);
        // The box below the broker's (the declaration key on the export, the number's on the
        // import is beside it: the box below is "Tipo de Cambio").
        QWidget *debajo = importacion ? static_cast<QWidget *>(static_cast<TfrmImportacion *>(h.editor)->edTC)
                                      : static_cast<QWidget *>(static_cast<TfrmModExportacion *>(h.editor)->cbClavePedimento);

        escribirPatente(h, QStringLiteral("3456"));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "la lista sigue abierta";
        EXPECT_EQ(patente(h), QStringLiteral("3456"));
        clicDonde(debajo);
        EXPECT_EQ(patente(h), QStringLiteral("3456"));
        EXPECT_TRUE(debajo->hasFocus() || deCaja(QApplication::activePopupWidget(), debajo))
            << "el clic no llego a la caja de abajo";
        if (QWidget *lista = QApplication::activePopupWidget())
            lista->close();

        escribirPatente(h, QStringLiteral("1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Tab no cerro la lista";
        EXPECT_EQ(patente(h), QStringLiteral("1678"));
        EXPECT_EQ(QApplication::focusWidget(), h.despues)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "sin foco");
        // A patent that no broker has closes the list and changes nothing.
        escribirPatente(h, QStringLiteral("9"));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(patente(h), QStringLiteral("1678"));
        dejar(h);
    }
}

// From the box before it, Tab reaches the broker; its patent typed, however slowly, is taken
// whole; Tab goes on to the next box (not to the quick add beside it), where the digits typed
// next land.
TEST_F(Encabezados, TabGoesFromTheBrokerToTheNextBox)
{
    for (const bool importacion : {true, false}) {
        Encabezado h = nuevo(importacion);
        SCOPED_TRACE(h.pantalla);
        ASSERT_NE(h.editor, nullptr);
        // On the export the customs office comes just before the broker (its Tab is already
        // typed); on the import the declaration key does.
        if (importacion) {
            QTest::qWait(QApplication::doubleClickInterval() + 20);
            elegirDeLista(h.antes, QStringLiteral("IN"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
        }
        ASSERT_EQ(QApplication::focusWidget(), h.patente)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "sin foco");
        // Typed slowly, each key after the list's pause: still all of it counts.
        QTest::keyClicks(h.patente, QStringLiteral("3456"), Qt::NoModifier, QApplication::keyboardInputInterval() + 50);
        EXPECT_EQ(patente(h), QStringLiteral("3456"));
        QTest::keyClick(h.patente, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(patente(h), QStringLiteral("3456"));
        EXPECT_EQ(QApplication::focusWidget(), h.despues)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "sin foco");
        if (importacion) {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4000001"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(numero(h), QStringLiteral("240-3456-4000001"));
        } else {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("RT"));
            EXPECT_EQ(h.editor->Table1->field(QStringLiteral("Cve_pedimento")).asString().trimmed(), QStringLiteral("RT"));
        }
        dejar(h);
    }
}

// The number started from a broker, then completed, follows the broker when it is corrected; a
// number of another customs office is left as typed.
TEST_F(Encabezados, TheNumbersPrefixFollowsACorrectedBroker)
{
    for (const bool importacion : {true, false}) {
        Encabezado h = nuevo(importacion);
        SCOPED_TRACE(h.pantalla);
        ASSERT_NE(h.editor, nullptr);
        escribirPatente(h, QStringLiteral("1678"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(numero(h), QStringLiteral("240-1678-"));
        clic(h.numero);
        QTest::keyClick(h.numero, Qt::Key_End);
        QTest::keyClicks(h.numero, QStringLiteral("5000001"));
        QTest::keyClick(h.numero, Qt::Key_Tab);
        EXPECT_EQ(numero(h), QStringLiteral("240-1678-5000001"));

        escribirPatente(h, QStringLiteral("3456"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(numero(h), QStringLiteral("240-3456-5000001"));
        EXPECT_EQ(h.numero->text(), QStringLiteral("240-3456-5000001"));

        teclear(h.numero, QStringLiteral("810-1678-5000002"));
        escribirPatente(h, QStringLiteral("1678"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(numero(h), QStringLiteral("810-1678-5000002"));
        dejar(h);
    }
}

// Each new line of a declaration proposes the next item number of that declaration, shown in its
// dialog before anything is typed; the grid's first column numbers the lines so.
TEST_F(Encabezados, ANewLineProposesTheNextItemNumber)
{
    e.material(QStringLiteral("LAMINA-3MM"));
    e.producto(QStringLiteral("ESTRUCTURA-100"));
    e.exec(QStringLiteral("update material set fraccion = '72085101', descripcion = 'LAMINA DE ACERO 3MM';"
                          " update productos set fraccion = '73089099', nombre = 'ESTRUCTURA METALICA', unidad = 'PZA'"));
    const qint64 imp = e.importacion(QStringLiteral("240-3456-4000020"), QDate::currentDate().toString(Qt::ISODate));
    e.exec(QStringLiteral("update importaciones set factorinc = 1, factorme = 1, aduana = '240', patente = '3456',"
                          " cveproveedor = 'PROV-1' where ipedimentokey = ?"),
           {imp});
    const qint64 sal = e.salida(QStringLiteral("240-3456-5000020"), QDate::currentDate().toString(Qt::ISODate));
    e.exec(QStringLiteral("update salidas set tipo_operacion = 'Retorno', aduana = '240', agente = '3456', tc = 20,"
                          " factorme = 1, cve_cliente = 'CLI-1', almacenkey = 0 where salidakey = ?"),
           {sal});

    auto *entrada = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(entrada, nullptr);
    clicCelda(entrada->gridBuscar, fila(entrada->gridBuscar, QStringLiteral("Numero de pedimento"), QStringLiteral("240-3456-4000020")), 0);
    for (const char *esperada : {"1", "2"}) {
        ConDialogo<TDetailImport>([entrada] { insertarEn(entrada->DBGridlist); }, [&](TDetailImport *d) {
            auto *partida = d->findChild<wexa::DBEdit *>(QStringLiteral("partida"));
            ASSERT_NE(partida, nullptr);
            EXPECT_EQ(partida->text(), QString::fromLatin1(esperada));
            // The code typed, F2 reads its material.
            clic(d->edClave);
            QTest::keyClicks(d->edClave, QStringLiteral("LAMINA-3MM"));
            QTest::keyClick(d->edClave, Qt::Key_F2);
            teclear(d->edCantidad, QStringLiteral("10"));
            teclear(d->edDolares, QStringLiteral("100"));
            pulsar(d->btnDolares);
            teclear(d->findChild<wexa::DBDateEdit *>(QStringLiteral("FechaFactura")), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
            teclear(d->findChild<wexa::DBEdit *>(QStringLiteral("Factura")), QStringLiteral("INV-1"));
            pulsar(d->Aceptar);
            if (d->isVisible()) {
                ADD_FAILURE() << usuario.tomar().join(QLatin1Char('|')).toStdString();
                pulsar(d->Cancelar);
            }
        });
    }
    EXPECT_EQ(wexa::test::celdasBajo(entrada->DBGridlist, QStringLiteral("#")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(e.filas(QStringLiteral("select partida from partidas order by partidakey")), QStringLiteral("1\n2"));

    auto *salida = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
    ASSERT_NE(salida, nullptr);
    clicCelda(salida->gridBuscar, fila(salida->gridBuscar, QStringLiteral("Documento"), QStringLiteral("240-3456-5000020")), 0);
    for (const char *esperada : {"1", "2"}) {
        ConDialogo<TDetailExport1>([salida] { insertarEn(salida->DBGridlist); }, [&](TDetailExport1 *d) {
            auto *partida = d->findChild<wexa::DBEdit *>(QStringLiteral("partida"));
            ASSERT_NE(partida, nullptr);
            EXPECT_EQ(partida->text(), QString::fromLatin1(esperada));
            teclear(d->edClave, QStringLiteral("ESTRUCTURA-100"));
            teclear(d->edCantidad, QStringLiteral("4"));
            teclear(d->edPesos, QStringLiteral("2000"));
            pulsar(d->btnPesos);
            teclear(d->findChild<wexa::DBEdit *>(QStringLiteral("Factura")), QStringLiteral("F-1"));
            pulsar(d->Aceptar);
            if (d->isVisible()) {
                ADD_FAILURE() << usuario.tomar().join(QLatin1Char('|')).toStdString();
                pulsar(d->Cancelar);
            }
        });
    }
    EXPECT_EQ(wexa::test::celdasBajo(salida->DBGridlist, QStringLiteral("SEC")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(e.filas(QStringLiteral("select partida from psalidas order by psalidakey")), QStringLiteral("1\n2"));
    usuario.tomar();
}
