/*
 * Builds the screen for destruction certificates on top of EditorSalidas. Sql holds the queries
 * under the names they are looked up by; lines hang from their certificate through salidalink and
 * :SalidaKey. The constructor prepares the warehouse query, then the header, the grids and the
 * listeners, opens the data and sorts the list last. New headers and lines get their fixed values
 * after the base defaults. The sheet load takes another path: the import wizard fills the table
 * Acta and a stored procedure merges it.
 */
#include "outgoing/frmmoddesperdicio.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/cargas.h"
#include "outgoing/detailexport.h"
#include "app/forms/textossql.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace wexa {

namespace {

// Gives the period list and the search the same columns and the same order, newest first with
// salidakey breaking ties between equal dates. The condition is joined to the statement as it
// stands, so it must be fixed text, with values left to parameters such as :desde.
QString encabezados(const char *condicion)
{
    return QStringLiteral("select s.* from salidas s where ") + QString::fromLatin1(condicion)
        + QStringLiteral(" order by s.fecha desc, s.salidakey desc");
}

// The box is made without a parent; poner() in construirEncabezado() hands it to the header area.
DBComboBox *lista(const QStringList &valores, bool editable)
{
    auto *c = new DBComboBox;
    c->setEditable(editable);
    c->addItems(valores);
    return c;
}

} // namespace

// The period takes in :desde and leaves out :hasta: from 1 March to 1 April, a certificate of 31
// March at 23:00 is listed and one of 1 April at 00:00 is not. The search has no dates and takes
// two more spellings of the type, so it can find records the period list leaves out. QExport looks
// for the number among all salidas, whatever their type, and skips the record's own key so that
// saving it again does not count as a duplicate. vaciarActa empties the whole staging table.
const TextosPantalla TfrmModDesperdicio::Sql{{
    .unidad = QStringLiteral("frmModDesperdicio"),
    .clase = QStringLiteral("TfrmModDesperdicio"),
    .titulo = QStringLiteral("Actas Destruccion"),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // Text compares without regard to case: the certificates of the sheet load
        // ('DESPERDICIOS') are listed with the screen's own.
        {QStringLiteral("qFiltros"),
         QStringLiteral("select distinct extract(year from fecha)::integer as yy, extract(month from fecha)::integer as mm"
                        " from salidas where tipo_operacion = 'Desperdicios' and fecha is not null"
                        " order by yy desc, mm desc")},
        {QStringLiteral("Table1"),
         encabezados("s.tipo_operacion = 'Desperdicios' and s.fecha >= :desde and s.fecha < :hasta")},
        {QStringLiteral("Table1.Buscar"),
         encabezados("s.tipo_operacion in ('Desperdicios', 'desperdicio', 'desp')"
                     " and s.documento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)")},
        {QStringLiteral("Table2"),
         QStringLiteral("select * from psalidas where salidalink = :SalidaKey order by clave, psalidakey")},
        {QStringLiteral("QExport"),
         QStringLiteral("select documento from salidas where documento = :documento and salidakey <> :SalidaKey")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
        // The sheet load.
        {QStringLiteral("vaciarActa"), QStringLiteral("delete from acta")},
        {QStringLiteral("CargaActas"), QStringLiteral("call dbo.cargaactas()")},
    },
    .modulos = {QStringLiteral("AsistenteCarga")}}};

const catalogos::CargaCatalogo &TfrmModDesperdicio::CargaActas()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Waiting for that call also means Sql is already filled when its texts are read
    // from a running screen.
    static const catalogos::CargaCatalogo c{
        .vaciar = Sql[QStringLiteral("vaciarActa")],
        .tablaAsistente = QStringLiteral("dbo.Acta"),
        .tabla = QStringLiteral("Acta"),
        .campokey = QStringLiteral("Actakey"),
        .noObligatorios = {QStringLiteral("Actakey"), QStringLiteral("descargadirigida"), QStringLiteral("VALORCOMERCIAL")},
        .fusion = Sql[QStringLiteral("CargaActas")],
        // The merge also runs when the wizard is left: it then only directs the lines that
        // name a declaration.
        .cuando = catalogos::CargaCatalogo::Fusion::AlSalir,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

// The type given to new records is the one the period list filters by, so a saved certificate
// shows up in its month.
TfrmModDesperdicio::TfrmModDesperdicio(const EntornoPantalla &entorno, QWidget *owner)
    : EditorSalidas(entorno, Sql,
                    {.tipoNuevo = QStringLiteral("Desperdicios"), .estampa = false,
                     .textoDuplicado = QStringLiteral(" El Acta ya existe "), .tipoCambioUno = true},
                    owner)
{
    setObjectName(QStringLiteral("frmModDesperdicio"));
    setWindowTitle(QStringLiteral("Actas Destruccion"));
    lblPeriodos->setText(QStringLiteral("Desperdicios"));
    ponerTitulos(QStringLiteral("3.0.  Modulo de informacion aduanera de salidas"));

    // Must exist before construirEncabezado(), which wraps it in the source of the warehouse box.
    // Only its SQL is set here; alMostrar() opens it.
    qAlmacen = new Dataset(&conexion(), this);
    qAlmacen->setObjectName(QStringLiteral("qAlmacen"));
    qAlmacen->setSql(Sql[QStringLiteral("qAlmacen")]);
    construirEncabezado();
    verificacionesComunes();

    // The choice of the list does not change the search: it always matches the number.
    FlatComboBox1->addItems({QStringLiteral("Pedimento:"), QStringLiteral("Aduana:"), QStringLiteral("Patente Aduanal:"),
                             QStringLiteral("Clave Documento:"), QStringLiteral("Clave Cliente:")});
    FlatComboBox1->setCurrentIndex(0);
    declararBusqueda(QString(), QStringLiteral("Table1.Buscar"));

    // A column without a format keeps the default displayFormat; of the columns below, only Fecha
    // passes one.
    auto col = [](const char *campo, const char *titulo, int ancho, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), QString::fromLatin1(titulo)};
        c.width = ancho;
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        return c;
    };
    columnasBuscar({col("Documento", "Documento", 160), col("Cve_pedimento", "Tipo", 80),
                    col("Fecha", "Fecha", 100, "dd/mm/yyyy")});
    columnasPartidas({col("partida", "Linea", 60), col("Clave", "Clave", 110), col("Descripcion", "Descripcion", 240),
                      col("Fraccion", "Fraccion", 90), col("Cantidad", "Cantidad", 90), col("Unidad", "Unidad", 70)});
    DBGridlist->setFooterVisible(false);
    navEncabezado->setButtonVisible(DBNavigator::Post, false);
    mnuActualizar->setShortcut(QKeySequence(Qt::Key_F5));

    // The list shows what the deleted line leaves of its certificate.
    lineas->afterDelete.add([this](Dataset &) {
        // In any other state the certificate itself is being edited or inserted, and rereading the
        // list would disturb those pending values.
        if (Table1->state() == DatasetState::Browse)
            Table1->refresh();
    });
    // The navigator beside the header comes and goes with the lines grid.
    auto seguir = [this] { navPartidas->setVisible(DBGridlist->isVisibleTo(DBGridlist->parentWidget())); };
    // Both listeners are in place before abrir(), so the first opening already sets the navigator.
    // isVisibleTo() asks whether the grid would show if its parent did; a plain isVisible() would
    // be false while the screen is not yet on display and would hide the navigator.
    Table1->afterOpen.add([seguir](Dataset &) { seguir(); });
    Table1->stateChanged.add([seguir](DatasetState) { seguir(); });
    abrir();
    // The list shows the oldest first, as its date column is sorted; the order stays for every
    // period and search.
    Table1->sortBy(QStringLiteral("Fecha"));
}

// Lays out two columns of fields, each a label and a control, with the lines' navigator to their
// right and the buttons underneath.
void TfrmModDesperdicio::construirEncabezado()
{
    auto *dsAlmacen = new DataSource(qAlmacen, this);
    auto *rejilla = new QGridLayout(areaEncabezado);
    rejilla->setContentsMargins(0, 0, 0, 0);
    // The next free row of each column of fields; poner() moves it on.
    int fila[2] = {0, 0};
    // Field column col uses grid columns col * 2 for the label and col * 2 + 1 for the control, so
    // column 1 lands in 2 and 3. The row counter grows by alto: Descarga takes row 0, Aplica a row
    // 1, and Observaciones, two rows high, takes rows 2 and 3. The label of a tall field sits at
    // the top instead of the middle.
    auto poner = [&](int col, const QString &titulo, QWidget *control, int alto = 1) {
        const int r = fila[col];
        fila[col] += alto;
        control->setParent(areaEncabezado);
        control->setMinimumWidth(160);
        rejilla->addWidget(new QLabel(titulo, areaEncabezado), r, col * 2, alto > 1 ? Qt::AlignTop : Qt::Alignment());
        rejilla->addWidget(control, r, col * 2 + 1, alto, 1);
    };

    cbTipoOperacion = enlazar(lista({QStringLiteral("Desperdicios")}, true), "Tipo_operacion");
    poner(0, QStringLiteral("Tipo de Operacion:"), cbTipoOperacion);
    edDocumento = enlazar(new DBEdit, "Documento");
    edDocumento->setMaxLength(20);
    poner(0, QStringLiteral("Documento o Acta:"), edDocumento);
    edFecha = enlazar(new DBDateEdit, "Fecha");
    poner(0, QStringLiteral("Fecha:"), edFecha);
    // The record stores the warehouse key while the list is drawn from qAlmacen, so the box has
    // nothing to offer until alMostrar() opens that query.
    auto *almacen = enlazar(new DBLookupComboBox, "Almacenkey");
    almacen->setListSource(dsAlmacen, QStringLiteral("almacenkey"), QStringLiteral("almacen"),
                           QStringLiteral("almacen;descripcion"));
    poner(0, QStringLiteral("Almacen Salida:"), almacen);

    // Not editable, so the user can pick only SI or NO; the type boxes do accept typed text.
    poner(1, QStringLiteral("Descarga:"), enlazar(lista({QStringLiteral("SI"), QStringLiteral("NO")}, false), "descarga"));
    poner(1, QStringLiteral("Aplica a:"), enlazar(lista({QStringLiteral("DESP")}, true), "TipoDescarga"));
    auto *observaciones = enlazar(new DBMemo, "Observaciones");
    observaciones->setMaximumHeight(60);
    poner(1, QStringLiteral("Observaciones:"), observaciones, 2);

    // The lines' navigator: its insert opens the line dialog on the new line.
    navPartidas = new DBNavigator(areaEncabezado);
    navPartidas->setObjectName(QStringLiteral("navPartidas"));
    navPartidas->setDataSource(DataSource2);
    navPartidas->setButtonVisible(DBNavigator::Edit, false);
    navPartidas->setButtonVisible(DBNavigator::Refresh, false);
    // Edit and Refresh have no hint because both buttons are hidden above.
    const std::pair<DBNavigator::Button, const char *> sugerencias[] = {
        {DBNavigator::First, "Primer registro"},   {DBNavigator::Prior, "Registro Anterior"},
        {DBNavigator::Next, "Siguiente Registro"}, {DBNavigator::Last, "Ultimo Registro"},
        {DBNavigator::Insert, "Agregar Registro"}, {DBNavigator::Delete, "Eliminar"},
        {DBNavigator::Post, "Aceptar Cambios"},    {DBNavigator::Cancel, "Cancelar Cambios"}};
    for (const auto &[boton, texto] : sugerencias)
        navPartidas->button(boton)->setToolTip(QString::fromLatin1(texto));
    navPartidas->setAction(DBNavigator::Insert, [this] { accion([this] { agregarPartida(); }); });
    // Column 4 is the first one free after the two label and control pairs, which use 0 to 3. The
    // empty column 5 takes the spare width, which keeps everything to the left.
    rejilla->addWidget(navPartidas, 0, 4, 1, 1, Qt::AlignTop);
    rejilla->setColumnStretch(5, 1);

    auto *botones = new QHBoxLayout;
    btnImportarActas = new QPushButton(QStringLiteral("Importar Actas de Excel"), areaEncabezado);
    btnImportarActas->setObjectName(QStringLiteral("btnImportarActas"));
    btnImprimirDescargos = new QPushButton(QStringLiteral("Imprimir Descargos"), areaEncabezado);
    btnImprimirDescargos->setObjectName(QStringLiteral("btnImprimirDescargos"));
    alPulsar(btnImportarActas, [this] { importarActas(); });
    alPulsar(btnImprimirDescargos, [this] { informeDescarga(); });
    botones->addWidget(btnImportarActas);
    botones->addWidget(btnImprimirDescargos);
    botones->addStretch();
    // The buttons start below the taller column; as laid out now both counters stand at 4, so they
    // go in row 4.
    rejilla->addLayout(botones, qMax(fila[0], fila[1]), 0, 1, 6);
}

// The base runs first so that the fixed customs values prevail. They fill columns this screen
// offers no control for, except descarga, which the user can still change.
void TfrmModDesperdicio::valoresEncabezado(Dataset &ds)
{
    EditorSalidas::valoresEncabezado(ds);
    for (const char *c : {"Aduana", "Agente", "Cve_cliente"})
        ds.field(QString::fromLatin1(c)).setValue(QStringLiteral("--"));
    ds.field(QStringLiteral("Cve_pedimento")).setValue(QStringLiteral("DESP"));
    ds.field(QStringLiteral("Pais")).setValue(QStringLiteral("MEX"));
    ds.field(QStringLiteral("Origen")).setValue(QStringLiteral("MEX"));
    ds.field(QStringLiteral("tc")).setValue(1);
    ds.field(QStringLiteral("descarga")).setValue(QStringLiteral("SI"));
}

// The line takes the date of its certificate when its defaults are set; a later change of the
// header date is not carried over by this method.
void TfrmModDesperdicio::valoresPartida(Dataset &l)
{
    EditorSalidas::valoresPartida(l);
    l.field(QStringLiteral("Fecha")).setValue(Table1->field(QStringLiteral("Fecha")).value());
}

// Only the exact text "*" is refused; blanks around it or a second asterisk make it an ordinary
// search.
bool TfrmModDesperdicio::aceptaBusqueda(const QString &texto) const
{
    return texto != QLatin1String("*");
}

// Closing first makes the query run again, so warehouses added or renamed since the last reading
// appear in the box.
void TfrmModDesperdicio::alMostrar()
{
    qAlmacen->close();
    qAlmacen->open();
}

QWidget *TfrmModDesperdicio::primerControl()
{
    return cbTipoOperacion;
}

// The dialog edits through DataSource2, the source navPartidas also moves, so both stand on the
// same line.
DialogoPartida *TfrmModDesperdicio::crearDialogoPartida()
{
    return new TDetailExport4(entorno(), DataSource2, this);
}

void TfrmModDesperdicio::importarActas()
{
    // The user lists the loaded certificates by period or search: nothing is read again here.
    catalogos::ImportarCatalogo(*this, CargaActas());
}

} // namespace wexa
