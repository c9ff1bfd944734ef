/*
 * Builds the dialogs that edit one outgoing item line. The base class supplies field descriptions,
 * lookups and the closing calculation; the derived constructors put these descriptions into lists,
 * have construir turn them into controls and finish by registering the required fields. Buttons
 * and typed keys then work on the current line: lookups write through poner, while the amounts go
 * through the calculators of calculossalidas. The flag buscando_ tells the key handlers that a
 * change comes from a lookup and not from the user. Action buttons must exist before a field list
 * mentions them, because the list copies the pointer.
 */
#include "outgoing/detailexport.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/sqltext.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/catalogos.h"
#include "app/forms/vigia.h"
#include "outgoing/calculossalidas.h"
#include "app/forms/textossql.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace wexa {

// The queries are fetched by these names at run time, so a renamed entry must be renamed at its
// use too. Those with a marker have exactly one, which lets the callers bind their value by
// position. The coalesce in qMateriasPrimas turns the sum of no rows into 0 rather than null.
const TextosPantalla DialogoSalida::Sql{{
    .unidad = QStringLiteral("DialogoSalida"),
    .clase = QStringLiteral("DialogoSalida"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoPartida"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qProducto"), QStringLiteral("select * from productos where cve_producto = :clave")},
        {QStringLiteral("qMaterial"),
         QStringLiteral("select distinct clave, descripcion, unidad, fraccion, unidadt, nico from material where clave = :clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
        {QStringLiteral("qMateriasPrimas"),
         QStringLiteral("select coalesce(sum(valor_pesos), 0) as valor from descarga where psalidalink = :psalidakey")},
    }}};

namespace {

// The button is created without a parent; the layout it is added to gives it one.
QPushButton *boton(const char *texto, const char *nombre)
{
    auto *b = new QPushButton(QString::fromLatin1(texto));
    b->setFixedWidth(28);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

// Works on its own copy, so the shared list it is given keeps its order.
QStringList ordenados(QStringList l)
{
    l.sort();
    return l;
}

// A number box of a column.
partidas::Campo numero(const char *columna, const char *titulo)
{
    // No requerido text is set, so a column described this way is optional unless the caller adds
    // one.
    return {.columna = QString::fromLatin1(columna), .titulo = QString::fromLatin1(titulo), .control = partidas::Control::Numero};
}

// The first 19 units (KG to DOCE) of the change of regime and the invoice.
QStringList unidades19()
{
    // Depends on the order of Unidades: a unit inserted among the first 19 would push the last of
    // them out of these lists.
    return DialogoPartida::Unidades.mid(0, 19);
}

} // namespace

DialogoSalida::DialogoSalida(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    // Only prepared here and opened in alMostrar. It has to exist before a derived constructor
    // calls lote, whose warehouse box takes its list from it.
    qAlmacen_ = new Dataset(&conexion(), this);
    qAlmacen_->setObjectName(QStringLiteral("qAlmacen"));
    qAlmacen_->setSql(Sql[QStringLiteral("qAlmacen")]);
}

void DialogoSalida::alMostrar()
{
    // Closing first makes the query run again, so warehouses added since the last opening are
    // listed.
    qAlmacen_->close();
    qAlmacen_->open();
}

void DialogoSalida::poner(const QStringList &columnas, const QVariant &valor)
{
    // While the flag is up, the handlers for typed text return at once, so a value filled in by a
    // lookup cannot start another lookup or clear its neighbours.
    buscando_ = true;
    for (const QString &c : columnas)
        linea().field(c).setValue(valor);
    buscando_ = false;
}

using partidas::Calculo;
using partidas::Campo;
using partidas::Control;
using partidas::guardar;

// Describes the product key with its F2 button. The controls are made later, when construir calls
// crear, so f2 must point to something that still exists then, such as a member of the dialog. It
// may be null: the button is then still built and working, but gets no object name and is not
// handed out.
Campo DialogoSalida::campoClaveProducto(bool conNico, QPushButton **f2)
{
    return {.columna = QStringLiteral("Clave"), .titulo = QStringLiteral("Clave"), .control = Control::Propio,
            .requerido = QStringLiteral("Clave, "), .orden = 20,
            .crear = [this, conNico, f2](const Campo &c, QWidget *&junto) {
                auto *clave = enlazar(new DBEdit, c.columna);
                auto *b = new QPushButton(QStringLiteral("(F2)"));
                if (f2) {
                    b->setObjectName(QStringLiteral("btnF2"));
                    *f2 = b;
                }
                // The button passes conNico on, whereas typing searches with false and leaves the
                // NICO column as it is.
                alPulsar(b, [this, conNico] { buscarProducto(conNico); });
                junto = b;
                // A key typed while the line is edited is looked up at once.
                buscarAlTeclear(clave);
                return clave;
            }};
}

// Describes the material key. Unlike the product key, typing here does not search: it only empties
// what the last lookup filled in, and F2 runs the query. Here f2 must not be null, since it is
// written without a test.
Campo DialogoSalida::campoClaveMaterial(QPushButton **f2)
{
    return {.columna = QStringLiteral("Clave"), .titulo = QStringLiteral("Clave"), .control = Control::Propio,
            .requerido = QStringLiteral("Clave, "), .orden = 20,
            .crear = [this, f2](const Campo &c, QWidget *&junto) {
                auto *clave = enlazar(new DBEdit, c.columna);
                auto *b = new QPushButton(QStringLiteral("(F2)"));
                b->setObjectName(QStringLiteral("btnF2"));
                *f2 = b;
                alPulsar(b, [this] { buscarMaterial(); });
                junto = b;
                // A changed key invalidates what a lookup filled in.
                connect(clave, &QLineEdit::textEdited, this, [this, columna = c.columna](const QString &texto) {
                    accion([&] {
                        // Outside editing there is no line to change, and during a lookup the
                        // clearing below would wipe the values just filled in.
                        if (!linea().isEditing() || buscando_)
                            return;
                        // The key reaches the line with each letter, and the old description, unit
                        // and tariff code go with the first one, so they never stand beside a key
                        // they do not belong to.
                        linea().field(columna).setValue(texto);
                        poner({QStringLiteral("Descripcion"), QStringLiteral("Unidad"), QStringLiteral("Fraccion")}, QString());
                    });
                });
                return clave;
            }};
}

// An empty title leaves the NICO field out, as the invoice detail does. The orden numbers do not
// follow the list: Fraccion has 10, below the key's 20, and Descripcion 30.
QList<Campo> DialogoSalida::camposDescripcion(const QString &tituloNico)
{
    // Read-only, because the text comes from the lookups; being required as well, it stops a line
    // whose key was not found.
    QList<Campo> c{{.columna = QStringLiteral("Descripcion"), .titulo = QStringLiteral("Descripcion"), .soloLectura = true,
                    .requerido = QStringLiteral("Descripcion, "), .orden = 30},
                   {.columna = QStringLiteral("Fraccion"), .titulo = QStringLiteral("Fraccion"),
                    .requerido = QStringLiteral("Fraccion, "), .orden = 10}};
    if (!tituloNico.isEmpty())
        c << Campo{.columna = QStringLiteral("NICO"), .titulo = tituloNico};
    return c;
}

// destino is taken by reference because the box does not exist yet: the dialog's member receives
// it once the control has been built.
Campo DialogoSalida::campoCantidad(DBEdit *&destino)
{
    return {.columna = QStringLiteral("Cantidad"), .titulo = QStringLiteral("Cantidad"), .control = Control::Numero,
            .requerido = QStringLiteral("Cantidad, "), .orden = 40, .tomar = guardar(destino)};
}

Campo DialogoSalida::campoUnidad(const QStringList &unidades)
{
    return {.columna = QStringLiteral("Unidad"), .titulo = QStringLiteral("Unidad"), .control = Control::Lista,
            .valores = unidades, .soloLectura = true};
}

// Describes the three linked amounts with their buttons. Each button starts from the amount beside
// it and fills the other two. With tc 18 and a factor of 0.9, 50 in foreign currency gives 45
// dollars and 810 pesos, and starting from the 45 dollars gives the same 810 and 50. Only pesos
// and dollars are required; the foreign currency value may stay empty.
QList<Campo> DialogoSalida::camposValores(DBEdit *&pesos, DBEdit *&dolares, DBEdit *&me, QPushButton *&bPesos,
                                          QPushButton *&bDolares, QPushButton *&bME)
{
    return {{.columna = QStringLiteral("Val_pesos"), .titulo = QStringLiteral("Valor Pesos."), .control = Control::Numero,
             .calculo = Calculo{"btnPesos", "...", [](ValoresPartida &l, const Tasas &t) { return SalidaDesdePesos(l, t); }, &bPesos},
             .requerido = QStringLiteral("Valor pesos, "), .orden = 50, .tomar = guardar(pesos)},
            {.columna = QStringLiteral("Val_dolares"), .titulo = QStringLiteral("Valor Dolares."), .control = Control::Numero,
             .calculo = Calculo{"btnDolares", "...", [](ValoresPartida &l, const Tasas &t) { return SalidaDesdeDolares(l, t); },
                                &bDolares},
             .requerido = QStringLiteral("Valor dolares, "), .orden = 60, .tomar = guardar(dolares)},
            {.columna = QStringLiteral("ValorME"), .titulo = QStringLiteral("Valor Moneda Extranjera:"), .control = Control::Numero,
             .calculo = Calculo{"btnME", "=", [](ValoresPartida &l, const Tasas &t) { return SalidaDesdeMonedaExtranjera(l, t); },
                                &bME},
             .tomar = guardar(me)}};
}

Campo DialogoSalida::campoPais(const QString &columna, const QString &titulo)
{
    return {.columna = columna, .titulo = titulo, .control = Control::Lista, .valores = ordenados(DialogoPartida::Paises)};
}

// The pointer is copied when this is called, not when the control is placed, so the button must
// already have been created.
Campo DialogoSalida::campoBoton(QPushButton *boton)
{
    return {.control = Control::Propio, .crear = [boton](const Campo &, QWidget *&) { return boton; }};
}

// Works on a copy and returns it, which lets it wrap a description inside a list. It replaces an
// alSalir the description already had, so a field needing another action on leaving has to call
// manoDeObra itself.
Campo DialogoSalida::conManoDeObra(Campo campo)
{
    campo.teclas = QStringLiteral("YL");
    campo.alSalir = [this] { manoDeObra(); };
    return campo;
}

// Adds the lot group and the remarks below it to the given column. Without conAlmacen the group
// holds only the corte box.
void DialogoSalida::lote(int columna, bool conAlmacen)
{
    QGridLayout *g = grupo(QStringLiteral("Lote"), columna);
    // A double click on the group picks the item from the catalogue of exported products.
    new Vigia(g->parentWidget(), [this](QEvent *e) {
        // Takes only the double click; the answer false leaves other events to their usual
        // handling.
        if (e->type() != QEvent::MouseButtonDblClick)
            return false;
        accion([this] { elegirDelCatalogo(); });
        return true;
    });
    QList<Campo> campos{{.columna = QStringLiteral("corte")}};
    if (conAlmacen)
        campos << Campo{.columna = QStringLiteral("Almacenkey"), .titulo = QStringLiteral("Almacen:"), .control = Control::Propio,
                        .crear = [this](const Campo &c, QWidget *&) {
                            auto *almacen = enlazar(new DBLookupComboBox, c.columna);
                            // The line keeps almacenkey, while the user chooses by the text in
                            // almacen.
                            almacen->setListSource(new DataSource(qAlmacen_, this), QStringLiteral("almacenkey"),
                                                   QStringLiteral("almacen"));
                            return almacen;
                        }};
    filas(g, campos);
    construir({{.titulo = QStringLiteral("Observaciones"), .columna = columna,
                .campos = {{.columna = QStringLiteral("Observaciones"), .control = Control::Memo}}}});
}

// Runs the product lookup on each letter typed in the box. The search goes by the line's Clave
// whatever box is typed in, so a letter in Folio refills the description from the current key.
// While a half-typed key matches no product, the description, unit and tariff code are empty.
void DialogoSalida::buscarAlTeclear(DBEdit *caja)
{
    connect(caja, &QLineEdit::textEdited, this, [this, caja](const QString &texto) {
        accion([&] {
            if (!linea().isEditing() || buscando_)
                return;
            // The box's object name serves as the column name, so giving such a box another name
            // would send the text to the wrong field. The write comes before the search because
            // the search reads Clave from the line.
            linea().field(caja->objectName()).setValue(texto);
            buscarProducto(false);
        });
    });
}

// Copies the chosen product straight from the picker's row, with no further query. Unlike
// tomarDeSelector, it puts the line into editing itself.
void DialogoSalida::elegirDelCatalogo()
{
    Dataset &l = linea();
    DialogoCatalogo picker(QStringLiteral("TfrmCProductos"), entorno(), this);
    if (picker.mostrar() != 1)
        return;
    // Done only after a choice, so leaving the catalogue without one does not start an edit.
    if (!l.isEditing())
        l.edit();
    auto valor = [&](const char *c) { return picker.valor(QStringLiteral("Query1"), QString::fromLatin1(c)).toString().trimmed(); };
    poner({QStringLiteral("Clave")}, valor("clave"));
    poner({QStringLiteral("Descripcion")}, valor("descripcion"));
    poner({QStringLiteral("Unidad")}, valor("unidad"));
    poner({QStringLiteral("Fraccion")}, valor("fraccion"));
}

// Recalculates the labour value of the line, for example 12 pieces at 2.5 give 30. It runs on
// leaving the wrapped fields and again on closing, and does nothing when the line is not being
// edited.
void DialogoSalida::manoDeObra()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    // Has the controls hand over their pending input first, so that the quantity just typed is the
    // one multiplied.
    l.updateDataRequested();
    ValoresDataset v(l);
    SalidaManoDeObra(v);
}

// Looks up the line's key with the named query and fills the dependent columns. The query needs
// one marker for the key and must return unidad, fraccion and the column named in descripcion,
// plus nico when conNico is set.
void DialogoSalida::llenarDeClave(const QString &consulta, const char *descripcion, bool conNico)
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    q.prepare(parseSql(Sql[consulta]).text);
    // Only the searched value is trimmed; the key in the line keeps its spaces.
    q.addBindValue(l.field(QStringLiteral("Clave")).asString().trimmed());
    if (!q.exec())
        throw Error::deSql(q.lastError());
    const bool hay = q.next();
    // Without a match the answer is an empty text for each column, so an unknown key clears the
    // old values instead of keeping them.
    auto valor = [&](const char *c) { return hay ? q.value(QString::fromLatin1(c)).toString().trimmed() : QString(); };
    poner({QStringLiteral("Descripcion")}, valor(descripcion));
    poner({QStringLiteral("Unidad")}, valor("unidad"));
    poner({QStringLiteral("Fraccion")}, valor("fraccion"));
    if (conNico)
        poner({QStringLiteral("NICO")}, valor("nico"));
}

// Fills the line from a picker screen. lista names the picker's dataset, and clave and descripcion
// its columns, because these differ between the product and the material picker.
void DialogoSalida::tomarDeSelector(const QString &pantalla, const QString &lista, const char *clave,
                                    const char *descripcion)
{
    Dataset &l = linea();
    DialogoCatalogo picker(pantalla, entorno(), this);
    // The editing state is tested after the picker closes: it can be opened on a line that is only
    // being viewed, but then changes nothing.
    if (picker.mostrar() != 1 || !l.isEditing())
        return;
    auto valor = [&](const char *c) { return picker.valor(lista, QString::fromLatin1(c)).toString().trimmed(); };
    poner({QStringLiteral("Clave")}, valor(clave));
    poner({QStringLiteral("Descripcion")}, valor(descripcion));
    poner({QStringLiteral("Unidad")}, valor("unidad"));
    poner({QStringLiteral("Fraccion")}, valor("fraccion"));
}

// Opens an entry screen for a new catalogue item and brings the item into the line. Only the key
// is taken from that screen; buscar then reads the rest from the database, so the line shows what
// was really stored.
void DialogoSalida::altaRapida(const QString &pantalla, const std::function<void()> &buscar)
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    const QStringList columnas{QStringLiteral("Clave"), QStringLiteral("Descripcion"), QStringLiteral("Fraccion"),
                               QStringLiteral("Unidad")};
    // The previous item is removed before the screen opens and is not restored when the user
    // cancels.
    poner(columnas, QString());
    DialogoCatalogo alta(pantalla, entorno(), this);
    // Answer 2 is the cancel case; with other answers the key is taken over and searched.
    if (alta.mostrar() == 2) {
        poner(columnas, QString());
        return;
    }
    // The key must be in the line before buscar runs, since the lookup reads it from there.
    poner({QStringLiteral("Clave")}, alta.texto(QStringLiteral("cxDBTextEdit1")));
    buscar();
}

void DialogoSalida::buscarProducto(bool conNico)
{
    // Products keep their description in the column nombre, hence the different name here and in
    // buscarEnCatalogo.
    llenarDeClave(QStringLiteral("qProducto"), "nombre", conNico);
}

void DialogoSalida::buscarEnCatalogo()
{
    tomarDeSelector(QStringLiteral("TBuscarProductofrm"), QStringLiteral("qProductos"), "cve_producto", "nombre");
}

void DialogoSalida::nuevoProducto(bool conNico)
{
    altaRapida(QStringLiteral("TAltaProducto"), [this, conNico] { buscarProducto(conNico); });
}

void DialogoSalida::buscarMaterial()
{
    // Material lookups fill NICO as well, so a dialog using them should have that column in its
    // line.
    llenarDeClave(QStringLiteral("qMaterial"), "descripcion", true);
}

void DialogoSalida::buscarArticulo()
{
    tomarDeSelector(QStringLiteral("TRawMaterials"), QStringLiteral("Query1"), "Clave", "Descripcion");
}

// Brings the labour value up to date one last time, because a dialog can be closed from the
// keyboard without leaving the quantity box. Dialogs that do not set conManoDeObra_ skip this.
void DialogoSalida::alCerrar()
{
    if (!conManoDeObra_)
        return;
    try {
        manoDeObra();
    } catch (const std::exception &) {
        // Closing goes on: a field left unreadable is named by the checks that follow.
    }
}

// The export line, the only dialog here that joins the product key, with NICO, to the three linked
// amounts and to the labour recalculation.
TDetailExport1::TDetailExport1(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExport1"));
    setWindowTitle(QStringLiteral("Exportaciones"));
    conManoDeObra_ = true;

    QList<Campo> partidas{campoClaveProducto(true, &btnF2)};
    // back() is the key field just put in the list, so this has to come before anything else is
    // appended.
    partidas.back().tomar = guardar(edClave);
    partidas << camposDescripcion(QStringLiteral("NICO:")) << conManoDeObra(campoCantidad(edCantidad))
             << campoUnidad(DialogoPartida::Unidades)
             << camposValores(edPesos, edDolares, edME, btnPesos, btnDolares, btnME)
             << Campo{.columna = QStringLiteral("Factura"), .titulo = QStringLiteral("Factura.")}
             << Campo{.columna = QStringLiteral("Fecha"), .titulo = QStringLiteral("Fecha"), .control = Control::Fecha};
    // Created before the action group below, whose campoBoton calls copy these pointers.
    btnBuscarProducto = new QPushButton(QStringLiteral("Buscar producto"));
    btnNuevoProducto = new QPushButton(QStringLiteral("Nuevo producto"));
    alPulsar(btnBuscarProducto, [this] { buscarEnCatalogo(); });
    alPulsar(btnNuevoProducto, [this] { nuevoProducto(); });

    construir({
        {.titulo = QStringLiteral("Partidas."), .columna = 0, .campos = partidas},
        {.titulo = {}, .columna = 1,
         .campos = {{.columna = QStringLiteral("partida"), .titulo = QStringLiteral("Partida:"), .control = Control::Numero,
                     .requerido = QStringLiteral("Partida, "), .orden = 15},
                    {.columna = QStringLiteral("CodProveedor"), .titulo = QStringLiteral("Cliente:")},
                    conManoDeObra(numero("valorcomercial", "Valor Comercial:")),
                    conManoDeObra(numero("valoragregado", "Valor Agregado:")),
                    numero("ValorAduanaCR", "Valor Aduana:"),
                    conManoDeObra(numero("cantidadt", "Cantidad Tarifa")),
                    {.columna = QStringLiteral("unidadt"), .titulo = QStringLiteral("Unidad Tarifa"), .control = Control::Lista,
                     .valores = DialogoPartida::Unidades},
                    {.columna = QStringLiteral("COVE"), .titulo = QStringLiteral("COVE")},
                    campoPais(QStringLiteral("paisc"), QStringLiteral("Pais C/V")),
                    campoPais(QStringLiteral("paisd"), QStringLiteral("Pais O/D")),
                    conManoDeObra(numero("CantidadPedimento", "Cantidad Pedimento")),
                    {.columna = QStringLiteral("unidadPedimento"), .titulo = QStringLiteral("Unidad Pedimento"),
                     .control = Control::Lista, .valores = DialogoPartida::Unidades, .soloLectura = true},
                    {.columna = QStringLiteral("bloqueado"), .control = Control::Casilla,
                     .texto = QStringLiteral("Bloquear descarga"), .tomar = guardar(chkBloqueado)}}},
    });
    lote(2);
    construir({{.titulo = QStringLiteral("Acciones"), .columna = 2,
                .campos = {campoBoton(btnBuscarProducto), campoBoton(btnNuevoProducto)}}});
    // Comes last, when the groups containing required fields have been built.
    requerirMarcados();
}

// The public constructor always builds the plain change of regime; the regularisation comes in
// through TDetailExportR.
TDetailExport2::TDetailExport2(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : TDetailExport2(entorno, lineas, owner, false)
{
}

// Builds both variants. The flag changes the object name, some captions and the fields of the
// third column, while lookups and calculations stay the same.
TDetailExport2::TDetailExport2(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner, bool regularizacion)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(regularizacion ? QStringLiteral("DetailExportR") : QStringLiteral("DetailExport2"));
    setWindowTitle(QStringLiteral("Cambios de Regimen"));
    conManoDeObra_ = true;

    QList<Campo> partidas{campoClaveMaterial(&btnF2)};
    partidas.back().tomar = guardar(edClave);
    partidas << camposDescripcion(regularizacion ? QStringLiteral("NICO") : QStringLiteral("NICO:"))
             << conManoDeObra(campoCantidad(edCantidad)) << campoUnidad(unidades19())
             << camposValores(edPesos, edDolares, edME, btnPesos, btnDolares, btnME)
             << Campo{.columna = QStringLiteral("Factura"), .titulo = QStringLiteral("Factura.")}
             << Campo{.columna = QStringLiteral("Fecha"), .titulo = QStringLiteral("Fecha"), .control = Control::Fecha};
    // Must be created before camposContribuciones is called further down, which places it among
    // the taxes.
    btnCalcularIva = new QPushButton(QStringLiteral("Calcular IVA"));
    btnCalcularIva->setObjectName(QStringLiteral("btnCalcularIva"));
    // The rates are not needed for this tax, so the parameter has no name. For a payment form
    // other than 0, 21 or 22 the calculator answers false and montoiva keeps its value.
    conCalculo(btnCalcularIva, [](ValoresPartida &l, const Tasas &) { return SalidaIva(l); });
    btnBuscarArticulo = new QPushButton(QStringLiteral("Buscar Articulo"));
    btnNuevoArticulo = new QPushButton(QStringLiteral("Nuevo Articulo"));
    alPulsar(btnBuscarArticulo, [this] { buscarArticulo(); });
    alPulsar(btnNuevoArticulo, [this] { nuevoArticulo(); });

    construir({{.titulo = QStringLiteral("Partidas."), .columna = 0, .campos = partidas},
               {.titulo = {}, .columna = 1, .campos = camposContribuciones()},
               {.titulo = {}, .columna = 2, .campos = camposOtros(regularizacion)}});
    lote(3);
    construir({{.titulo = QStringLiteral("Acciones"), .columna = 3,
                .campos = {campoBoton(btnBuscarArticulo), campoBoton(btnNuevoArticulo)}}});
    requerirMarcados();
}

// The customs value, the tariff quantity, the countries and the taxes.
QList<Campo> TDetailExport2::camposContribuciones()
{
    // The tax button reads ValorAduanaCR, montoigi and fpiva from this list and writes montoiva,
    // so these columns must stay available together. Leaving montoigi recalculates the labour
    // value, not the tax, which waits for its button.
    return {numero("ValorAduanaCR", "Valor Aduana"),
            conManoDeObra(numero("cantidadt", "Cantidad Tarifa")),
            {.columna = QStringLiteral("unidadt"), .titulo = QStringLiteral("Unidad Tarifa"),
             .control = Control::Lista, .valores = unidades19()},
            campoPais(QStringLiteral("paisd"), QStringLiteral("Pais Destino:")),
            campoPais(QStringLiteral("paisc"), QStringLiteral("Pais comprador")),
            conManoDeObra(numero("montoigi", "Monto ige")),
            numero("fpigi", "Fp. ige"),
            numero("montoiva", "Monto iva"),
            numero("fpiva", "Fp iva"),
            campoBoton(btnCalcularIva),
            numero("tasacc", "Tasa CC."),
            numero("montocc", "Monto CC."),
            numero("fpcc", "Fp CC.")};
}

// Both variants start with the fine and the COVE and end with the line number and the addressee;
// the plain one has six more fields in between.
QList<Campo> TDetailExport2::camposOtros(bool regularizacion)
{
    QList<Campo> otros{numero("multa", regularizacion ? "Monto Multa" : "Importe Multa"),
                       {.columna = QStringLiteral("COVE"), .titulo = QStringLiteral("COVE:")}};
    // The regularisation's line carries no freight, insurance, incoterm or permit, and its
    // unit letters and labour value are on its quantities only.
    Campo partida = numero("partida", regularizacion ? "Partida" : "Partida:");
    Campo dirigido{.columna = QStringLiteral("ObDesc"),
                   .titulo = regularizacion ? QStringLiteral("Dirigido:") : QStringLiteral("Dirigido Importacion:")};
    if (!regularizacion) {
        otros << numero("SEGUROS", "Seguros") << numero("FLETES", "Fletes") << numero("EMBALAJES", "Embalajes")
              << numero("OTROS", "Otros") << Campo{.columna = QStringLiteral("INCOTERM"), .titulo = QStringLiteral("Incoterm")}
              << Campo{.columna = QStringLiteral("PERMISO"), .titulo = QStringLiteral("Permiso:")};
        // Wrapped only here, so in the regularisation leaving the line number does not recalculate
        // the labour value.
        partida = conManoDeObra(partida);
        // Only the recalculation is attached, without the key letters that conManoDeObra would
        // also set on this text box.
        dirigido.alSalir = [this] { manoDeObra(); };
    }
    otros << partida << dirigido;
    return otros;
}

TDetailExportR::TDetailExportR(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : TDetailExport2(entorno, lineas, owner, true)
{
}

void TDetailExport2::nuevoArticulo()
{
    // The lookup after the entry also brings the new article's NICO.
    altaRapida(QStringLiteral("TAltaArticulo"), [this] { buscarMaterial(); });
}

// The invoice line. Its amounts sit in a grid of their own instead of the three linked boxes, and
// closing recalculates them from the dollar total.
TDetailExport3::TDetailExport3(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExport3"));
    setWindowTitle(QStringLiteral("Detalle de la Factura"));
    // Gets the key letters but not conManoDeObra: ValManoObra is an amount of the value grid here,
    // and recalculating it from the quantity would overwrite what the user entered.
    Campo cantidad = campoCantidad(edCantidad);
    cantidad.teclas = QStringLiteral("YL");
    // No NICO and no member for the F2 button, so null is passed.
    QList<Campo> partidas{campoClaveProducto(false, nullptr)};
    partidas.back().tomar = guardar(edClave);
    partidas << camposDescripcion({}) << cantidad << campoUnidad(unidades19());
    // The product is looked up on every change of the key and of these boxes.
    auto conBusqueda = [this](const char *columna, const char *titulo) {
        // The cast holds only while these boxes are plain DBEdit controls; giving one another
        // control kind would make it invalid.
        return Campo{.columna = QString::fromLatin1(columna), .titulo = QString::fromLatin1(titulo),
                     .tomar = [this](QWidget *w) { buscarAlTeclear(static_cast<DBEdit *>(w)); }};
    };
    construir({{.titulo = QStringLiteral("Partidas."), .columna = 0, .campos = partidas}});
    // The group is created now, in column 1, and filled by construirValores below.
    QGridLayout *valores = grupo(QString(), 1);
    construir({{.titulo = {}, .columna = 2,
                .campos = {{.columna = QStringLiteral("Lote"), .titulo = QStringLiteral("Status:"),
                            .control = Control::ListaEditable, .valores = {QStringLiteral("OK"), QStringLiteral("SCRAP")}},
                           conBusqueda("Folio", "Folio:"), conBusqueda("Documento2", "Documento:"),
                           conBusqueda("Contenedor", "Contenedor:"), conBusqueda("TipoContenedor", "Tipo contenedor:")}}});

    construirValores(valores);

    lote(3);
    auto *buscar = new QPushButton(QStringLiteral("Buscar producto"));
    auto *nuevo = new QPushButton(QStringLiteral("Nuevo producto"));
    alPulsar(buscar, [this] { buscarEnCatalogo(); });
    alPulsar(nuevo, [this] { nuevoProducto(); });
    construir({{.titulo = QStringLiteral("Acciones"), .columna = 3, .campos = {campoBoton(buscar), campoBoton(nuevo)}}});

    // The pesos and dollars required are those of the value grid's total.
    requerirMarcados();
    // The grid's boxes are made without field descriptions and so carry no requerido text; their
    // columns have to be registered by name.
    requerir(FilaTotal().pesos, QStringLiteral("Valor pesos, "));
    requerir(FilaTotal().dolares, QStringLiteral("Valor dolares, "));
}

// The value grid: dollars and pesos of the raw materials, the added value and the total.
void TDetailExport3::construirValores(QGridLayout *valores)
{
    // Grid columns: 0 caption, 1 dollars, 2 button that fills the pesos, 3 pesos, 4 button that
    // fills the dollars.
    valores->addWidget(new QLabel(QStringLiteral("DOLARES")), 0, 1);
    valores->addWidget(new QLabel(QStringLiteral("PESOS")), 0, 3);
    // Describes one row while the grid is being built: its two columns, the dialog members that
    // receive the buttons and the ending of their object names.
    struct FilaGrid {
        const char *titulo;
        const FilaValor &f;
        QPushButton **pesos;
        QPushButton **dolares;
        const char *nombre;
    };
    const FilaGrid filas[] = {
        {"Materia Prima de\nImportacion Temporal:", FilaMateriaPrima(), &btnPesosMateria, &btnDolaresMateria, "Materia"},
        {"Agregado:", FilaAgregado(), &btnPesosAgregado, &btnDolaresAgregado, "Agregado"},
        {"Total:", FilaTotal(), &btnPesosTotal, &btnDolaresTotal, "Total"},
    };
    int r = 1;
    for (const FilaGrid &x : filas) {
        valores->addWidget(new QLabel(QString::fromLatin1(x.titulo)), r, 0);
        valores->addWidget(enlazar(new DBNumericEdit, x.f.dolares), r, 1);
        *x.pesos = boton("...", (QByteArray("btnPesos") + x.nombre).constData());
        *x.dolares = boton("...", (QByteArray("btnDolares") + x.nombre).constData());
        // Each button stands to the right of its source amount and is named after the one it
        // fills. In camposValores it is the other way round: btnPesos there starts from the pesos.
        valores->addWidget(*x.pesos, r, 2);
        valores->addWidget(enlazar(new DBNumericEdit, x.f.pesos), r, 3);
        valores->addWidget(*x.dolares, r, 4);
        // Points to the static row and not into the local array, which is gone when a button is
        // pressed.
        const FilaValor *f = &x.f;
        // The row calculators return nothing, so the handler answers true itself. With a tc of 0
        // the pesos become 0, whereas the dollars button ends in the division error.
        conCalculo(*x.pesos, [f](ValoresPartida &l, const Tasas &t) { PesosDeFila(l, *f, t); return true; });
        conCalculo(*x.dolares, [f](ValoresPartida &l, const Tasas &t) { DolaresDeFila(l, *f, t); return true; });
        ++r;
    }
    btnTraerMaterias = new QPushButton(QStringLiteral("Traer Valor MateriasPrimas"));
    btnSumarTotales = new QPushButton(QStringLiteral("Sumar Totales"));
    alPulsar(btnTraerMaterias, [this] { traerMaterias(); });
    conCalculo(btnSumarTotales, [](ValoresPartida &l, const Tasas &) { SumarTotales(l); return true; });
    // After the three rows r is 4, so both buttons come below the total.
    valores->addWidget(btnTraerMaterias, r, 0, 1, 2);
    valores->addWidget(btnSumarTotales, r, 2, 1, 3);
}

// Fetches the pesos of the raw materials discharged against this line and works out their dollars:
// 3600 pesos at a tc of 18 give 200. The total row is not changed; Sumar Totales does that.
void TDetailExport3::traerMaterias()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    q.prepare(parseSql(Sql[QStringLiteral("qMateriasPrimas")]).text);
    q.addBindValue(l.field(QStringLiteral("Psalidakey")).value());
    // A sum without grouping returns one row even when nothing matches, so a missing row is
    // treated as a failure too.
    if (!q.exec() || !q.next())
        throw Error::deSql(q.lastError());
    l.field(QStringLiteral("valorcomercial")).setValue(QVariant::fromValue(Decimal::fromString(q.value(0).toString())));
    // Runs after the pesos are in the line, since the division reads them from there.
    calcular([](ValoresPartida &v, const Tasas &t) {
        DolaresDeFila(v, FilaMateriaPrima(), t);
        return true;
    });
}

// Replaces the base version, so no labour value is calculated on closing. A cancelled dialog
// returns before touching the amounts.
void TDetailExport3::alCerrar()
{
    // The pesos always follow the dollars when the line is accepted.
    if (cancelado)
        return;
    // With 100 dollars and a tc of 18 the total becomes 1800 pesos, whatever was typed there. The
    // material and added value rows are not recalculated.
    calcular([](ValoresPartida &v, const Tasas &t) {
        ValoresAlAceptarFactura(v, t);
        return true;
    });
}

// The short line: material key, quantity, line number and a single amount in pesos, with no
// dollars, no currency value and no conversion buttons.
TDetailExport4::TDetailExport4(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExport4"));
    setWindowTitle(QStringLiteral("Detalle"));
    conManoDeObra_ = true;

    QList<Campo> campos{campoClaveMaterial(&btnF2)};
    campos.back().tomar = guardar(edClave);
    // Leaving the quantity, the line number or the amount recalculates the labour value, although
    // this dialog has no box that shows it. The amount has no requerido text, so it may stay
    // empty.
    campos << camposDescripcion(QStringLiteral("NICO:")) << conManoDeObra(campoCantidad(edCantidad))
           << campoUnidad(DialogoPartida::Unidades)
           << conManoDeObra({.columna = QStringLiteral("partida"), .titulo = QStringLiteral("Linea"), .control = Control::Numero,
                             .requerido = QStringLiteral("Linea, "), .orden = 45, .tomar = guardar(edLinea)})
           << conManoDeObra({.columna = QStringLiteral("Val_pesos"), .titulo = QStringLiteral("Valor comercial:"),
                             .control = Control::Numero, .tomar = guardar(edValor)})
           << Campo{.columna = QStringLiteral("bloqueado"), .control = Control::Casilla,
                    .texto = QStringLiteral("Bloquear descarga"), .tomar = guardar(chkBloqueado)};
    construir({{.titulo = {}, .columna = 0, .campos = campos}});

    lote(1);
    // Only the search is offered among the actions; new articles are entered from the change of
    // regime dialog.
    btnBuscarArticulo = new QPushButton(QStringLiteral("Buscar Articulo"));
    alPulsar(btnBuscarArticulo, [this] { buscarArticulo(); });
    construir({{.titulo = QStringLiteral("Acciones"), .columna = 1, .campos = {campoBoton(btnBuscarArticulo)}}});
    requerirMarcados();
}

} // namespace wexa
