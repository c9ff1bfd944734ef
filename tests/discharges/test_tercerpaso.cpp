// The third walk along the road: what a newcomer types into a line and reads off its boxes and
// grids, each step with clicks and keys on the controls the screen shows.
#include "tests/discharges/camino.h"

#include <QCloseEvent>

using namespace camino;

namespace {

class TercerPaso : public CaminoPrincipal {
protected:
    // A saved import declaration at the exchange rate `tc` (factors 1), on "Datos" of its screen,
    // opened from the side bar through its " Ver " on "Buscar".
    TfrmImportacion *importacionGuardada(const QString &numero, const QVariant &tc = 20)
    {
        const qint64 k = e.importacion(numero, QDate::currentDate().toString(Qt::ISODate), tc);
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

    // A saved export (exchange rate 20) on "Datos" of its screen, the same way.
    TfrmModExportacion *exportacionGuardada(const QString &documento)
    {
        e.salida(documento, QDate::currentDate().toString(Qt::ISODate));
        auto *f = abrir<TfrmModExportacion>(QStringLiteral("Exportacion, Retorno o Transferencias"));
        if (!f)
            return nullptr;
        const int r = fila(f->gridBuscar, QStringLiteral("Documento"), documento);
        if (r < 0)
            return nullptr;
        clicCelda(f->gridBuscar, r, 0);
        EXPECT_EQ(f->PageControl1->currentWidget(), f->tabDatos);
        return f;
    }

    // The window's close box: the close request a window manager sends.
    static void cerrarVentana(QWidget *d)
    {
        ASSERT_TRUE(alcanzable(d));
        QCloseEvent cierre;
        QApplication::sendEvent(d, &cierre);
        QApplication::processEvents();
    }
};

// Typed over whatever the box held.
void vaciar(QLineEdit *caja)
{
    clic(caja);
    QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(caja, Qt::Key_Delete);
    QTest::keyClick(caja, Qt::Key_Tab);
    QApplication::processEvents();
}

} // namespace

// On an export line the "..." beside the empty pesos leaves the dollars just typed; on an import
// line the customs value turned into the invoice currency and back is the customs value typed.
TEST_F(TercerPaso, ALinesCalculatorsKeepWhatWasTypedAndRoundOnce)
{
    TfrmModExportacion *exp = exportacionGuardada(QStringLiteral("240-3456-5000300"));
    ASSERT_NE(exp, nullptr);
    ConDialogo<TDetailExport1>([exp] { insertarEn(exp->DBGridlist); }, [&](TDetailExport1 *d) {
        vaciar(d->edPesos);
        teclear(d->edDolares, QStringLiteral("50"));
        pulsar(d->btnPesos);
        EXPECT_EQ(d->edDolares->text(), QStringLiteral("50"));
        EXPECT_EQ(d->edPesos->text(), QString());
        pulsar(d->btnDolares);
        EXPECT_EQ(d->edPesos->text(), QStringLiteral("1000"));
        EXPECT_EQ(d->edDolares->text(), QStringLiteral("50"));
        capturar(d, QStringLiteral("tercerpaso-partida-salida"));
        pulsar(d->Cancelar);
    });
    EXPECT_TRUE(usuario.tomar().isEmpty());

    TfrmImportacion *imp = importacionGuardada(QStringLiteral("240-3456-4000300"), 17.5);
    ASSERT_NE(imp, nullptr);
    ConDialogo<TDetailImport>([imp] { insertarEn(imp->DBGridlist); }, [&](TDetailImport *d) {
        teclear(d->edAduana, QStringLiteral("900"));
        pulsar(d->btnAduana);
        EXPECT_EQ(d->edDolares->text(), QStringLiteral("51.4286"));
        EXPECT_EQ(d->edME->text(), QStringLiteral("51.4286"));
        pulsar(d->btnME);
        EXPECT_EQ(d->edDolares->text(), QStringLiteral("51.4286"));
        EXPECT_EQ(d->edComercial->text(), QStringLiteral("900"));
        EXPECT_EQ(d->edAduana->text(), QStringLiteral("900"));
        capturar(d, QStringLiteral("tercerpaso-partida-entrada"));
        pulsar(d->Cancelar);
    });
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// The window's close box of a line dialog cancels it as "Cancelar" does: nothing is checked, no
// message shows, the line is not stored.
TEST_F(TercerPaso, TheCloseBoxOfALineDialogCancelsIt)
{
    TfrmImportacion *imp = importacionGuardada(QStringLiteral("240-3456-4000301"));
    ASSERT_NE(imp, nullptr);
    ConDialogo<TDetailImport>([imp] { insertarEn(imp->DBGridlist); }, [&](TDetailImport *d) {
        teclear(d->edCantidad, QStringLiteral("10"));
        cerrarVentana(d);
        EXPECT_FALSE(d->isVisible());
        if (d->isVisible())
            pulsar(d->Cancelar);
    });
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_EQ(imp->lineas->state(), wexa::DatasetState::Browse);
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) from partidas")), QStringLiteral("0"));

    TfrmModExportacion *exp = exportacionGuardada(QStringLiteral("240-3456-5000301"));
    ASSERT_NE(exp, nullptr);
    ConDialogo<TDetailExport1>([exp] { insertarEn(exp->DBGridlist); }, [&](TDetailExport1 *d) {
        teclear(d->edDolares, QStringLiteral("50"));
        cerrarVentana(d);
        EXPECT_FALSE(d->isVisible());
        if (d->isVisible())
            pulsar(d->Cancelar);
    });
    EXPECT_TRUE(usuario.tomar().isEmpty());
    EXPECT_EQ(exp->lineas->state(), wexa::DatasetState::Browse);
    EXPECT_EQ(e.filas(QStringLiteral("select count(*) from psalidas")), QStringLiteral("0"));
}

// The first line of a screen starts with an empty invoice date, not the zero date 30/12/1899;
// left empty, the import line still asks for it.
TEST_F(TercerPaso, TheFirstLinesDateStartsEmpty)
{
    TfrmImportacion *imp = importacionGuardada(QStringLiteral("240-3456-4000302"));
    ASSERT_NE(imp, nullptr);
    ConDialogo<TDetailImport>([imp] { insertarEn(imp->DBGridlist); }, [&](TDetailImport *d) {
        auto *fecha = d->findChild<wexa::DBDateEdit *>(QStringLiteral("FechaFactura"));
        ASSERT_NE(fecha, nullptr);
        EXPECT_EQ(fecha->text(), QString());
        pulsar(d->Aceptar);
        const QStringList dicho = usuario.tomar();
        ASSERT_EQ(dicho.size(), 1);
        EXPECT_TRUE(dicho.first().contains(QStringLiteral("FechaFactura, "))) << dicho.first().toStdString();
        pulsar(d->Cancelar);
    });
    TfrmModExportacion *exp = exportacionGuardada(QStringLiteral("240-3456-5000302"));
    ASSERT_NE(exp, nullptr);
    ConDialogo<TDetailExport1>([exp] { insertarEn(exp->DBGridlist); }, [&](TDetailExport1 *d) {
        auto *fecha = d->findChild<wexa::DBDateEdit *>(QStringLiteral("Fecha"));
        ASSERT_NE(fecha, nullptr);
        EXPECT_EQ(fecha->text(), QString());
        pulsar(d->Cancelar);
    });
    EXPECT_TRUE(usuario.tomar().isEmpty());
}

// A grid cell too narrow for its text shows the whole text when the pointer rests on it; a cell
// that shows its text whole shows no tip.
TEST_F(TercerPaso, ACellCutShortShowsItsWholeTextOnHover)
{
    const QString largo = QStringLiteral("MAZO DE CABLES CON CONECTORES PARA EL TABLERO DE CONTROL DE MOTORES TRIFASICOS");
    const qint64 k = e.importacion(QStringLiteral("240-3456-4000303"), QDate::currentDate().toString(Qt::ISODate));
    e.partida(k, QStringLiteral("MAT-1"), QStringLiteral("10"), QStringLiteral("100"));
    e.exec(QStringLiteral("update partidas set descripcion = ?"), {largo});
    auto *imp = abrir<TfrmImportacion>(QStringLiteral("Importacion"));
    ASSERT_NE(imp, nullptr);
    clicCelda(imp->gridBuscar, fila(imp->gridBuscar, QStringLiteral("Numero de pedimento"), QStringLiteral("240-3456-4000303")), 0);
    wexa::DataGrid *g = imp->DBGridlist;
    QTableView *v = g->tableView();
    const auto tip = [&](int c) {
        v->scrollTo(v->model()->index(0, c));
        QApplication::processEvents();
        const QPoint p = v->visualRect(v->model()->index(0, c)).center();
        QToolTip::hideText();
        esperar([] { return !QToolTip::isVisible(); });
        QHelpEvent he(QEvent::ToolTip, p, v->viewport()->mapToGlobal(p));
        QApplication::sendEvent(v->viewport(), &he);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    int cortada = -1, entera = -1;
    for (int c = 0; c < v->model()->columnCount(); ++c) {
        const QString t = g->cellText(0, c).trimmed();
        if (t.isEmpty() || v->isColumnHidden(c))
            continue;
        const bool cabe = v->fontMetrics().horizontalAdvance(t) + 8 < v->columnWidth(c);
        if (!cabe && cortada < 0)
            cortada = c;
        if (cabe && entera < 0)
            entera = c;
    }
    ASSERT_GE(cortada, 0) << "ninguna celda corta su texto";
    ASSERT_GE(entera, 0);
    capturar(imp, QStringLiteral("tercerpaso-lineas"));
    EXPECT_EQ(tip(cortada), g->cellText(0, cortada));
    EXPECT_EQ(tip(entera), QString()) << g->cellText(0, entera).toStdString();
    QToolTip::hideText();
}
