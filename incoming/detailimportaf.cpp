/*
 * Builds the dialog that edits one fixed-asset import line and lists the discharges made against
 * it. The constructor gathers field descriptions, many of them from DialogoImportacion, and hands
 * them to construir by column; the asset buttons and two tab pages follow. The fields are bound to
 * the current line, while the discharge grid reads its own dataset, which stays closed until the
 * user asks for it. Creating and picking an asset are passed on to the article methods of the base
 * class with the AF mark.
 */
#include "incoming/detailimportaf.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wexa {

using partidas::Campo;
using partidas::Control;

// The methods look these texts up by name, so a key changed here must change there too. In
// qActivos a row whose tipo is null is left out, because SQL's <> is not true for it. The joins of
// qDescargo are inner, so a discharge shows only when its salidas and psalidas rows both exist.
// The alias fechapartida keeps ps.fecha apart from s.fecha, the date the grid shows. The limit is
// applied after the sort, so it keeps the lowest documents.
const TextosPantalla TDetailImportAF::Sql{{
    .unidad = QStringLiteral("DetailImportAF"),
    .clase = QStringLiteral("TDetailImportAF"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoImportacion"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // Every material that is not a raw material: the fixed assets and the like.
        {QStringLiteral("qActivos"),
         QStringLiteral("select distinct clave, descripcion, unidad, unidadt, fraccion from material where tipo <> 'MAT'"
                        " order by clave")},
        {QStringLiteral("qDescargo"),
         QStringLiteral("select d.descargakey, s.tipo_operacion, s.documento, s.fecha, s.cve_pedimento, d.cantutil,"
                        " d.unidad, ps.factura, ps.fecha as fechapartida, ps.descripcion, ps.clave, ps.fraccion"
                        " from descarga d"
                        " join salidas s on d.salidalink = s.salidakey"
                        " join psalidas ps on d.psalidalink = ps.psalidakey and s.salidakey = ps.salidalink"
                        " where d.pentradalink = :partidakey order by s.documento, ps.clave, d.descargakey limit 100")},
    }}};

// The order of the steps matters: the groups come before the buttons and boxes that sit beneath
// them, and the tab pages come before requerirMarcados, because paginaOtros declares FechaFactura
// as required.
TDetailImportAF::TDetailImportAF(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoImportacion(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailImportAF"));
    // Only the text is set here. The query needs :partidakey, which verDescargos supplies just
    // before it opens the dataset.
    qDescargo = new Dataset(&conexion(), this);
    qDescargo->setObjectName(QStringLiteral("qDescargo"));
    qDescargo->setSql(Sql[QStringLiteral("qDescargo")]);

    QList<Campo> partidas0 = camposClave() + camposCantidades(QStringLiteral("Cantidad tarifa"), QStringLiteral("Unidad tarifa"));
    QList<Campo> partidas1 = camposValores();
    partidas1 << campoPais(QStringLiteral("Origen"), QStringLiteral("Pais de Origen"))
              << campoPais(QStringLiteral("paisvendedor"), QStringLiteral("Pais C/V")) << campoProveedor();
    // With true the IVA calculator goes beside "Monto iva" instead of "Fp iva".
    QList<Campo> partidas2 = camposContribuciones(true);
    partidas2 << Campo{.columna = QStringLiteral("recargos"), .titulo = QStringLiteral("Recargos"), .control = Control::Numero};
    Campo observaciones{.columna = QStringLiteral("Observaciones"), .control = Control::Propio};
    // Control::Propio lets the dialog make the memo itself and fix its height. The second
    // parameter stays untouched because no widget goes beside the memo.
    observaciones.crear = [this](const Campo &c, QWidget *&) {
        auto *o = enlazar(new DBMemo, c.columna);
        o->setFixedHeight(70);
        return o;
    };
    construir({
        {.titulo = QStringLiteral("Partidas "), .columna = 0, .campos = partidas0},
        {.titulo = {}, .columna = 1, .campos = partidas1},
        {.titulo = {}, .columna = 2, .campos = partidas2},
        {.titulo = {}, .columna = 3,
         .campos = {campoCategoria(), campoTipoTasa(QStringLiteral("Tipo de Tasa del IGI")), campoMarca(),
                    {.columna = QStringLiteral("modelo"), .titulo = QStringLiteral("Modelo")},
                    {.columna = QStringLiteral("serie"), .titulo = QStringLiteral("Serie")},
                    {.columna = QStringLiteral("EsActivo"), .titulo = QStringLiteral("Ident. AF"), .control = Control::Lista,
                     .valores = {QStringLiteral("S"), QStringLiteral("N")}}}},
    });

    // Under the shorter groups.
    QGridLayout *acciones = grupo(QStringLiteral("Acciones"), 0);
    // These two go into columns that already hold a group from the first call, which is why they
    // need a call of their own afterwards.
    construir({{.titulo = QStringLiteral("Ayuda para el Calculo"), .columna = 1, .campos = {campoFactorValor()}},
               {.titulo = QStringLiteral("Observaciones"), .columna = 3, .campos = {observaciones}}});
    btnNuevoAF = new QPushButton(QStringLiteral("Nuevo AF"));
    btnNuevoAF->setObjectName(QStringLiteral("btnNuevoAF"));
    alPulsar(btnNuevoAF, [this] { nuevoAF(); });
    btnBuscarAF = new QPushButton(QStringLiteral("Buscar AF"));
    btnBuscarAF->setObjectName(QStringLiteral("btnBuscarAF"));
    alPulsar(btnBuscarAF, [this] { buscarAF(); });
    fila(acciones, QString(), btnNuevoAF, btnBuscarAF);

    // The pages under the line: its supporting data and its discharges.
    paginas = new QTabWidget(contenido());
    paginas->setObjectName(QStringLiteral("paginas"));
    paginas->addTab(paginaOtros(), QStringLiteral("Otros"));
    paginas->addTab(paginaDescargos(), QStringLiteral("Descargos"));
    agregarBajoLosGrupos(paginas);

    // The required columns, in order; the invoice number is not among them.
    requerirMarcados();
}

QWidget *TDetailImportAF::paginaOtros()
{
    // Created without a parent: addTab hands the page to the tab widget, which owns it from then
    // on.
    auto *otros = new QWidget;
    auto *lo = new QVBoxLayout(otros);
    auto *apoyo = new QGroupBox(QStringLiteral("Datos de Apoyo."), otros);
    auto *ga = new QGridLayout(apoyo);
    // The left alignment and the stretch below keep the box at its natural size in the top left
    // corner when the page grows.
    lo->addWidget(apoyo, 0, Qt::AlignLeft);
    lo->addStretch();
    // The invoice date is required; a day-0 date is not empty here.
    filas(ga, {{.columna = QStringLiteral("lote"), .titulo = QStringLiteral("Lote:")},
               {.columna = QStringLiteral("Factura"), .titulo = QStringLiteral("Factura:")},
               {.columna = QStringLiteral("pident"), .titulo = QStringLiteral("Identificador:")},
               campoAlmacen(),
               {.columna = QStringLiteral("FechaFactura"), .titulo = QStringLiteral("Fecha Factura:"), .control = Control::Fecha,
                .requerido = QStringLiteral("FechaFactura, "), .orden = 10, .soloNulo = true},
               {.columna = QStringLiteral("partida"), .titulo = QStringLiteral("Partida:"), .control = Control::Numero},
               {.columna = QStringLiteral("COVE"), .titulo = QStringLiteral("COVE:")}});
    return otros;
}

// The first discharges of the line, read on "Ver descargos".
QWidget *TDetailImportAF::paginaDescargos()
{
    auto *descargos = new QWidget;
    auto *ld = new QVBoxLayout(descargos);
    btnVerDescargos = new QPushButton(QStringLiteral("Ver descargos"), descargos);
    btnVerDescargos->setObjectName(QStringLiteral("btnVerDescargos"));
    alPulsar(btnVerDescargos, [this] { verDescargos(); });
    ld->addWidget(btnVerDescargos, 0, Qt::AlignLeft);
    gridDescargos = new DataGrid(descargos);
    gridDescargos->setObjectName(QStringLiteral("gridDescargos"));
    gridDescargos->setDataSource(new DataSource(qDescargo, this));
    gridDescargos->setReadOnly(true);
    gridDescargos->setMinimumHeight(140);
    // Ignoring the horizontal size hint keeps the ten columns from widening the dialog; the grid
    // takes the width it is given.
    gridDescargos->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // The width follows the title at 8 pixels a character, with a floor of 80: "Documento de
    // descargo" has 21 characters and gets 168, while "Clave" would get 40 and is raised to 80.
    auto columna = [](const char *campo, const char *titulo, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), QString::fromLatin1(titulo)};
        c.width = qMax(80, int(qstrlen(titulo)) * 8);
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        return c;
    };
    // Each field name must be a column that qDescargo selects. descargakey and fechapartida are
    // selected but not shown.
    gridDescargos->setColumns({columna("tipo_operacion", "Tipo operacion"), columna("documento", "Documento de descargo"),
                               columna("fecha", "Fecha Salida", "dd/mm/yyyy"), columna("cve_pedimento", "Clave pedimento"),
                               columna("cantutil", "Cantidad Descargada"), columna("unidad", "Unidad"),
                               columna("factura", "Factura"), columna("descripcion", "Descripcion"),
                               columna("clave", "Clave"), columna("fraccion", "fraccion")});
    ld->addWidget(gridDescargos, 1);
    return descargos;
}

// The first argument is the flag that campoAccionesArticulo passes as conNico; the second marks
// the new article as AF.
void TDetailImportAF::nuevoAF()
{
    nuevoArticulo(true, QStringLiteral("AF"));
}

// Replaces the default article search with the qActivos list. edCantidad is read when the button
// is pressed, so the quantity fields must have been built by then.
void TDetailImportAF::buscarAF()
{
    buscarArticulo(edCantidad, Sql[QStringLiteral("qActivos")], QStringLiteral("AF"));
}

// Closing first makes each press read again with the key of the current line. Nothing else in this
// class reopens the dataset, so after a move to another line the grid keeps the earlier rows until
// the next press. A null Partidakey matches no discharge, as SQL equality with null is not true.
void TDetailImportAF::verDescargos()
{
    qDescargo->close();
    qDescargo->setParam(QStringLiteral("partidakey"), linea().field(QStringLiteral("Partidakey")).value());
    qDescargo->open();
}

} // namespace wexa
