/*
 * Supplies the field descriptions that the import line dialogs share, along with the category and
 * warehouse lists behind two of them. Each method returns Campo values holding a column, a title,
 * a check order and callbacks; a derived dialog picks the ones it wants and passes them to
 * construir. The callbacks run later, when the controls are made, left or pressed, so they capture
 * the dialog and read its members at that moment. The controls kept in members link the fields to
 * alMostrar and to the article search.
 */
#include "incoming/dialogoimportacion.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>

namespace wexa {

namespace {

// Private to this source file. The derived dialogs declare their own Sql members, and those do not
// hide or extend this one for the code below.
const TextosPantalla Sql{{
    .unidad = QStringLiteral("DialogoImportacion"),
    .clase = QStringLiteral("DialogoImportacion"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoPartida"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qCategorias"), QStringLiteral("select * from categorias order by categoria")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
    }}};

} // namespace

// The categories are read once, when the dialog is built. The warehouses only get their query here
// and are opened in alMostrar.
DialogoImportacion::DialogoImportacion(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    // The same name serves as the key of the SQL text and as the object name, so it must exist in
    // Sql above.
    auto consulta = [this](const char *nombre) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(Sql[QString::fromLatin1(nombre)]);
        return d;
    };
    qCategorias = consulta("qCategorias");
    qAlmacen = consulta("qAlmacen");
    qCategorias->open();
    tomaFactorDelEncabezado = true;
}

using partidas::Calculo;
using partidas::Campo;
using partidas::Control;
using partidas::guardar;

// Orden sets the order of the required checks, not the place on screen: Fraccion is shown third
// but has number 1, before Clave with 2 and Descripcion with 3. The NICO box is added only when
// conNico is true, and edNico is filled only then.
QList<Campo> DialogoImportacion::camposClave(bool conNico)
{
    Campo clave{.columna = QStringLiteral("Clave"), .titulo = QStringLiteral("Clave"), .control = Control::Propio,
                .requerido = QStringLiteral("Clave, "), .orden = 2};
    // conNico is captured by value because this callback runs after camposClave has returned. The
    // second parameter is an output: the widget put there goes beside the key box.
    clave.crear = [this, conNico](const Campo &, QWidget *&f2) {
        // cajaClave needs a QPushButton pointer to fill, and a QWidget pointer reference cannot
        // stand in for it, hence the local variable.
        QPushButton *boton = nullptr;
        edClave = cajaClave(conNico, boton);
        f2 = boton;
        if (!conNico)
            return edClave;
        // The menu belongs to the key box and is destroyed with it. The box's existing actions are
        // shared with the menu, not copied.
        auto *menuClave = new QMenu(edClave);
        menuClave->addActions(edClave->actions());
        for (const auto &[texto, tecla] : {std::pair{"Nuevo Articulo", Qt::Key_F3}, std::pair{"Buscar Articulo", Qt::Key_F4}}) {
            QAction *a = menuClave->addAction(QString::fromLatin1(texto));
            a->setShortcut(QKeySequence(tecla));
        }
        // With this policy Qt emits customContextMenuRequested instead of showing the box's own
        // menu. The point arrives in the box's coordinates, while popup expects screen
        // coordinates, so it has to be mapped.
        edClave->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edClave, &QWidget::customContextMenuRequested, this,
                [this, menuClave](const QPoint &p) { menuClave->popup(edClave->mapToGlobal(p)); });
        return edClave;
    };
    Campo descripcion{.columna = QStringLiteral("Descripcion"), .titulo = QStringLiteral("Descripcion"),
                      .control = Control::Propio, .requerido = QStringLiteral("Descripcion, "), .orden = 3};
    descripcion.crear = [this](const Campo &, QWidget *&) { return cajaDescripcion(); };
    QList<Campo> campos{clave, descripcion,
                        {.columna = QStringLiteral("Fraccion"), .titulo = QStringLiteral("Fraccion"),
                         .control = Control::ListaEditable, .requerido = QStringLiteral("Fraccion, "), .orden = 1,
                         .tomar = guardar(cbFraccion)}};
    if (conNico)
        campos << Campo{.columna = QStringLiteral("NICO"), .titulo = QStringLiteral("NICO:"), .tomar = guardar(edNico)};
    return campos;
}

// The titles and the unit list vary by dialog, but the columns do not. Leaving Cantidad runs
// copiarCantidadTarifa; CantidadT has no such step.
QList<Campo> DialogoImportacion::camposCantidades(const QString &tituloCantidadT, const QString &tituloUnidadT,
                                                  const QStringList &unidades)
{
    // Both quantity boxes share this maker. The flag is true for the column "Cantidad" and false
    // for "CantidadT", so renaming the column would silently change how its box is made.
    auto cantidad = [this](const Campo &c, QWidget *&) { return cajaCantidad(c.columna, c.columna == QLatin1String("Cantidad")); };
    return {{.columna = QStringLiteral("Cantidad"), .titulo = QStringLiteral("Cantidad"), .control = Control::Propio,
             .alSalir = [this] { copiarCantidadTarifa(); }, .requerido = QStringLiteral("Cantidad, "), .orden = 4,
             .crear = cantidad, .tomar = guardar(edCantidad)},
            {.columna = QStringLiteral("Unidad"), .titulo = QStringLiteral("Unidad"), .control = Control::Lista,
             .valores = unidades},
            {.columna = QStringLiteral("CantidadT"), .titulo = tituloCantidadT, .control = Control::Propio,
             .requerido = QStringLiteral("CantidadT, "), .orden = 5, .crear = cantidad, .tomar = guardar(edCantidadT)},
            {.columna = QStringLiteral("UnidadT"), .titulo = tituloUnidadT, .control = Control::Lista, .valores = unidades}};
}

// Three of the four values are required, with numbers 6 to 8; ValorME is optional. Each has its
// own "=" button, and all four go through CalcularValores with a different starting column.
QList<Campo> DialogoImportacion::camposValores()
{
    // Each "=" starts from its box, or from the box that holds a value when its own is empty.
    const auto desde = [](const QString &columna) {
        // The column is captured by value because the returned function outlives this call. It
        // either returns true or throws: when CalcularValores finds nothing to start from, the
        // error asks the user to enter one of the values.
        return [columna](ValoresPartida &l, const Tasas &t) {
            if (!CalcularValores(l, t, columna))
                throw Error(QStringLiteral("Escriba primero uno de los valores: Valor Dolares, Valor Comercial, "
                                           "Valor Aduana o Valor Moneda Extranjera"));
            return true;
        };
    };
    return {{.columna = QStringLiteral("Val_dolares"), .titulo = QStringLiteral("Valor Dolares"), .control = Control::Numero,
             .alSalir =
                 [this] {
                     // A factor of exactly 1 means both amounts are the same number, so 250 in
                     // Val_dolares also puts 250 in ValorME. With any other factor ValorME is left
                     // alone. The value is copied without a check, so an emptied box empties
                     // ValorME too.
                     if (FactME == Decimal(1))
                         linea().field(QStringLiteral("ValorME")).setValue(linea().field(QStringLiteral("Val_dolares")).value());
                 },
             .calculo = Calculo{"btnDolares", "=", desde(QStringLiteral("Val_dolares")), &btnDolares},
             .requerido = QStringLiteral("Valor dolares, "), .orden = 6, .tomar = guardar(edDolares)},
            {.columna = QStringLiteral("Val_comercial"), .titulo = QStringLiteral("Valor Comercial."), .control = Control::Numero,
             .calculo = Calculo{"btnComercial", "=", desde(QStringLiteral("Val_comercial")), &btnComercial},
             .requerido = QStringLiteral("Valor comercial, "), .orden = 7, .tomar = guardar(edComercial)},
            {.columna = QStringLiteral("Val_aduanal"), .titulo = QStringLiteral("Valor Aduana"), .control = Control::Numero,
             .calculo = Calculo{"btnAduana", "=", desde(QStringLiteral("Val_aduanal")), &btnAduana},
             .requerido = QStringLiteral("Valor aduanal, "), .orden = 8, .tomar = guardar(edAduana)},
            {.columna = QStringLiteral("ValorME"), .titulo = QStringLiteral("Valor Moneda Extranjera:"), .control = Control::Numero,
             .calculo = Calculo{"btnME", "=", desde(QStringLiteral("ValorME")), &btnME}, .tomar = guardar(edME)}};
}

// The caller names the column, so one builder serves both the country of origin and the seller's
// country. The list is editable: Paises gives suggestions, and other text can be typed.
Campo DialogoImportacion::campoPais(const QString &columna, const QString &titulo)
{
    return {.columna = columna, .titulo = titulo, .control = Control::ListaEditable, .valores = Paises};
}

// The duty and IVA rates recalculate their amounts when their boxes are left. The amount and Fp
// boxes are plain numbers, apart from the one that gets the IVA button; only Arancel is required.
QList<Campo> DialogoImportacion::camposContribuciones(bool ivaJuntoAlMonto)
{
    const Calculo iva{"btnIva", "=", [](ValoresPartida &l, const Tasas &) { return CalcularIvaPorFormaDePago(l); }, &btnIva};
    auto numero = [](const char *columna, const char *titulo) {
        return Campo{.columna = QString::fromLatin1(columna), .titulo = QString::fromLatin1(titulo), .control = Control::Numero};
    };
    // Both fields are named variables so that the choice below can attach the calculator to one of
    // them. This has to happen before the return copies them into the list.
    Campo montoIva = numero("Montoiva", "Monto iva");
    Campo fpIva = numero("Fpiva", "Fp iva");
    (ivaJuntoAlMonto ? montoIva : fpIva).calculo = iva;
    return {{.columna = QStringLiteral("Arancel"), .titulo = QStringLiteral("Tasa IGI"), .control = Control::Numero,
             .alSalir =
                 [this] {
                     // The wrapper lets the calculation read and write the current line through
                     // the values interface, so linea() is looked up each time the box is left.
                     ValoresDataset v(linea());
                     CalcularMontoIgi(v);
                 },
             .requerido = QStringLiteral("Arancel, "), .orden = 9, .tomar = guardar(edArancel)},
            numero("Montoigi", "Monto Igi"),
            numero("Fpigi", "Fp Igi"),
            campoTasaIva(),
            montoIva,
            fpIva,
            numero("TasaCCompen", "Tasa C.C."),
            numero("MontoCCompen", "Monto C.Comp."),
            numero("FpCCompen", "Fp C.Comp.")};
}

// Kept apart from camposContribuciones so that a dialog without the full set of taxes can still
// offer the rate and its recalculation.
Campo DialogoImportacion::campoTasaIva()
{
    return {.columna = QStringLiteral("Tasaiva"), .titulo = QStringLiteral("Factor Iva"), .control = Control::Numero,
            .alSalir =
                [this] {
                    ValoresDataset v(linea());
                    CalcularMontoIva(v);
                },
            .tomar = guardar(edTasaiva)};
}

Campo DialogoImportacion::campoMarca()
{
    return {.columna = QStringLiteral("marca"), .titulo = QStringLiteral("Marca"),
            .alSalir =
                [this] {
                    ValoresDataset v(linea());
                    CalcularMontoIva(v);
                },
            .tomar = guardar(edMarca)};
}

Campo DialogoImportacion::campoCategoria()
{
    return {.columna = QStringLiteral("Categoria"), .titulo = QStringLiteral("Categoria"), .control = Control::Propio,
            .crear = [this](const Campo &c, QWidget *&) {
                // Key and shown column are the same, so the line holds the category text itself.
                // The drop-down also lists meses beside it.
                auto *categoria = enlazar(new DBLookupComboBox, c.columna);
                categoria->setListSource(new DataSource(qCategorias, this), QStringLiteral("categoria"),
                                         QStringLiteral("categoria"), QStringLiteral("categoria;meses"));
                return categoria;
            }};
}

// Only the title changes between dialogs; the four texts are fixed here.
Campo DialogoImportacion::campoTipoTasa(const QString &titulo)
{
    return {.columna = QStringLiteral("TipoTasaIGIE"), .titulo = titulo, .control = Control::Lista,
            .valores = {QStringLiteral("Tasa general TIGIE"), QStringLiteral("Tasa preferencial"),
                        QStringLiteral("Tasa prevista prosec"), QStringLiteral("Tasa aplicable regla 8a.")}};
}

Campo DialogoImportacion::campoAlmacen()
{
    return {.columna = QStringLiteral("ALMACENKEY"), .titulo = QStringLiteral("Almacen:"), .control = Control::Propio,
            .crear = [this](const Campo &c, QWidget *&) {
                // Unlike the category, the line holds almacenkey while the list shows almacen. Its
                // rows arrive when alMostrar opens qAlmacen, not when the box is made.
                auto *almacen = enlazar(new DBLookupComboBox, c.columna);
                almacen->setListSource(new DataSource(qAlmacen, this), QStringLiteral("almacenkey"), QStringLiteral("almacen"));
                return almacen;
            }};
}

Campo DialogoImportacion::campoFactorValor()
{
    return {.columna = QStringLiteral("FacInc"), .titulo = QStringLiteral("Factor de Valor en Aduana:"),
            .control = Control::Propio,
            .crear = [this](const Campo &c, QWidget *&junto) {
                // The box is kept in edFacInc, which is set only in dialogs that include this
                // field. The "..." button returned through junto runs factorIncrementables.
                edFacInc = enlazar(new DBNumericEdit, c.columna);
                teclasUnidad(edFacInc, QStringLiteral("YLK"));
                auto *factor = new QPushButton(QStringLiteral("..."));
                factor->setFixedWidth(28);
                alPulsar(factor, [this] { factorIncrementables(); });
                junto = factor;
                return edFacInc;
            }};
}

// The supplier can be typed or picked with the "..." button, which runs buscarProveedor. The box
// is not kept in a member of its own.
Campo DialogoImportacion::campoProveedor()
{
    return {.columna = QStringLiteral("Proveedor"), .titulo = QStringLiteral("Proveedor"), .control = Control::Propio,
            .crear = [this](const Campo &c, QWidget *&junto) {
                auto *proveedor = enlazar(new DBEdit, c.columna);
                auto *buscarProv = new QPushButton(QStringLiteral("..."));
                buscarProv->setObjectName(QStringLiteral("buscarProveedor"));
                buscarProv->setToolTip(QStringLiteral("Buscar en Catalogos."));
                buscarProv->setFixedWidth(28);
                alPulsar(buscarProv, [this] { buscarProveedor(); });
                junto = buscarProv;
                return proveedor;
            }};
}

// A field with no column, used only to place two buttons on one row: the first is returned as the
// control and the second goes out through junto. conNico is captured by value for the later press
// and should match the one given to camposClave.
Campo DialogoImportacion::campoAccionesArticulo(bool conNico)
{
    return {.control = Control::Propio, .crear = [this, conNico](const Campo &, QWidget *&junto) {
                auto *nuevo = new QPushButton(QStringLiteral("Nuevo Articulo"));
                alPulsar(nuevo, [this, conNico] { nuevoArticulo(conNico); });
                auto *articulo = new QPushButton(QStringLiteral("Buscar Articulo"));
                alPulsar(articulo, [this] { buscarArticulo(edCantidad); });
                junto = articulo;
                return nuevo;
            }};
}

// Needs cbFraccion and edClave, so every derived dialog has to include the fields of camposClave.
// Closing qAlmacen before opening it reads the warehouses again, so one added since the last
// showing appears. The focus is set last, leaving the user in the key box.
void DialogoImportacion::alMostrar()
{
    llenarFracciones(cbFraccion);
    qAlmacen->close();
    qAlmacen->open();
    edClave->setFocus();
}

} // namespace wexa
