/*
 * Builds and runs the header of an import declaration: its bound controls, lookup lists, totals,
 * checks and factor calculators, plus ready-made detail tabs. The constructor first installs the
 * shared SQL texts, then creates the list datasets and their sources, then the controls that use
 * them, and last the checks and the rules tied to the declaration key. Screens derived from it add
 * tabs through the protected builders. Opening the screen rereads the lists, and reglasDeClave
 * enables or disables controls both when the record changes and when the user picks a key. The
 * calculators write their result into the current header in Table1, from which new lines later
 * take their factors.
 */
#include "incoming/editorimportacion.h"

#include "app/data/datasource.h"
#include "app/look/presentation.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/catalogos.h"
#include "app/forms/frmfactores.h"
#include "app/forms/vigia.h"
#include "app/printing/engine.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace wexa {

namespace {

// The box is returned without a parent, and the caller gives it an owner by placing it in a
// layout. With editable false the user can only pick one of the entries; with true another text
// can be typed.
DBComboBox *lista(const QStringList &valores, bool editable)
{
    auto *c = new DBComboBox;
    c->setEditable(editable);
    c->addItems(valores);
    return c;
}

// The codes are kept as text so that leading zeros survive, as in 010. The split is on single
// blanks, so the blank that ends each piece of the literal matters: without it 145 and 146 would
// join into 145146, and a double blank would add an empty entry.
const QStringList Aduanas = QStringLiteral(
    "160 170 240 810 420 430 510 010 011 020 037 050 060 061 062 070 071 072 080 110 111 120 121 140 142 143 144 145 "
    "146 171 180 183 184 190 192 193 200 201 202 220 230 231 250 260 261 270 271 280 282 300 302 303 310 311 312 330 "
    "340 341 342 370 371 372 375 376 380 390 400 401 402 440 441 460 470 471 472 480 481 482 500 501 520 521 530 531 "
    "532 533 640 641 642 650 670 671 730 731 732 733 750 751 752 800 840").split(QLatin1Char(' '));

} // namespace

// QImport leaves out the declaration's own key, so saving it again does not find itself as a
// duplicate. In qTotaldescargado each sum has its own coalesce, because one null sum would make
// the whole total null: 60 used, 5 of desperdicio and no merma give 65. Discharges are deleted by
// entradalink for a whole declaration and by pentradalink for one line. The delete steps run in
// the order the screen's options give, not in the order listed here. Query2 selects by number, so
// declarations that share a number come out together, and those without lines do not appear.
const TextosPantalla EditorImportacion::SqlBase{{
    .unidad = QStringLiteral("EditorImportacion"),
    .clase = QStringLiteral("EditorImportacion"),
    .titulo = QStringLiteral("Pedimentos de importacion"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("QImport"),
         QStringLiteral("select numero_ped, fecha from importaciones where numero_ped = :documento"
                        " and ipedimentokey <> :Ipedimentokey")},
        {QStringLiteral("qTotaldescargado"),
         QStringLiteral("select coalesce(sum(cantutil), 0) + coalesce(sum(desperdicio), 0) + coalesce(sum(merma), 0) as total"
                        " from descarga where pentradalink = :Partidakey")},
        {QStringLiteral("SP_ImportacionesBorradas"), QStringLiteral("select dbo.sp_importacionesborradas(:usuario, :Ipedimentokey)")},
        {QStringLiteral("QDeletePartidas"), QStringLiteral("delete from partidas where importacionlink = :Ipedimentokey")},
        {QStringLiteral("qDelpartidasDoc"), QStringLiteral("delete from descarga where entradalink = :Ipedimentokey")},
        {QStringLiteral("SP_PartidasBorradas"), QStringLiteral("select dbo.sp_partidasborradas(:usuario, :Partidakey)")},
        {QStringLiteral("DPartida"), QStringLiteral("delete from descarga where pentradalink = :Partidakey")},
        {QStringLiteral("qAgentes"), QStringLiteral("select * from agentes order by patente")},
        {QStringLiteral("qProveedores"), QStringLiteral("select clave, nombre from proveedores order by clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
        {QStringLiteral("Query2"),
         QStringLiteral("select i.aduana, i.patente, i.numero_ped, i.fecha, i.tipooper, i.cveproveedor, i.cve_pedimento,"
                        " i.ipedimentokey, p.importacionlink, p.partidakey, p.clave, p.descripcion, p.fraccion, p.cantidad,"
                        " p.unidad, p.val_aduanal, p.val_dolares, p.origen, p.arancel, p.saldo, p.categoria, p.proveedor"
                        " from importaciones i join partidas p on p.importacionlink = i.ipedimentokey"
                        " where i.numero_ped = :Numero_ped order by i.fecha, p.clave, p.partidakey")},
    }}};

// Of encabezado only tipoOper is kept, because valoresEncabezado needs it for each new header; the
// rest is used up while the controls are built.
EditorImportacion::EditorImportacion(const EntornoPantalla &entorno, const TextosPantalla &sql, const Opciones &opciones,
                                     const Encabezado &encabezado, QWidget *owner)
    : EditorEntradas(entorno, sql, opciones, owner), tipoOper_(encabezado.tipoOper)
{
    // Has to come before the datasets below, since their SQL is looked up by name and the texts of
    // qAgentes, qProveedores and qAlmacen are in SqlBase.
    usarTextosBase(SqlBase);
    // One name serves as both the object name and the key of the SQL text, so the two must stay
    // equal. The dataset belongs to the screen and is not opened here: alMostrar opens three of
    // them, and the corrections tab opens qOriginales.
    auto consulta = [this](const char *nombre) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(texto(QString::fromLatin1(nombre)));
        return d;
    };
    qAgentes = consulta("qAgentes");
    qProveedores = consulta("qProveedores");
    qAlmacen = consulta("qAlmacen");
    qOriginales = consulta("qOriginales");
    dsAgentes_ = new DataSource(qAgentes, this);
    dsProveedores_ = new DataSource(qProveedores, this);
    dsAlmacen_ = new DataSource(qAlmacen, this);
    dsOriginales_ = new DataSource(qOriginales, this);

    // Needs the data sources above, which its lookup boxes take as list sources. It must also run
    // before the listener on dataChanged is added, because reglasDeClave uses control pointers
    // that have no value until this call sets them.
    construirEncabezado(encabezado);

    // Checks of the header, in order.
    verificarTexto(QStringLiteral("Numero_ped"), QStringLiteral(" Falta el numero de Pedimento"));
    verificarTexto(QStringLiteral("Aduana"), QStringLiteral(" Falta la Aduana"));
    verificarTexto(QStringLiteral("Patente"), QStringLiteral(" Falta la Patente"));
    verificarFecha(QStringLiteral("Fecha"), QStringLiteral(" Falta la fecha"));
    verificarTexto(QStringLiteral("CveProveedor"), QStringLiteral(" Falta clave del proveedor"));
    verificarTexto(QStringLiteral("Cve_pedimento"), QStringLiteral(" Falta clave del pedimento"));
    verificarPositivo(QStringLiteral("tc"), QStringLiteral(" Falta Tipo de Cambio"));

    // These eight names are repeated in the table of totals in construirEncabezado, and the two
    // lists must agree. The format groups thousands and shows two decimals, so 1234.5 reads
    // 1,234.50.
    for (const char *c : {"totdolares", "totaduana", "totpesos", "incrementables", "igitotal", "ivatotal", "cctotal",
                          "vaduanalusd"})
        Totales->defineField(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));
    // Runs for a change of any field as well as for a move to another record, and takes the key
    // from the record, not from the box.
    DataSource1->dataChanged.add([this](Field *) { reglasDeClave(false); });
}

// Lays the header out in three visual columns, each made of three grid columns for caption,
// control and an optional button. Within a column the order of the calls to poner is the order of
// the rows.
void EditorImportacion::construirEncabezado(const Encabezado &d)
{
    auto *rejilla = new QGridLayout(areaEncabezado);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->setVerticalSpacing(3);
    // The next free row of each visual column; poner advances them independently.
    int fila[3] = {0, 0, 0};
    // Visual column 2, for example, uses grid columns 6, 7 and 8. The caption is returned so that
    // those the key rules disable can be kept in members.
    auto poner = [&](int col, QLabel *etiqueta, QWidget *control, QWidget *extra = nullptr) {
        const int r = fila[col]++;
        etiqueta->setParent(areaEncabezado);
        control->setParent(areaEncabezado);
        control->setMinimumWidth(130);
        rejilla->addWidget(etiqueta, r, col * 3);
        rejilla->addWidget(control, r, col * 3 + 1);
        if (extra) {
            extra->setParent(areaEncabezado);
            rejilla->addWidget(extra, r, col * 3 + 2);
        }
        return etiqueta;
    };
    auto etiqueta = [](const QString &t) { return new QLabel(t); };
    auto boton = [this](const QString &texto, std::function<void()> hacer) {
        auto *b = BotonJunto(texto);
        alPulsar(b, std::move(hacer));
        return b;
    };

    cbTipoOper = enlazar(lista({d.tipoOper}, false), "TipoOper");
    lblNumero = new QLabel(QStringLiteral("Numero de Pedimento:"));
    // Qt emits activated only when the user picks an entry, so loading a record into the box does
    // not change the caption.
    connect(cbTipoOper, &QComboBox::activated, this, [this] { lblNumero->setText(QStringLiteral("Numero de Operacion:")); });
    poner(0, etiqueta(QStringLiteral("Tipo de Operacion:")), cbTipoOper);
    cbAduana = enlazar(lista(Aduanas, true), "Aduana");
    poner(0, etiqueta(QStringLiteral("Aduana:")), cbAduana);
    cbClavePedimento = enlazar(lista(d.clavesPedimento, false), "Cve_pedimento");
    poner(0, etiqueta(QStringLiteral("Clave Pedimento:")), cbClavePedimento);
    cbRecibe = enlazar(lista(d.recibe, false), "Recibe");
    lblRecibe = poner(0, etiqueta(QStringLiteral("La mercancia se recibe de:")), cbRecibe);
    cbPorcentaje = enlazar(lista({QStringLiteral("Maquiladora"), QStringLiteral("PITEX"), QStringLiteral("RECIME"),
                                  QStringLiteral("Proveedor nacional")}, true), "porcentaje");
    lblPorcentaje = poner(0, etiqueta(QStringLiteral("Porcentaje:")), cbPorcentaje);

    lcPatente = enlazar(new DBLookupComboBox, "Patente");
    lcPatente->setListSource(dsAgentes_, QStringLiteral("patente"), QStringLiteral("patente"),
                             QStringLiteral("patente;nombre"));
    // The list is reread once the quick-add dialog returns, however it was closed, so that a
    // broker just added can be chosen at once.
    btnAltaAgente = boton(QStringLiteral("+"), [this] {
        DialogoCatalogo alta(QStringLiteral("TAltaRapidafrm"), entorno(), this);
        alta.mostrar();
        qAgentes->refresh();
    });
    poner(1, etiqueta(QStringLiteral("Patente:")), lcPatente, btnAltaAgente);
    edNumero = enlazar(new DBEdit, "Numero_ped");
    EnMayusculas(edNumero);
    poner(1, lblNumero, edNumero);
    edTC = enlazar(new DBNumericEdit, "tc");
    poner(1, etiqueta(QStringLiteral("Tipo de Cambio:")), edTC);
    edFactorME = enlazar(new DBNumericEdit, "FactorME");
    poner(1, etiqueta(QStringLiteral("F. Moneda Ext.:")), edFactorME, boton(QStringLiteral("..."), [this] { factorME(); }));
    poner(1, etiqueta(d.tituloFecha), enlazar(new DBDateEdit, "Fecha"));

    lcProveedor = enlazar(new DBLookupComboBox, "CveProveedor");
    lcProveedor->setListSource(dsProveedores_, QStringLiteral("clave"), QStringLiteral("clave"), QStringLiteral("clave;nombre"));
    btnAltaProveedor = boton(QStringLiteral("+"), [this] {
        DialogoCatalogo alta(QStringLiteral("TAltaRapidaProveedorfrm"), entorno(), this);
        alta.mostrar();
        qProveedores->refresh();
    });
    poner(2, etiqueta(QStringLiteral("Clave Provedor")), lcProveedor, btnAltaProveedor);
    auto *tratado = enlazar(new DBEdit, "Tratado");
    EnMayusculas(tratado);
    poner(2, etiqueta(QStringLiteral("Origen o Tratado")), tratado);
    edFactorInc = enlazar(new DBNumericEdit, "FactorInc");
    poner(2, etiqueta(QStringLiteral("F. Incrementables :")), edFactorInc, boton(QStringLiteral("..."), [this] { factorInc(); }));
    // When the date is left out, no row is taken and the next control moves up, from row 4 to row
    // 3 of this column.
    if (d.fechaEntrada)
        poner(2, etiqueta(QStringLiteral("Fecha de entrada (opcional):")), enlazar(new DBDateEdit, "FechaEntrada"));
    // The third of the fields that only a V1 declaration fills, where the columns are even.
    cbPrograma = enlazar(lista(d.programas, true), "programa");
    lblPrograma = poner(2, etiqueta(QStringLiteral("Reg. Programa")), cbPrograma);
    // These signals also come from the user alone, so the rules are told to read the key from the
    // box. Changes made by loading a record reach them through dataChanged instead.
    for (QComboBox *c : {static_cast<QComboBox *>(cbClavePedimento), static_cast<QComboBox *>(cbRecibe),
                         static_cast<QComboBox *>(cbPrograma)})
        connect(c, &QComboBox::activated, this, [this] { reglasDeClave(true); });

    // The totals, read-only.
    auto *totales = new QGroupBox(QStringLiteral("Totales"), areaEncabezado);
    totales->setToolTip(QStringLiteral("Los Totales son Calculados por el sistema."));
    auto *lt = new QGridLayout(totales);
    lt->setContentsMargins(8, 2, 8, 4);
    lt->setVerticalSpacing(2);
    const struct {
        const char *titulo;
        const char *campo;
    } cifras[] = {{"Dolares:", "totdolares"}, {"Aduana:", "totaduana"},  {"Pesos:", "totpesos"},
                  {"Increment:", "incrementables"}, {"Igi", "igitotal"}, {"Iva", "ivatotal"},
                  {"C.Compen", "cctotal"},     {"Aduana Dll", "vaduanalusd"}};
    // Four caption and value pairs go on each row. Iva, with i = 5, lands on row 1 with its
    // caption in column 2 and its value in column 3.
    int i = 0;
    for (const auto &c : cifras) {
        auto *e = new DBNumericEdit(totales);
        e->setDataSource(DataSource3);
        e->setDataField(QString::fromLatin1(c.campo));
        e->setObjectName(QStringLiteral("tot_") + QString::fromLatin1(c.campo));
        e->setReadOnly(true);
        // Being read-only still lets a box take the focus; this makes the Tab key and clicks pass
        // over the totals.
        e->setFocusPolicy(Qt::NoFocus);
        lt->addWidget(new QLabel(QString::fromLatin1(c.titulo), totales), i / 4, (i % 4) * 2);
        lt->addWidget(e, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    // Each counter already points past its last row, so the largest is the first row free in all
    // three columns: here 5, as the first column holds five controls. The group spans all nine
    // grid columns.
    rejilla->addWidget(totales, qMax(fila[0], qMax(fila[1], fila[2])), 0, 1, 9);
    encabezadoEnGrupos(rejilla, 3, 3);

    // Leaving the broker prefills the number.
    AlPerderFoco(lcPatente, [this] { accion([this] { prellenarNumero(); }); });
}

// Adds a tab after the existing ones, so the order of the calls is the order of the tabs. The tab
// widget owns the page and the page owns the grid. Row 10 takes up the spare height, which keeps
// the rows above it packed at the top, and column 5 takes the spare width.
QGridLayout *EditorImportacion::pagina(const QString &titulo)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setColumnStretch(5, 1);
    g->setRowStretch(10, 1);
    pestanas->addTab(w, titulo);
    return g;
}

// Column numbers count pairs, not grid columns: pair 1 uses grid columns 2 and 3. The layout makes
// the page the owner of both widgets, and the caption is returned for callers that must enable or
// disable it later.
QLabel *EditorImportacion::en(QGridLayout *g, int fila, int col, const QString &titulo, QWidget *control)
{
    auto *l = new QLabel(titulo);
    g->addWidget(l, fila, col * 2);
    g->addWidget(control, fila, col * 2 + 1);
    return l;
}

DBComboBox *EditorImportacion::numero(const char *campo)
{
    auto *c = enlazar(lista({QStringLiteral("0.00")}, true), campo);
    c->setMinimumWidth(130);
    return c;
}

// Sets edFactorIva, btnFactorIva and lblFactorIva, which stay null until a screen calls this. The
// box and its button share one grid cell through a small container, but the key rules act on the
// two widgets and the caption one by one, not on the container.
void EditorImportacion::filaFactorIva(QGridLayout *g, int fila, int col)
{
    edFactorIva = enlazar(new DBNumericEdit, "FactorIva");
    auto *filaIva = new QWidget;
    auto *hIva = new QHBoxLayout(filaIva);
    hIva->setContentsMargins(0, 0, 0, 0);
    hIva->addWidget(edFactorIva);
    auto *botonIva = BotonJunto(QStringLiteral("..."));
    alPulsar(botonIva, [this] { factorIva(); });
    hIva->addWidget(botonIva);
    btnFactorIva = botonIva;
    lblFactorIva = en(g, fila, col, QStringLiteral("Factor Iva"), filaIva);
    // Fires on Enter or when the box loses the focus, and applies the rules again with the key now
    // shown in the header.
    connect(edFactorIva, &QLineEdit::editingFinished, this, [this] { reglasDeClave(true); });
}

void EditorImportacion::paginaRectificaciones()
{
    QGridLayout *rect = pagina(QStringLiteral("Rectificaciones"));
    // The other declarations are many: they are read while their page is in view.
    QWidget *paginaRect = pestanas->widget(pestanas->count() - 1);
    // Does nothing unless this page is the current one and the header table is open, so merely
    // browsing declarations on another tab costs no query.
    auto leerOriginales = [this, paginaRect] {
        if (pestanas->currentWidget() != paginaRect || !Table1->isActive())
            return;
        // With no declaration in the table, the list is read with a null key.
        const QVariant clave = Table1->isEmpty() ? QVariant() : Table1->field(QStringLiteral("Ipedimentokey")).value();
        // The parameter left from the last read tells which declaration the list belongs to.
        // Leaving the tab and coming back on the same declaration finds an equal key and skips the
        // query; another declaration has a different key and is read.
        if (qOriginales->isActive() && qOriginales->param(QStringLiteral("Ipedimentokey")) == clave)
            return;
        qOriginales->close();
        qOriginales->setParam(QStringLiteral("Ipedimentokey"), clave);
        qOriginales->open();
    };
    // Both triggers are needed: this one covers entering the tab, and the listener below covers
    // moving to another declaration while the tab stays in view.
    connect(pestanas, &QTabWidget::currentChanged, this, [this, leerOriginales] { accion(leerOriginales); });
    // Calls that name a field are ignored, so typing in the header does not go through the reread
    // check on each change.
    DataSource1->dataChanged.add([this, leerOriginales](Field *f) {
        if (!f)
            accion(leerOriginales);
    });
    auto *original = enlazar(new DBLookupComboBox, "PedimentoOriginal");
    // What is stored in PedimentoOriginal is the declaration's number, not its Ipedimentokey.
    original->setListSource(dsOriginales_, QStringLiteral("numero_ped"), QStringLiteral("numero_ped"));
    en(rect, 0, 0, QStringLiteral("Pedimento Original:"), original);
    en(rect, 1, 0, QStringLiteral("Descarga:"), enlazar(lista({QStringLiteral("SI"), QStringLiteral("NO")}, false), "Descarga"));
}

void EditorImportacion::paginaObservaciones()
{
    QGridLayout *obs = pagina(QStringLiteral("Observaciones."));
    obs->addWidget(enlazar(new DBMemo, "Observaciones"), 0, 0, 1, 6);
}

void EditorImportacion::paginaAuxiliares(bool pesoTotal)
{
    QGridLayout *aux = pagina(QStringLiteral("Datos Auxiliares"));
    // Counts the rows so that leaving out the total weight leaves no gap: FME goes on row 3 with
    // it and on row 2 without it.
    int f = 0;
    en(aux, f++, 0, QStringLiteral("Lote:"), enlazar(new DBEdit, "Lote"));
    auto *almacen = enlazar(new DBLookupComboBox, "almacenkey");
    // The header stores almacenkey, while the user sees the almacen column and, in the list, its
    // description.
    almacen->setListSource(dsAlmacen_, QStringLiteral("almacenkey"), QStringLiteral("almacen"),
                           QStringLiteral("almacen;descripcion"));
    en(aux, f++, 0, QStringLiteral("Division/Almacen:"), almacen);
    if (pesoTotal)
        en(aux, f++, 0, QStringLiteral("Peso Total:"), enlazar(new DBNumericEdit, "PesoTotalBruto"));
    auto *fme = enlazar(new DBNumericEdit, "FactorME");
    // This box edits the same FactorME field as the one in the header, so it gets an object name
    // of its own to tell the two apart.
    fme->setObjectName(QStringLiteral("FME"));
    en(aux, f++, 0, QStringLiteral("FME:"), fme);
}

void EditorImportacion::paginaIncrementables()
{
    QGridLayout *inc = pagina(QStringLiteral("Incrementables"));
    en(inc, 0, 0, QStringLiteral("Fletes"), enlazar(new DBNumericEdit, "Fletes"));
    en(inc, 1, 0, QStringLiteral("Seguros"), enlazar(new DBNumericEdit, "Seguros"));
    en(inc, 2, 0, QStringLiteral("Embalajes"), enlazar(new DBNumericEdit, "Embalajes"));
    en(inc, 3, 0, QStringLiteral("Otros"), enlazar(new DBNumericEdit, "Otrosincrementables"));
}

// Defaults of a new header. A Factorinc of 1 already meets the 1-or-more test in
// EditorEntradas::valoresPartida, so new lines take the header's factor and not the remembered one
// until it is lowered or cleared. A FactorIva of 0 gives them a Tasaiva of 0. The fields checked
// in the constructor, such as tc and Fecha, get no value here.
void EditorImportacion::valoresEncabezado(Dataset &ds)
{
    ds.field(QStringLiteral("igipagado")).setValue(false);
    ds.field(QStringLiteral("Porcentaje")).setValue(100);
    ds.field(QStringLiteral("FactorME")).setValue(1);
    ds.field(QStringLiteral("Factorinc")).setValue(1);
    ds.field(QStringLiteral("FactorIva")).setValue(0);
    ds.field(QStringLiteral("Almacenkey")).setValue(0);
    ds.field(QStringLiteral("TipoOper")).setValue(tipoOper_);
}

QWidget *EditorImportacion::primerControl()
{
    return cbTipoOper;
}

void EditorImportacion::alMostrar()
{
    // Closing and opening again runs the queries anew, so rows added or changed elsewhere since
    // the last opening show up. qOriginales is left out because its tab reads it on demand.
    for (Dataset *d : {qAlmacen, qAgentes, qProveedores}) {
        d->close();
        d->open();
    }
    // The tabs come from the derived screen, and one that added none has no page to select.
    if (pestanas->count() > 0)
        pestanas->setCurrentIndex(0);
}

// Enables the controls that go with the declaration key. V1 opens the received-from and percentage
// boxes, A1 opens the VAT factor, and any other key, or an empty one, disables both groups. The
// comparison ignores outer blanks and case, so " v1 " counts as V1.
void EditorImportacion::reglasDeClave(bool porElUsuario)
{
    if (!Table1->isActive())
        return;
    // After a pick by the user the visible text of the box decides; after a record change the
    // stored field does.
    const QString clave = porElUsuario ? cbClavePedimento->currentText().trimmed()
                                       : Table1->field(QStringLiteral("Cve_pedimento")).asString().trimmed();
    const bool v1 = clave.compare(QLatin1String("V1"), Qt::CaseInsensitive) == 0;
    const bool a1 = clave.compare(QLatin1String("A1"), Qt::CaseInsensitive) == 0;
    // The fields stay where they are, so the next click lands where the user aims; those the
    // key leaves out are disabled.
    for (QWidget *w : {static_cast<QWidget *>(cbRecibe), static_cast<QWidget *>(lblRecibe),
                       static_cast<QWidget *>(cbPorcentaje), static_cast<QWidget *>(lblPorcentaje)})
        Aplica(w, v1);
    for (QWidget *w : {static_cast<QWidget *>(lblFactorIva), static_cast<QWidget *>(edFactorIva), btnFactorIva})
        Aplica(w, a1);
    // Only calls made for the user touch the program box, so a record change leaves it in the
    // state it had.
    if (porElUsuario) {
        Aplica(cbPrograma, v1);
        Aplica(lblPrograma, v1);
    }
}

void EditorImportacion::prellenarNumero()
{
    iniciarNumero(QStringLiteral("Patente"));
}

void EditorImportacion::factorME()
{
    factorMonedaExtranjera();
}

void EditorImportacion::factorInc()
{
    TfrmFactores f(this);
    f.Label1->setText(QStringLiteral("Valor Total Aduana:"));
    f.Label2->setText(QStringLiteral("Valor Total Comercial:"));
    // Writes only when the calculator returns 1 and there is a header to receive the factor. A new
    // header not yet saved passes through isEditing even if the table has no rows, while an empty
    // table that is not being edited is left alone.
    if (MostrarModal(&f) == 1 && (Table1->isEditing() || !Table1->isEmpty())) {
        // Puts the header in edit mode before the field is set; the factor is then saved or
        // dropped with the rest of that edit.
        Table1->edit();
        Table1->field(QStringLiteral("FactorInc")).setValue(QVariant::fromValue(f.factor()));
    }
}

// Works like factorInc but with other captions and another target. The factor stored here becomes
// the Tasaiva of lines added afterwards, through EditorEntradas::valoresPartida; this method
// itself writes only to the header.
void EditorImportacion::factorIva()
{
    TfrmFactores f(this);
    f.Label1->setText(QStringLiteral("Valor Total Iva:"));
    f.Label2->setText(QStringLiteral("Valor Total Aduana:"));
    if (MostrarModal(&f) == 1 && (Table1->isEditing() || !Table1->isEmpty())) {
        Table1->edit();
        Table1->field(QStringLiteral("FactorIva")).setValue(QVariant::fromValue(f.factor()));
    }
}

// Hands the report its data as Qt properties set by name, so the names here must match those the
// report reads.
void EditorImportacion::imprimirDescargos()
{
    DialogoCatalogo historia(QStringLiteral("TqrHistoriaDescargas2"), entorno(), this);
    // When the catalog yields no widget for this name, nothing is shown.
    if (QWidget *w = historia.widget()) {
        // The query text and the number have to be in place before mostrar, which puts the report
        // on screen. The text goes over with its :Numero_ped parameter still unfilled, and the
        // number travels separately.
        w->setProperty("Select", texto(QStringLiteral("Query2")));
        w->setProperty("Numero_ped", Table1->field(QStringLiteral("Numero_ped")).asString());
        historia.mostrar();
    }
}

} // namespace wexa
