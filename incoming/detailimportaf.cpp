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

TDetailImportAF::TDetailImportAF(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoImportacion(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailImportAF"));
    qDescargo = new Dataset(&conexion(), this);
    qDescargo->setObjectName(QStringLiteral("qDescargo"));
    qDescargo->setSql(Sql[QStringLiteral("qDescargo")]);

    const auto [g0, g1, g2, g3] = columnasPartidas();
    filasCantidades(g0, QStringLiteral("Cantidad tarifa"), QStringLiteral("Unidad tarifa"));

    filasValores(g1);
    fila(g1, QStringLiteral("Pais de Origen"), listaPaises(QStringLiteral("Origen")));
    fila(g1, QStringLiteral("Pais C/V"), listaPaises(QStringLiteral("paisvendedor")));
    filaProveedor(g1);

    filasContribuciones(g2, true);
    fila(g2, QStringLiteral("Recargos"), numero(QStringLiteral("recargos")));

    fila(g3, QStringLiteral("Categoria"), cajaCategoria());
    fila(g3, QStringLiteral("Tipo de Tasa del IGI"), listaTipoTasa());
    fila(g3, QStringLiteral("Marca"), cajaMarca());
    fila(g3, QStringLiteral("Modelo"), caja(QStringLiteral("modelo")));
    fila(g3, QStringLiteral("Serie"), caja(QStringLiteral("serie")));
    fila(g3, QStringLiteral("Ident. AF"), enlazar(listaFija({QStringLiteral("S"), QStringLiteral("N")}), QStringLiteral("EsActivo")));

    // Under the shorter groups.
    QGridLayout *acciones = grupo(QStringLiteral("Acciones"), 0);
    filaFactorValor(grupo(QStringLiteral("Ayuda para el Calculo"), 1));
    auto *observaciones = enlazar(new DBMemo, QStringLiteral("Observaciones"));
    observaciones->setFixedHeight(70);
    fila(grupo(QStringLiteral("Observaciones"), 3), QString(), observaciones);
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
    auto *otros = new QWidget;
    auto *lo = new QVBoxLayout(otros);
    auto *apoyo = new QGroupBox(QStringLiteral("Datos de Apoyo."), otros);
    auto *ga = new QGridLayout(apoyo);
    lo->addWidget(apoyo, 0, Qt::AlignLeft);
    lo->addStretch();
    fila(ga, QStringLiteral("Lote:"), caja(QStringLiteral("lote")));
    fila(ga, QStringLiteral("Factura:"), caja(QStringLiteral("Factura")));
    fila(ga, QStringLiteral("Identificador:"), caja(QStringLiteral("pident")));
    fila(ga, QStringLiteral("Almacen:"), cajaAlmacen());
    fila(ga, QStringLiteral("Fecha Factura:"), enlazar(new DBDateEdit, QStringLiteral("FechaFactura")));
    fila(ga, QStringLiteral("Partida:"), numero(QStringLiteral("partida")));
    fila(ga, QStringLiteral("COVE:"), caja(QStringLiteral("COVE")));
    paginas->addTab(otros, QStringLiteral("Otros"));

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
    gridDescargos->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto columna = [](const char *campo, const char *titulo, const char *formato = nullptr) {
        GridColumn c{QString::fromLatin1(campo), QString::fromLatin1(titulo)};
        c.width = qMax(80, int(qstrlen(titulo)) * 8);
        if (formato)
            c.displayFormat = QString::fromLatin1(formato);
        return c;
    };
    gridDescargos->setColumns({columna("tipo_operacion", "Tipo operacion"), columna("documento", "Documento de descargo"),
                               columna("fecha", "Fecha Salida", "dd/mm/yyyy"), columna("cve_pedimento", "Clave pedimento"),
                               columna("cantutil", "Cantidad Descargada"), columna("unidad", "Unidad"),
                               columna("factura", "Factura"), columna("descripcion", "Descripcion"),
                               columna("clave", "Clave"), columna("fraccion", "fraccion")});
    ld->addWidget(gridDescargos, 1);
    paginas->addTab(descargos, QStringLiteral("Descargos"));
    if (auto *marco = qobject_cast<QVBoxLayout *>(contenido()->layout()))
        marco->insertWidget(1, paginas);

    // The required columns, in order; the invoice number is not among them.
    requerirValoresEntrada();
    requerir(QStringLiteral("FechaFactura"), QStringLiteral("FechaFactura, "));
}

void TDetailImportAF::nuevoAF()
{
    nuevoArticulo(true, QStringLiteral("AF"));
}

void TDetailImportAF::buscarAF()
{
    buscarArticulo(edCantidad, Sql[QStringLiteral("qActivos")], QStringLiteral("AF"));
}

void TDetailImportAF::verDescargos()
{
    qDescargo->close();
    qDescargo->setParam(QStringLiteral("partidakey"), linea().field(QStringLiteral("Partidakey")).value());
    qDescargo->open();
}

} // namespace wexa
