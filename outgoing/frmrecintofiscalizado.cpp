/*
 * Builds the two sides of a shipment register, each a list of periods, a header table and its
 * lines, from one class given different table and key names. The SQL of both sides is generated
 * from the same templates and looked up by a name that ends in the side's letter or is the table's
 * own name. Picking a month or searching a text reloads the same header dataset with another
 * query, and the lines follow the current header through the master source. Checks and lookups
 * hang on dataset events, so they run however the edit was started. The client list must be open
 * before a side fills its grid columns, and the datasets must exist before the controls are built.
 */
#include "outgoing/frmrecintofiscalizado.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/forma.h"
#include "app/forms/textossql.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace wexa {

namespace {

// Fills the templates with the names of one side. For the entries the lines text becomes "select *
// from rfentradasdetalle where rfentradalink = :rfekey order by rfedkey". The parameter is named
// after the header's key field because that field supplies its value.
QList<std::pair<QString, QString>> TextosLado(const char *s, const char *encabezado, const char *clave,
                                              const char *lineas, const char *claveLinea, const char *liga)
{
    const QString e = QString::fromLatin1(encabezado), k = QString::fromLatin1(clave), l = QString::fromLatin1(lineas),
                  kl = QString::fromLatin1(claveLinea), g = QString::fromLatin1(liga), x = QString::fromLatin1(s);
    // The two table texts are stored under the bare table name, and the search text under that
    // name plus ".Buscar"; the others get the side's letter. In the count of equal shipments, "is
    // distinct from" matters for a new header: its key is null, and a plain "<>" against null
    // would match no row and let a duplicate through.
    return {
        {QStringLiteral("qPeriodos") + x,
         QStringLiteral("select distinct extract(year from fecha)::integer as yy, extract(month from fecha)::integer as mm"
                        " from %1 where fecha is not null order by yy desc, mm desc").arg(e)},
        {e, QStringLiteral("select * from %1 where fecha between :desde and :hasta order by fecha, %2").arg(e, k)},
        {e + QStringLiteral(".Buscar"),
         QStringLiteral("select * from %1 where embarque::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)"
                        " order by fecha, %2").arg(e, k)},
        {l, QStringLiteral("select * from %1 where %2 = :%3 order by %4").arg(l, g, k, kl)},
        {QStringLiteral("qEmbarque") + x,
         QStringLiteral("select count(*) as cuantos from %1 where embarque = :embarque"
                        " and %2 is distinct from :%2").arg(e, k)},
        {QStringLiteral("qDelLineas") + x, QStringLiteral("delete from %1 where %2 = :%3").arg(l, g, k)},
    };
}

QList<TextoSql> TextosRecinto()
{
    // These two texts serve both sides and so carry no suffix. When several materials share a key,
    // the one with the lowest materialkey gives the description.
    QList<TextoSql> t{
        {QStringLiteral("qClientes"), QStringLiteral("select clave, nombre from clientes order by clave")},
        {QStringLiteral("qMaterial"),
         QStringLiteral("select descripcion from material where clave = :clave order by materialkey limit 1")},
    };
    // The arguments go in the order suffix, header table, header key, lines table, line key, link
    // column. They are all plain strings, so a swap would compile and only show up as wrong SQL.
    for (const auto &[n, s] : TextosLado("E", "rfentradas", "rfekey", "rfentradasdetalle", "rfedkey", "rfentradalink"))
        t.append({n, s});
    for (const auto &[n, s] : TextosLado("S", "rfsalidas", "rfskey", "rfsalidasdetalle", "rfsdkey", "rfsalidalink"))
        t.append({n, s});
    return t;
}

// A null format leaves the column's default display format untouched.
GridColumn Columna(const char *campo, const char *titulo, const char *formato = nullptr)
{
    GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
    if (formato)
        c.displayFormat = QString::fromLatin1(formato);
    return c;
}

} // namespace

const TextosPantalla TfrmRecintoFiscalizado::Sql{{
    .unidad = QStringLiteral("frmRecintoFiscalizado"),
    .clase = QStringLiteral("TfrmRecintoFiscalizado"),
    .titulo = QStringLiteral("Recinto Fiscalizado"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = TextosRecinto()}};

// The datasets come first because the form description below reads their pointers as it is built.
// The search button also has to exist by then, since the form places it as a ready-made widget.
LadoRecinto::LadoRecinto(const Descripcion &d, Pantalla &pantalla, Dataset *clientes, QWidget *parent)
    : QWidget(parent), d_(d), pantalla_(pantalla), clientes_(clientes)
{
    setObjectName(d_.titulo);
    prepararDatos();
    btnBuscar = new QToolButton;
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    btnBuscar->setText(QStringLiteral("Buscar"));
    pantalla_.alPulsar(btnBuscar, [this] { buscar(); });

    using namespace formas;
    // The header source is the default for the bound fields, which name only their column. The
    // line grid gets its columns later, in abrirClientes, because its client pick list depends on
    // data that is not open yet.
    Forma(pantalla_, {.fuente = dsEncabezados}).construir(this, Fila{.piezas = {
        Grupo{.titulo = "Periodos de Fechas", .ancho = 180, .piezas = {
            Rejilla{.nombre = "gridPeriodos", .guardar = &gridPeriodos, .fuente = new DataSource(qPeriodos, this),
                    .columnas = {{.field = "yy", .caption = "Año", .width = 50},
                                 {.field = "mm", .caption = "Mes", .width = 40},
                                 {.caption = " ", .width = 44, .kind = GridColumn::Kind::Button, .buttonText = "Ver"}},
                    .soloLectura = true, .alPulsar = [this](int, int fila) { verMes(fila); }}}},
        Paginas{.nombre = "paginas", .guardar = &paginas, .paginas = {
            {.titulo = "Listado", .piezas = {Pila{.guardar = &pagListado, .piezas = {
                Rejilla{.nombre = "gridListado", .guardar = &gridListado, .fuente = dsEncabezados,
                        .columnas = {{.field = "embarque", .caption = "EMBARQUE"},
                                     {.field = "fecha", .caption = "FECHA", .displayFormat = "dd/mm/yyyy"},
                                     {.field = "tipo", .caption = "TIPO"}, {.field = "peso", .caption = "PESO"}},
                        .soloLectura = true}}}}},
            {.titulo = "Detalle", .piezas = {Pila{.guardar = &pagDetalle, .piezas = {
                Fila{.piezas = {Etiqueta{.texto = "Embarque"},
                                Caja{.nombre = "edEmbarqueBuscar", .guardar = &edEmbarqueBuscar,
                                     .alEntrar = [this] { buscar(); }},
                                Propio{.widget = btnBuscar},
                                Navegador{.nombre = "navEncabezados", .guardar = &navEncabezados, .fuente = dsEncabezados},
                                Espacio{}}},
                Fila{.piezas = {Filas{.pares = 2, .campos = {
                                    {.columna = "embarque", .titulo = "No. Embarque: "},
                                    {.columna = "fecha", .titulo = "Fecha:", .control = Control::Fecha},
                                    {.columna = "tipo", .titulo = "Tipo de transporte", .control = Control::Lista,
                                     .valores = {"Aereo", "Maritimo", "Terrestre"}},
                                    {.columna = "peso", .titulo = "Peso:", .control = Control::Numero}}},
                                Espacio{.estirar = 1}}},
                Navegador{.nombre = "navLineas", .guardar = &navLineas, .fuente = dsLineas},
                Rejilla{.nombre = "gridLineas", .guardar = &gridLineas, .fuente = dsLineas, .estirar = 1}}}}}},
            .estirar = 1}}});
}

// Creates the datasets of the side and ties the rules to their events. Nothing is opened here: the
// headers wait for cargarMes or buscar, and the periods for mesMasReciente.
void LadoRecinto::prepararDatos()
{
    Connection *c = &pantalla_.conexion();
    auto dataset = [&](const QString &nombre, const QString &sql) {
        auto *ds = new Dataset(c, this);
        ds->setObjectName(nombre);
        ds->setSql(sql);
        return ds;
    };
    qPeriodos = dataset(QStringLiteral("qPeriodos"), texto("qPeriodos"));
    Encabezados = dataset(d_.tablaEncabezado, TfrmRecintoFiscalizado::Sql[d_.tablaEncabezado]);
    Encabezados->setUpdateTable(d_.tablaEncabezado, d_.claveEncabezado);
    dsEncabezados = new DataSource(Encabezados, this);
    Lineas = dataset(d_.tablaLineas, TfrmRecintoFiscalizado::Sql[d_.tablaLineas]);
    Lineas->setUpdateTable(d_.tablaLineas, d_.claveLinea);
    // The lines query takes the header key from the current header, so no method here sets that
    // parameter by hand.
    Lineas->setMasterSource(dsEncabezados);
    dsLineas = new DataSource(Lineas, this);
    qEmbarque_ = dataset(QStringLiteral("qEmbarque"), texto("qEmbarque"));
    qMaterial_ = dataset(QStringLiteral("qMaterial"), TfrmRecintoFiscalizado::Sql[QStringLiteral("qMaterial")]);
    Encabezados->defineField(QStringLiteral("fecha")).setDisplayFormat(QStringLiteral("dd/mm/yyyy"));

    // An exception thrown by the check stops the post, so a repeated shipment number is not
    // written.
    Encabezados->beforePost.add([this](Dataset &ds) { revisarEncabezado(ds); });
    // A saved header may open a month that was not listed or change the month it belongs to, so
    // the periods are read again.
    Encabezados->afterPost.add([this](Dataset &) { qPeriodos->refresh(); });
    // The lines go with their shipment, in the transaction that deletes it.
    Encabezados->beforeApply.add([this](Dataset &ds, UpdateKind kind) {
        // Inserts and updates also pass through this event, and their lines must stay.
        if (kind != UpdateKind::Delete)
            return;
        Dataset borrar(&pantalla_.conexion());
        borrar.setSql(texto("qDelLineas"));
        borrar.setParam(d_.claveEncabezado, ds.field(d_.claveEncabezado).value());
        borrar.execSql();
    });
    // A line needs a header key to link to. Any pending header edit is therefore settled first,
    // and only then is the key examined; with no header, or one whose key is still null, Abort
    // stops the insert.
    Lineas->beforeInsert.add([this](Dataset &) {
        Encabezados->checkBrowseMode();
        if (Encabezados->isEmpty() || Encabezados->field(d_.claveEncabezado).isNull())
            throw Abort();
    });
    // The link is set as soon as the line is created, from the header that beforeInsert has just
    // checked.
    Lineas->onNewRecord.add([this](Dataset &l) { l.field(d_.liga).setValue(Encabezados->field(d_.claveEncabezado).value()); });
    Lineas->beforePost.add([this](Dataset &l) { revisarLinea(l); });
    // Field changes can arrive without a field, hence the null test. Only a change of the goods
    // key starts the lookup, and none starts while the lookup itself is writing to the line.
    Lineas->fieldChanged.add([this](Field *f) {
        if (f && !leyendoMercancia_ && f->name().compare(QLatin1String("mercancia"), Qt::CaseInsensitive) == 0)
            pantalla_.accion([this] { buscarMercancia(*Lineas); });
    });
}

// The period dataset is moved to the pressed row first, because the year and month are read from
// its current record.
void LadoRecinto::verMes(int fila)
{
    qPeriodos->setRecNo(fila);
    cargarMes(QDate(qPeriodos->field(QStringLiteral("yy")).asInt(), qPeriodos->field(QStringLiteral("mm")).asInt(), 1));
}

// Adds the side's letter to the name: "qPeriodos" gives "qPeriodosE" for entries and "qPeriodosS"
// for exits. Texts stored by table name and the shared ones must be looked up directly instead.
QString LadoRecinto::texto(const char *nombre) const
{
    return TfrmRecintoFiscalizado::Sql[QString::fromLatin1(nombre) + d_.sufijo];
}

// Requires the client dataset to be open. The pick list is a copy taken at this moment, so clients
// added afterwards appear only after another call.
void LadoRecinto::abrirClientes()
{
    QList<QPair<QVariant, QString>> lista;
    // Both sides walk the same dataset, so each has to go back to the first row; the second side
    // would otherwise start at the end and get an empty list.
    for (clientes_->first(); !clientes_->eof(); clientes_->next()) {
        const QString clave = clientes_->field(QStringLiteral("clave")).asString().trimmed();
        lista.append({clave, clave});
    }
    GridColumn cliente = Columna("cliente", "CLIENTE");
    cliente.pickList = lista;
    gridLineas->setColumns({cliente, Columna("mercancia", "MERCANCIA"), Columna("descripcion", "DESCRIPCION"),
                            Columna("cantidad", "CANTIDAD")});
}

// The periods are closed and opened to read them afresh. They come newest first, so with rows
// 2024/3, 2024/1 and 2023/12 the first row gives the first of March 2024. Headers without a date
// are left out by the query.
QDate LadoRecinto::mesMasReciente()
{
    qPeriodos->close();
    qPeriodos->open();
    if (qPeriodos->isEmpty())
        return QDate(2000, 1, 1);
    qPeriodos->first();
    return QDate(qPeriodos->field(QStringLiteral("yy")).asInt(), qPeriodos->field(QStringLiteral("mm")).asInt(), 1);
}

// Pending header edits are settled before the dataset is closed, so that they are not dropped with
// the old rows.
void LadoRecinto::cargarMes(const QDate &inicio)
{
    Encabezados->checkBrowseMode();
    Encabezados->close();
    // The month query is set again on each load because buscar leaves its own query in this
    // dataset.
    Encabezados->setSql(TfrmRecintoFiscalizado::Sql[d_.tablaEncabezado]);
    Encabezados->setParam(QStringLiteral("desde"), inicio.startOfDay());
    // Adding a month to the date also carries the year: a start in December gives the first of
    // January of the next year.
    Encabezados->setParam(QStringLiteral("hasta"), inicio.addMonths(1).startOfDay());
    Encabezados->open();
}

// Searches the whole header table, whatever month was being shown. The result stays in the same
// dataset, so both the list and the detail page show it until a month is loaded again.
void LadoRecinto::buscar()
{
    Encabezados->checkBrowseMode();
    Encabezados->close();
    Encabezados->setSql(TfrmRecintoFiscalizado::Sql[d_.tablaEncabezado + QStringLiteral(".Buscar")]);
    Encabezados->setParam(QStringLiteral("texto"), edEmbarqueBuscar->text());
    Encabezados->open();
}

// Counts other headers with the same shipment number. The header's own key is excluded, so saving
// an existing shipment again without changing its number gives zero and passes.
void LadoRecinto::revisarEncabezado(Dataset &ds)
{
    qEmbarque_->close();
    qEmbarque_->setParam(QStringLiteral("embarque"), ds.field(QStringLiteral("embarque")).value());
    qEmbarque_->setParam(d_.claveEncabezado, ds.field(d_.claveEncabezado).value());
    qEmbarque_->open();
    if (qEmbarque_->field(QStringLiteral("cuantos")).asInt() > 0)
        throw Error(QStringLiteral("El embarque ya esta en el sistema"));
}

// Gathers the failures before throwing, so the user sees them in one message: a line with no
// client and a quantity of 0 reports both. The text for missing goods differs by side and comes
// from the description.
void LadoRecinto::revisarLinea(Dataset &l)
{
    QString errores;
    if (l.field(QStringLiteral("cliente")).isNull())
        errores += QStringLiteral(" EL CLIENTE NO PUEDE ESTAR VACIO");
    if (l.field(QStringLiteral("mercancia")).isNull())
        errores += d_.faltaMercancia;
    const Field &cantidad = l.field(QStringLiteral("cantidad"));
    // Null is tested before the value is read as a decimal, and an explicit zero is refused just
    // like an empty quantity.
    if (cantidad.isNull() || cantidad.asDecimal().signum() == 0)
        errores += QStringLiteral(" LA CNATIDAD NO PUEDE IR VACIA NI EN CERO");
    if (!errores.isEmpty())
        throw Error(QStringLiteral("Revisar los siguientes errores:") + errores);
}

// Runs on a change of the goods key and copies the material's description into the line. Outside
// an edit there is nothing to write into, so the change is ignored.
void LadoRecinto::buscarMercancia(Dataset &l)
{
    if (!l.isEditing())
        return;
    const QVariant codigo = l.field(QStringLiteral("mercancia")).value();
    qMaterial_->close();
    qMaterial_->setParam(QStringLiteral("clave"), codigo);
    qMaterial_->open();
    // While this flag is up, the field change handler skips the lookup, which keeps the write
    // below from starting another one.
    leyendoMercancia_ = true;
    // An unknown key blanks the description, so the text of the previous goods does not stay
    // beside the new key. A description typed by hand is likewise replaced when the key changes.
    l.field(QStringLiteral("descripcion"))
        .setValue(qMaterial_->isEmpty() ? QString() : qMaterial_->field(QStringLiteral("descripcion")).asString());
    leyendoMercancia_ = false;
}

// The client dataset is created before the two sides because both receive its pointer and share
// it.
TfrmRecintoFiscalizado::TfrmRecintoFiscalizado(const EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmRecintoFiscalizado"));
    setWindowTitle(QStringLiteral("Recinto Fiscalizado"));
    qClientes = new Dataset(&conexion(), this);
    qClientes->setObjectName(QStringLiteral("qClientes"));
    qClientes->setSql(Sql[QStringLiteral("qClientes")]);

    auto *l = new QVBoxLayout(contenido());
    PageControl1 = new QTabWidget(contenido());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    l->addWidget(PageControl1);
    // The values follow the field order of Descripcion: title, suffix, header table and key, lines
    // table and key, link column, and the message for missing goods.
    Entradas = new LadoRecinto({QStringLiteral("Entradas"), QStringLiteral("E"), QStringLiteral("rfentradas"),
                                QStringLiteral("rfekey"), QStringLiteral("rfentradasdetalle"), QStringLiteral("rfedkey"),
                                QStringLiteral("rfentradalink"), QStringLiteral(" LA MERCANCIA NO PUEDE ESTA VACIO")},
                               *this, qClientes, PageControl1);
    Salidas = new LadoRecinto({QStringLiteral("Salidas"), QStringLiteral("S"), QStringLiteral("rfsalidas"),
                               QStringLiteral("rfskey"), QStringLiteral("rfsalidasdetalle"), QStringLiteral("rfsdkey"),
                               QStringLiteral("rfsalidalink"), QStringLiteral(" EL MATERIAL NO PUEDE ESTA VACIO")},
                              *this, qClientes, PageControl1);
    PageControl1->addTab(Entradas, QStringLiteral("Entradas"));
    PageControl1->addTab(Salidas, QStringLiteral("Salidas"));

    // The clients are opened once, ahead of the loop, since abrirClientes reads them for each
    // side. Each side then starts on its own newest month, so the two tabs may show different
    // months.
    accion([this] {
        qClientes->open();
        for (LadoRecinto *lado : {Entradas, Salidas}) {
            lado->abrirClientes();
            lado->cargarMes(lado->mesMasReciente());
        }
    });
}

TfrmRecintoFiscalizado::~TfrmRecintoFiscalizado()
{
    // The grids go before the datasets they show.
    delete PageControl1;
}

} // namespace wexa
