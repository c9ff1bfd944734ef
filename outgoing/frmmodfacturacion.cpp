/*
 * Builds the invoice screen on top of the shared invoicing editor. The constructor names the
 * screen, creates its agents dataset, lays out the header and extra pages, sets up the grids and
 * the print cursors, and opens the data last. The boxes edit the current row of the header, while
 * the totals read a separate sum through DataSource3. New headers receive fixed customs values on
 * top of the family's defaults. The print methods take the key of the current document, load a
 * report form with it and preview it.
 */
#include "outgoing/frmmodfacturacion.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/printing/datasetcursor.h"
#include "app/printing/engine.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/catalogos.h"
#include "app/forms/dialogopartida.h"
#include "outgoing/detailexport.h"
#include "outgoing/informesfacturacion.h"
#include "app/forms/textossql.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace wexa {

namespace {

// Fills an unbound combo box; enlazar ties it to a column afterwards. With editable false the user
// can only pick from valores, with true he can also type something else.
DBComboBox *lista(const QStringList &valores, bool editable)
{
    auto *c = new DBComboBox;
    c->setEditable(editable);
    c->addItems(valores);
    return c;
}

// Sorts a copy, so the order of the shared DialogoPartida::Paises stays as the other dialogs see
// it.
QStringList paises()
{
    QStringList l = DialogoPartida::Paises;
    l.sort();
    return l;
}

} // namespace

// The screen's own queries are appended to the family's texts for 'Factura'. In Totales, sum()
// over a document without lines gives null and not 0, so both totals come back empty in that case.
const TextosPantalla TfrmModFacturacion::Sql{{
    .unidad = QStringLiteral("frmModFacturacion"),
    .clase = QStringLiteral("TfrmModFacturacion"),
    .titulo = QStringLiteral("Facturacion."),
    .base = QStringLiteral("EditorSalidas"),
    .archivo = QStringLiteral(__FILE__),
    .textos = EditorFacturacion::Textos("Factura") + QList<TextoSql>{
        {QStringLiteral("Totales"),
         QStringLiteral("select sum(val_pesos) as totpesos, sum(val_dolares) as totdlls from psalidas"
                        " where salidalink = :SalidaKey")},
        {QStringLiteral("qAgentes"), QStringLiteral("select * from agentes order by patente")},
    }}};

// The steps here depend on one another: objectName() is reused as the name of the print scope, and
// the boxes, columns and formats have to be in place before abrir() runs at the end.
TfrmModFacturacion::TfrmModFacturacion(const EntornoPantalla &entorno, QWidget *owner)
    : EditorFacturacion(entorno, Sql,
                        {.tipo = QStringLiteral("Factura"), .faltaNumero = QStringLiteral(" Falta Factura "),
                         .exigeTipoCambio = true},
                        owner)
{
    setObjectName(QStringLiteral("frmModFacturacion"));
    setWindowTitle(QStringLiteral("Facturacion."));
    lblPeriodos->setText(QStringLiteral("Facturacion"));
    ponerTitulos(QStringLiteral("FACTURACION"));

    qAgentes = new Dataset(&conexion(), this);
    qAgentes->setObjectName(QStringLiteral("qAgentes"));
    qAgentes->setSql(Sql[QStringLiteral("qAgentes")]);
    construirEncabezado();

    FlatComboBox1->addItems({QStringLiteral("Factura:")});
    FlatComboBox1->setCurrentIndex(0);

    columnasBuscar({columna(QStringLiteral("Documento"), "Factura"), columna(QStringLiteral("Fecha"), "Fecha", "dd/mm/yyyy"),
                    columna(QStringLiteral("Cve_cliente"), "Cliente"), columna(QStringLiteral("Descarga"), "Descarga"),
                    columna(columnaAlmacen(), "Division/Almacen")});
    columnasPartidas({columna(QStringLiteral("Clave"), "Clave"), columna(QStringLiteral("Descripcion"), "Descripcion"),
                      columna(QStringLiteral("Fraccion"), "Fraccion"), columna(QStringLiteral("Cantidad"), "Cantidad"),
                      columna(QStringLiteral("Unidad"), "Unidad"), columna(QStringLiteral("Val_pesos"), "Valor Pesos"),
                      columna(QStringLiteral("Val_dolares"), "Valor Dolares"), columna(QStringLiteral("corte"), "Lote")});
    // The names must match the aliases in the Totales query. With this format 12345.6 is shown as
    // 12,345.60.
    for (const char *c : {"totpesos", "totdlls"})
        Totales->defineField(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));

    // The print forms read the header, the lines and the customers from here.
    auto cursores = std::make_shared<std::vector<std::unique_ptr<DatasetCursor>>>();
    // The order of these three cursors is the order of nombres in the lambda below: 0 is the
    // header, 1 the lines, 2 the customers. A cursor added or moved here needs the same change
    // there. The vector is held by a shared_ptr because a vector of unique_ptr cannot be copied,
    // and a lambda that owned it directly could not be copied either.
    cursores->push_back(std::make_unique<DatasetCursor>(Table1));
    cursores->push_back(std::make_unique<DatasetCursor>(lineas));
    cursores->push_back(std::make_unique<DatasetCursor>(qClientes));
    // Finds a cursor by name, ignoring case: "table2" matches the second entry and returns the
    // cursor over lineas. An unknown name gives null. The cursors live as long as some copy of
    // this lambda does.
    datosImpresion_ = std::make_unique<ReportDataScope>(objectName(), [cursores](const QString &n) -> ReportCursor * {
        const char *nombres[] = {"Table1", "Table2", "qClientes"};
        for (int i = 0; i < 3; ++i)
            if (n.compare(QLatin1String(nombres[i]), Qt::CaseInsensitive) == 0)
                return (*cursores)[static_cast<size_t>(i)].get();
        return nullptr;
    });
    abrir();
}

// Defined here and not in the header, where ReportDataScope is only declared: unique_ptr needs the
// complete type to destroy it.
TfrmModFacturacion::~TfrmModFacturacion() = default;

void TfrmModFacturacion::construirEncabezado()
{
    campo(0, QStringLiteral("Tipo de Operacion:"), enlazar(lista({QStringLiteral("Factura")}, true), QStringLiteral("Tipo_operacion")));
    auto *documento = enlazar(new DBEdit, QStringLiteral("Documento"));
    documento->setMaxLength(20);
    campo(0, QStringLiteral("Factura:"), documento);
    campo(0, QStringLiteral("Fecha:"), enlazar(new DBDateEdit, QStringLiteral("Fecha")));
    cliente(0);
    campo(0, QStringLiteral("T.C.:"), enlazar(new DBNumericEdit, QStringLiteral("tc")));

    almacen(1);
    campo(1, QStringLiteral("Pais comprador"), enlazar(lista(paises(), false), QStringLiteral("Origen")));
    campo(1, QStringLiteral("Pais Destino:"), enlazar(lista(paises(), false), QStringLiteral("Pais")));
    auto *observaciones = enlazar(new DBMemo, QStringLiteral("Observaciones"));
    observaciones->setMaximumHeight(60);
    campo(1, QStringLiteral("Observaciones:"), observaciones, nullptr, 2);

    auto *totales = new QGroupBox(QStringLiteral("Totales."), areaEncabezado);
    auto *lt = new QHBoxLayout(totales);
    for (const auto &[titulo, campo] : {std::pair{"Pesos:", "totpesos"}, std::pair{"Dolares:", "totdlls"}}) {
        auto *e = new DBNumericEdit(totales);
        e->setDataSource(DataSource3);
        e->setDataField(QString::fromLatin1(campo));
        e->setObjectName(QStringLiteral("tot_") + QString::fromLatin1(campo));
        // The totals are computed by the query, so the boxes refuse typing and the Tab key passes
        // over them.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        lt->addWidget(new QLabel(QString::fromLatin1(titulo), totales));
        lt->addWidget(e);
    }
    // Asked for once the last campo() has taken its row, so that the totals and the buttons under
    // them land below both columns of boxes.
    const int abajo = filaLibre();
    rejillaEncabezado()->addWidget(totales, abajo, 0, 1, 6);

    auto *botones = new QHBoxLayout;
    btnFactura = new QPushButton(QStringLiteral("Factura"), areaEncabezado);
    btnRemision = new QPushButton(QStringLiteral("Remision"), areaEncabezado);
    alPulsar(btnFactura, [this] { imprimirFactura(); });
    alPulsar(btnRemision, [this] { imprimirRemision(); });
    // btnDescargos is inherited and must already exist here; this loop only gives it a place
    // beside the two print buttons.
    for (QPushButton *b : {btnFactura, btnRemision, btnDescargos})
        botones->addWidget(b);
    botones->addStretch();
    rejillaEncabezado()->addLayout(botones, abajo + 1, 0, 1, 6);

    QGridLayout *descarga = pagina(QStringLiteral("Descarga"));
    auto *siNo = enlazar(lista({QStringLiteral("SI"), QStringLiteral("NO")}, false), QStringLiteral("Descarga"));
    siNo->setMinimumWidth(80);
    enPagina(descarga, 0, QStringLiteral("Descarga:"), siNo);
    QGridLayout *extras = pagina(QStringLiteral("Extras"));
    enPagina(extras, 0, QStringLiteral("Proyecto:"), enlazar(new DBEdit, QStringLiteral("Proyecto")));
    enPagina(extras, 1, QStringLiteral("Tema:"), enlazar(new DBEdit, QStringLiteral("Tema")));
    QGridLayout *transporte = pagina(QStringLiteral("Transporte"));
    enPagina(transporte, 0, QStringLiteral("Licencia:"), enlazar(new DBEdit, QStringLiteral("Licencia")));
    enPagina(transporte, 1, QStringLiteral("Placas:"), enlazar(new DBEdit, QStringLiteral("Placas")));
    enPagina(transporte, 2, QStringLiteral("Transaportes:"), enlazar(new DBEdit, QStringLiteral("Transportes")));
}

// The family's defaults are written first, so the values below win wherever both set the same
// column.
void TfrmModFacturacion::valoresEncabezado(Dataset &ds)
{
    EditorFacturacion::valoresEncabezado(ds);
    ds.field(QStringLiteral("Aduana")).setValue(QStringLiteral("sd"));
    ds.field(QStringLiteral("Agente")).setValue(QStringLiteral("sd"));
    ds.field(QStringLiteral("Cve_pedimento")).setValue(QStringLiteral("FAC"));
    // Left empty: the save writes 0.
    ds.field(QStringLiteral("bloqueado")).clear();
}

// Closing before opening makes the agents query run again, so changes to that catalogue show up
// when the screen is shown.
void TfrmModFacturacion::alMostrar()
{
    EditorFacturacion::alMostrar();
    qAgentes->close();
    qAgentes->open();
}

// The box is found by its object name and not through a member. findChild gives null if nothing
// under areaEncabezado is called "Documento", so renaming that box affects this method.
QWidget *TfrmModFacturacion::primerControl()
{
    return areaEncabezado->findChild<QWidget *>(QStringLiteral("Documento"));
}

DialogoPartida *TfrmModFacturacion::crearDialogoPartida()
{
    return new TDetailExport3(entorno(), DataSource2, this);
}

// Without a current row there is no key to print, so an empty list does nothing. The form is a
// local object and has to be loaded by abrir() before Preview(); it is destroyed when this method
// returns.
void TfrmModFacturacion::imprimirFactura()
{
    if (Table1->isEmpty())
        return;
    TfrmInformeFacturas f(conexion().name(), this);
    f.abrir(Table1->field(QStringLiteral("SalidaKey")).value());
    f.Impresion().Preview();
}

// Takes the same steps as imprimirFactura with the same key; only the report form differs.
void TfrmModFacturacion::imprimirRemision()
{
    if (Table1->isEmpty())
        return;
    TfrmInformeRemision f(conexion().name(), this);
    f.abrir(Table1->field(QStringLiteral("SalidaKey")).value());
    f.Impresion().Preview();
}

} // namespace wexa
