/*
 * Runs the shared life of an item-line dialog, which edits the owner's current line in place. The
 * constructor lays out an empty frame, derived dialogs fill it through the form builder and name
 * their required columns, and showing it resets the per-showing state. Lookups and calculators
 * then write straight into the line's fields, mostly after checking that the line is being edited.
 * Closing by a button, Escape or the close box goes through cerrar(), where cancelado decides
 * whether the boxes are discarded or checked. cerrando_ then silences the focus reactions until
 * the next showing.
 */
#include "app/forms/dialogopartida.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/messages.h"
#include "app/forms/catalogos.h"
#include "app/forms/frmfactores.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QCloseEvent>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>


namespace wexa {

namespace {

// buscarNumeroParte reads the columns of qCodigo by name, so renaming one here breaks the lookup;
// llenarFracciones reads QFracciones by position, its first column.
const TextosPantalla Sql{{
    .unidad = QStringLiteral("DialogoPartida"),
    .clase = QStringLiteral("DialogoPartida"),
    .titulo = QStringLiteral("Partidas"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qCodigo"),
         QStringLiteral("select distinct clave, descripcion, unidad, fraccion, unidadt, nico from material where clave = :clave")},
        {QStringLiteral("QFracciones"), QStringLiteral("select distinct fraccion from partidas order by fraccion")},
    }}};

} // namespace

// The rows are one literal split at single blanks, so each row but the last must end in a blank:
// without it "BRA" and "BRN" would become one code, "BRABRN".
const QStringList DialogoPartida::Paises = QStringLiteral(
    "AFG ALB DEU AND AGO AIA ATG ANT SAU DZA ARG ARM ABW AUS AUT AZE BHS BHR BGD BRB BEL BLZ BEN BMU BLR BOL BIH BWA BRA "
    "BRN BGR BFA BDI BTN CPV TCD CYM KHM CMR CAN RKE CHL CHN CYP CIA CCK COL COM EMU COG COK PRK KOR CIV CRI HRV CUB CUR "
    "DNK DJI DMA ECU EGY SLV ARE ERI SVN ESP DSM USA EST ETH FJI PHL FIN FRA GZA GAB GMB GEO GHA GIB GRD GRC GRL GLP GUM "
    "GTM GNB GNQ GIN GUF GUY HTI HND HKG HUN IND IDN IRQ IRN IRL ISL LHM FLK MNP MHL SLB SJM TKL WLF ISR ITA JAM JPN JOR "
    "KAZ KEN KIR KWT KGZ LSO LVA LBN LBR LBY LIE LTU LUX MAC MKD MDG MYS MWI MDV MLI MLT MAR MTQ MUS MRT MEX MDA MCO MNG "
    "MSR MOZ MMR NAM NRU CXI NPL NIC NER NGA NIU NFK NOR NCL NZL OMN PIK ZYA KCD PAK PLW PAN PNG PRY PER PCN PYF POL PRT "
    "PRI QAT GBR CZE CAF LAO DOM SVK COD RWA REU ROM RUS ESH WSM KNA SMR SPM VCT SHN LCA STP SEN SYC SLE SGP SYR SOM LKA "
    "ZAF SDN SWE CHE SUR SWZ TJK THA TWN TZA XCH FXA TMP TGO TON TTO TUN TCA TKM TUR TUV UKR UGA URY UZB VUT VEN VNM VGB "
    "VIR YEM YUG ZMB ZWE PTY RUH").split(QLatin1Char(' '));

const QStringList DialogoPartida::Unidades = QStringLiteral(
    "KG GR ML MCUA MCUB PZA CAB LT PAR KW MI JGO KWH TON BAR GRN DECE CIEN DOCE CAJA BOTELLA").split(QLatin1Char(' '));

// The box is returned without a parent; the caller has to place it in a layout or give it one.
DBComboBox *DialogoPartida::listaFija(const QStringList &valores, bool editable)
{
    auto *c = new DBComboBox;
    c->setEditable(editable);
    c->addItems(valores);
    return c;
}

// A null `lineas` is accepted here and only fails later, in linea(). The form keeps callbacks
// rather than values, so rates given by setTC() after construction are the ones its calculators
// see.
DialogoPartida::DialogoPartida(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : Pantalla(entorno, owner), DataSource1(new DataSource(lineas ? lineas->dataset() : nullptr, this)),
      forma_(*this, {.fuente = DataSource1,
                     .tasas = [this] { return tasas(); },
                     .exactos = &exactos_,
                     .reacciona = [this] { return !cerrando_; },
                     .compacta = true})
{
    setWindowTitle(QStringLiteral("Partidas"));
    using namespace formas;
    // Each `guardar` address receives the object built for its piece, so bajoLosGrupos_, Aceptar
    // and Cancelar are not usable before this call.
    forma_.construir(contenido(), Pila{.piezas = {
        Columnas{},
        Lugar{.guardar = &bajoLosGrupos_},
        Espacio{},
        Fila{.piezas = {Espacio{},
                        Boton{.texto = "Aceptar", .nombre = "Aceptar", .guardar = &Aceptar, .alPulsar = [this] {
                                  // An earlier cancel of the same dialog leaves the flag set, and
                                  // cerrar() would then discard the boxes and skip the check.
                                  cancelado = false;
                                  cerrar(1);
                              }},
                        Boton{.texto = "Cancelar", .nombre = "Cancelar", .guardar = &Cancelar, .alPulsar = [this] {
                                  cancelado = true;
                                  cerrar(2);
                              }},
                        Espacio{}}}}});
    Aceptar->setDefault(true);
}

// The one way to the record for the methods below: a dialog without a dataset raises an error here
// instead of following a null pointer.
Dataset &DialogoPartida::linea() const
{
    Dataset *ds = DataSource1->dataset();
    if (!ds)
        throw Error(QStringLiteral("El dialogo no tiene partidas"));
    return *ds;
}

QDateTime DialogoPartida::fechaCero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void DialogoPartida::setTC(const Decimal &tc1, const Decimal &vME)
{
    tc = tc1;
    FactME = vME;
}

// The call order is the order of the message. The mark is also noted in the form's plano, beside
// the list that verifica() reads.
void DialogoPartida::requerir(const QString &columna, const QString &texto)
{
    requeridos_.append({columna, texto, false});
    forma_.plano().anotar(formas::Plano::RequeridoHecho{.columna = columna, .texto = texto, .fuente = DataSource1});
}

// The true flag selects the date test of Faltantes, which compares with fechaCero().
void DialogoPartida::requerirFecha(const QString &columna, const QString &texto)
{
    requeridos_.append({columna, texto, true});
    forma_.plano().anotar(formas::Plano::RequeridoHecho{.columna = columna, .texto = texto, .fuente = DataSource1});
}

// While the line is being edited, the text still in the boxes is first written to it, so the check
// sees what the user typed last and not the previous value.
bool DialogoPartida::verifica()
{
    Dataset &l = linea();
    // A box whose text was refused keeps the dialog open (the box said why).
    if (l.isEditing() && !runGuarded([&] { l.updateDataRequested(); }))
        return false;
    const QString faltan = partidas::Faltantes(l, requeridos_);
    if (faltan.isEmpty())
        return true;
    showErrorMessage(partidas::EncabezadoFaltantes + faltan);
    return false;
}

const QString partidas::EncabezadoFaltantes = QStringLiteral("Los siguientes campos estan vacios : ");

// Joins the texts as they stand, separators included: with "Clave, " and "FechaFactura, " both
// empty the result is "Clave, FechaFactura, ".
QString partidas::Faltantes(const Dataset &l, const QList<Requerido> &requeridos)
{
    QString faltan;
    for (const Requerido &r : requeridos) {
        const Field &f = l.field(r.columna);
        // A date column is reported when it holds day zero, not when it is null. Any other column
        // is reported when null, or when it is a text of blanks only; a number 0 passes.
        const bool vacio = r.fecha ? (!f.isNull() && f.asDateTime() == DialogoPartida::fechaCero())
                                   : (f.isNull() || (f.isText() && f.asString().trimmed().isEmpty()));
        if (vacio)
            faltan += r.texto;
    }
    return faltan;
}

// Common end of every way out. When the check fails it returns with cerrando_ still false, so the
// dialog stays open and its boxes keep reacting.
void DialogoPartida::cerrar(int resultado)
{
    // "Cancelar" discards what the boxes hold: nothing typed is taken, or refused, on the way out.
    if (cancelado) {
        // The search also finds derived boxes such as DBNumericEdit. A data control of another
        // family needs a loop of its own here, or its text is not discarded.
        for (DBEdit *c : findChildren<DBEdit *>())
            c->link().setModified(false);
        for (DBComboBox *c : findChildren<DBComboBox *>())
            c->link().setModified(false);
        for (DBDateEdit *c : findChildren<DBDateEdit *>())
            c->link().setModified(false);
        for (DBMemo *c : findChildren<DBMemo *>())
            c->link().setModified(false);
    }
    // Runs before the check, so values a derived dialog writes here are checked too. It runs again
    // on each new attempt after a refused "Aceptar".
    alCerrar();
    if (!cancelado && !verifica())
        return;
    // Must be set before done(): hiding the dialog can move the focus, and the exit reactions and
    // closeEvent() look at this flag.
    cerrando_ = true;
    done(resultado);
}

// Going through the button sets cancelado and discards the boxes, which the base class's reject()
// would not do.
void DialogoPartida::reject()
{
    // Escape answers "Cancelar".
    Cancelar->click();
}

void DialogoPartida::closeEvent(QCloseEvent *e)
{
    // The window's close box cancels, as "Cancelar" does: the owner discards the line, so there
    // is nothing to check on the way out.
    if (!cerrando_) {
        // With the flag set first, cerrar() skips verifica() and cannot refuse, so accepting the
        // event below is consistent.
        cancelado = true;
        cerrar(2);
    }
    e->accept();
}

void DialogoPartida::showEvent(QShowEvent *e)
{
    Pantalla::showEvent(e);
    // The same dialog may be shown for another line: the flag left by the last close would keep
    // its reactions silent, and the exact figures kept by the calculators belong to the former
    // line.
    cerrando_ = false;
    exactos_.olvidar();
    accion([this] {
        Dataset &l = linea();
        // FactAd must be given before the dialog is shown. alMostrar() comes afterwards, so a
        // derived dialog already finds the header's factor in FacInc.
        if (tomaFactorDelEncabezado && l.isEditing())
            l.field(QStringLiteral("FacInc")).setValue(QVariant::fromValue(FactAd));
        alMostrar();
    });
}

void DialogoPartida::construir(const QList<partidas::Grupo> &grupos)
{
    forma_.construir(grupos);
}

// Only marks the column in the form; it joins the check when requerirMarcados() is called, so it
// has to come before that call.
void DialogoPartida::requerirOculto(const QString &columna, const QString &texto, int orden)
{
    forma_.marcar(columna, texto, orden);
}

// verifica() looks only at requeridos_, so marks in the described fields have no effect on it
// until they are moved here.
void DialogoPartida::requerirMarcados()
{
    for (const Requerido &r : forma_.tomarMarcados()) {
        requeridos_ << r;
        forma_.plano().anotar(formas::Plano::RequeridoHecho{.columna = r.columna, .texto = r.texto, .fuente = DataSource1});
    }
}

void DialogoPartida::filas(QGridLayout *g, const QList<partidas::Campo> &campos)
{
    forma_.filas(g, campos);
}

bool DialogoPartida::event(QEvent *e)
{
    if (e->type() == QEvent::Polish) {
        // The main window's screen is preferred, so the width is that of the monitor in use: 1366
        // available pixels leave 1326 for the groups. With no screen at all the columns stay as
        // they are.
        const QMainWindow *principal = VentanaPrincipal();
        if (const QScreen *pantalla = principal ? principal->screen() : QGuiApplication::primaryScreen())
            // The window frame and the dialog's margins take their share of the screen.
            forma_.repartir(pantalla->availableGeometry().width() - 40);
    }
    return Pantalla::event(e);
}

QGridLayout *DialogoPartida::grupo(const QString &titulo, int columna)
{
    return forma_.grupo(titulo, columna);
}

// The widget goes to the place the constructor reserved between the columns and the buttons;
// several are stacked or lined up in call order.
void DialogoPartida::agregarBajoLosGrupos(QWidget *w)
{
    bajoLosGrupos_->addWidget(w);
}

void DialogoPartida::fila(QGridLayout *g, const QString &titulo, QWidget *control, QWidget *junto)
{
    forma_.fila(g, titulo, control, junto);
}

void DialogoPartida::calcular(const Calculadora &calculo)
{
    // Called only for its error when there is no dataset; the result is not needed.
    linea();
    formas::Forma::calcular(DataSource1, {.calcular = calculo}, tasas(), &exactos_);
}

// The handler owns the calculator, and calcular() reads the rates at each press, not when the
// button is connected.
void DialogoPartida::conCalculo(QPushButton *boton, Calculadora calculo)
{
    alPulsar(boton, [this, calculo = std::move(calculo)] { calcular(calculo); });
}

// The last argument keeps the reaction from running when the focus leaves because the dialog is
// closing.
void DialogoPartida::alSalir(QWidget *control, std::function<void()> reaccion)
{
    formas::AlSalir(*this, control, DataSource1, std::move(reaccion), [this] { return !cerrando_; });
}

void DialogoPartida::teclasUnidad(DBEdit *caja, const QString &letras)
{
    formas::TeclasUnidad(*this, caja, letras);
}

// The query is read in full before the box is touched, so a failed one leaves the old list and
// text in place.
void DialogoPartida::llenarFracciones(QComboBox *caja)
{
    const QString actual = caja->currentText();
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    if (!q.exec(Sql[QStringLiteral("QFracciones")]))
        throw Error::deSql(q.lastError());
    QStringList fracciones;
    // The select's distinct works on the stored text; values that differ only in surrounding
    // blanks become equal after trimming and are dropped here.
    while (q.next())
        if (const QString f = q.value(0).toString().trimmed(); !f.isEmpty() && !fracciones.contains(f))
            fracciones << f;
    // clear() also empties the edit text. With signals blocked, neither that nor putting the text
    // back is announced as a change of the box.
    caja->blockSignals(true);
    caja->clear();
    caja->addItems(fracciones);
    caja->setEditText(actual);
    caja->blockSignals(false);
}

// Replaces the material columns of the line from the first row found; without conNico the line's
// NICO is left alone.
void DialogoPartida::buscarNumeroParte(bool conNico)
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    // The key may still be only in its box; without this the search would use the record's former
    // Clave.
    l.updateDataRequested();
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    q.prepare(parseSql(Sql[QStringLiteral("qCodigo")]).text);
    // Bound by position: another parameter in qCodigo would need its own value here, in the order
    // of the statement.
    q.addBindValue(l.field(QStringLiteral("Clave")).asString());
    if (!q.exec())
        throw Error::deSql(q.lastError());
    const bool hay = q.next();
    // With no row found this gives empty texts, so an unknown key wipes the data of the former
    // part instead of leaving it beside the new key.
    auto valor = [&](const char *columna) { return hay ? q.value(QString::fromLatin1(columna)).toString().trimmed() : QString(); };
    l.field(QStringLiteral("Descripcion")).setValue(valor("descripcion"));
    l.field(QStringLiteral("Unidad")).setValue(valor("unidad"));
    l.field(QStringLiteral("UnidadT")).setValue(valor("unidadt"));
    l.field(QStringLiteral("Fraccion")).setValue(valor("fraccion"));
    if (conNico)
        l.field(QStringLiteral("NICO")).setValue(valor("nico"));
    l.field(QStringLiteral("TipoMat")).setValue(QStringLiteral("SV"));
}

void DialogoPartida::nuevoArticulo(bool conNico, const QString &tipo)
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    const QStringList columnas{QStringLiteral("Clave"), QStringLiteral("Descripcion"), QStringLiteral("Fraccion"),
                               QStringLiteral("Unidad"), QStringLiteral("UnidadT"), QStringLiteral("TipoMat")};
    auto vaciar = [&] {
        for (const QString &c : columnas)
            l.field(c).clear();
    };
    vaciar();
    DialogoCatalogo alta(QStringLiteral("TAltaArticulo"), entorno(), this);
    if (!alta.existe())
        return;
    if (!tipo.isEmpty())
        alta.widget()->setProperty("TIPOMAT", tipo);
    // Any result but 2 counts as accepted. Only the key is taken from the quick add; the other
    // columns are read back from the material table by the lookup.
    if (alta.mostrar() != 2) {
        l.field(QStringLiteral("Clave")).setValue(alta.texto(QStringLiteral("cxDBTextEdit1")));
        buscarNumeroParte(conNico);
    } else {
        vaciar();
    }
}

// Moves the focus to `siguiente` whether or not something was picked, but not when the line is not
// being edited.
void DialogoPartida::buscarArticulo(QWidget *siguiente, const QString &lista, const QString &tipoMat)
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    DialogoCatalogo picker(QStringLiteral("TRawMaterials"), entorno(), this);
    // A replacement select must still return Clave, Descripcion, unidad, unidadt and fraccion,
    // which are read by name below.
    if (auto *q = picker.existe() && !lista.isEmpty() ? picker.widget()->findChild<Dataset *>(QStringLiteral("Query1"))
                                                      : nullptr) {
        q->close();
        q->setSql(lista);
    }
    if (picker.mostrar() == 1) {
        auto tomar = [&](const QString &columna, const char *campo) {
            l.field(columna).setValue(picker.valor(QStringLiteral("Query1"), QString::fromLatin1(campo)).toString().trimmed());
        };
        tomar(QStringLiteral("Clave"), "Clave");
        tomar(QStringLiteral("Descripcion"), "Descripcion");
        tomar(QStringLiteral("Unidad"), "unidad");
        tomar(QStringLiteral("UnidadT"), "unidadt");
        tomar(QStringLiteral("Fraccion"), "fraccion");
        l.field(QStringLiteral("TipoMat")).setValue(tipoMat);
    }
    if (siguiente)
        siguiente->setFocus();
}

void DialogoPartida::buscarProveedor()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    DialogoCatalogo picker(QStringLiteral("TfrmCProvedores"), entorno(), this);
    if (picker.mostrar() == 1)
        l.field(QStringLiteral("Proveedor")).setValue(picker.valor(QStringLiteral("Query1"), QStringLiteral("Clave")).toString().trimmed());
}

// Reuses the factor dialog with captions of its own. Only result 1 writes FacInc, rounded:
// 0.12345678 is stored as 0.123457.
void DialogoPartida::factorIncrementables()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    TfrmFactores f(this);
    f.Label1->setText(QStringLiteral("Valor Total Aduana:"));
    f.Label2->setText(QStringLiteral("Valor Total Comercial:"));
    if (MostrarModal(&f) == 1)
        l.field(QStringLiteral("FacInc")).setValue(QVariant::fromValue(f.factor().rounded(6)));
}

DBEdit *DialogoPartida::cajaClave(bool conNico, QPushButton *&f2)
{
    auto *clave = enlazar(new DBEdit, QStringLiteral("Clave"));
    // The button has no parent yet; the dialog places it, for instance as the `junto` of fila().
    f2 = new QPushButton(QStringLiteral("(F2)"));
    alPulsar(f2, [this, conNico] { buscarNumeroParte(conNico); });
    auto *buscar = new QAction(QStringLiteral("Buscar Numero de Parte"), clave);
    buscar->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 answers only while the key box itself has the focus, leaving the key free for the other
    // boxes.
    buscar->setShortcutContext(Qt::WidgetShortcut);
    clave->addAction(buscar);
    connect(buscar, &QAction::triggered, this, [this, conNico] { accion([this, conNico] { buscarNumeroParte(conNico); }); });
    alTeclearClave(clave);
    return clave;
}

DBEdit *DialogoPartida::cajaDescripcion()
{
    auto *descripcion = enlazar(new DBEdit, QStringLiteral("Descripcion"));
    // The link's enabled state is ignored on purpose of this handler: whatever it reports, the box
    // goes back to read-only. The call after it covers the time before the first report.
    descripcion->link().onEnable = [descripcion](bool) { descripcion->setReadOnly(true); };
    descripcion->setReadOnly(true);
    return descripcion;
}

DBEdit *DialogoPartida::cajaCantidad(const QString &columna, bool conProrrateo)
{
    auto *caja = enlazar(new DBNumericEdit, columna);
    teclasUnidad(caja, QStringLiteral("YLK"));
    if (conProrrateo) {
        auto *menu = new QMenu(caja);
        connect(menu->addAction(QStringLiteral("Calculo Dolares y Peso")), &QAction::triggered, this, [this] {
            accion([this] {
                // enlazar() names each control after its column, which is how the box is found.
                // Moving the focus there makes the quantity box write its text before the
                // calculation reads the line.
                if (QWidget *u = findChild<QWidget *>(QStringLiteral("Unidad")))
                    u->setFocus();
                calcular([](ValoresPartida &l, const Tasas &) { return Prorratear(l); });
            });
        });
        // Without this policy the box shows its standard edit menu and customContextMenuRequested
        // is not emitted.
        caja->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(caja, &QWidget::customContextMenuRequested, this,
                [caja, menu](const QPoint &p) { menu->popup(caja->mapToGlobal(p)); });
    }
    return caja;
}

// Units are compared trimmed but with case: "KG " and "KG" copy a Cantidad of 12.5 to CantidadT,
// "KG" and "PZA" leave it as it is. Two empty units are equal too.
void DialogoPartida::copiarCantidadTarifa()
{
    Dataset &l = linea();
    if (l.field(QStringLiteral("Unidad")).asString().trimmed() == l.field(QStringLiteral("UnidadT")).asString().trimmed())
        l.field(QStringLiteral("CantidadT")).setValue(l.field(QStringLiteral("Cantidad")).value());
}

void DialogoPartida::alTeclearClave(DBEdit *clave)
{
    // textEdited is emitted for the user's typing and not for setText(), so a key written by a
    // lookup or picker does not empty the columns just filled.
    connect(clave, &QLineEdit::textEdited, this, [this] {
        accion([this] {
            Dataset &l = linea();
            if (!l.isEditing())
                return;
            l.field(QStringLiteral("Descripcion")).clear();
            l.field(QStringLiteral("Unidad")).clear();
            l.field(QStringLiteral("UnidadT")).clear();
        });
    });
}

} // namespace wexa
