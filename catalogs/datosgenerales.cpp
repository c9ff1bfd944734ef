/*
 * Edits the company's general data and, in a grid below, its industrial plants and warehouses.
 * Table1 feeds the blocks of fields and MSQuery1 the grid, each with its own insert, update and
 * delete statements. Three field lists give the blocks their control, caption and size limit. The
 * constructor prepares the queries, builds the controls and their empty grids, opens the data and
 * arranges the blocks. From then on resizes go through organizar(), which gets the positions from
 * DisponerDatosGenerales and refills the grids only when the arrangement has changed.
 */
#include "catalogs/datosgenerales.h"

#include "app/data/error.h"
#include "app/look/wexazoom.h"
#include "app/forms/consultas.h"
#include "app/forms/eventos.h"
#include "app/forms/forma.h"
#include "app/forms/formacatalogo.h"

#include <QEvent>
#include <QHeaderView>

#include <algorithm>

using wexa::catalogos::alEvento;
using wexa::catalogos::Declaracion;
using wexa::catalogos::Texto;

// prepararDatos() looks these texts up by dataset name plus .insert, .modify or .delete. The
// inserts end in returning, which hands back the key the database assigned, and the :old_
// parameters pick the row to change or delete. Where a column is cast, its varchar length equals
// the size in the field lists below (denominacion is 100 in both), so the two change together. The
// column sector has no block: it is read and written without being shown.
const wexa::TextosPantalla TfrmdatosGenerales::Sql{Declaracion(
    "datosGenerales", "TfrmdatosGenerales", "1 Datos Generales del Contribuyente", "", __FILE__,
    {Texto("Table1",
           // The char(n) columns without their padding, each as long as its column.
           "select dgkey, rtrim(denominacion)::varchar(100) as denominacion, rtrim(rfc)::varchar(30) as rfc, actividad,"
           " rtrim(registropitex)::varchar(15) as registropitex, rtrim(registromaquila)::varchar(15) as registromaquila,"
           " rtrim(registroaltex)::varchar(15) as registroaltex, rtrim(registroecex)::varchar(15) as registroecex,"
           " rtrim(registrorecime)::varchar(15) as registrorecime, rtrim(registroprosec)::varchar(15) as registroprosec,"
           " rtrim(registroimmex)::varchar(15) as registroimmex, oficiocertificacion, fechavigencia,"
           " rtrim(callenumero)::varchar(100) as callenumero, callenumerointerior,"
           " rtrim(codigopostal)::varchar(10) as codigopostal, rtrim(colonia)::varchar(50) as colonia, localidad,"
           " municipio, rtrim(entidad)::varchar(50) as entidad, pais, rtrim(telefono)::varchar(25) as telefono,"
           " rtrim(fax)::varchar(25) as fax, rtrim(correo)::varchar(32) as correo, rtrim(sector)::varchar(2) as sector"
           " from datosgenerales order by dgkey"),
     Texto("Table1.insert",
           "insert into datosgenerales (denominacion, rfc, actividad, registropitex, registromaquila, registroaltex,"
           " registroecex, registrorecime, registroprosec, registroimmex, oficiocertificacion, fechavigencia,"
           " callenumero, callenumerointerior, codigopostal, colonia, localidad, municipio, entidad, pais, telefono,"
           " fax, correo, sector) values (:denominacion, :rfc, :actividad, :registropitex, :registromaquila,"
           " :registroaltex, :registroecex, :registrorecime, :registroprosec, :registroimmex, :oficiocertificacion,"
           " :fechavigencia, :callenumero, :callenumerointerior, :codigopostal, :colonia, :localidad, :municipio,"
           " :entidad, :pais, :telefono, :fax, :correo, :sector) returning dgkey"),
     // Only the columns the screen shows: the others (VUCEM database, service address...) stay.
     Texto("Table1.modify",
           "update datosgenerales set denominacion = :denominacion, rfc = :rfc, actividad = :actividad,"
           " registropitex = :registropitex, registromaquila = :registromaquila, registroaltex = :registroaltex,"
           " registroecex = :registroecex, registrorecime = :registrorecime, registroprosec = :registroprosec,"
           " registroimmex = :registroimmex, oficiocertificacion = :oficiocertificacion, fechavigencia = :fechavigencia,"
           " callenumero = :callenumero, callenumerointerior = :callenumerointerior, codigopostal = :codigopostal,"
           " colonia = :colonia, localidad = :localidad, municipio = :municipio, entidad = :entidad, pais = :pais,"
           " telefono = :telefono, fax = :fax, correo = :correo, sector = :sector where dgkey = :old_dgkey"),
     Texto("Table1.delete", "delete from datosgenerales where dgkey = :old_dgkey"),
     Texto("MSQuery1", "select * from plantaindustrialbodega order by plantaindustrialbodegakey"),
     Texto("MSQuery1.insert",
           "insert into plantaindustrialbodega (nombre, calle, numero, codigopostal, colonia, entidadfederativa,"
           " numerointerior) values (:nombre, :calle, :numero, :codigopostal, :colonia, :entidadfederativa,"
           " :numerointerior) returning plantaindustrialbodegakey"),
     Texto("MSQuery1.modify",
           "update plantaindustrialbodega set nombre = :nombre, calle = :calle, numero = :numero,"
           " codigopostal = :codigopostal, colonia = :colonia, entidadfederativa = :entidadfederativa,"
           " numerointerior = :numerointerior where plantaindustrialbodegakey = :old_plantaindustrialbodegakey"),
     Texto("MSQuery1.delete",
           "delete from plantaindustrialbodega where plantaindustrialbodegakey = :old_plantaindustrialbodegakey")})};

namespace wexa::catalogos {

namespace {

// The blocks in the order of each group, with their captions and the characters each takes
// (the column's size).
struct Campo {
    // Also the key of the block's position and of its controls, so a name may appear only once
    // across the three lists.
    const char *campo;
    const char *titulo;
    int tamano;   // 0: a date
};

const Campo CamposSuperiores[] = {
    {"denominacion", "Denominacion o Razon Social:", 100},
    {"rfc", "RFC o CURP:", 30},
    {"actividad", "Actividad Preponderante", 100},
};

// DisponerDatosGenerales places these by name, once for the narrow form and once for the wide one.
// A new entry needs a line in both, or ponerBloques() gets a default-built position for it.
const Campo CamposDireccion[] = {
    {"callenumero", "Calle y número ext.", 100}, {"callenumerointerior", "Número interior", 50},
    {"codigopostal", "Código postal", 10},       {"colonia", "Colonia", 50},
    {"localidad", "Localidad", 50},              {"municipio", "Municipio", 50},
    {"entidad", "Entidad", 50},                  {"pais", "País", 50},
    {"telefono", "Telefono", 25},                {"fax", "Fax", 25},
    {"correo", "Correo Electronico", 32},
};

// Placed by their order in the list, not by name. The row count in DisponerDatosGenerales has the
// number nine built in, so adding or removing an entry means changing that formula too.
const Campo CamposRegistros[] = {
    {"registropitex", "Registro Pitex", 15},   {"registromaquila", "Registro Maquila", 15},
    {"registroaltex", "Registro ALTEX", 15},   {"registroecex", "Registro Ecex", 15},
    {"registrorecime", "Registro Recime", 15}, {"registroprosec", "Registro PROSEC", 15},
    {"registroimmex", "Registro IMMEX", 15},   {"oficiocertificacion", "Oficio certificacion", 50},
    {"fechavigencia", "Fecha Inicio Vigencia", 0},
};

// A block as a field of the form: a date box, or a box of as many characters as its column.
template <size_t N>
QList<wexa::formas::Campo> CamposForma(const Campo (&campos)[N])
{
    // Taking the array by reference keeps its length in the type, so lists of 3, 11 and 9 entries
    // need no separate count. Captions are read as UTF-8 because some have accents, as "País"
    // does.
    QList<wexa::formas::Campo> r;
    for (const Campo &c : campos)
        r.append({.columna = QString::fromLatin1(c.campo), .titulo = QString::fromUtf8(c.titulo),
                  .control = c.tamano ? wexa::formas::Control::Texto : wexa::formas::Control::Fecha, .largo = c.tamano});
    return r;
}

// The field names of a group, in its order.
template <size_t N>
QStringList Nombres(const Campo (&campos)[N])
{
    QStringList r;
    for (const Campo &c : campos)
        r << QString::fromLatin1(c.campo);
    return r;
}

// n pixels at 96 dpi and 100 %, multiplied before dividing and rounded half away from zero.
struct Escala {
    int ppi, zoom;
    int operator()(int n) const
    {
        // The divisor 9600 is 96 dpi times 100 %, and 4800 is half of it. For 4 pixels at 120 dpi
        // and 110 % the product is 52800, exactly 5.5 pixels; adding 4800 gives 57600, and the
        // division returns 6. The wider type keeps large products from overflowing int.
        const long long p = static_cast<long long>(n) * ppi * zoom;
        return static_cast<int>(p >= 0 ? (p + 4800) / 9600 : -((-p + 4800) / 9600));
    }
};

} // namespace

// Works from numbers alone and touches no widget. The three groups share one map of blocks, but
// rows and columns count from 0 within each group, so denominacion and callenumero both sit at row
// 0, column 0.
DisposicionDatosGenerales DisponerDatosGenerales(int anchoCliente, int ppi, int zoom)
{
    const Escala S{ppi, zoom};
    DisposicionDatosGenerales d;
    const int M = S(12), G = S(12);
    d.margen = M;
    d.separacion = G;
    d.separacionEtiqueta = S(4);
    d.anchoGuardar = S(200);
    d.minimo = S(400);
    d.maximo = S(1040);
    // The lower limit is applied last, so a very narrow viewport still gets the minimum. At 96 dpi
    // and 100 %, a viewport of 1000 gives 1000 - 24 - 18 = 958, one of 300 gives 400, and one of
    // 2000 gives 1040.
    const int W = std::max(std::min(anchoCliente - 2 * M - S(18), d.maximo), d.minimo);
    d.ancho = W;
    auto poner = [&d](const char *campo, int fila, int columna, int ocupa = 1) {
        d.bloques.insert(QString::fromLatin1(campo), {fila, columna, ocupa});
    };

    poner("denominacion", 0, 0, 3);
    poner("rfc", 1, 0);
    poner("actividad", 1, 1, 2);

    // At 96 dpi and 100 %, a viewport of 761 leaves 719 and takes the narrow form, while 762
    // leaves 720 and takes the wide one. The registrations count their columns separately, so at
    // 719 the address has two columns and they have three.
    d.estrecha = W < S(720);
    d.columnasDireccion = d.estrecha ? 2 : 4;
    if (d.estrecha) {
        poner("callenumero", 0, 0, 2);
        poner("callenumerointerior", 1, 0);
        poner("codigopostal", 1, 1);
        poner("colonia", 2, 0, 2);
        poner("localidad", 3, 0);
        poner("municipio", 3, 1);
        poner("entidad", 4, 0);
        poner("pais", 4, 1);
        poner("telefono", 5, 0);
        poner("fax", 5, 1);
        poner("correo", 6, 0, 2);
    } else {
        poner("callenumero", 0, 0, 2);
        poner("callenumerointerior", 0, 2);
        poner("codigopostal", 0, 3);
        poner("colonia", 1, 0, 2);
        poner("localidad", 1, 2);
        poner("municipio", 1, 3);
        poner("entidad", 2, 0);
        poner("pais", 2, 1);
        poner("telefono", 2, 2);
        poner("fax", 2, 3);
        poner("correo", 3, 0, 4);
    }

    // Takes off the group's margins and adds one gap, because n columns have only n - 1 gaps
    // between them. A width of 958 gives 946 / 192 = 4 columns, 720 gives 708 / 192 = 3, and 400
    // gives 388 / 192 = 2.
    const int columnas = std::clamp((W + G - 2 * M) / (S(180) + G), 2, 4);
    d.columnasRegistros = columnas;
    // Nine entries divided by the columns, rounded up: 12 / 4 = 3 rows, 11 / 3 = 3 rows, 10 / 2 =
    // 5 rows.
    d.filasRegistros = (columnas + 8) / columnas;
    int i = 0;
    for (const Campo &c : CamposRegistros) {
        // Fills each row from left to right. The ninth entry, i = 8, lands at row 2, column 0 with
        // four columns and at row 2, column 2 with three.
        poner(c.campo, i / columnas, i % columnas);
        ++i;
    }
    return d;
}

} // namespace wexa::catalogos

using wexa::catalogos::Campo;
using wexa::catalogos::CamposForma;
using wexa::catalogos::CamposDireccion;
using wexa::catalogos::CamposRegistros;
using wexa::catalogos::CamposSuperiores;
using wexa::catalogos::Nombres;

TfrmdatosGenerales::TfrmdatosGenerales(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), Table1(&conexion()), MSQuery1(&conexion()), DataSource1(&Table1), DataSource2(&MSQuery1)
{
    setObjectName(QStringLiteral("frmdatosGenerales"));
    setWindowTitle(QStringLiteral("Datos Generales"));
    resize(1000, 700);
    // The statements, the date format and the beforePost handler are set before any control is
    // bound and before the tables are opened.
    prepararDatos();

    using namespace wexa::formas;
    Forma forma(*this, {.fuente = &DataSource1});
    forma.construir(contenido(), Pila{.piezas = {
        Fila{.piezas = {Etiqueta{.nombre = "cxImage1", .guardar = &cxImage1, .tamano = {48, 48}},
                        Etiqueta{.texto = "A. Catalogos\n1 Datos Generales del Contribuyente", .nombre = "Label1",
                                 .guardar = &Label1, .letra = Letra::Titulo, .estirar = 1}}},
        // The blocks are arranged in their grids by organizar(), for the width of the box.
        Desplazable{.nombre = "ScrollBox1", .guardar = &ScrollBox1, .piezas = {
            Libre{.nombre = "Lienzo", .guardar = &lienzo_, .piezas = {
                Filas{.campos = CamposForma(CamposSuperiores)},
                Grupo{.titulo = "Dirección", .campos = CamposForma(CamposDireccion), .nombre = "GrupoDireccion",
                      .guardar = &GrupoDireccion},
                Grupo{.titulo = "Registros y certificación", .campos = CamposForma(CamposRegistros),
                      .nombre = "GrupoRegistros", .guardar = &GrupoRegistros},
                Boton{.texto = "Guardar los cambios", .nombre = "cxButton1", .guardar = &cxButton1,
                      .alPulsar = [this] { guardarCambios(); }}}}},
            .estirar = 3},
        Etiqueta{.texto = "Plantas industriales y bodegas"},
        Navegador{.nombre = "cxDBNavigator1", .guardar = &cxDBNavigator1, .fuente = &DataSource2, .alinear = Qt::AlignLeft},
        Rejilla{.nombre = "cxGrid1", .guardar = &cxGrid1, .fuente = &DataSource2,
                .columnas = {{.field = "nombre", .caption = "Nombre"}, {.field = "calle", .caption = "Calle"},
                             {.field = "numero", .caption = "Numero exterior"},
                             {.field = "numerointerior", .caption = "Numero interior"},
                             {.field = "codigopostal", .caption = "Codigo postal"},
                             {.field = "colonia", .caption = "Colonia"},
                             {.field = "entidadfederativa", .caption = "Entidad federativa"}},
                .estirar = 2}}});
    // Keeps each label with its box, since ponerBloques() has to move the two together whenever
    // the arrangement changes.
    for (const Hecho &h : forma.hechos()) {
        controles_.push_back({h.columna, h.etiqueta, h.control});
        ediciones_.insert(h.columna, h.control);
    }
    // The cast gives null unless the control is a DBDateEdit, and organizar() does nothing while
    // this is null. Giving fechavigencia a size other than 0 would make it a text box and leave
    // the blocks unarranged.
    fechaVigencia = qobject_cast<wexa::DBDateEdit *>(edicion(QStringLiteral("fechavigencia")));
    // Needs the canvas, the groups and the button that construir() has just stored through the
    // guardar pointers.
    construirRejillas();
    cxButton1->setEnabled(false);
    // Subscribed before Table1 is opened, so that the row appended to an empty table already
    // enables the button.
    enlaces_.push_back(DataSource1.stateChanged.subscribe(
        [this](wexa::DatasetState) { cxButton1->setEnabled(Table1.isEditing()); }));
    // The viewport can change width while the form does not, for example when a vertical scroll
    // bar appears, so its own resizes are watched as well.
    ScrollBox1->viewport()->installEventFilter(this);
    cxGrid1->tableView()->verticalHeader()->setVisible(true);
    cxGrid1->setGroupByBoxVisible(true);

    accion([this] {
        Table1.open();
        MSQuery1.open();
        // An empty table takes the company's row as the user types it.
        if (Table1.isEmpty()) {
            Table1.append();
            edicion(QStringLiteral("denominacion"))->setFocus();
        }
        wexa::catalogos::AjustarColumnas(cxGrid1);
    });
    organizar();
}

// The grids of the three groups, one under the other, and the save button at their right.
void TfrmdatosGenerales::construirRejillas()
{
    columna_ = new QVBoxLayout(lienzo_);
    // Created without a parent because addLayout() hands it to columna_; the other two grids are
    // installed directly on their group boxes. All three stay empty until organizar() fills them.
    rejillaSuperior_ = new QGridLayout;
    columna_->addLayout(rejillaSuperior_);
    columna_->addWidget(GrupoDireccion);
    rejillaDireccion_ = new QGridLayout(GrupoDireccion);
    columna_->addWidget(GrupoRegistros);
    rejillaRegistros_ = new QGridLayout(GrupoRegistros);
    columna_->addWidget(cxButton1, 0, Qt::AlignRight);
    columna_->addStretch(1);
}

// Saves the company's row only; the plants belong to MSQuery1 and are not posted here. Without an
// edit in progress it does nothing, and an error thrown by the beforePost handler is not caught
// here.
void TfrmdatosGenerales::guardarCambios()
{
    if (Table1.isEditing())
        Table1.post();
}

void TfrmdatosGenerales::prepararDatos()
{
    Table1.setSql(Sql["Table1"]);
    Table1.setUpdateStatements({Sql["Table1.insert"], Sql["Table1.modify"], Sql["Table1.delete"], {}});
    Table1.defineField(QStringLiteral("fechavigencia")).setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    alEvento(Table1.beforePost, [](wexa::Dataset &ds) {
        // Texts longer than their column keep their first characters.
        const auto recortar = [&ds](const Campo &c) {
            wexa::Field &f = ds.field(QString::fromLatin1(c.campo));
            // Size 0 marks the date, which is left alone, and a null stays null. A registropitex
            // of 17 characters keeps its first 15.
            if (c.tamano > 0 && !f.isNull() && f.asString().size() > c.tamano)
                f.setValue(f.asString().left(c.tamano));
        };
        for (const Campo &c : CamposSuperiores)
            recortar(c);
        for (const Campo &c : CamposDireccion)
            recortar(c);
        for (const Campo &c : CamposRegistros)
            recortar(c);
        // Spaces alone count as missing. The check follows the cut, so a value with 15 leading
        // spaces before its text is already blank here and is refused.
        if (ds.field(QStringLiteral("registroimmex")).asString().trimmed().isEmpty())
            throw wexa::Error(QStringLiteral("Falta registro immex"));
    });

    MSQuery1.setSql(Sql["MSQuery1"]);
    MSQuery1.setUpdateStatements({Sql["MSQuery1.insert"], Sql["MSQuery1.modify"], Sql["MSQuery1.delete"], {}});
}

void TfrmdatosGenerales::resizeEvent(QResizeEvent *event)
{
    Pantalla::resizeEvent(event);
    organizar();
}

bool TfrmdatosGenerales::eventFilter(QObject *objeto, QEvent *evento)
{
    // Only watches the event: it goes on to the base class whether or not the blocks were
    // arranged.
    if (objeto == ScrollBox1->viewport() && evento->type() == QEvent::Resize)
        organizar();
    return Pantalla::eventFilter(objeto, evento);
}

void TfrmdatosGenerales::organizar()
{
    // Resize events can arrive while the constructor is still building, before these controls
    // exist. The flag stops a second entry, because changing the canvas and its grids below can
    // resize the viewport and bring eventFilter() back here.
    if (organizando_ || !ScrollBox1 || !cxButton1 || !fechaVigencia)
        return;
    organizando_ = true;
    int zoom = 100;
    // Only a direct child of the form counts; without one the zoom stays at 100 %.
    if (const auto *estado = findChild<TEstadoZoom *>(QStringLiteral("WexaEstadoZoom"), Qt::FindDirectChildrenOnly))
        zoom = estado->Porcentaje;
    const int ppi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    const auto d = wexa::catalogos::DisponerDatosGenerales(ScrollBox1->viewport()->width(), ppi, zoom);
    // The comparison needs the old arrangement, so it comes before the assignment. The assignment
    // in turn comes before ponerBloques(), which reads its positions and gaps from disposicion_.
    const bool otraForma = !d.mismaForma(disposicion_);
    disposicion_ = d;
    if (otraForma) {
        const int M = d.margen;
        // The limits hold for the blocks, so the canvas adds its two margins: 424 to 1064 pixels
        // at 96 dpi and 100 %.
        lienzo_->setMinimumWidth(d.minimo + 2 * M);
        lienzo_->setMaximumWidth(d.maximo + 2 * M);
        columna_->setContentsMargins(M, M, M, M);
        columna_->setSpacing(d.separacion + d.separacionEtiqueta);
        for (QGridLayout *g : {rejillaDireccion_, rejillaRegistros_})
            g->setContentsMargins(M, d.separacionEtiqueta, M, M);
        rejillaSuperior_->setContentsMargins(0, 0, 0, 0);
        ponerBloques(rejillaSuperior_, Nombres(CamposSuperiores), 3);
        ponerBloques(rejillaDireccion_, Nombres(CamposDireccion), d.columnasDireccion);
        ponerBloques(rejillaRegistros_, Nombres(CamposRegistros), d.columnasRegistros);
        cxButton1->setMinimumWidth(d.anchoGuardar);
    }
    organizando_ = false;
}

// Each block's label over its box in the block's cell; an empty row of the blocks' gap between
// rows of blocks, the columns of even width.
void TfrmdatosGenerales::ponerBloques(QGridLayout *rejilla, const QStringList &campos, int columnas)
{
    const auto &d = disposicion_;
    // Deleting a layout item removes the placement and not the widget, so the labels and boxes
    // survive and are added again below. Old spacers go away with their items.
    while (QLayoutItem *item = rejilla->takeAt(0))
        delete item;
    rejilla->setHorizontalSpacing(d.separacion);
    rejilla->setVerticalSpacing(d.separacionEtiqueta);
    int filas = 0;
    for (const Control &c : controles_) {
        if (!campos.contains(c.campo))
            continue;
        const wexa::catalogos::BloqueCampo b = d.bloques.value(c.campo);
        // Each row of blocks takes three grid rows: label, box and gap. A block in row 2 has its
        // label in grid row 6 and its box in 7, and row 8 is the gap if another row follows.
        rejilla->addWidget(c.etiqueta, 3 * b.fila, b.columna, 1, b.ocupa);
        rejilla->addWidget(c.edicion, 3 * b.fila + 1, b.columna, 1, b.ocupa);
        filas = std::max(filas, b.fila + 1);
    }
    // The grid's own spacing falls on both sides of the empty row, so it is taken off twice. With
    // a gap of 12 and a label spacing of 4 the spacer is 4 high, and 4 + 4 + 4 makes the 12
    // wanted.
    const int hueco = std::max(0, d.separacion - 2 * d.separacionEtiqueta);
    for (int f = 0; f + 1 < filas; ++f)
        rejilla->addItem(new QSpacerItem(0, hueco, QSizePolicy::Minimum, QSizePolicy::Fixed), 3 * f + 2, 0);
    // Runs over four columns, the most a group can have, to clear the stretch left by a wider
    // arrangement. Going from four to two, columns 2 and 3 return to 0 and take no share of the
    // width.
    for (int c = 0; c < 4; ++c)
        rejilla->setColumnStretch(c, c < columnas ? 1 : 0);
}
