/*
 * Builds the modal lists from which a caller takes one catalogue row. The shared base lays out the
 * grid and the optional search box; a descendant's constructor then hands its own dataset over
 * through enlazar and adds its buttons. Showing the dialog opens the query, except in
 * TBuscarProductofrm, which opens it while being built. The chosen row is not copied anywhere: it
 * is the dataset's current row, which the caller reads once the dialog has closed with the
 * accepting result.
 */
#include "catalogs/selectores.h"

#include "app/data/connection.h"
#include "app/look/wexadialogs.h"
#include "app/forms/botones.h"
#include "app/forms/consultas.h"
#include "app/forms/formacatalogo.h"

#include <QAbstractItemView>
#include <QFormLayout>
#include <QTableView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

using wexa::catalogos::BotonesAceptarCancelar;
using wexa::catalogos::BotonPlano;
using wexa::catalogos::Declaracion;
using wexa::catalogos::Texto;

namespace {

// The field name ties a column to the query, so the grid may show columns in another order than
// the select: TfrmCProductos shows unidad before fraccion, though its select has them the other
// way round.
wexa::GridColumn columna(const char *campo, const char *titulo)
{
    wexa::GridColumn c;
    c.field = QString::fromUtf8(campo);
    c.caption = QString::fromUtf8(titulo);
    return c;
}

// Rows fetched at a time: a list of 1200 rows scrolled to its end takes three blocks, of 500, 500
// and 200.
constexpr int Bloque = 500;

} // namespace

// listarClaves has an effect only together with conLocalizar, since reabrir fills the box only
// when there is one. The descendant's dataset is a member that does not exist yet while this
// constructor runs, which is why binding it is left to enlazar.
TSelectorCatalogo::TSelectorCatalogo(const wexa::EntornoPantalla &entorno, const QString &titulo, const QString &grupo,
                                     bool conLocalizar, bool listarClaves, QWidget *owner)
    : Pantalla(entorno, owner), listarClaves_(listarClaves)
{
    setWindowTitle(titulo);
    resize(720, 480);
    // Kept in columna_ so that the rows a descendant adds later land below the list.
    auto *v = columna_ = new QVBoxLayout(contenido());
    GroupBox1 = new QGroupBox(grupo, contenido());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QVBoxLayout(GroupBox1);
    if (conLocalizar) {
        auto *f = new QFormLayout;
        Localizar = new QComboBox(GroupBox1);
        Localizar->setObjectName(QStringLiteral("Localizar"));
        Localizar->setEditable(true);
        // Typed text is a search, not a new code: without this, Enter could add it to the box's
        // list.
        Localizar->setInsertPolicy(QComboBox::NoInsert);
        f->addRow(QStringLiteral("Localizar:"), Localizar);
        g->addLayout(f);
        // textActivated comes only from the user's choice, so refilling the box in reabrir does
        // not move the list.
        connect(Localizar, &QComboBox::textActivated, this, [this](const QString &t) { accion([&] { localizar(t); }); });
        // Enter in the box only moves the list; it must not also press "Aceptar", which would
        // take whatever row the list was on when the code is not found. (The completion list
        // hands its Enter to the box directly, past the filter.)
        Localizar->lineEdit()->installEventFilter(this);
        connect(Localizar->lineEdit(), &QLineEdit::returnPressed, this, [this] { localizarYElegir(); });
    }
    cxGrid1 = new wexa::DataGrid(GroupBox1);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setReadOnly(true);
    cxGrid1->setEmptyText(QStringLiteral("Sin registros para mostrar"));
    g->addWidget(cxGrid1, 1);
    v->addWidget(GroupBox1, 1);
}

void TSelectorCatalogo::enlazar(wexa::Dataset &lista, const QString &sql, const QList<wexa::GridColumn> &columnas)
{
    // A borrowed pointer: the dataset belongs to the descendant. While it is null, localizar and
    // reabrir do nothing.
    lista_ = &lista;
    // Callers that know the picker only by its class name find its list by name.
    lista.setObjectName(lista.objectName().isEmpty() ? QStringLiteral("Query1") : lista.objectName());
    // The query is only prepared here and opens in reabrir, which leaves a caller time to replace
    // the select.
    lista.setSql(sql);
    lista.setFetchBlock(Bloque);
    fuente_.setDataset(&lista);
    cxGrid1->setDataSource(&fuente_);
    cxGrid1->setColumns(columnas);
}

void TSelectorCatalogo::botonesAceptarCancelar()
{
    BotonesAceptarCancelar(this, columna_, Aceptar, Cancelar);
}

void TSelectorCatalogo::agregarFila(QLayout *fila)
{
    columna_->addLayout(fila);
}

// Closes and opens the query, so that changed rows and a changed select both take effect. With a
// code list it also reads every row, giving up the reading in blocks; TRawMaterials avoids that by
// passing listarClaves as false.
void TSelectorCatalogo::reabrir()
{
    if (!lista_)
        return;
    lista_->close();
    lista_->open();
    wexa::catalogos::AjustarColumnas(cxGrid1);
    if (Localizar && listarClaves_) {
        // The codes of the same list, read with it.
        lista_->fetchAll();
        // Column 0 must be the code. It is also the column localizar searches, so a replacement
        // select has to keep the code first.
        QStringList claves;
        for (int r = 0; r < lista_->recordCount(); ++r)
            claves << lista_->valueAt(r, 0).toString().trimmed();
        // clear() empties the edit text too, and adding items to an empty box selects the first.
        // So the text is saved, the selection dropped and the text put back last: "AB" typed
        // before a refresh is still "AB" after it.
        const QString escrito = Localizar->currentText();
        Localizar->clear();
        Localizar->addItems(claves);
        Localizar->setCurrentIndex(-1);
        Localizar->setEditText(escrito);
        // The current row is what a caller takes, so the list goes back to its start after the
        // full read.
        lista_->first();
    }
}

bool TSelectorCatalogo::localizar(const QString &codigo)
{
    // Blank text would match any code as a prefix, so it counts as not found and the list stays
    // where it is.
    if (codigo.trimmed().isEmpty() || !lista_ || !lista_->isActive())
        return false;
    // For example, " ab1 " is trimmed to "ab1" and can stop at "AB100".
    return lista_->locate(lista_->field(0).name(), codigo.trimmed(),
                         wexa::Dataset::CaseInsensitive | wexa::Dataset::PartialKey);
}

// Reached from the event filter for a key pressed in the box, and from returnPressed for an Enter
// that comes from the completion list. Nothing is accepted here; when the code is not found the
// focus stays in the box, ready for a correction.
void TSelectorCatalogo::localizarYElegir()
{
    accion([this] {
        // Found, the list takes the focus, so that the next Enter chooses the row.
        if (localizar(Localizar->currentText()))
            cxGrid1->tableView()->setFocus();
    });
}

bool TSelectorCatalogo::eventFilter(QObject *watched, QEvent *event)
{
    if (Localizar && watched == Localizar->lineEdit() && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the keypad's.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            localizarYElegir();
            // Stops the key here: the line edit emits no returnPressed, so the search does not run
            // twice, and the dialog's default button never sees it.
            return true;
        }
    }
    return Pantalla::eventFilter(watched, event);
}

// Reloads at each showing, so a picker that is kept and shown again does not offer old rows.
void TSelectorCatalogo::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    if (reabrirAlMostrar_)
        accion([this] { reabrir(); });
    if (focoEnLocalizar_ && Localizar)
        Localizar->setFocus();
}

// ---------------------------------------------------------------------------------------------

const wexa::TextosPantalla TRawMaterials::Sql{Declaracion(
    "RawMaterials", "TRawMaterials", "Materiales", "", __FILE__,
    {Texto("Query1", "select distinct clave, descripcion, unidad, unidadt, fraccion from material where tipo = 'MAT'"
                     " order by clave")})};

// The box takes typed codes but lists none. The select is distinct over its five columns together,
// so a code with two descriptions gives two rows.
TRawMaterials::TRawMaterials(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TSelectorCatalogo(entorno, QStringLiteral("Materiales"), QStringLiteral("Seleccione un Material."), true, false, owner),
      Query1(&conexion(), this)
{
    setObjectName(QStringLiteral("RawMaterials"));
    enlazar(Query1, Sql[QStringLiteral("Query1")],
            {columna("clave", "Clave"), columna("descripcion", "Descripcion"), columna("unidad", "Unidad"),
             columna("unidadt", "Unidad Tarifa"), columna("fraccion", "Fraccion")});
    botonesAceptarCancelar();
}

const wexa::TextosPantalla TfrmCProvedores::Sql{Declaracion(
    "CProvedores", "TfrmCProvedores", "Proveedores", "", __FILE__, {Texto("Query1", "select clave, nombre from proveedores order by clave")})};

TfrmCProvedores::TfrmCProvedores(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TSelectorCatalogo(entorno, QStringLiteral("Proveedores"), QStringLiteral("Seleccione un Proveedor"), true, true, owner),
      Query1(&conexion(), this)
{
    setObjectName(QStringLiteral("frmCProvedores"));
    enlazar(Query1, Sql[QStringLiteral("Query1")], {columna("clave", "Clave"), columna("nombre", "Nombre")});
    botonesAceptarCancelar();
}

const wexa::TextosPantalla TfrmCProductos::Sql{Declaracion(
    "CProductos", "TfrmCProductos", "Catalogo de Productos.", "", __FILE__,
    {Texto("Query1", "select distinct clave, descripcion, fraccion, unidad from psalidas order by clave")})};

TfrmCProductos::TfrmCProductos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TSelectorCatalogo(entorno, QStringLiteral("Catalogo de Productos."), QStringLiteral("Productos de Exportacion"), true,
                        true, owner),
      Query1(&conexion(), this)
{
    setObjectName(QStringLiteral("frmCProductos"));
    focoEnLocalizar_ = true;
    enlazar(Query1, Sql[QStringLiteral("Query1")],
            {columna("clave", "Clave"), columna("descripcion", "Descripcion"), columna("unidad", "Unidad"),
             columna("fraccion", "Fraccion")});
    botonesAceptarCancelar();
}

const wexa::TextosPantalla TBuscarProductofrm::Sql{Declaracion(
    "BuscarProducto", "TBuscarProductofrm", "Buscar Producto", "", __FILE__,
    {Texto("qProductos", "select * from productos order by cve_producto desc")})};

TBuscarProductofrm::TBuscarProductofrm(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TSelectorCatalogo(entorno, QStringLiteral("Buscar Producto"), QStringLiteral("Productos"), false, false, owner),
      qProductos(&conexion(), this)
{
    setObjectName(QStringLiteral("BuscarProductofrm"));
    // The constructor opens the list itself; showing the dialog then keeps the rows and the
    // current position.
    reabrirAlMostrar_ = false;
    // Named before enlazar, which would otherwise call it "Query1"; callers find the list by this
    // name.
    qProductos.setObjectName(QStringLiteral("qProductos"));
    enlazar(qProductos, Sql[QStringLiteral("qProductos")],
            {columna("cve_producto", "Clave"), columna("nombre", "Nombre"), columna("unidad", "Unidad"),
             columna("fraccion", "Fraccion")});
    cxGrid1->setFooterVisible(true);
    auto *fila = new QHBoxLayout;
    Cancelar = BotonPlano(QStringLiteral("Close"), "Close", contenido());
    fila->addStretch(1);
    fila->addWidget(Cancelar);
    fila->addStretch(1);
    agregarFila(fila);
    connect(Cancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // A double click on a product (or Enter on it) chooses it; "Close" chooses nothing.
    connect(cxGrid1->tableView(), &QAbstractItemView::activated, this, [this] { done(mrOk); });
    connect(cxGrid1->tableView(), &QAbstractItemView::doubleClicked, this, [this] { done(mrOk); });
    // Comes last because reabrir needs the dataset and the columns that enlazar sets.
    accion([this] { reabrir(); });
}
