/*
 * Builds the import declaration screen on top of EditorImportacion, with its searches, tabs,
 * reports and a second grid for dismantling rows. The constructor sets up the datasets, builds the
 * tabs, declares searches and columns, fills two in-memory caches and then opens the data. Those
 * caches let calcularTipoMaterial give each line a material type without a query per row, and
 * tipoDeMaterial serves both that display and the value saved with the line. The buttons pass
 * values of the current header in Table1 to dialogs and printouts. Checking "Desensamble" swaps
 * the lines grid for the dismantling grid.
 */
#include "incoming/frmimportacion.h"

#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/look/presentation.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/widgets/messages.h"
#include "app/forms/catalogos.h"
#include "incoming/detailimport.h"
#include "app/forms/frmfactores.h"
#include "incoming/frmverglosa.h"
#include "incoming/hojacalculo.h"
#include "app/forms/vigia.h"
#include "app/printing/engine.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

namespace wexa {

namespace {

// The header select of the screen, shared by the period and the search texts.
QString encabezados(const char *condicion)
{
    // The lateral join is a left join on true, so a declaration without lines still appears, with
    // null totals. The condition is pasted into the text as it is, so it must be fixed SQL from
    // this file; user input enters through parameters such as :texto. Conditions refer to the
    // header by its alias i.
    return QStringLiteral("select i.*, dbo.existeinp(i.numero_ped) as cargam, t.totaduana as totaladuana,"
                          " t.totdolares as totaldll"
                          " from importaciones i"
                          " left join lateral (select sum(p.val_aduanal) as totaduana, sum(p.val_dolares) as totdolares"
                          " from partidas p where p.importacionlink = i.ipedimentokey) t on true"
                          " where ")
        + QString::fromLatin1(condicion) + QStringLiteral(" order by i.fecha desc");
}

// Builds a condition that finds headers through one column of their lines. Using "in" rather than
// a join returns a header once even when several of its lines match. The column name replaces %1
// directly in the SQL, so it must be a fixed name, never user text.
QString conPartida(const char *columna)
{
    return QStringLiteral("i.tipooper = 'Importacion' and i.ipedimentokey in (select p.importacionlink from partidas p"
                          " where p.%1::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto))")
        .arg(QString::fromLatin1(columna));
}

// Split on single spaces, so the text needs exactly one between codes; a double space would add an
// empty entry to the list.
const QStringList ClavesPedimento = QStringLiteral(
    "A1 A2 A6 A7 A8 A9 AA AJ BA BH BM BO D1 E1 G1 G8 GC H1 H2 H3 H4 H5 H6 H7 H8 I1 IN K1 M3 M4 M5 T1 V1 V2 V5 V7 J4")
                                        .split(QLatin1Char(' '));

} // namespace

// The Pedimento search also looks in rectificacionimport and returns the import that a matching
// rectification belongs to; union drops keys found both ways. In Totales, lines whose pident is BA
// or EB are left out of totpesos, while a null pident becomes '-' and counts. With values 100
// (null) and 40 (BA) and a customs total of 160, totpesos is 100 and incrementables 60. The
// temporary buffers behind constData live until encabezados has copied them, because the call sits
// in the same expression.
const TextosPantalla TfrmImportacion::Sql{{
    .unidad = QStringLiteral("frmImportacion"),
    .clase = QStringLiteral("TfrmImportacion"),
    .titulo = QStringLiteral("Importacion"),
    .base = QStringLiteral("EditorImportacion"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // The months that have declarations, newest first: one index look-up per month.
        {QStringLiteral("qFiltros"),
         QStringLiteral("with recursive m(mes) as ("
                        " select date_trunc('month', max(fecha)) from importaciones where tipooper = 'Importacion'"
                        " union all"
                        " select (select date_trunc('month', max(x.fecha)) from importaciones x"
                        " where x.tipooper = 'Importacion' and x.fecha < m.mes)"
                        " from m where m.mes is not null)"
                        " select extract(year from mes)::integer as yy, extract(month from mes)::integer as mm"
                        " from m where mes is not null order by yy desc, mm desc")},
        {QStringLiteral("Table1"), encabezados("i.tipooper = 'Importacion' and i.fecha >= :desde and i.fecha < :hasta")},
        {QStringLiteral("Table1.Pedimento"),
         encabezados("i.ipedimentokey in (select x.ipedimentokey from importaciones x where x.tipooper = 'Importacion'"
                     " and x.numero_ped::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)"
                     " union select r.ipedimentolink from rectificacionimport r"
                     " where r.pedimento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto))")},
        {QStringLiteral("Table1.Factura"), encabezados(conPartida("factura").toLatin1().constData())},
        {QStringLiteral("Table1.Descripcion"), encabezados(conPartida("descripcion").toLatin1().constData())},
        {QStringLiteral("Table1.Fraccion"), encabezados(conPartida("fraccion").toLatin1().constData())},
        {QStringLiteral("tblDialog"),
         QStringLiteral("select * from partidas where importacionlink = :Ipedimentokey order by factura, clave, partidakey")},
        {QStringLiteral("Totales"),
         QStringLiteral("select sum(val_aduanal) as totaduana,"
                        " coalesce(sum(val_comercial::numeric) filter (where coalesce(pident, '-') not in ('BA', 'EB')), 0) as totpesos,"
                        " sum(val_dolares) as totdolares,"
                        " sum(val_aduanal) - coalesce(sum(val_comercial::numeric) filter (where coalesce(pident, '-') not in ('BA', 'EB')), 0)"
                        " as incrementables,"
                        " sum(montoigi::numeric) as igitotal, sum(montoiva::numeric) as ivatotal,"
                        " sum(montoccompen::numeric) as cctotal,"
                        " sum(val_aduanal) / nullif(:tc::numeric, 0) as vaduanalusd"
                        " from partidas where importacionlink = :Ipedimentokey group by importacionlink")},
        {QStringLiteral("qOriginales"),
         QStringLiteral("select distinct numero_ped from importaciones where tipooper = 'Importacion'"
                        " and ipedimentokey <> :Ipedimentokey order by numero_ped desc")},
        {QStringLiteral("FDiasPorCategoria"), QStringLiteral("select categoria, dias_validos from dbo.categorias")},
        {QStringLiteral("FTipoPorMaterial"), QStringLiteral("select clave, tipomaterial from dbo.material")},
        {QStringLiteral("qCategorias"), QStringLiteral("select categoria, dias_validos from categorias where categoria = :categoria")},
        {QStringLiteral("qMaterialtipo"), QStringLiteral("select tipomaterial from material where clave = :clave")},
        {QStringLiteral("qDesensamble"), QStringLiteral("select * from desensamble where importacionlink = :Ipedimentokey order by partida, desensamblekey")},
        {QStringLiteral("qMaterialdesensamble"), QStringLiteral("select * from material order by clave")},
        {QStringLiteral("qMaterialesDatos"), QStringLiteral("select * from material where clave = :clave")},
        {QStringLiteral("ESTRUCTURAS1A1"), QStringLiteral("select dbo.estructuras1a1()")},
    }}};

// The first group names the Sql or base texts for deleting a document and a line; ClavesPedimento
// supplies the declaration codes. The body then works in dependency order: dismantling datasets
// before the tabs that show them, the calculated field before its handler, and the caches before
// abrir.
TfrmImportacion::TfrmImportacion(const EntornoPantalla &entorno, QWidget *owner)
    : EditorImportacion(entorno, Sql,
                        {QStringLiteral("I"), true, true,
                         {QStringLiteral("SP_ImportacionesBorradas"), QStringLiteral("QDeletePartidas"),
                          QStringLiteral("qDelpartidasDoc")},
                         {QStringLiteral("SP_PartidasBorradas"), QStringLiteral("DPartida")}},
                        {QStringLiteral("IMPORTACION"), ClavesPedimento,
                         {QStringLiteral("PITEX"), QStringLiteral("MAQUILADORA"), QStringLiteral("RECIME"),
                          QStringLiteral("PROVEEDOR NACIONAL"), QStringLiteral("IMMEX")},
                         {QStringLiteral("Maquiladora"), QStringLiteral("PITEX"), QStringLiteral("RECIME"),
                          QStringLiteral("Proveedor nacional"), QStringLiteral("IMMEX")},
                         QStringLiteral("Fecha de pago"), true},
                        owner)
{
    setObjectName(QStringLiteral("frmImportacion"));
    setWindowTitle(QStringLiteral("Importacion"));
    lblPeriodos->setText(QStringLiteral("IMPORTACIONES"));

    ponerTitulos(QStringLiteral("1. Modulo de información aduanera de entradas"), QStringLiteral("B. Modulo de aduanas"));

    // Makes a named dataset that this form owns. It stays closed; mostrarDesensamble opens both of
    // those created here.
    auto lista = [this](const char *nombre, const QString &sql) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(sql);
        return d;
    };
    qDesensamble = lista("qDesensamble", Sql[QStringLiteral("qDesensamble")]);
    // Names the table and key that edited rows are written back to. The material list gets no such
    // call.
    qDesensamble->setUpdateTable(QStringLiteral("desensamble"), QStringLiteral("desensamblekey"));
    qMaterialdesensamble = lista("qMaterialdesensamble", Sql[QStringLiteral("qMaterialdesensamble")]);
    // Has to exist before construirPestanas, which attaches the dismantling grid to it.
    dsDesensamble_ = new DataSource(qDesensamble, this);

    construirPestanas();

    // The second argument is a key of Sql, so each name must match an entry there. The four
    // searches ignore the period: none of their conditions uses :desde or :hasta.
    declararBusqueda(QStringLiteral("Pedimento:"), QStringLiteral("Table1.Pedimento"));
    declararBusqueda(QStringLiteral("Factura:"), QStringLiteral("Table1.Factura"));
    declararBusqueda(QStringLiteral("Descripcion:"), QStringLiteral("Table1.Descripcion"));
    declararBusqueda(QStringLiteral("Fraccion:"), QStringLiteral("Table1.Fraccion"));

    declararColumnas();

    // The material type of each line, from the screen's caches.
    lineas->addCalculatedField(QStringLiteral("Tipomaterial"), FieldType::String, 150);
    // The subscription is kept in calculo_ so that the destructor can end it before the caches
    // disappear.
    calculo_ = lineas->onCalcFields.subscribe([this](Dataset &l) { calcularTipoMaterial(l); });
    // Loaded before abrir so that the first lines calculated find their types in memory instead of
    // querying one by one.
    cargarCaches();

    abrir();
}

// The columns of the search grid and of the lines.
void TfrmImportacion::declararColumnas()
{
    auto columna = [](const char *campo, const char *titulo, const char *formato = nullptr, bool soloLectura = false) {
        GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
        // Seven pixels per byte of the caption, with a floor of 90: "Factura" gives 49 and so gets
        // 90, while the 36 characters of the payment date caption give 252.
        c.width = qMax(90, int(qstrlen(titulo)) * 7);
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        c.readOnly = soloLectura;
        return c;
    };
    GridColumn almacen = columna("almacenkey", "Division/Almacen");
    // The two totals and cargam are marked read-only because the header query computes them; they
    // are not columns of importaciones that could be written back.
    columnasBuscar({columna("Numero_ped", "Numero de pedimento"), columna("Cve_pedimento", "Clave del pedimento"),
                    columna("Fecha", "Fecha de pago declarada en pedimento", "dd/mm/yyyy"), columna("Aduana", "Aduana"),
                    columna("Patente", "Patente"), columna("CveProveedor", "Codigo Proveedor"), columna("tc", "TC"),
                    columna("totaladuana", "Aduana", "#,##0.00", true), columna("totaldll", "Valor Dolares", "#,##0.00", true),
                    columna("Descarga", "Descarga"), columna("cargam", "Carga M", nullptr, true), almacen});
    // A column with a sum in its footer, shown with three decimals. It is used for quantity and
    // values, where adding up the lines means something, and not for Saldo or Arancel.
    auto suma = [&](const char *campo, const char *titulo) {
        GridColumn c = columna(campo, titulo);
        c.footer = GridColumn::Footer::Sum;
        c.footerFormat = QStringLiteral("#,##0.000");
        return c;
    };
    columnasPartidas({columna("partida", "#"), columna("Factura", "Factura"), columna("Fraccion", "Fraccion"),
                      columna("NICO", "NICO"), columna("Lote", "Lote"), columna("Clave", "Clave"),
                      columna("Descripcion", "Descripcion"), columna("Tipomaterial", "Tipo material"),
                      suma("Cantidad", "Cantidad"), columna("Saldo", "Saldo"), columna("Unidad", "Unidad"),
                      suma("Val_aduanal", "Valor Aduanal"), suma("Val_dolares", "Valor Dolares"),
                      suma("Val_comercial", "Valor Comercial"), columna("Origen", "Pais Origen"),
                      columna("Arancel", "Arancel"), columna("Categoria", "Categoria"), columna("Proveedor", "Proveedor"),
                      columna("CantidadT", "Cantidad Tarifaria"), columna("UnidadT", "Unidad Tarifaria")});
}

// Members are destroyed after this body, in an order set by their declarations. Ending the
// subscription here means no recalculation can reach a cache that is already gone, whatever that
// order is.
TfrmImportacion::~TfrmImportacion()
{
    // The calculation is detached before the caches go.
    calculo_.reset();
}

// Builds the tabs in the order they appear, then the hidden dismantling grid with its checks. It
// needs dsDesensamble_ from the constructor, and leaves the lines grid visible until the box is
// checked.
void TfrmImportacion::construirPestanas()
{
    QGridLayout *montos = pagina(QStringLiteral("Montos"));
    en(montos, 0, 0, QStringLiteral("Igi"), numero("advalorem"));
    en(montos, 1, 0, QStringLiteral("DTA:"), numero("dta"));
    en(montos, 2, 0, QStringLiteral("IVA:"), numero("iva"));
    filaFactorIva(montos, 3, 0);
    en(montos, 0, 1, QStringLiteral("Prevalidacion:"), numero("prevalidacion"));
    en(montos, 1, 1, QStringLiteral("CNT:"), numero("CNT"));
    en(montos, 2, 1, QStringLiteral("Multas:"), numero("MULTAS"));
    en(montos, 3, 1, QStringLiteral("Recargos:"), numero("RECARGOS"));
    en(montos, 4, 1, QStringLiteral("IVA PRE:"), numero("IVA_PRE"));

    paginaRectificaciones();

    QGridLayout *embarque = pagina(QStringLiteral("Datos Embarque"));
    en(embarque, 0, 0, QStringLiteral("Tracking:"), enlazar(new DBEdit, "Tracking"));
    en(embarque, 1, 0, QStringLiteral("Transportista:"), enlazar(new DBEdit, "Cia"));
    en(embarque, 2, 0, QStringLiteral("Fecha para descargos:"), enlazar(new DBDateEdit, "Fecha_ad"));

    QGridLayout *permisos = pagina(QStringLiteral("Permisos"));
    en(permisos, 0, 0, QStringLiteral("Identificador:"), enlazar(new DBEdit, "ident"));

    paginaObservaciones();
    paginaAuxiliares(true);

    QGridLayout *factura = pagina(QStringLiteral("Importar Factura"));
    auto *cove = new QPushButton(QStringLiteral("Importar factura COVE"));
    alPulsar(cove, [this] { importarFacturaCove(); });
    factura->addWidget(cove, 0, 0);

    QGridLayout *extras = pagina(QStringLiteral("Extras"));
    // Pairs each caption with the method it runs, so a new button needs one more row here and no
    // further wiring. The caption also serves as the object name, so it should stay unique.
    const struct {
        const char *texto;
        void (TfrmImportacion::*hacer)();
    } botones[] = {{"Informe Descargas", &TfrmImportacion::informeDescargas},
                   {"Imprimir descargos", &TfrmImportacion::imprimirDescargos},
                   {"Ver Glosa", &TfrmImportacion::verGlosa},
                   {"Carga Archivos M", &TfrmImportacion::cargaArchivosM},
                   {"Desensamble por estructura", &TfrmImportacion::desensamblePorEstructura},
                   {"Hoja de Calculo", &TfrmImportacion::hojaCalculo},
                   {"Anexo", &TfrmImportacion::anexoHojaCalculo}};
    int n = 0;
    for (const auto &b : botones) {
        auto *boton = new QPushButton(QString::fromLatin1(b.texto));
        boton->setObjectName(QString::fromLatin1(b.texto));
        // Copies the method pointer into the handler, since the table is local and gone by the
        // time a button is pressed.
        alPulsar(boton, [this, hacer = b.hacer] { (this->*hacer)(); });
        // Three buttons per row: index 4 goes to row 1, column 1, and index 6 to row 2, column 0.
        // The check box below has row 3, so a tenth button would land in its cell.
        extras->addWidget(boton, n / 3, n % 3);
        ++n;
    }
    chkDesensamble = new QCheckBox(QStringLiteral("Desensamble"));
    // toggled also fires when code changes the box, not just on a click, so the grids follow
    // either way.
    connect(chkDesensamble, &QCheckBox::toggled, this, [this](bool on) { accion([&] { mostrarDesensamble(on); }); });
    extras->addWidget(chkDesensamble, 3, 0);

    paginaIncrementables();

    // The dismantling rows, in place of the lines grid while "Desensamble" is checked.
    gridDesensamble = new DataGrid(tabDatos);
    gridDesensamble->setObjectName(QStringLiteral("gridDesensamble"));
    gridDesensamble->setDataSource(dsDesensamble_);
    gridDesensamble->setMinimumSize(300, 120);
    // Ignoring the width hint keeps the many columns from widening the window; the grid takes the
    // width it is given, down to its minimum of 300.
    gridDesensamble->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    QList<GridColumn> cols;
    // This column has no field behind it, just a button in each row.
    GridColumn crear;
    crear.caption = QStringLiteral("Creaestructura");
    crear.kind = GridColumn::Kind::Button;
    crear.buttonText = QStringLiteral("Crear");
    cols << crear;
    for (const auto &[campo, titulo] :
         {std::pair{"partida", "Partida"}, std::pair{"Clave", "Clave"}, std::pair{"Descripcion", "Descripcion"},
          std::pair{"Fraccion", "Fraccion"}, std::pair{"Cantidad", "Cantidad"}, std::pair{"Unidad", "Unidad"},
          std::pair{"Val_comercial", "Valor comercial"}, std::pair{"Val_aduanal", "Valor aduana"},
          std::pair{"Val_dolares", "Valor dolares"}, std::pair{"Origen", "Pais origen"},
          std::pair{"paisvendedor", "pais vendedor"}, std::pair{"Categoria", "Categoria"}, std::pair{"Taxid", "Taxid"},
          std::pair{"Proveedor", "Proveedor"}, std::pair{"CantidadT", "Cantidad tarifa"},
          std::pair{"UnidadT", "Unidad tarifa"}, std::pair{"COVE", "COVE"}, std::pair{"Factura", "Factura"},
          std::pair{"FechaFactura", "Fecha Factura"}, std::pair{"Montoigi", "Monto igi"}, std::pair{"Fpigi", "Fp igi"},
          std::pair{"Montoiva", "Monto iva"}, std::pair{"Fpiva", "Fp iva"}})
        cols << GridColumn{QString::fromLatin1(campo), QString::fromLatin1(titulo)};
    gridDesensamble->setColumns(cols);
    // Hidden to match the unchecked box; mostrarDesensamble shows it later in the same area as the
    // lines grid.
    gridDesensamble->hide();
    zonaPartidas->addWidget(gridDesensamble, 1);
    // The row and column are ignored because there is one button column and crearEstructuras takes
    // no row.
    connect(gridDesensamble, &DataGrid::buttonClicked, this, [this](int, int) { accion([this] { crearEstructuras(); }); });
    // Collects the messages for the missing fields and raises them together, so the user sees what
    // is lacking in one go rather than one field per attempt.
    qDesensamble->beforePost.add([this](Dataset &d) {
        QString e;
        // Null and blanks count as empty alike; a value of zero is not tested for here.
        auto vacio = [&](const char *c) { return d.field(QString::fromLatin1(c)).isNull()
                                                 || d.field(QString::fromLatin1(c)).asString().trimmed().isEmpty(); };
        if (vacio("Clave"))
            e += QStringLiteral("La clave no puede esta vacía");
        if (vacio("Cantidad"))
            e += QStringLiteral("La cantidad no puede esta vacía");
        if (vacio("partida"))
            e += QStringLiteral("La partida no puede esta vacía");
        if (vacio("Cantidad"))
            e += QStringLiteral("La cantidad comercial no puede esta vacía");
        if (vacio("Val_dolares"))
            e += QStringLiteral("El valor dolares no puede esta vacía");
        if (vacio("Val_comercial"))
            e += QStringLiteral("El valor comercial no puede esta vacía");
        if (vacio("Val_aduanal"))
            e += QStringLiteral("El valor aduanal no puede esta vacía");
        if (!e.isEmpty())
            throw Error(QStringLiteral("Error: ") + e);
        // Reached when no check failed. It ties the row to the current declaration, without which
        // qDesensamble, filtering on importacionlink, would not return it.
        d.field(QStringLiteral("importacionlink")).setValue(Table1->field(QStringLiteral("Ipedimentokey")).value());
    });
}

// Reads both tables whole, with keys trimmed and in upper case, the same form the look-ups use. If
// two rows differ just in case or outer blanks, the last one read wins. A failing query throws,
// and since the constructor calls this, the form is then not created.
void TfrmImportacion::cargarCaches()
{
    QSqlQuery q(conexion().db());
    // Each result is walked once, so the driver need not keep earlier rows. The setting has to
    // come before exec.
    q.setForwardOnly(true);
    if (!q.exec(Sql[QStringLiteral("FDiasPorCategoria")]))
        throw Error::deSql(q.lastError());
    // The days stay a QVariant so that a null in the table can still be told from a number later.
    while (q.next())
        diasPorCategoria_.insert(q.value(0).toString().trimmed().toUpper(), q.value(1));
    if (!q.exec(Sql[QStringLiteral("FTipoPorMaterial")]))
        throw Error::deSql(q.lastError());
    while (q.next())
        tipoPorMaterial_.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toString().trimmed());
}

// Sets the type when the line's category is known and has a non-null number of days; otherwise the
// field is left unset. The number itself is not used here.
void TfrmImportacion::calcularTipoMaterial(Dataset &l)
{
    const QString categoria = l.field(QStringLiteral("Categoria")).asString().trimmed().toUpper();
    auto dias = diasPorCategoria_.constFind(categoria);
    // A category absent from the cache, for instance one added after the form opened, is queried
    // and remembered. If the query fails or finds nothing, dias stays at the end and nothing is
    // stored, so the next calculation tries again. An empty category skips the query.
    if (dias == diasPorCategoria_.cend() && !categoria.isEmpty()) {
        QSqlQuery q(conexion().db());
        q.prepare(parseSql(Sql[QStringLiteral("qCategorias")]).text);
        q.addBindValue(categoria);
        if (q.exec() && q.next())
            dias = diasPorCategoria_.insert(categoria, q.value(1));
    }
    // The end test must come first, since an end iterator cannot be dereferenced.
    if (dias == diasPorCategoria_.cend() || dias->isNull())
        return;
    const QString tipo = tipoDeMaterial(l.field(QStringLiteral("Clave")).asString());
    if (!tipo.isEmpty())
        l.field(QStringLiteral("Tipomaterial")).setValue(tipo);
}

// Returns the material's type, or an empty string when the code is blank, unknown or has no type,
// so callers test with isEmpty. The code is normalized like the cache keys: " abc1 " is looked up
// as "ABC1". A miss costs one query, and a found type is kept for later lines.
QString TfrmImportacion::tipoDeMaterial(const QString &texto)
{
    const QString clave = texto.trimmed().toUpper();
    auto tipo = tipoPorMaterial_.constFind(clave);
    if (tipo == tipoPorMaterial_.cend() && !clave.isEmpty()) {
        QSqlQuery q(conexion().db());
        q.prepare(parseSql(Sql[QStringLiteral("qMaterialtipo")]).text);
        q.addBindValue(clave);
        // A failed query is treated like an unknown code instead of raising an error, since this
        // also runs while rows are being calculated for display.
        if (q.exec() && q.next())
            tipo = tipoPorMaterial_.insert(clave, q.value(0).toString().trimmed());
    }
    return tipo == tipoPorMaterial_.cend() ? QString() : *tipo;
}

void TfrmImportacion::antesDeGuardarPartida(Dataset &l)
{
    // The base works on the line first, so the type is looked up with the code as the base leaves
    // it. The look-up goes straight to tipoDeMaterial and does not depend on the category; an
    // empty result leaves TipoMat as it was.
    EditorImportacion::antesDeGuardarPartida(l);
    // The line keeps the type of its material that the grid shows, as the company's lines carry
    // it, cut to the 25 characters of its column.
    if (const QString tipo = tipoDeMaterial(l.field(QStringLiteral("Clave")).asString()); !tipo.isEmpty())
        l.field(QStringLiteral("TipoMat")).setValue(tipo.left(25));
}

void TfrmImportacion::valoresEncabezado(Dataset &ds)
{
    // Called first so that the values below override what the base sets. Descarga starts at SI
    // here.
    EditorImportacion::valoresEncabezado(ds);
    ds.field(QStringLiteral("Descarga")).setValue(QStringLiteral("SI"));
    ds.field(QStringLiteral("PedimentoOriginal")).setValue(QString());
}

DialogoPartida *TfrmImportacion::crearDialogoPartida()
{
    return new TDetailImport(entorno(), DataSource2, this);
}

void TfrmImportacion::informeDescargas()
{
    // Fills the report's Edit1 with the current declaration number before showing it, so the user
    // need not type it.
    DialogoCatalogo r(QStringLiteral("TReporteDescargasImportaciones"), entorno(), this);
    r.ponerTexto(QStringLiteral("Edit1"), Table1->field(QStringLiteral("Numero_ped")).asString().trimmed());
    r.mostrar();
}

void TfrmImportacion::verGlosa()
{
    // The dialog lives on the stack and is destroyed on return, so its text must be set before
    // MostrarModal.
    TfrmVerGlosa g(entorno(), this);
    g.cxTextEdit1->setText(Table1->field(QStringLiteral("numero_ped")).asString().trimmed());
    MostrarModal(&g);
}

void TfrmImportacion::cargaArchivosM()
{
    // A false result means there is nothing new to show, and the lines are left as they are.
    // Otherwise closing and opening reads them again from the database.
    if (!capturaRapida(QStringLiteral("Numero_ped"), 1))
        return;
    lineas->close();
    lineas->open();
}

void TfrmImportacion::importarFacturaCove()
{
    DialogoCatalogo carga(QStringLiteral("TfrmImportarFacturas"), entorno(), this);
    // The values travel as dynamic properties, so this form needs no knowledge of the dialog's
    // class; in return a misspelled name is not caught when compiling. They must be set before
    // mostrar. When there is no widget the settings are skipped.
    if (QWidget *w = carga.widget()) {
        w->setProperty("tipo", QStringLiteral("TOCE.IMP"));
        w->setProperty("dockey", Table1->field(QStringLiteral("Ipedimentokey")).value());
        w->setProperty("facInc", Table1->field(QStringLiteral("FactorInc")).value());
        w->setProperty("facME", Table1->field(QStringLiteral("FactorME")).value());
        w->setProperty("codcp", Table1->field(QStringLiteral("CveProveedor")).asString().trimmed());
        w->setProperty("tc", Table1->field(QStringLiteral("tc")).value());
    }
    struct Releer {
        Dataset *l;
        ~Releer() { l->refresh(); }
    } releer{lineas};   // also when the load fails
    carga.mostrar();
}

// Passes the document key to the dialog as Ikey, then rereads the lines, since the dialog works on
// this same declaration.
void TfrmImportacion::desensamblePorEstructura()
{
    DialogoCatalogo d(QStringLiteral("TFrmdetalledesensamble"), entorno(), this);
    if (QWidget *w = d.widget())
        w->setProperty("Ikey", Table1->field(QStringLiteral("Ipedimentokey")).value());
    d.mostrar();
    // Settles a line still being edited before refresh replaces the rows.
    lineas->checkBrowseMode();
    lineas->refresh();
}

void TfrmImportacion::hojaCalculo()
{
    ImprimirHojaCalculo(entorno(), HojaCalculo::Hoja,
                        {Table1->field(QStringLiteral("Numero_ped")).asString(), Table1->field(QStringLiteral("Fecha")).asDate(),
                         Table1->field(QStringLiteral("Patente")).asString()});
}

void TfrmImportacion::anexoHojaCalculo()
{
    // The annex is given the declaration number alone; the date and the third value stay at their
    // defaults, unlike in hojaCalculo.
    ImprimirHojaCalculo(entorno(), HojaCalculo::Anexo, {Table1->field(QStringLiteral("Numero_ped")).asString(), {}, {}});
}

// Loads the dismantling rows when switched on and shows exactly one of the two grids. Switching
// off just hides the grid; the datasets stay open.
void TfrmImportacion::mostrarDesensamble(bool on)
{
    if (on) {
        // The key is set before the dataset is reopened, so the rows read are those of the
        // declaration current at this moment. Closing first makes a second check of the box read
        // afresh.
        qDesensamble->setParam(QStringLiteral("Ipedimentokey"), Table1->field(QStringLiteral("Ipedimentokey")).value());
        qDesensamble->close();
        qDesensamble->open();
        qMaterialdesensamble->close();
        qMaterialdesensamble->open();
    }
    DBGridlist->setVisible(!on);
    gridDesensamble->setVisible(on);
}

// Runs a database function that takes no arguments, so the effect does not depend on the row whose
// button was pressed or on the current declaration. A database error is thrown as Error, and no
// dataset is reread here afterwards.
void TfrmImportacion::crearEstructuras()
{
    QSqlQuery q(conexion().db());
    if (!q.exec(Sql[QStringLiteral("ESTRUCTURAS1A1")]))
        throw Error::deSql(q.lastError());
}

} // namespace wexa
