/*
 * Lets the user mark lines of a transfer, type how much of each comes back, and records those
 * returns through a database function. The lines are copied from a query into an in-memory table,
 * which holds the marks and quantities until they are accepted. Acceptance checks the marked rows
 * before the first call to the database, then sends one call per row and reads the pending
 * quantities again to decide whether the transfer is closed. The key of the transfer has to be set
 * before the dialog is shown, because showing it loads the lines.
 */
#include "outgoing/frmretornosubmaquila.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/widgets/datagrid.h"
#include "app/look/wexadialogs.h"
#include "app/forms/textossql.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wexa {

// The pending quantity is computed once per line in the lateral join and used for several columns.
// For a line of 100 with 60 still pending, the returned quantity is 40 and the maximum to return
// is 60. The join keeps a line even when the function gives null, and its quantities are then null
// too. The "descargo" column says SI when at least one discharge row points to the line.
const TextosPantalla TFrmRetornoSubmaquila::Sql{{
    .unidad = QStringLiteral("frmRetornoSubmaquila"),
    .clase = QStringLiteral("TFrmRetornoSubmaquila"),
    .titulo = QStringLiteral("Retorno de submaquila"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qLineas"),
         QStringLiteral("select l.psalidakey, l.clave, l.descripcion, l.cantidad,"
                        " case when exists (select 1 from descarga d where d.psalidalink = l.psalidakey)"
                        " then 'SI' else 'NO' end as descargo,"
                        " abs(r.pendiente - l.cantidad) as retornado, r.pendiente as cantidadaretornar,"
                        " r.pendiente as maximoretornar"
                        " from psalidas l cross join lateral (select dbo.submaquila_pendiente(l.psalidakey) as pendiente) r"
                        " where l.salidalink = :salidakey order by l.clave, l.psalidakey")},
        {QStringLiteral("spRetorno"), QStringLiteral("select dbo.retorno_submaquina(:pskey, :cantidad)")},
        {QStringLiteral("qCerrar"), QStringLiteral("update salidas set transfiere = 'CERRADO' where salidakey = :salidakey")},
    }}};

// The in-memory list is defined before the grid is built, since the grid takes its data source.
TFrmRetornoSubmaquila::TFrmRetornoSubmaquila(const EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("FrmRetornoSubmaquila"));
    setWindowTitle(QStringLiteral("Retorno de submaquila"));
    qLineas = new Dataset(&conexion(), this);
    qLineas->setObjectName(QStringLiteral("qLineas"));
    qLineas->setSql(Sql[QStringLiteral("qLineas")]);

    definirLista();

    auto *l = new QVBoxLayout(contenido());
    auto *titulo = new QLabel(QStringLiteral("Seleccionar productos"), contenido());
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    l->addWidget(titulo);
    auto *marcas = new QHBoxLayout;
    SeleccionarTodos = new QPushButton(QStringLiteral("Seleccionar todos"), contenido());
    QuitarSeleccion = new QPushButton(QStringLiteral("Quitar seleccion"), contenido());
    marcas->addWidget(SeleccionarTodos);
    marcas->addWidget(QuitarSeleccion);
    marcas->addStretch();
    l->addLayout(marcas);
    construirRejilla();
    l->addWidget(Grid, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    Aceptar = new QPushButton(QStringLiteral("Aceptar"), contenido());
    Aceptar->setObjectName(QStringLiteral("Aceptar"));
    Cancelar = new QPushButton(QStringLiteral("Cancelar"), contenido());
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    botones->addWidget(Aceptar);
    botones->addWidget(Cancelar);
    botones->addStretch();
    l->addLayout(botones);

    alPulsar(SeleccionarTodos, [this] { marcar(true); });
    alPulsar(QuitarSeleccion, [this] { marcar(false); });
    alPulsar(Aceptar, [this] { aceptar(); });
    connect(Cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The lines of the transfer as the user marks them and types what returns.
void TFrmRetornoSubmaquila::definirLista()
{
    Lista.setObjectName(QStringLiteral("Lista"));
    Lista.addField(QStringLiteral("CHECK"), FieldType::Boolean);
    for (const char *c : {"CLAVE", "DESCRIPCION", "DESCARGO"})
        Lista.addField(QString::fromLatin1(c), FieldType::String, 20);
    // Quantities stay exact decimals, as the lines hold them.
    for (const char *c : {"CANTIDAD", "RETORNADO", "POR RETORNAR", "MAXIMO"})
        Lista.addField(QString::fromLatin1(c), FieldType::Numeric, 18, 7);
    // The line key is not shown in the grid; it travels with each row so that aceptar knows which
    // line a quantity belongs to.
    Lista.addField(QStringLiteral("PSALIDAKEY"), FieldType::LargeInt);
    // The list has no query or table behind it, so its edits stay in memory.
    Lista.setLocalEdits(true);
    dsLista = new DataSource(&Lista, this);
}

// Only the mark and the quantity to return are typed.
void TFrmRetornoSubmaquila::construirRejilla()
{
    Grid = new DataGrid(contenido());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(dsLista);
    // The field name doubles as the column title, so renaming a field of the list also changes
    // what the user reads.
    auto columna = [](const char *campo, bool soloLectura, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), QString::fromLatin1(campo)};
        c.readOnly = soloLectura;
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        return c;
    };
    // MAXIMO and PSALIDAKEY are left out on purpose of display: they are read only by aceptar, as
    // the limit and the key of each row.
    Grid->setColumns({columna("CHECK", false), columna("CLAVE", true), columna("DESCRIPCION", true),
                      columna("DESCARGO", true), columna("CANTIDAD", true, "#,##0.0000"),
                      columna("RETORNADO", true, "#,##0.0000"), columna("POR RETORNAR", false, "#,##0.0000")});
    Grid->setMinimumSize(640, 240);
}

TFrmRetornoSubmaquila::~TFrmRetornoSubmaquila()
{
    // The list is a member and is destroyed before the base class deletes its child widgets.
    // Without this line the grid would outlive the dataset it shows.
    delete Grid;
}

// The lines are loaded on showing and not in the constructor, because the transfer's key is
// assigned after construction. Showing the dialog again reloads them and discards earlier marks
// and quantities.
void TFrmRetornoSubmaquila::showEvent(QShowEvent *e)
{
    Pantalla::showEvent(e);
    accion([this] { llenar(); });
}

// Rebuilds the list from the database for the transfer in SALIDAKEY.
void TFrmRetornoSubmaquila::llenar()
{
    qLineas->close();
    qLineas->setParam(QStringLiteral("salidakey"), SALIDAKEY);
    qLineas->open();
    Lista.close();
    Lista.open();
    Lista.emptyTable();
    // The controls are detached during the fill so the grid does not follow each appended row;
    // they must be enabled again at the end.
    Lista.disableControls();
    // Turns a null quantity into a decimal zero, so the comparisons in aceptar have a number to
    // work with.
    auto cero = [](const Field &f) { return f.isNull() ? QVariant::fromValue(Decimal()) : f.value(); };
    for (qLineas->first(); !qLineas->eof(); qLineas->next()) {
        Lista.append();
        Lista.field(QStringLiteral("CHECK")).setValue(false);
        Lista.field(QStringLiteral("CLAVE")).setValue(qLineas->field(QStringLiteral("clave")).value());
        Lista.field(QStringLiteral("DESCRIPCION")).setValue(qLineas->field(QStringLiteral("descripcion")).value());
        Lista.field(QStringLiteral("DESCARGO")).setValue(qLineas->field(QStringLiteral("descargo")).value());
        Lista.field(QStringLiteral("CANTIDAD")).setValue(qLineas->field(QStringLiteral("cantidad")).value());
        Lista.field(QStringLiteral("RETORNADO")).setValue(cero(qLineas->field(QStringLiteral("retornado"))));
        // The quantity to return starts at the maximum, so marking a row without typing anything
        // returns all that is pending. The same value is kept in MAXIMO as the limit, because this
        // one can be overwritten by the user.
        Lista.field(QStringLiteral("POR RETORNAR")).setValue(cero(qLineas->field(QStringLiteral("maximoretornar"))));
        Lista.field(QStringLiteral("MAXIMO")).setValue(cero(qLineas->field(QStringLiteral("maximoretornar"))));
        Lista.field(QStringLiteral("PSALIDAKEY")).setValue(qLineas->field(QStringLiteral("psalidakey")).value());
        Lista.post();
    }
    Lista.first();
    Lista.enableControls();
}

// Changes only the mark; quantities already typed are kept. An edit still open in the grid is
// settled first, since the loop moves through the rows and edits each of them.
void TFrmRetornoSubmaquila::marcar(bool marcado)
{
    Lista.checkBrowseMode();
    Lista.disableControls();
    for (Lista.first(); !Lista.eof(); Lista.next()) {
        Lista.edit();
        Lista.field(QStringLiteral("CHECK")).setValue(marcado);
        Lista.post();
    }
    Lista.first();
    Lista.enableControls();
}

// Works in two passes: the first collects and checks the marked rows, the second writes them. One
// wrong quantity therefore stops the whole acceptance before anything is sent.
void TFrmRetornoSubmaquila::aceptar()
{
    // Settles the cell being typed, so the loop reads the quantity the user sees.
    Lista.checkBrowseMode();
    struct Retorno {
        QVariant linea;
        Decimal cantidad;
    };
    QList<Retorno> retornos;
    bool rechazado = false;
    for (Lista.first(); !Lista.eof(); Lista.next()) {
        // Unmarked rows are skipped before their quantity is looked at, so a wrong value there
        // does not block the others.
        if (!Lista.field(QStringLiteral("CHECK")).asBoolean())
            continue;
        // With a maximum of 60, typing 70 or -5 rejects the return, while 60 and 0 pass.
        const Decimal cantidad = Lista.field(QStringLiteral("POR RETORNAR")).asDecimal();
        // A negative quantity would send goods out again: refused like one above the maximum.
        if (cantidad > Lista.field(QStringLiteral("MAXIMO")).asDecimal() || cantidad.signum() < 0)
            rechazado = true;
        retornos.append({Lista.field(QStringLiteral("PSALIDAKEY")).value(), cantidad});
    }
    Lista.first();
    // Returns without closing the dialog, so the user can correct the quantities and accept again.
    if (rechazado) {
        MostrarMensaje(QStringLiteral("Las cantidades de retorno sin mayores "));
        return;
    }
    // The text is parsed once and run for each line. Values are passed by position, so they must
    // keep the order of the statement: line key first, then quantity.
    const ParsedSql retorno = parseSql(Sql[QStringLiteral("spRetorno")]);
    for (const Retorno &r : retornos)
        execParams(conexion().db(), retorno.dollarText, {r.linea, QVariant::fromValue(r.cantidad)});
    MostrarMensaje(QStringLiteral("Proceso terminado"));

    // The returns just recorded change what is pending, so the query is run again before the
    // pending quantities are examined.
    qLineas->refresh();
    bool cerrar = false;
    for (qLineas->first(); !qLineas->eof(); qLineas->next())
        if (qLineas->field(QStringLiteral("maximoretornar")).asDecimal().signum() == 0)
            cerrar = true;
    if (cerrar)
        execParams(conexion().db(), parseSql(Sql[QStringLiteral("qCerrar")]).dollarText, {SALIDAKEY});
    // Ends the dialog as accepted, which tells its opener apart from a cancel.
    accept();
}

} // namespace wexa
