/*
 * Supplies what two kinds of document screen have in common: their SQL, the checks of the header,
 * the layout helpers and the defaults of new lines. A screen first builds its text list with
 * Textos, then passes it to the constructor, which creates the lookup datasets and declares the
 * checks, and finally fills the header through campo, cliente and almacen. Saving a header also
 * rewrites the number and date of its lines. Blocking, deletes and the discharge report come from
 * EditorSalidas.
 */
#include "outgoing/editorfacturacion.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/catalogos.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace wexa {

namespace {

// Builds the header query for both the month list and the search, so the two return the same
// columns and types in the same order. The newest date comes first, and salidakey settles ties
// within a day.
QString encabezados(const QString &tipos, const char *condicion)
{
    return QStringLiteral("select s.* from salidas s where s.tipo_operacion in ") + tipos + QStringLiteral(" and ")
        + QString::fromLatin1(condicion) + QStringLiteral(" order by s.fecha desc, s.salidakey desc");
}

} // namespace

// Textos("Factura") makes propio 'Factura' and tipos ('Factura', 'T', 'R'). qFiltros uses the
// first, the two Table1 queries the second. The month range includes :desde and excludes :hasta,
// so 1 March to 1 April covers the whole of 31 March even if a date carries a time.
QList<TextoSql> EditorFacturacion::Textos(const char *tipo)
{
    const QString propio = QStringLiteral("'%1'").arg(QString::fromLatin1(tipo));
    const QString tipos = QStringLiteral("(%1, 'T', 'R')").arg(propio);
    return {
        // The months of the screen's own documents; 'T' and 'R' are listed with them.
        {QStringLiteral("qFiltros"),
         QStringLiteral("select distinct extract(year from fecha)::integer as yy, extract(month from fecha)::integer as mm"
                        " from salidas where tipo_operacion in (%1) and fecha is not null order by yy desc, mm desc")
             .arg(propio)},
        {QStringLiteral("Table1"), encabezados(tipos, "s.fecha >= :desde and s.fecha < :hasta")},
        {QStringLiteral("Table1.Buscar"),
         encabezados(tipos, "s.documento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)")},
        {QStringLiteral("Table2"),
         QStringLiteral("select * from psalidas where salidalink = :SalidaKey order by clave, psalidakey")},
        {QStringLiteral("QExport"),
         QStringLiteral("select documento from salidas where documento = :documento and salidakey <> :SalidaKey")},
        // Every line carries the document's number and date.
        {QStringLiteral("qLineasFactura"),
         QStringLiteral("update psalidas set factura = :Documento, fecha = :Fecha where salidalink = :SalidaKey")},
        {QStringLiteral("qClientes"), QStringLiteral("select clave, nombre from clientes order by clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
    };
}

// The base gets estampa = false, so saving here leaves USUARIO and fechaModificacion alone. The
// checks are declared one by one instead of through verificacionesComunes, because this list has
// its own text for a missing number, asks for no country and makes the exchange rate optional.
EditorFacturacion::EditorFacturacion(const EntornoPantalla &entorno, const TextosPantalla &sql,
                                     const Documentos &documentos, QWidget *owner)
    : EditorSalidas(entorno, sql,
                    {.tipoNuevo = documentos.tipo, .estampa = false,
                     .textoDuplicado = QStringLiteral(" El documento ya existe ")},
                    owner),
      documentos_(documentos)
{
    // Each dataset takes its object name and its SQL from the same key, so the name must match an
    // entry of the screen's texts. The editor is its parent and deletes it.
    auto consulta = [&](const char *nombre) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(sql[QString::fromLatin1(nombre)]);
        return d;
    };
    qClientes = consulta("qClientes");
    qAlmacen = consulta("qAlmacen");
    // Table1 stores only Almacenkey; this adds a column that finds the warehouse name in qAlmacen,
    // which therefore has to exist by now.
    Table1->addLookupField(columnaAlmacen(), FieldType::String, QStringLiteral("Almacenkey"), qAlmacen,
                           QStringLiteral("almacenkey"), QStringLiteral("almacen"));

    rejilla_ = new QGridLayout(areaEncabezado);
    rejilla_->setContentsMargins(0, 0, 0, 0);

    verificarTexto(QStringLiteral("Tipo_operacion"), QStringLiteral(" Falta Tipo de Operacion "));
    verificarTexto(QStringLiteral("Aduana"), QStringLiteral(" Falta Aduana "));
    verificarTexto(QStringLiteral("Agente"), QStringLiteral(" Falta Agente Aduanal "));
    verificarTexto(QStringLiteral("Documento"), documentos.faltaNumero);
    verificarFecha(QStringLiteral("Fecha"), QStringLiteral(" Falta Fecha de la factura"));
    verificarTexto(QStringLiteral("Cve_cliente"), QStringLiteral(" Falta Clave de Cliente "));
    verificarTexto(QStringLiteral("Cve_pedimento"), QStringLiteral(" Falta Clave de Pedimento "));
    if (documentos.exigeTipoCambio)
        verificar(QStringLiteral(" Falta Tipo de Cambio"), [](Dataset &ds) {
            // Returning true reports the rate as missing. Null is tested before the value, and 0
            // counts as missing too.
            const Field &f = ds.field(QStringLiteral("tc"));
            return f.isNull() || f.asDecimal().isZero();
        });
    // Asks the database, not the row on screen, so a block set since the document was read still
    // counts. A new document without a key passes, as bloqueado returns false for null.
    verificarAlFinal(TextoBloqueado, [this](Dataset &ds) { return bloqueado(ds.field(QStringLiteral("SalidaKey")).value()); });
    declararBusqueda(QString(), QStringLiteral("Table1.Buscar"));

    // The lines take the document's number and date in the transaction that saves it; the lines
    // shown are read again after.
    Table1->beforeApply.add([this](Dataset &ds, UpdateKind kind) {
        // A deleted header needs no update of its lines: the base's delete texts remove them in
        // the same transaction.
        if (kind != UpdateKind::Delete)
            ejecutarTexto(QStringLiteral("qLineasFactura"), ds);
    });
    // The update above went straight to psalidas, so the lines already loaded would keep the old
    // number and date until they are read again.
    Table1->afterPost.add([this](Dataset &) {
        if (lineas->isActive())
            lineas->refresh();
    });

    DBNavigator1->setButtonVisible(DBNavigator::Refresh, false);
    // "Actualizar" has nothing to reread here.
    mnuActualizar->setVisible(false);

    btnDescargos = new QPushButton(QStringLiteral("Imprimir Descargos"), areaEncabezado);
    btnDescargos->setObjectName(QStringLiteral("btnDescargos"));
    alPulsar(btnDescargos, [this] { informeDescarga(); });
}

// Each header column spans three grid columns: caption, control and companion. Column 1 thus uses
// grid columns 3, 4 and 5. A control with alto 3 placed at row 2 moves that column's next free row
// to 5. filas_ has two entries, so columna must be 0 or 1.
void EditorFacturacion::campo(int columna, const QString &titulo, QWidget *control, QWidget *junto, int alto)
{
    const int r = filas_[columna];
    filas_[columna] += alto;
    control->setParent(areaEncabezado);
    control->setMinimumWidth(160);
    rejilla_->addWidget(new QLabel(titulo, areaEncabezado), r, columna * 3, alto > 1 ? Qt::AlignTop : Qt::Alignment());
    rejilla_->addWidget(control, r, columna * 3 + 1, alto, 1);
    if (junto) {
        junto->setParent(areaEncabezado);
        rejilla_->addWidget(junto, r, columna * 3 + 2);
    }
}

// With 4 rows used on the left and 6 on the right this gives 6. It reserves nothing: a later campo
// call still starts from its own column's count.
int EditorFacturacion::filaLibre() const
{
    return qMax(filas_[0], filas_[1]);
}

// Also creates btnAltaCliente, so a screen that uses that button must call this first. The list is
// read again after the quick add whatever its outcome; a new customer is then available in the box
// but is not selected for the document.
DBLookupComboBox *EditorFacturacion::cliente(int columna)
{
    auto *c = enlazar(new DBLookupComboBox, QStringLiteral("Cve_cliente"));
    c->setListSource(new DataSource(qClientes, this), QStringLiteral("clave"), QStringLiteral("clave"),
                     QStringLiteral("clave;nombre"));
    btnAltaCliente = BotonJunto(QStringLiteral("+"));
    btnAltaCliente->setObjectName(QStringLiteral("btnAltaCliente"));
    alPulsar(btnAltaCliente, [this] {
        DialogoCatalogo d(QStringLiteral("TAltaRapidaClientefrm"), entorno(), this);
        d.mostrar();
        qClientes->refresh();
    });
    campo(columna, QStringLiteral("Cliente:"), c, btnAltaCliente);
    return c;
}

// The row keeps almacenkey while the user sees the warehouse name, with its description in the
// drop-down list.
DBLookupComboBox *EditorFacturacion::almacen(int columna)
{
    auto *c = enlazar(new DBLookupComboBox, QStringLiteral("Almacenkey"));
    c->setListSource(new DataSource(qAlmacen, this), QStringLiteral("almacenkey"), QStringLiteral("almacen"),
                     QStringLiteral("almacen;descripcion"));
    campo(columna, QStringLiteral("Division/Almacen Salida:"), c);
    return c;
}

// Row 5 and column 2 take the spare space, which keeps the controls of rows 0 to 4 together at the
// top left. Content placed in row 5 or beyond would be spread apart.
QGridLayout *EditorFacturacion::pagina(const QString &titulo)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setColumnStretch(2, 1);
    g->setRowStretch(5, 1);
    pestanas->addTab(w, titulo);
    return g;
}

void EditorFacturacion::enPagina(QGridLayout *pagina, int fila, const QString &titulo, QWidget *control)
{
    pagina->addWidget(new QLabel(titulo), fila, 0);
    pagina->addWidget(control, fila, 1);
}

// Width is 8 per byte of the caption, with a minimum of 80: 7 plain letters need 56 and get 80, 15
// get 120. An accented letter is two bytes in UTF-8 and so counts twice.
GridColumn EditorFacturacion::columna(const QString &campo, const char *titulo, const char *formato)
{
    GridColumn c{campo, QString::fromUtf8(titulo)};
    c.width = qMax(80, int(qstrlen(titulo)) * 8);
    if (formato)
        c.displayFormat = QString::fromLatin1(formato);
    return c;
}

// The base sets the labour value and warehouse first. Number and date are copied from the header
// as it stands now; if they change later, qLineasFactura brings the lines up to date when the
// header is saved.
void EditorFacturacion::valoresPartida(Dataset &l)
{
    EditorSalidas::valoresPartida(l);
    l.field(QStringLiteral("Factura")).setValue(Table1->field(QStringLiteral("Documento")).value());
    l.field(QStringLiteral("Fecha")).setValue(Table1->field(QStringLiteral("Fecha")).value());
    for (const char *c : {"Val_dolares", "Val_pesos", "ValManoObra", "ValMatPrima", "valoragregado", "valorcomercial"})
        l.field(QString::fromLatin1(c)).setValue(0);
}

void EditorFacturacion::antesDeGuardarEncabezado(Dataset &ds)
{
    if (ds.field(QStringLiteral("bloqueado")).isNull())
        ds.field(QStringLiteral("bloqueado")).setValue(0);
    EditorSalidas::antesDeGuardarEncabezado(ds);
}

// Only the exact text "*" is turned down; "*12" or an empty text still goes on to the search.
bool EditorFacturacion::aceptaBusqueda(const QString &texto) const
{
    return texto != QLatin1String("*");
}

// Closing before opening makes both lists be read anew each time the screen is shown, so
// warehouses and customers changed elsewhere appear.
void EditorFacturacion::alMostrar()
{
    for (Dataset *d : {qAlmacen, qClientes}) {
        d->close();
        d->open();
    }
}

} // namespace wexa
