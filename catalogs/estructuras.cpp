/*
 * Maintains the bill of materials of a product: its dated periods, the material lines of each
 * period and the alternative codes of each line. Tfrmstruct owns the chain qMaster, qStruct,
 * qprodmat, where each dataset follows the current row of the one before. Lines are edited in
 * TfrmListaMaterial, which has no data of its own and works on the row that Tfrmstruct has already
 * put in insert or edit state; Tfrmstruct then posts or cancels it. TfrmCodigosAlternativos
 * receives the keys of the current line and keeps its own datasets. New rows take their keys from
 * the database before they are posted, and deletes first remove the rows that depend on them.
 */
#include "catalogs/estructuras.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/look/presentation.h"
#include "app/look/wexabuttonstyle.h"
#include "app/look/wexadialogs.h"
#include "app/forms/botones.h"
#include "app/forms/consultas.h"
#include "app/forms/eventos.h"
#include "app/forms/forma.h"
#include "app/forms/formacatalogo.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using wexa::catalogos::alEvento;
using wexa::catalogos::BotonesAceptarCancelar;
using wexa::catalogos::BotonPlano;
using wexa::catalogos::Declaracion;
using wexa::catalogos::Texto;

// The insert and update statements name only columns of the table, so the computed materiales of
// qStruct is never written. Parameters with the old_ prefix locate the stored row, while the plain
// ones carry the values to write. In qDatosMaterial, if several materials share a code, the one
// with the lowest materialkey is taken.
const wexa::TextosPantalla Tfrmstruct::Sql{Declaracion(
    "frmstruct", "Tfrmstruct", "Estructuras", "", __FILE__,
    {Texto("qMaster", "select productokey, cve_producto, nombre, unidad, fraccion from productos"
                      " where productokey = :productokey"),
     Texto("qStruct", "select e.*, (select count(*) from productomaterial m where m.estructuralink = e.estructurakey)"
                      " as materiales from estructuras e where e.productolink = :productokey order by e.inicio desc"),
     Texto("qStruct.insert", "insert into estructuras (estructurakey, inicio, productolink)"
                             " values (:estructurakey, :inicio, :productolink)"),
     Texto("qStruct.modify", "update estructuras set estructurakey = :estructurakey, inicio = :inicio,"
                             " productolink = :productolink where estructurakey = :old_estructurakey"),
     Texto("qStruct.delete", "delete from estructuras where estructurakey = :old_estructurakey"),
     Texto("qBorrarAlternativosPeriodo", "delete from alternativo where prodmatkey in"
                                         " (select prodmatkey from productomaterial where estructuralink = :old_estructurakey)"),
     Texto("qBorrarLineasPeriodo", "delete from productomaterial where estructuralink = :old_estructurakey"),
     Texto("qprodmat", "select * from productomaterial where productolink = :productolink"
                       " and estructuralink = :estructurakey order by prodmatkey"),
     Texto("qprodmat.insert",
           "insert into productomaterial (prodmatkey, cve_material, cant_utilizada, cant_mermada, cant_desperdiciada,"
           " productolink, descripcion, unidad, estructuralink, tipom) values (:prodmatkey, :cve_material, :cant_utilizada,"
           " :cant_mermada, :cant_desperdiciada, :productolink, :descripcion, :unidad, :estructuralink, :tipom)"),
     Texto("qprodmat.modify",
           "update productomaterial set prodmatkey = :prodmatkey, cve_material = :cve_material,"
           " cant_utilizada = :cant_utilizada, cant_mermada = :cant_mermada, cant_desperdiciada = :cant_desperdiciada,"
           " productolink = :productolink, descripcion = :descripcion, unidad = :unidad, estructuralink = :estructuralink,"
           " tipom = :tipom where prodmatkey = :old_prodmatkey"),
     Texto("qprodmat.delete", "delete from productomaterial where prodmatkey = :old_prodmatkey"),
     Texto("qBorrarAlternativosLinea", "delete from alternativo where prodmatkey = :old_prodmatkey"),
     Texto("qDatosMaterial", "select unidad, descripcion, tipom from material where clave = :clave"
                             " order by materialkey limit 1"),
     Texto("qMaterial", "select clave, descripcion, fraccion, unidad from material order by clave"),
     Texto("qGenerador", "select dbo.generador(:tabla, :campo)")})};

// The update changes only clave, so a saved code stays with its product and line. qMateriales
// offers materials measured in the same unit as the line's material and leaves that material
// itself out.
const wexa::TextosPantalla TfrmCodigosAlternativos::Sql{Declaracion(
    "frmCodigosAlternativos", "TfrmCodigosAlternativos", "Codigos Alternativos", "", __FILE__,
    {Texto("qAlternativos", "select * from alternativo where productokey = :productokey and prodmatkey = :prodmatkey"
                            " order by alternativokey"),
     Texto("qAlternativos.insert", "insert into alternativo (alternativokey, clave, productokey, prodmatkey)"
                                   " values (:alternativokey, :clave, :productokey, :prodmatkey)"),
     Texto("qAlternativos.modify", "update alternativo set clave = :clave where alternativokey = :old_alternativokey"),
     Texto("qAlternativos.delete", "delete from alternativo where alternativokey = :old_alternativokey"),
     Texto("qMateriales", "select clave, descripcion, fraccion from material where unidad = :unidad and clave <> :clave"
                          " order by clave"),
     Texto("qGenerador", "select dbo.generador(:tabla, :campo)")})};

namespace {

// Fetch block of qMaterial, whose query has no filter and covers the whole material table.
constexpr int BloqueMateriales = 500;
// Eight fixed decimals, so 1.5 shows as 1.50000000; shared by the three amounts in the fields and
// the grid.
const char *const FormatoCantidad = "0.00000000";

// Asks the database for a key for the given table and column and returns the single value of the
// answer. It is called when a row is created, not when it is saved, so the key can already be read
// from the row while it is being edited.
QVariant generador(const wexa::Pantalla &p, const wexa::TextosPantalla &sql, const char *tabla, const char *campo)
{
    return wexa::execNamed(p.conexion().db(), sql["qGenerador"],
                           {{QStringLiteral("tabla"), QString::fromLatin1(tabla)},
                            {QStringLiteral("campo"), QString::fromLatin1(campo)}})
        .scalar();
}

// Shortens the declaration of a grid column; without the last two arguments it has neither a
// display format nor a footer.
wexa::GridColumn columna(const char *campo, const char *titulo, const QString &formato = {},
                         wexa::GridColumn::Footer pie = wexa::GridColumn::Footer::None)
{
    wexa::GridColumn c;
    c.field = QString::fromUtf8(campo);
    c.caption = QString::fromUtf8(titulo);
    c.displayFormat = formato;
    c.footer = pie;
    return c;
}

// Returns the names of what a line lacks, or an empty text if it can be saved. The amounts are
// judged by their sum, so one of them is enough: 0, 0.5 and 0 pass, while three zeros add " ,
// Cantidades ". Both the dialog and beforePost use it, which keeps their rules the same.
QString faltantesLinea(wexa::Dataset &linea)
{
    QString faltan;
    if (linea.field(QStringLiteral("cve_material")).asString().trimmed().isEmpty())
        faltan += QStringLiteral(" , Clave de Material ");
    const wexa::Decimal suma = linea.field(QStringLiteral("cant_utilizada")).asDecimal()
                               + linea.field(QStringLiteral("cant_mermada")).asDecimal()
                               + linea.field(QStringLiteral("cant_desperdiciada")).asDecimal();
    if (suma == wexa::Decimal())
        faltan += QStringLiteral(" , Cantidades ");
    return faltan;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tfrmstruct

Tfrmstruct::Tfrmstruct(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qMaster(&conexion()), qStruct(&conexion()), qprodmat(&conexion()),
      qMaterial(&conexion())
{
    setObjectName(QStringLiteral("frmstruct"));
    setWindowTitle(QStringLiteral("Estructuras"));
    resize(900, 640);
    // Runs before the controls are built, so they are bound to data sources that already have
    // their datasets.
    prepararDatos();

    using namespace wexa::formas;
    const QString formato = QString::fromLatin1(FormatoCantidad);
    const auto suma = wexa::GridColumn::Footer::Sum;
    Forma(*this).construir(contenido(), Pila{.piezas = {
        Etiqueta{.texto = "B. Modulo de aduanas", .letra = Letra::Titulo},
        Etiqueta{.texto = "2. Modulo de información sobre materiales utilizados:"},
        Etiqueta{.nombre = "LabelProducto", .guardar = &LabelProducto},
        Etiqueta{.texto = "El producto contiene las siguientes estructuras"},
        Fila{.piezas = {
            Grupo{.titulo = "1. Periodo especifico", .nombre = "GroupBox1", .guardar = &GroupBox1, .piezas = {
                      Navegador{.nombre = "NavegadorPeriodos", .guardar = &NavegadorPeriodos, .fuente = &dsStruct,
                                .alinear = Qt::AlignLeft},
                      Rejilla{.nombre = "GridPeriodos", .guardar = &GridPeriodos, .fuente = &dsStruct,
                              .columnas = {{.field = "inicio", .caption = "Inicio de Vigencia"},
                                           {.field = "materiales", .caption = "# Materiales", .readOnly = true}},
                              .estirar = 1}},
                  .estirar = 1},
            Grupo{.titulo = "Lista de Materiales", .nombre = "GroupBox2", .guardar = &GroupBox2, .piezas = {
                      Navegador{.nombre = "NavegadorLineas", .guardar = &NavegadorLineas, .fuente = &dsprodmat,
                                .alinear = Qt::AlignLeft},
                      Rejilla{.nombre = "GridLineas", .guardar = &GridLineas, .fuente = &dsprodmat,
                              .columnas = {{.field = "cve_material", .caption = "Clave Material"},
                                           {.field = "cant_utilizada", .caption = "Consumo real", .displayFormat = formato,
                                            .footer = suma},
                                           {.field = "cant_mermada", .caption = "Merma", .displayFormat = formato,
                                            .footer = suma},
                                           {.field = "cant_desperdiciada", .caption = "Desperdicio",
                                            .displayFormat = formato, .footer = suma},
                                           {.field = "unidad", .caption = "Unidad"},
                                           {.caption = "Alternativos", .width = 160, .kind = wexa::GridColumn::Kind::Button,
                                            .buttonText = "Codigos Alternativos"}},
                              .soloLectura = true, .pie = true, .alPulsar = [this](int, int) { codigosAlternativos(); },
                              .estirar = 1}},
                  .estirar = 3}},
            .estirar = 1}}});
    // The grid of lines is read-only, so adding and editing go through the dialog instead of the
    // navigator's own insert and edit. This has to follow construir, which creates
    // NavegadorLineas.
    NavegadorLineas->setAction(wexa::DBNavigator::Insert, [this] { nuevaLinea(); });
    NavegadorLineas->setAction(wexa::DBNavigator::Edit, [this] { editarLinea(); });
}

// Sets the queries, links and events of the four datasets without opening any of them; showEvent
// does that once the product's key is known.
void Tfrmstruct::prepararDatos()
{
    qMaster.setSql(Sql["qMaster"]);
    qMaster.setReadOnly(true);
    dsMaster.setDataset(&qMaster);

    qStruct.setSql(Sql["qStruct"]);
    qStruct.setUpdateStatements({Sql["qStruct.insert"], Sql["qStruct.modify"], Sql["qStruct.delete"], {}});
    qStruct.defineField(QStringLiteral("inicio")).setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    // Each pair joins a query parameter to a master column; here both have the same name.
    qStruct.setMasterSource(&dsMaster, QStringLiteral("productokey=productokey"));
    dsStruct.setDataset(&qStruct);
    alEvento(qStruct.onNewRecord, [this](wexa::Dataset &ds) {
        // The key has to be in the row before it is posted, because the insert statement writes it
        // explicitly.
        ds.field(QStringLiteral("estructurakey")).setValue(generador(*this, Sql, "estructuras", "estructurakey"));
        ds.field(QStringLiteral("inicio")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        ds.field(QStringLiteral("productolink")).setValue(qMaster.field(QStringLiteral("productokey")).value());
    });
    alEvento(qStruct.beforePost, [](wexa::Dataset &ds) {
        if (ds.field(QStringLiteral("inicio")).isNull())
            throw wexa::Error(QStringLiteral("La fecha es invalida"));
    });
    // A period takes its lines, and their alternative codes, with it.
    alEvento(qStruct.beforeApply, [](wexa::Dataset &ds, wexa::UpdateKind tipo) {
        if (tipo != wexa::UpdateKind::Delete)
            return;
        // The order matters: this statement finds the alternative codes through the period's
        // lines. With the lines deleted first, its subquery would return nothing and the codes
        // would remain.
        wexa::catalogos::EjecutarConRegistro(ds, Sql["qBorrarAlternativosPeriodo"]);
        wexa::catalogos::EjecutarConRegistro(ds, Sql["qBorrarLineasPeriodo"]);
    });

    qprodmat.setSql(Sql["qprodmat"]);
    qprodmat.setUpdateStatements({Sql["qprodmat.insert"], Sql["qprodmat.modify"], Sql["qprodmat.delete"], {}});
    for (const char *c : {"cant_utilizada", "cant_mermada", "cant_desperdiciada"})
        qprodmat.defineField(QString::fromLatin1(c)).setDisplayFormat(QString::fromLatin1(FormatoCantidad));
    // Both values come from the current period. With productolink 7 and estructurakey 42 there,
    // the grid lists just the lines that carry 7 and 42.
    qprodmat.setMasterSource(&dsStruct, QStringLiteral("productolink=productolink;estructurakey=estructurakey"));
    dsprodmat.setDataset(&qprodmat);
    alEvento(qprodmat.beforeInsert, [this](wexa::Dataset &) {
        // A line takes estructurakey from the current period, so a period still being edited has
        // to be saved first. This also covers inserts that do not come through nuevaLinea.
        if (qStruct.isEditing())
            throw wexa::Error(QStringLiteral("Primero guarde los cambios de las fechas"));
    });
    alEvento(qprodmat.onNewRecord, [this](wexa::Dataset &ds) {
        ds.field(QStringLiteral("prodmatkey")).setValue(generador(*this, Sql, "productomaterial", "PRODMATKEY"));
        ds.field(QStringLiteral("productolink")).setValue(qStruct.field(QStringLiteral("productolink")).value());
        ds.field(QStringLiteral("estructuralink")).setValue(qStruct.field(QStringLiteral("estructurakey")).value());
        // The amounts start at zero rather than null, and faltantesLinea refuses the line until at
        // least one is filled in.
        for (const char *c : {"cant_utilizada", "cant_desperdiciada", "cant_mermada"})
            ds.field(QString::fromLatin1(c)).setValue(QVariant::fromValue(wexa::Decimal()));
    });
    alEvento(qprodmat.beforePost, [this](wexa::Dataset &ds) {
        // The line keeps the unit, description and kind of its material, as the loads write them.
        const QString clave = ds.field(QStringLiteral("cve_material")).asString().trimmed();
        // Without a code there is nothing to look up; the check below then reports it as missing.
        if (!clave.isEmpty()) {
            const wexa::PgResult material =
                wexa::execNamed(conexion().db(), Sql["qDatosMaterial"], {{QStringLiteral("clave"), clave}});
            // The index follows the column order of qDatosMaterial: 0 unidad, 1 descripcion, 2
            // tipom. A code that is not in the catalogue gives null for the three, which replaces
            // whatever the line held before.
            const auto valor = [&material](int columna) {
                return material.rows.isEmpty() ? QVariant() : material.rows.first().at(columna);
            };
            ds.field(QStringLiteral("unidad")).setValue(valor(0));
            ds.field(QStringLiteral("descripcion")).setValue(valor(1));
            ds.field(QStringLiteral("tipom")).setValue(valor(2));
        }
        // Checked again although the dialog has done so, because this event guards every post of
        // the dataset.
        const QString faltan = faltantesLinea(ds);
        if (!faltan.isEmpty())
            throw wexa::Error(QStringLiteral("error en los siguientes campos: ") + faltan);
    });
    alEvento(qprodmat.beforeApply, [](wexa::Dataset &ds, wexa::UpdateKind tipo) {
        // The codes refer to the line by prodmatkey, so they go before the line itself.
        if (tipo == wexa::UpdateKind::Delete)
            wexa::catalogos::EjecutarConRegistro(ds, Sql["qBorrarAlternativosLinea"]);
    });

    qMaterial.setSql(Sql["qMaterial"]);
    qMaterial.setReadOnly(true);
    qMaterial.setFetchBlock(BloqueMateriales);
    dsMaterial.setDataset(&qMaterial);
}

void Tfrmstruct::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    if (abierto_)
        return;
    // Set before loading, so the load is tried once: later shows keep the rows and the current
    // position, and a failed load is not repeated by them.
    abierto_ = true;
    accion([this] {
        qMaster.close();
        qMaster.setParam(QStringLiteral("productokey"), productokey);
        qMaster.open();
        // The code and the name are separated by two spaces: code "A-10 " and name "Silla" give
        // "A-10  Silla".
        LabelProducto->setText(qMaster.field(QStringLiteral("cve_producto")).asString().trimmed() + QStringLiteral("  ")
                               + qMaster.field(QStringLiteral("nombre")).asString().trimmed());
        // The periods open before the lines, whose two parameters come from the current period.
        qStruct.open();
        qMaterial.open();
        qprodmat.open();
        wexa::catalogos::AjustarColumnas(GridPeriodos);
        wexa::catalogos::AjustarColumnas(GridLineas);
    });
}

// Adds a line to the current period through the dialog. The row is appended first because the
// dialog's boxes edit the current row of dsprodmat.
void Tfrmstruct::nuevaLinea()
{
    if (qStruct.isEditing())
        throw wexa::Error(QStringLiteral("Primero salve los cambios de la estructura"));
    // With no period there is nothing to attach a line to, so the button does nothing.
    if (qStruct.isEmpty())
        return;
    qprodmat.append();
    editarEnDialogo();
}

// Opens the dialog on the current line, under the same condition as nuevaLinea: the period must
// not have pending changes. With no lines it does nothing.
void Tfrmstruct::editarLinea()
{
    if (qStruct.isEditing())
        throw wexa::Error(QStringLiteral("Primero salve los cambios de la estructura"));
    if (qprodmat.isEmpty())
        return;
    qprodmat.edit();
    editarEnDialogo();
}

// Finishes the insert or edit begun by the caller, which must have left qprodmat in that state. On
// return the row has been either posted or cancelled, so no half-edited line stays in the grid.
void Tfrmstruct::editarEnDialogo()
{
    TfrmListaMaterial dialogo(entorno(), this);
    dialogo.enlazar(&dsprodmat, &dsMaterial);
    if (MostrarModal(&dialogo) != mrOk) {
        qprodmat.cancel();
        return;
    }
    // A post can still fail after the dialog accepts, in beforePost or in the database. The row is
    // cancelled and the error passed on to be shown; the values typed for it are lost.
    try {
        qprodmat.post();
    } catch (...) {
        qprodmat.cancel();
        throw;
    }
    // "# Materiales" of the period counts the new line.
    if (qStruct.isActive() && !qStruct.isEditing()) {
        // Read before the refresh, which rereads the master and with it may move the lines to
        // another row; locate then returns to the line just saved. For a period with 3 lines,
        // adding one makes the count 4.
        const QVariant linea = qprodmat.field(QStringLiteral("prodmatkey")).value();
        qStruct.refresh();
        qprodmat.locate(QStringLiteral("prodmatkey"), linea);
    }
}

// Opens the alternative codes of the current line; the grid's button passes a row and column, but
// they are not used.
void Tfrmstruct::codigosAlternativos()
{
    // A line being edited may not be in the table yet, and its unit and code may still change, so
    // its codes cannot be opened.
    if (qprodmat.isEmpty() || qprodmat.isEditing())
        return;
    TfrmCodigosAlternativos f(entorno(), this);
    // The keys are set before abrir, which uses them as parameters of the query.
    f.productokey = qprodmat.field(QStringLiteral("productolink")).asLargeInt();
    f.prodmatkey = qprodmat.field(QStringLiteral("prodmatkey")).asLargeInt();
    f.abrir(qprodmat.field(QStringLiteral("unidad")).asString().trimmed(),
            qprodmat.field(QStringLiteral("cve_material")).asString().trimmed());
    MostrarModal(&f);
}

// ---------------------------------------------------------------------------------------------
// TfrmListaMaterial

TfrmListaMaterial::TfrmListaMaterial(const wexa::EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmListaMaterial"));
    setWindowTitle(QStringLiteral("Material"));
    resize(520, 220);
    auto *v = new QVBoxLayout(contenido());
    auto *f = new QFormLayout;
    Material = new wexa::DBLookupComboBox(contenido());
    Material->setObjectName(QStringLiteral("Material"));
    CantidadUtilizada = new wexa::DBNumericEdit(contenido());
    CantidadUtilizada->setObjectName(QStringLiteral("CantidadUtilizada"));
    CantidadMermada = new wexa::DBNumericEdit(contenido());
    CantidadMermada->setObjectName(QStringLiteral("CantidadMermada"));
    CantidadDesperdiciada = new wexa::DBNumericEdit(contenido());
    CantidadDesperdiciada->setObjectName(QStringLiteral("CantidadDesperdiciada"));
    f->addRow(QStringLiteral("Material:"), Material);
    f->addRow(QStringLiteral("Cantidad Utilizada:"), CantidadUtilizada);
    f->addRow(QStringLiteral("Cantidad Mermada:"), CantidadMermada);
    f->addRow(QStringLiteral("Cantidad Desperdiciada:"), CantidadDesperdiciada);
    v->addLayout(f);
    // The buttons leave their answer in tipo, which done reads to tell accepting from cancelling.
    BotonesAceptarCancelar(this, v, Aceptar, Cancelar, &tipo, QStringLiteral("cancel"));
}

// Binds the boxes to the caller's data sources, which must outlive the dialog since only pointers
// are kept. It has to be called before the dialog is shown.
void TfrmListaMaterial::enlazar(wexa::DataSource *lineas, wexa::DataSource *materiales)
{
    lineas_ = lineas;
    // The list shows four columns of the material, but what goes into cve_material is its clave.
    Material->setListSource(materiales, QStringLiteral("clave"), QStringLiteral("clave"),
                            QStringLiteral("clave;descripcion;fraccion;unidad"));
    Material->setDataSource(lineas);
    Material->setDataField(QStringLiteral("cve_material"));
    const std::pair<wexa::DBNumericEdit *, const char *> cantidades[] = {
        {CantidadUtilizada, "cant_utilizada"}, {CantidadMermada, "cant_mermada"}, {CantidadDesperdiciada, "cant_desperdiciada"}};
    for (const auto &[edit, campo] : cantidades) {
        edit->setDataSource(lineas);
        edit->setDataField(QString::fromLatin1(campo));
    }
}

// Decides by tipo and not by resultado. Accepting closes the dialog only if the line is complete;
// cancelling closes it without checks, and the caller then drops the changes.
void TfrmListaMaterial::done(int resultado)
{
    if (tipo == QLatin1String("ok")) {
        wexa::Dataset *linea = lineas_ ? lineas_->dataset() : nullptr;
        // Without a linked dataset there is nothing to check and the answer counts as valid.
        // Otherwise accion reports the error thrown inside and returns false.
        const bool valida = !linea || accion([linea] {
            // Comes first so that the check reads what is in the boxes, including the one still
            // being typed in.
            linea->updateDataRequested();
            const QString faltan = faltantesLinea(*linea);
            if (!faltan.isEmpty())
                throw wexa::Error(QStringLiteral("error en los siguientes campos: ") + faltan);
        });
        if (!valida) {
            // Forgets the refused answer; otherwise a later close through the title bar would be
            // taken as another accept.
            tipo.clear();
            return;
        }
        Pantalla::done(mrOk);
        return;
    }
    if (tipo == QLatin1String("cancel")) {
        Pantalla::done(mrCancel);
        return;
    }
    // Closed through the title bar: it stays open.
    (void)resultado;
}

// ---------------------------------------------------------------------------------------------
// TfrmCodigosAlternativos

TfrmCodigosAlternativos::TfrmCodigosAlternativos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qAlternativos(&conexion()), qMateriales(&conexion()), dsAlternativos(&qAlternativos)
{
    setObjectName(QStringLiteral("frmCodigosAlternativos"));
    setWindowTitle(QStringLiteral("Codigos Alternativos"));
    resize(560, 380);
    qAlternativos.setSql(Sql["qAlternativos"]);
    qAlternativos.setUpdateStatements(
        {Sql["qAlternativos.insert"], Sql["qAlternativos.modify"], Sql["qAlternativos.delete"], {}});
    qMateriales.setSql(Sql["qMateriales"]);
    qMateriales.setReadOnly(true);
    // The two links are read from the form when the row is created, so they must hold the keys of
    // the line for which abrir was called.
    alEvento(qAlternativos.onNewRecord, [this](wexa::Dataset &ds) {
        ds.field(QStringLiteral("alternativokey")).setValue(generador(*this, Sql, "alternativo", "alternativokey"));
        ds.field(QStringLiteral("productokey")).setValue(productokey);
        ds.field(QStringLiteral("prodmatkey")).setValue(prodmatkey);
    });
    alEvento(qAlternativos.beforePost, [](wexa::Dataset &ds) {
        if (ds.field(QStringLiteral("clave")).asString().trimmed().isEmpty())
            throw wexa::Error(QStringLiteral("Falta la Clave Alternativa"));
    });
    // Rereading after each change brings the rows back in the order of alternativokey.
    alEvento(qAlternativos.afterPost, [](wexa::Dataset &ds) { ds.refresh(); });
    alEvento(qAlternativos.afterDelete, [](wexa::Dataset &ds) { ds.refresh(); });

    auto *v = new QVBoxLayout(contenido());
    cxDBNavigator1 = new wexa::DBNavigator(contenido());
    cxDBNavigator1->setObjectName(QStringLiteral("cxDBNavigator1"));
    cxDBNavigator1->setDataSource(&dsAlternativos);
    cxGrid1 = new wexa::DataGrid(contenido());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(&dsAlternativos);
    cxGrid1->setEmptyText(QStringLiteral("Sin Codigos Alternativos"));
    cxGrid1->setColumns({columna("clave", "Clave Alternativa")});
    Cerrar = BotonPlano(QStringLiteral("Cerrar"), "Cerrar", contenido());
    connect(Cerrar, &QPushButton::clicked, this, [this] { CerrarFormularioDe(Cerrar); });
    v->addWidget(cxDBNavigator1, 0, Qt::AlignLeft);
    v->addWidget(cxGrid1, 1);
    v->addWidget(Cerrar, 0, Qt::AlignRight);
}

// Loads the codes that may be chosen and then the ones already saved for the line. For a line in
// "KG" with code "A1", the choices are the other materials in "KG"; a unit without others gives an
// empty list.
void TfrmCodigosAlternativos::abrir(const QString &unidad, const QString &clave)
{
    accion([&] {
        qMateriales.close();
        qMateriales.setParam(QStringLiteral("unidad"), unidad);
        qMateriales.setParam(QStringLiteral("clave"), clave);
        qMateriales.open();
        QList<QPair<QVariant, QString>> lista;
        for (qMateriales.first(); !qMateriales.eof(); qMateriales.next()) {
            const QString c = qMateriales.field(QStringLiteral("clave")).asString().trimmed();
            // The stored value and the shown text are the same trimmed code.
            lista << qMakePair(QVariant(c), c);
        }
        // The list is in place before the saved codes load; applyColumns makes the grid take up
        // the changed column.
        cxGrid1->column(0).pickList = lista;
        cxGrid1->applyColumns();
        qAlternativos.close();
        qAlternativos.setParam(QStringLiteral("productokey"), productokey);
        qAlternativos.setParam(QStringLiteral("prodmatkey"), prodmatkey);
        qAlternativos.open();
    });
}
