/*
 * Runs the screen for transfers to a submaquila and the dialog that edits their lines. The headers
 * are rows of salidas marked 'SUB', and their lines are the psalidas that point to them through
 * salidalink. The constructor builds the boxes, registers the checks, the search and the delete,
 * then opens the data and searches at once. From the header the user can open the return dialog
 * for the current document or start the load of a sheet through the table TMPSUBMAQUILA. The line
 * dialog fills in the product data from the catalogue, by code, by search or after adding a new
 * product.
 */
#include "outgoing/frmmondsubmaquila.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/cargas.h"
#include "app/forms/catalogos.h"
#include "app/forms/dialogopartida.h"
#include "outgoing/comun.h"
#include "outgoing/frmretornosubmaquila.h"
#include "app/forms/textossql.h"

#include <QAction>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace wexa {

namespace {

// Titles are read as UTF-8 so that they may carry accents, while field names are plain Latin-1.
// Without formato the column keeps its default display format.
GridColumn Columna(const char *campo, const char *titulo, const char *formato = nullptr)
{
    GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
    if (formato)
        c.displayFormat = QString::fromLatin1(formato);
    return c;
}

// Describes the sheet load for cargar: the statement that empties the temporary table, the table
// to fill, and the procedure that merges it into the documents. TMPSKEY is the table's key and is
// listed as not obligatory, so a sheet may come without it.
const catalogos::CargaCatalogo &CargaSubmaquila()
{
    // Static inside the function so that it is built on the first call. Sql is defined further
    // down in this source, and a constant at namespace level up here would be initialised before
    // it and read texts that do not exist yet.
    static const catalogos::CargaCatalogo c{
        .vaciar = TFrmMondSubmaquila::Sql[QStringLiteral("vaciarSubmaquila")],
        .tablaAsistente = QStringLiteral("dbo.TMPSUBMAQUILA"),
        .tabla = QStringLiteral("TMPSUBMAQUILA"),
        .campokey = QStringLiteral("TMPSKEY"),
        .noObligatorios = {QStringLiteral("TMPSKEY")},
        .fusion = TFrmMondSubmaquila::Sql[QStringLiteral("CargaSubmaquila")],
        .cuando = catalogos::CargaCatalogo::Fusion::AlSalir,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

} // namespace

// The month's list takes fecha from :desde up to but not including :hasta: with 1 March and 1
// April, a document of 31 March at 18:00 is included and one of 1 April at 00:00 is not. A
// document without a date appears in neither the month filter nor the month's list, but
// Table1.Buscar puts no condition on the date and still finds it. QExport leaves out the
// document's own key, so saving it again under its own number does not count as a duplicate.
const TextosPantalla TFrmMondSubmaquila::Sql{{
    .unidad = QStringLiteral("FrmMondSubmaquila"),
    .clase = QStringLiteral("TFrmMondSubmaquila"),
    .titulo = QStringLiteral("Transferencia submaquila"),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qFiltros"),
         QStringLiteral("select distinct extract(year from fecha)::integer as yy, extract(month from fecha)::integer as mm"
                        " from salidas where cve_pedimento = 'SUB' and fecha is not null order by yy desc, mm desc")},
        {QStringLiteral("Table1"),
         QStringLiteral("select * from salidas where cve_pedimento = 'SUB' and fecha >= :desde and fecha < :hasta"
                        " order by fecha desc, salidakey desc")},
        {QStringLiteral("Table1.Buscar"),
         QStringLiteral("select * from salidas where cve_pedimento = 'SUB'"
                        " and documento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)"
                        " order by fecha, salidakey")},
        {QStringLiteral("Table2"),
         QStringLiteral("select * from psalidas where salidalink = :SalidaKey order by partida, psalidakey")},
        // A number is taken once, whatever the family of the document that has it.
        {QStringLiteral("QExport"),
         QStringLiteral("select documento from salidas where documento = :documento and salidakey <> :SalidaKey")},
        {QStringLiteral("QDelDescarga"), QStringLiteral("delete from descarga where salidalink = :SalidaKey")},
        // The sheet load.
        {QStringLiteral("vaciarSubmaquila"), QStringLiteral("TRUNCATE TABLE TMPSUBMAQUILA")},
        {QStringLiteral("CargaSubmaquila"), QStringLiteral("call dbo.carga_submaquila()")},
        {QStringLiteral("qTransformadores"), QStringLiteral("select clave, nombre from transformadores order by clave")},
    },
    .modulos = {QStringLiteral("AsistenteCarga")}}};

// Prepares the whole screen before abrir(), and calls buscar() only after it.
TFrmMondSubmaquila::TFrmMondSubmaquila(const EntornoPantalla &entorno, QWidget *owner)
    : EditorSalidas(entorno, Sql, {QStringLiteral("SUBMAQUILA"), false, QStringLiteral(" El documento ya existe ")},
                    owner)
{
    setObjectName(QStringLiteral("FrmMondSubmaquila"));
    setWindowTitle(QStringLiteral("Transferencia submaquila"));
    lblPeriodos->setText(QStringLiteral("Submaquila"));
    ponerTitulos(QStringLiteral("3.0.  Modulo de informacion aduanera de submaquila"));

    // Must exist before construirEncabezado, which wraps it as the list of the "Enviado a" box. It
    // is only defined here; alMostrar reads its rows.
    qTransformadores = new Dataset(&conexion(), this);
    qTransformadores->setObjectName(QStringLiteral("qTransformadores"));
    qTransformadores->setSql(Sql[QStringLiteral("qTransformadores")]);

    construirEncabezado();

    verificarTexto(QStringLiteral("Documento"), QStringLiteral(" Falta Pedimento "));
    verificarFecha(QStringLiteral("Fecha"), QStringLiteral(" Falta Fecha de Pedimento"));
    verificarTexto(QStringLiteral("Transfiere"), QStringLiteral(" Falta enviado a "));
    // Registered as a final check, with the key of the header being saved, so that a blocked
    // document is refused even when its boxes are filled in correctly.
    verificarAlFinal(TextoBloqueado, [this](Dataset &ds) { return bloqueado(ds.field(QStringLiteral("SalidaKey")).value()); });
    declararBusqueda(QStringLiteral("Documento:"), QStringLiteral("Table1.Buscar"));
    // The document's delete of the family, and then whatever discharge rows still name it.
    declararBorrado(Table1, {QStringLiteral("SP_SalidasBorradas"), QStringLiteral("ScriptDelDescargaPed"),
                             QStringLiteral("QDelpartidas"), QStringLiteral("DELEXTRAS"), QStringLiteral("QDelDescarga")});

    declararColumnas();
    // The navigator is hidden, and so are the post button and the refresh entry below; these
    // commands are not offered on this screen.
    DBNavigator1->hide();
    navEncabezado->setButtonVisible(DBNavigator::Post, false);
    mnuBorrar->setText(QStringLiteral("Eliminar"));
    mnuActualizar->setVisible(false);
    abrir();
    // Every transfer of every month, oldest first.
    buscar();
}

// The transfer's boxes, and the return and the sheet load beside them.
void TFrmMondSubmaquila::construirEncabezado()
{
    auto *g = new QGridLayout(areaEncabezado);
    g->setContentsMargins(0, 0, 0, 0);
    int fila = 0;
    // Puts a caption and its box on the same row and then moves on: fila is advanced in the second
    // call, after the caption has used it. Documento takes row 0 and Fecha row 1, so the order of
    // the calls is the order on the screen.
    auto poner = [&](const QString &titulo, QWidget *control) {
        g->addWidget(new QLabel(titulo), fila, 0);
        g->addWidget(control, fila++, 1);
    };
    edDocumento = enlazar(new DBEdit, "Documento");
    poner(QStringLiteral("Documento:"), edDocumento);
    poner(QStringLiteral("Fecha:"), enlazar(new DBDateEdit, "Fecha"));
    auto *enviado = enlazar(new DBLookupComboBox, "Cve_cliente");
    // On this screen Cve_cliente holds a code from transformadores, not from the customers'
    // catalogue. The list shows the name beside the code, but the code is what is stored.
    enviado->setListSource(new DataSource(qTransformadores, this), QStringLiteral("clave"), QStringLiteral("clave"),
                           QStringLiteral("clave;nombre"));
    poner(QStringLiteral("Enviado a:"), enviado);
    auto *estado = enlazar(new DBComboBox, "Transfiere");
    // The two states are suggestions: another text can be typed. The Descarga box below is not
    // made editable in this way.
    estado->setEditable(true);
    estado->addItems({QStringLiteral("Abierto"), QStringLiteral("Retornado")});
    poner(QStringLiteral("Estado:"), estado);
    auto *descarga = enlazar(new DBComboBox, "DESCARGA");
    descarga->addItems({QStringLiteral("SI"), QStringLiteral("NO")});
    poner(QStringLiteral("Descarga:"), descarga);
    auto *observaciones = enlazar(new DBMemo, "Observaciones");
    observaciones->setMaximumHeight(60);
    poner(QStringLiteral("Observaciones:"), observaciones);
    btnRetornar = salidas::BotonPlano(QStringLiteral("Retornar submaquila"), QStringLiteral("btnRetornar"), areaEncabezado);
    btnCarga = salidas::BotonPlano(QStringLiteral("Carga submaquila"), QStringLiteral("btnCarga"), areaEncabezado);
    // The buttons share rows 0 and 1 with the first two boxes. Column 2 is empty and takes the
    // spare width, which pushes them to the right edge.
    g->addWidget(btnRetornar, 0, 3);
    g->addWidget(btnCarga, 1, 3);
    g->setColumnStretch(2, 1);
    alPulsar(btnRetornar, [this] { retornar(); });
    alPulsar(btnCarga, [this] { cargar(); });
}

// The columns of the search grid and of the lines, a return's lock shown as an icon.
void TFrmMondSubmaquila::declararColumnas()
{
    columnasBuscar({Columna("Documento", "Documento"), Columna("Fecha", "Fecha", "dd/mm/yyyy"),
                    Columna("Cve_cliente", "Cliente"), Columna("Transfiere", "Transfiere"), Columna("DESCARGA", "Descarga")});
    // The search grid is for finding documents; changes go through the header's boxes.
    gridBuscar->setReadOnly(true);
    GridColumn bloqueo{QStringLiteral("bloqueado"), QStringLiteral(" "), 28};
    bloqueo.kind = GridColumn::Kind::Icon;
    // Only "1" has an icon. New lines start with 0, which has no entry, so the icon stands out on
    // the blocked ones.
    bloqueo.icons.insert(QStringLiteral("1"), style()->standardIcon(QStyle::SP_DialogNoButton));
    columnasPartidas({Columna("partida", "SEC"), bloqueo, Columna("Clave", "Clave"), Columna("Fraccion", "Fraccion"),
                      Columna("Descripcion", "Descripcion"), Columna("Cantidad", "Cantidad", "#,##0.0000"),
                      Columna("Unidad", "Unidad")});
}

// The queries of this screen select on Cve_pedimento = 'SUB', so a new document without it would
// be saved and then not be found here again. The mark is set after the base's defaults so that
// they cannot replace it.
void TFrmMondSubmaquila::valoresEncabezado(Dataset &ds)
{
    EditorSalidas::valoresEncabezado(ds);
    ds.field(QStringLiteral("Cve_pedimento")).setValue(QStringLiteral("SUB"));
}

// Overwrites both columns whatever they held, so neither can be changed from this screen.
void TFrmMondSubmaquila::antesDeGuardarEncabezado(Dataset &ds)
{
    // A loaded transfer takes the family's marks when it is first saved here.
    ds.field(QStringLiteral("Cve_pedimento")).setValue(QStringLiteral("SUB"));
    ds.field(QStringLiteral("Tipo_operacion")).setValue(QStringLiteral("SUBMAQUILA"));
}

// Both marks start at an explicit 0 and not at null, so a new line counts as neither blocked nor
// discharged.
void TFrmMondSubmaquila::valoresPartida(Dataset &l)
{
    l.field(QStringLiteral("bloqueado")).setValue(0);
    l.field(QStringLiteral("DescargaDesp")).setValue(0);
}

// Stamps the line with the user and the time of the save. The time comes from the clock of the
// computer running the program, not from the database server.
void TFrmMondSubmaquila::antesDeGuardarPartida(Dataset &l)
{
    l.field(QStringLiteral("USUARIO")).setValue(usuario());
    l.field(QStringLiteral("FECHAMODIFICACION")).setValue(QDateTime::currentDateTime());
}

// Reads the list for "Enviado a" again, so that entries added to the catalogue meanwhile can be
// chosen.
void TFrmMondSubmaquila::alMostrar()
{
    qTransformadores->close();
    qTransformadores->open();
}

QWidget *TFrmMondSubmaquila::primerControl()
{
    return edDocumento;
}

DialogoPartida *TFrmMondSubmaquila::crearDialogoPartida()
{
    return new Tfrmdetallsubmaquila(entorno(), DataSource2, this);
}

// Opens the return dialog for the current document. A header still being inserted is not in the
// database yet, so there would be nothing stored to return; the method leaves quietly, as it does
// with an empty list.
void TFrmMondSubmaquila::retornar()
{
    if (Table1->isEmpty() || Table1->state() == DatasetState::Insert)
        return;
    TFrmRetornoSubmaquila d(entorno(), this);
    // The key has to be set before the dialog is shown, as it is the one thing that tells the
    // dialog which document to work on.
    d.SALIDAKEY = Table1->field(QStringLiteral("SalidaKey")).value();
    MostrarModal(&d);
    // The lines a return blocked show their mark.
    lineas->refresh();
}

// The steps and texts of the load come from CargaSubmaquila; the message appears once
// ImportarCatalogo has returned.
void TFrmMondSubmaquila::cargar()
{
    catalogos::ImportarCatalogo(*this, CargaSubmaquila());
    MostrarMensaje(QStringLiteral("Proceso terminado"));
}

// buscarProducto reads the result by position: 0 is nombre, 1 unidad, 2 fraccion. Changing the
// order of the columns here would put values in the wrong fields. The limit keeps the answer to
// one row even if a code is repeated.
const TextosPantalla Tfrmdetallsubmaquila::Sql{{
    .unidad = QStringLiteral("frmdetallsubmaquila"),
    .clase = QStringLiteral("Tfrmdetallsubmaquila"),
    .titulo = QStringLiteral("Detalle de submaquila"),
    .base = QStringLiteral("DialogoPartida"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qProducto"),
         QStringLiteral("select nombre, unidad, fraccion from productos where cve_producto = :clave limit 1")},
    }}};

// Declares the boxes of a line and lets construir() build them, then adds the two product buttons
// in a group in column 1, beside the boxes in column 0.
Tfrmdetallsubmaquila::Tfrmdetallsubmaquila(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("frmdetallsubmaquila"));
    setWindowTitle(QStringLiteral("Detalle de submaquila"));
    using partidas::Campo;
    using partidas::Control;
    // A copy, so that taking out two units here leaves the shared list untouched for the other
    // dialogs.
    QStringList unidades = DialogoPartida::Unidades;
    unidades.removeAll(QStringLiteral("CAJA"));
    unidades.removeAll(QStringLiteral("BOTELLA"));
    Campo clave{.columna = QStringLiteral("Clave"), .titulo = QStringLiteral("Clave"), .control = Control::Propio,
                .tomar = partidas::guardar(edClave)};
    // The code box is built by hand because it has a companion: the box is the return value, and
    // the button goes back through junto to be placed next to it.
    clave.crear = [this](const Campo &c, QWidget *&junto) {
        auto *caja = enlazar(new DBEdit, c.columna);
        btnF2 = new QPushButton(QStringLiteral("(F2)"));
        btnF2->setObjectName(QStringLiteral("btnF2"));
        alPulsar(btnF2, [this] { buscarProducto(); });
        auto *f2 = new QAction(this);
        f2->setShortcut(QKeySequence(Qt::Key_F2));
        // A QAction answers its shortcut only once it belongs to a widget. With this, F2 works in
        // the dialog and does the same as the button.
        addAction(f2);
        connect(f2, &QAction::triggered, this, [this] { accion([this] { buscarProducto(); }); });
        junto = btnF2;
        return caja;
    };
    // Descripcion and Unidad are read-only because the product lookup fills them. Fraccion is
    // filled in the same way but can still be corrected by hand.
    construir({{.titulo = {}, .columna = 0,
                .campos = {clave,
                           {.columna = QStringLiteral("Descripcion"), .titulo = QStringLiteral("Descripcion"), .soloLectura = true},
                           {.columna = QStringLiteral("Fraccion"), .titulo = QStringLiteral("Fraccion")},
                           {.columna = QStringLiteral("Cantidad"), .titulo = QStringLiteral("Cantidad"), .control = Control::Numero},
                           {.columna = QStringLiteral("Unidad"), .titulo = QStringLiteral("Unidad"), .control = Control::Lista,
                            .valores = unidades, .soloLectura = true},
                           {.columna = QStringLiteral("partida"), .titulo = QStringLiteral("Linea:"), .control = Control::Numero}}},
               {.titulo = QStringLiteral("Observaciones"), .columna = 0,
                .campos = {{.columna = QStringLiteral("Observaciones"), .control = Control::Memo}}}});
    QGridLayout *acciones = grupo(QStringLiteral("Acciones"), 1);
    auto *nuevo = new QPushButton(QStringLiteral("Nuevo Articulo"));
    auto *buscar = new QPushButton(QStringLiteral("Buscar Articulo"));
    alPulsar(nuevo, [this] { nuevoArticulo(); });
    alPulsar(buscar, [this] { buscarArticulo(); });
    acciones->addWidget(nuevo, 0, 0);
    acciones->addWidget(buscar, 1, 0);
}

// Fills description, unit and tariff code from the product whose code is in Clave. It does nothing
// unless the line is being edited, because the fields could not be written.
void Tfrmdetallsubmaquila::buscarProducto()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    // F2 leaves the focus in the code box, so a code just typed may not have reached the record.
    // The bound controls are asked to hand over their text before Clave is read.
    l.updateDataRequested();
    // parseSql turns :clave into a numbered parameter, and the list supplies its one value. The
    // code is trimmed first, so " A10 " looks for A10.
    const PgResult r = execParams(conexion().db(), parseSql(Sql[QStringLiteral("qProducto")]).dollarText,
                                  {l.field(QStringLiteral("Clave")).asString().trimmed()});
    const bool hay = !r.rows.isEmpty();
    // With no product found, each value is an empty string. An unknown code therefore clears the
    // three fields and does not leave the data of the previous product beside it.
    auto valor = [&](int i) { return hay ? r.rows.first().value(i).toString().trimmed() : QString(); };
    l.field(QStringLiteral("Descripcion")).setValue(valor(0));
    l.field(QStringLiteral("Unidad")).setValue(valor(1));
    l.field(QStringLiteral("Fraccion")).setValue(valor(2));
}

// Adds a product to the catalogue and puts it on the line. The four product fields are emptied
// before the dialog opens, so they stay empty if the user leaves it without adding anything.
void Tfrmdetallsubmaquila::nuevoArticulo()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    for (const char *c : {"Clave", "Descripcion", "Fraccion", "Unidad"})
        l.field(QString::fromLatin1(c)).setValue(QString());
    DialogoCatalogo alta(QStringLiteral("TAltaProducto"), entorno(), this);
    if (alta.mostrar() == 2)
        return;
    // Only the code is taken from the dialog. The rest is read back from productos by
    // buscarProducto, so the fields are filled only if the product was really stored there.
    l.field(QStringLiteral("Clave")).setValue(alta.texto(QStringLiteral("cxDBTextEdit1")));
    buscarProducto();
}

// Lets the user pick a product from the search dialog and copies it to the line. The dialog opens
// even when the line is not being edited, but then nothing is copied.
void Tfrmdetallsubmaquila::buscarArticulo()
{
    Dataset &l = linea();
    DialogoCatalogo b(QStringLiteral("TBuscarProductofrm"), entorno(), this);
    b.mostrar();
    // Tested after the dialog closes, as the choice is known only then. A null cve_producto means
    // that there is no product row to take, and the line keeps what it had.
    if (!l.isEditing() || b.valor(QStringLiteral("qProductos"), QStringLiteral("cve_producto")).isNull())
        return;
    // Reads from the row the search dialog is on, so no second query is needed, unlike in
    // nuevoArticulo.
    auto valor = [&](const char *c) { return b.valor(QStringLiteral("qProductos"), QString::fromLatin1(c)).toString().trimmed(); };
    l.field(QStringLiteral("Clave")).setValue(valor("cve_producto"));
    l.field(QStringLiteral("Descripcion")).setValue(valor("nombre"));
    l.field(QStringLiteral("Unidad")).setValue(valor("unidad"));
    l.field(QStringLiteral("Fraccion")).setValue(valor("fraccion"));
}

} // namespace wexa
