// Every screen built from a description, on the demo company, against what its description says:
// each field described stands on the screen (on its page, inside the screen), is bound to its
// column, takes what is typed in its case and shows its value in its format; each command and
// key described is reached by its click, its Enter, its pick or its key. The screens are opened
// as the user opens them; the commands are rehearsed (reached, not run).
#include "app/data/dataset.h"
#include "app/forms/dialogopartida.h"
#include "app/forms/editordocumento.h"
#include "app/forms/forma.h"
#include "app/home/inicio.h"
#include "app/look/presentation.h"
#include "app/look/wexabuttonstyle.h"
#include "app/shell/mainfrm.h"
#include "app/shell/screenregistry.h"
#include "app/shell/screentable.h"
#include "app/subsystems.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "authority/comprobantes.h"
#include "outgoing/solicitudesf4.h"
#include "tests/app/sesion.h"
#include "tests/discharges/usuario.h"
#include "tests/reports/apoyo.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

using wexa::formas::Control;
using wexa::formas::Plano;

namespace {

// The screens known to be built from a description: each must be reached and walked.
const QStringList kDescritas{
    QStringLiteral("TfrmDescargas"),          QStringLiteral("TfrmDirigidos"),
    QStringLiteral("TfrmCrearFacturaManual"), QStringLiteral("TfrmDetalleFactura"),
    QStringLiteral("Tfrmstruct"),             QStringLiteral("TfrmdatosGenerales"),
    QStringLiteral("TfrmRecintoFiscalizado"), QStringLiteral("TfrmNuevaSolicitud"),
    QStringLiteral("TFrmCTMFacturas"),        QStringLiteral("TfrmModAjusteAnual"),
    QStringLiteral("TFrmValidacionVucem"),    QStringLiteral("TfrmDESCCTMAF4"),
    QStringLiteral("TfrmGlosa"),              QStringLiteral("TfrmDescargasBloqueadas"),
    QStringLiteral("TfrmDescargaDesp"),       QStringLiteral("TfrmValidacionAlmacenEntradas"),
    QStringLiteral("TFrmDesemsambleestructuras"),
};

// Screens a described screen is opened from, and how the user opens it there.
const QList<QPair<QString, std::function<void(QWidget *)>>> kAbiertasDesde{
    {QStringLiteral("TfrmCapturaFacturas"), [](QWidget *w) { static_cast<TfrmCapturaFacturas *>(w)->abrirEditor(true); }},
    {QStringLiteral("TfrmSolicitudesF4"), [](QWidget *w) { static_cast<TfrmSolicitudesF4 *>(w)->btnGenerarSolicitud->click(); }},
};

void procesar()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

const char *via(Plano::Via v)
{
    switch (v) {
    case Plano::Via::Pulsar: return "clic";
    case Plano::Via::Entrar: return "Enter";
    case Plano::Via::Elegir: return "eleccion";
    case Plano::Via::Tecla: return "tecla";
    case Plano::Via::Pagina: return "pagina";
    case Plano::Via::Celda: return "celda";
    case Plano::Via::Salir: return "salida";
    }
    return "";
}

wexa::FieldLink *enlace(QWidget *w)
{
    if (auto *c = qobject_cast<wexa::DBEdit *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBComboBox *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBLookupComboBox *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBDateEdit *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBCheckBox *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBMemo *>(w))
        return &c->link();
    if (auto *c = qobject_cast<wexa::DBText *>(w))
        return &c->link();
    return nullptr;
}

// Brings up, tab by tab from the outside in, the page that holds the control, clicking each tab
// as the user does; false when a tab on the way is one the screen never shows.
bool mostrarPagina(QWidget *control)
{
    QList<QPair<QTabWidget *, int>> camino;
    for (QWidget *hijo = control, *p = control->parentWidget(); p; hijo = p, p = p->parentWidget())
        if (auto *pila = qobject_cast<QStackedWidget *>(p))
            if (auto *tabs = qobject_cast<QTabWidget *>(pila->parentWidget()))
                camino.prepend({tabs, tabs->indexOf(hijo)});
    for (const auto &[tabs, i] : camino) {
        if (i < 0 || !tabs->isTabVisible(i))
            return false;
        if (tabs->currentIndex() != i && tabs->isVisible()) {
            QTabBar *barra = tabs->tabBar();
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
            procesar();
        }
    }
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control);
    procesar();
    return true;
}

// Shown, its middle on the screen and not covered by the edges of its window.
bool aLaVista(QWidget *w)
{
    if (!w->isVisible() || w->visibleRegion().isEmpty())
        return false;
    return QApplication::primaryScreen()->availableGeometry().contains(w->mapToGlobal(w->rect().center()));
}

void enfocar(QWidget *w)
{
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::TabFocusReason);
    procesar();
}

class Recorrido {
public:
    QStringList omitidas;
    int campos = 0, tecleados = 0, ordenes = 0;

    void campo(const Plano::CampoHecho &c)
    {
        const QString nombre = c.widget ? c.widget->objectName() : QString();
        SCOPED_TRACE(("campo " + c.titulo + " " + nombre + " (" + c.columna + ")").toStdString());
        ASSERT_TRUE(c.widget) << "el control no existe";
        if (!mostrarPagina(c.widget)) {
            omitidas << QStringLiteral("%1: en una pagina que no se muestra").arg(nombre);
            return;
        }
        EXPECT_TRUE(aLaVista(c.widget)) << "no se ve en su pagina";
        ++campos;
        wexa::FieldLink *l = enlace(c.widget);
        if (!c.columna.isEmpty()) {
            ASSERT_NE(l, nullptr) << "no esta enlazado a su columna";
            EXPECT_EQ(l->fieldName().toLower(), c.columna.toLower());
            if (c.fuente)
                EXPECT_EQ(l->dataSource(), c.fuente.data()) << "enlazado a otra fuente";
            if (wexa::Dataset *ds = l->dataset(); ds && ds->isActive())
                EXPECT_NE(ds->findField(c.columna), nullptr) << "su columna no esta en sus datos";
        }
        if (l)
            escribir(c, *l);
        formato(c, l);
    }

    // What the user types reaches the column in the case the field takes.
    void escribir(const Plano::CampoHecho &c, wexa::FieldLink &l)
    {
        auto *caja = qobject_cast<wexa::DBEdit *>(c.widget);
        wexa::Dataset *ds = l.dataset();
        wexa::Field *f = l.field();
        if (!caja || c.control == Control::Numero || caja->isReadOnly() || !caja->isEnabled() || !ds || !f
            || !f->isText() || (f->size() > 0 && f->size() < 3) || !l.canModify() || (!ds->isEditing() && ds->isEmpty())) {
            if (c.mayusculas)
                omitidas << QStringLiteral("%1: mayusculas sin registro que editar").arg(caja ? caja->objectName() : c.columna);
            return;
        }
        const bool editando = ds->isEditing();
        const QVariant antes = f->value();
        ++tecleados;
        enfocar(caja);
        QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(caja, QStringLiteral("abc"));
        const QString esperado = c.mayusculas ? QStringLiteral("ABC") : QStringLiteral("abc");
        EXPECT_EQ(caja->text(), esperado) << (c.mayusculas ? "no pasa a mayusculas" : "cambia lo tecleado");
        QTest::keyClick(caja, Qt::Key_Tab);
        procesar();
        if (wexa::Field *escrito = ds->findField(c.columna))
            EXPECT_EQ(escrito->asString().trimmed(), esperado) << "lo tecleado no llega a su columna";
        if (!editando && ds->isEditing())
            ds->cancel();
        else if (ds->isEditing())
            f->setValue(antes);
    }

    // Dates and numbers show as their field displays them.
    void formato(const Plano::CampoHecho &c, wexa::FieldLink *l)
    {
        wexa::Field *f = l ? l->field() : nullptr;
        if (!f || f->isNull() || c.widget->hasFocus())
            return;
        // Day 0 (30 December 1899) is how the company's rows say "no date yet": it shows empty.
        const QDate dia = f->asDateTime().date();
        if (auto *fecha = qobject_cast<wexa::DBDateEdit *>(c.widget); fecha && c.control == Control::Fecha)
            EXPECT_EQ(fecha->text(), dia == QDate(1899, 12, 30) ? QString() : dia.toString(QStringLiteral("dd/MM/yyyy")))
                << "fecha sin su formato";
        if (auto *numero = qobject_cast<wexa::DBNumericEdit *>(c.widget); numero && !l->isModified())
            EXPECT_EQ(numero->text(), f->displayText()) << "numero sin su formato";
    }

    void orden(Plano &plano, int i)
    {
        const Plano::Orden &o = plano.ordenes().at(i);
        ++ordenes;
        SCOPED_TRACE(QStringLiteral("%1 de '%2' (%3)")
                         .arg(QString::fromLatin1(via(o.via)), o.texto, o.control ? o.control->objectName() : QString())
                         .toStdString());
        ASSERT_TRUE(o.control) << "su control no existe";
        plano.tomarAlcanzadas();
        const QString nombre = o.texto + QLatin1Char(' ') + QString::fromLatin1(via(o.via));
        if (o.visible && !mostrarPagina(o.control)) {
            omitidas << nombre + QStringLiteral(": en una pagina que no se muestra");
            return;
        }
        if (o.visible && !o.control->isEnabled()) {
            omitidas << nombre + QStringLiteral(": inactivo");
            return;
        }
        switch (o.via) {
        case Plano::Via::Pulsar: {
            auto *b = qobject_cast<QAbstractButton *>(o.control);
            ASSERT_NE(b, nullptr);
            if (!o.visible) {
                // Held by the screen and never shown: still wired.
                b->click();
                break;
            }
            ASSERT_TRUE(aLaVista(b)) << "el boton no esta a la vista";
            QApplication::setActiveWindow(b->window());
            QTest::mouseClick(b, Qt::LeftButton);
            break;
        }
        case Plano::Via::Entrar: {
            QWidget *destino = o.control;
            if (auto *l = qobject_cast<QComboBox *>(o.control); l && l->isEditable())
                destino = l->lineEdit();
            enfocar(destino);
            QTest::keyClick(destino, Qt::Key_Return);
            break;
        }
        case Plano::Via::Elegir: {
            auto *lista = qobject_cast<QComboBox *>(o.control);
            ASSERT_NE(lista, nullptr);
            if (lista->count() == 0) {
                omitidas << nombre + QStringLiteral(": lista vacia");
                return;
            }
            enfocar(lista);
            QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
            procesar();
            QAbstractItemView *vista = lista->view();
            ASSERT_TRUE(vista->isVisible()) << "la lista no se abre";
            QTest::keyClick(vista, Qt::Key_End);
            QTest::keyClick(vista, Qt::Key_Return);
            break;
        }
        case Plano::Via::Tecla: {
            QList<QWidget *> focos;
            for (QWidget *w : o.control->findChildren<QWidget *>())
                if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
                    focos << w;
            ASSERT_FALSE(focos.isEmpty()) << "nada donde pulsar la tecla";
            for (QWidget *w : focos) {
                enfocar(w);
                QTest::keySequence(w, o.tecla);
                procesar();
                EXPECT_TRUE(plano.tomarAlcanzadas().contains(i)) << "no la alcanza con el foco en " << w->objectName().toStdString();
            }
            return;
        }
        case Plano::Via::Pagina: {
            auto *tabs = qobject_cast<QTabWidget *>(o.control);
            ASSERT_NE(tabs, nullptr);
            int otra = -1;
            for (int p = 0; p < tabs->count() && otra < 0; ++p)
                if (p != tabs->currentIndex() && tabs->isTabVisible(p))
                    otra = p;
            if (otra < 0) {
                omitidas << nombre + QStringLiteral(": una sola pagina");
                return;
            }
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(otra).center());
            break;
        }
        case Plano::Via::Celda: {
            auto *grid = qobject_cast<wexa::DataGrid *>(o.control);
            ASSERT_NE(grid, nullptr);
            QAbstractItemView *vista = grid->tableView();
            if (vista->model()->rowCount() == 0) {
                omitidas << nombre + QStringLiteral(": sin filas");
                return;
            }
            for (int col = 0; col < vista->model()->columnCount() && !plano.tomarAlcanzadas().contains(i); ++col) {
                const QModelIndex celda = vista->model()->index(0, col);
                vista->scrollTo(celda);
                QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(celda).center());
                procesar();
                if (plano.tomarAlcanzadas().contains(i))
                    return;
            }
            ADD_FAILURE() << "ninguna celda lo alcanza";
            return;
        }
        case Plano::Via::Salir: {
            wexa::FieldLink *l = enlace(o.control);
            wexa::Dataset *ds = l ? l->dataset() : nullptr;
            if (!ds || !l->canModify() || (!ds->isEditing() && ds->isEmpty())) {
                omitidas << nombre + QStringLiteral(": sin registro que editar");
                return;
            }
            const bool editando = ds->isEditing();
            if (!editando)
                ds->edit();
            enfocar(o.control);
            QTest::keyClick(o.control, Qt::Key_Tab);
            procesar();
            EXPECT_TRUE(plano.tomarAlcanzadas().contains(i)) << "salir del control no lo alcanza";
            if (!editando && ds->isEditing())
                ds->cancel();
            return;
        }
        }
        procesar();
        EXPECT_TRUE(plano.tomarAlcanzadas().contains(i)) << "no alcanza su accion";
    }

    // Every description of the screen not walked yet, on a screen that is shown.
    void pantalla(QWidget *w, QSet<QString> &recorridas)
    {
        for (Plano *plano : w->findChildren<Plano *>()) {
            auto *duena = qobject_cast<QWidget *>(plano->parent());
            const QString clase = QString::fromLatin1(duena->metaObject()->className()).section(QStringLiteral("::"), -1);
            if (recorridas.contains(clase) || !duena->isVisible())
                continue;
            recorridas << clase;
            SCOPED_TRACE(clase.toStdString());
            plano->ensayar(true);
            for (const Plano::CampoHecho &c : plano->campos())
                campo(c);
            for (int i = 0; i < plano->ordenes().size(); ++i)
                orden(*plano, i);
            plano->ensayar(false);
            plano->tomarAlcanzadas();
        }
    }
};

class Descripciones : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AplicarEstiloAplicacion();
        RegistrarSubsistemas();
        RegistrarPantallasShell();
        Presentacion().prepararTituloReporte = [](QWidget *form) { wexa::PrepararTituloReporte(form); };
    }
    void SetUp() override
    {
        wexa::test::InstalarEmpresaDemo(t);
        // A dialog nobody expected (a message on opening, a refusal) is answered.
        vigilante.setInterval(100);
        QObject::connect(&vigilante, &QTimer::timeout, [this] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || esperados.contains(d) || d->findChild<Plano *>())
                return;
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("Message")))
                mensajes << l->text();
            d->reject();
        });
        vigilante.start();
    }

    // Runs `ver` on the modal dialog of `tipo` that `abrir` opens, then closes it.
    template <class T>
    bool enModal(const std::function<void()> &abrir, const std::function<void(T *)> &ver)
    {
        bool visto = false;
        QTimer sondeo;
        sondeo.setInterval(20);
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            sondeo.stop();
            procesar();
            visto = true;
            ver(d);
            if (d->isVisible())
                static_cast<QDialog *>(d)->reject();
            // A window that keeps an unsaved record open goes all the same.
            if (d->isVisible())
                d->done(QDialog::Rejected);
        });
        sondeo.start();
        abrir();
        procesar();
        return visto;
    }

    wexa::test::TestDatabase t;
    QTimer vigilante;
    QList<QPointer<QDialog>> esperados;
    QStringList mensajes;
};

} // namespace

TEST_F(Descripciones, EveryDescribedScreenDoesWhatItsDescriptionSays)
{
    wexa::test::SesionPrueba sesion(t);
    TfrmMain &principal = sesion.principal();
    principal.showMaximized();
    procesar();
    Recorrido recorrido;
    QSet<QString> recorridas;
    const auto anidadas = [&](QWidget *w, const QString &clase) {
        for (const auto &[desde, abrir] : kAbiertasDesde)
            if (desde == clase)
                EXPECT_TRUE(enModal<QDialog>([&] { abrir(w); }, [&](QDialog *d) { recorrido.pantalla(d, recorridas); }))
                    << "no se abre desde " << clase.toStdString() << ": " << mensajes.join(QLatin1Char('|')).toStdString();
    };

    // The docked screens, each through its first entry of the dispatcher's tables.
    QSet<QString> vistas;
    for (const auto *tabla : {&TablaPantallas(), &TablaPaginas()})
        for (const EntradaPantalla &e : *tabla) {
            const QString clase = QString::fromUtf16(e.clase);
            if (vistas.contains(clase.toLower()) || !PantallaRegistrada(clase))
                continue;
            vistas << clase.toLower();
            const QString texto = QString::fromUtf16(e.texto);
            SCOPED_TRACE(texto.toStdString() + " " + clase.toStdString());
            if (tabla == &TablaPantallas())
                principal.AbrirPantalla(texto);
            else
                principal.Openpage(texto);
            procesar();
            QWidget *acoplada = principal.frmClient;
            ASSERT_NE(acoplada, nullptr);
            recorrido.pantalla(acoplada, recorridas);
            anidadas(acoplada, clase);
            // A document screen's line dialog, for a new line.
            if (auto *editor = dynamic_cast<wexa::EditorDocumento *>(acoplada)) {
                const bool visto = enModal<wexa::DialogoPartida>([&] { editor->agregarPartida(); }, [&](wexa::DialogoPartida *d) {
                    recorrido.pantalla(d, recorridas);
                    QTest::mouseClick(d->Cancelar, Qt::LeftButton);
                });
                EXPECT_TRUE(visto) << "sin dialogo de partida: " << mensajes.join(QLatin1Char('|')).toStdString();
            }
        }

    // The dialogs and windows of their own that the registry creates by name.
    for (const QString &clase : PantallasRegistradas()) {
        if (vistas.contains(clase.toLower()))
            continue;
        SCOPED_TRACE(clase.toStdString());
        QWidget *w = CrearPantalla(clase, &principal);
        ASSERT_NE(w, nullptr);
        const bool abreOtra = std::any_of(kAbiertasDesde.begin(), kAbiertasDesde.end(), [&](const auto &a) { return a.first == clase; });
        if (!w->findChild<Plano *>() && !abreOtra) {
            delete w;
            continue;
        }
        QTimer::singleShot(0, w, [&] {
            procesar();
            recorrido.pantalla(w, recorridas);
            anidadas(w, clase);
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        });
        esperados << qobject_cast<QDialog *>(w);
        MostrarModal(w);
        procesar();
        delete w;
    }

    for (const QString &clase : kDescritas)
        EXPECT_TRUE(recorridas.contains(clase)) << "no se recorrio " << clase.toStdString();
    QStringList todas = recorridas.values();
    todas.sort();
    std::fprintf(stderr, "Recorridas: %s\n%d campos (%d tecleados), %d ordenes; omitidas:\n  %s\n",
                 qPrintable(todas.join(QStringLiteral(", "))), recorrido.campos, recorrido.tecleados, recorrido.ordenes,
                 qPrintable(recorrido.omitidas.join(QStringLiteral("\n  "))));
}
