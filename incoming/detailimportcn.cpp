#include "incoming/detailimportcn.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "incoming/detailimport.h"
#include "schema/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>

namespace wexa {

const TextosPantalla TDetailImportCN::Sql{{
    .unidad = QStringLiteral("DetailImportCN"),
    .clase = QStringLiteral("TDetailImportCN"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoPartida"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qCategorias"), QStringLiteral("select * from categorias order by categoria")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
    }}};

TDetailImportCN::TDetailImportCN(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailImportCN"));
    qCategorias = new Dataset(&conexion(), this);
    qCategorias->setSql(Sql[QStringLiteral("qCategorias")]);
    qCategorias->open();
    qAlmacen = new Dataset(&conexion(), this);
    qAlmacen->setSql(Sql[QStringLiteral("qAlmacen")]);
    QStringList unidades = TDetailImport::Unidades;
    unidades.removeAll(QStringLiteral("CAJA"));
    unidades.removeAll(QStringLiteral("BOTELLA"));
    auto lista = [](const QStringList &v, bool editable) {
        auto *c = new DBComboBox;
        c->setEditable(editable);
        c->addItems(v);
        return c;
    };

    QGridLayout *g0 = grupo(QStringLiteral("Partidas"), 0);
    QGridLayout *g1 = grupo(QString(), 1);
    QGridLayout *g2 = grupo(QStringLiteral("Datos de Apoyo."), 2);
    edClave = enlazar(new DBEdit, QStringLiteral("Clave"));
    auto *f2 = new QPushButton(QStringLiteral("(F2)"));
    alPulsar(f2, [this] { buscarNumeroParte(false); });
    auto *buscar = new QAction(QStringLiteral("Buscar Numero de Parte"), edClave);
    buscar->setShortcut(QKeySequence(Qt::Key_F2));
    buscar->setShortcutContext(Qt::WidgetShortcut);
    edClave->addAction(buscar);
    connect(buscar, &QAction::triggered, this, [this] { accion([this] { buscarNumeroParte(false); }); });
    alTeclearClave(edClave);
    fila(g0, QStringLiteral("Clave"), edClave, f2);
    auto *descripcion = enlazar(new DBEdit, QStringLiteral("Descripcion"));
    descripcion->link().onEnable = [descripcion](bool) { descripcion->setReadOnly(true); };
    descripcion->setReadOnly(true);
    fila(g0, QStringLiteral("Descripcion"), descripcion);
    cbFraccion = enlazar(new DBComboBox, QStringLiteral("Fraccion"));
    cbFraccion->setEditable(true);
    fila(g0, QStringLiteral("Fraccion"), cbFraccion);
    edCantidad = enlazar(new DBNumericEdit, QStringLiteral("Cantidad"));
    teclasUnidad(edCantidad, QStringLiteral("YLK"));
    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Calculo Dolares y Peso")), &QAction::triggered, this, [this] {
        accion([this] {
            if (QWidget *u = findChild<QWidget *>(QStringLiteral("Unidad")))
                u->setFocus();
            calcular([](ValoresPartida &l, const Tasas &) { return Prorratear(l); });
        });
    });
    edCantidad->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edCantidad, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(edCantidad->mapToGlobal(p)); });
    alSalir(edCantidad, [this] {
        Dataset &l = linea();
        if (l.field(QStringLiteral("Unidad")).asString().trimmed() == l.field(QStringLiteral("UnidadT")).asString().trimmed())
            l.field(QStringLiteral("CantidadT")).setValue(l.field(QStringLiteral("Cantidad")).value());
    });
    fila(g0, QStringLiteral("Cantidad"), edCantidad);
    fila(g0, QStringLiteral("Unidad"), enlazar(lista(unidades, false), QStringLiteral("Unidad")));
    auto *cantidadT = enlazar(new DBNumericEdit, QStringLiteral("CantidadT"));
    teclasUnidad(cantidadT, QStringLiteral("YLK"));
    fila(g0, QStringLiteral("Cantidad Tarifa"), cantidadT);
    fila(g0, QStringLiteral("Unidad"), enlazar(lista(unidades, false), QStringLiteral("UnidadT")));

    edComercial = enlazar(new DBNumericEdit, QStringLiteral("Val_comercial"));
    btnComercial = new QPushButton(QStringLiteral("="));
    btnComercial->setObjectName(QStringLiteral("btnComercial"));
    btnComercial->setFixedWidth(28);
    auto calculo = [](ValoresPartida &l, const Tasas &t) { return CalcularDesdeComercialNacional(l, t); };
    conCalculo(btnComercial, calculo);
    alSalir(edComercial, [this, calculo] { calcular(calculo); });
    fila(g1, QStringLiteral("Valor Comercial."), edComercial, btnComercial);
    fila(g1, QStringLiteral("Pais de Origen"), enlazar(lista(TDetailImport::Paises, true), QStringLiteral("Origen")));
    auto *proveedor = enlazar(new DBEdit, QStringLiteral("Proveedor"));
    auto *buscarProv = new QPushButton(QStringLiteral("..."));
    buscarProv->setToolTip(QStringLiteral("Buscar en Catalogos."));
    buscarProv->setFixedWidth(28);
    alPulsar(buscarProv, [this] { buscarProveedor(); });
    fila(g1, QStringLiteral("Proveedor"), proveedor, buscarProv);
    auto *tasa = enlazar(new DBNumericEdit, QStringLiteral("Tasaiva"));
    alSalir(tasa, [this] {
        ValoresDataset v(linea());
        CalcularMontoIva(v);
    });
    fila(g1, QStringLiteral("Factor Iva"), tasa);
    fila(g1, QStringLiteral("Monto iva"), enlazar(new DBNumericEdit, QStringLiteral("Montoiva")));
    fila(g1, QStringLiteral("Fp iva"), enlazar(new DBNumericEdit, QStringLiteral("Fpiva")));
    auto *categoria = enlazar(new DBLookupComboBox, QStringLiteral("Categoria"));
    categoria->setListSource(new DataSource(qCategorias, this), QStringLiteral("categoria"), QStringLiteral("categoria"),
                             QStringLiteral("categoria;meses"));
    fila(g1, QStringLiteral("Categoria"), categoria);

    fila(g2, QStringLiteral("Lote:"), enlazar(new DBEdit, QStringLiteral("lote")));
    fila(g2, QStringLiteral("Factura:"), enlazar(new DBEdit, QStringLiteral("Factura")));
    fila(g2, QStringLiteral("Identificador:"), enlazar(new DBEdit, QStringLiteral("pident")));
    auto *almacen = enlazar(new DBLookupComboBox, QStringLiteral("ALMACENKEY"));
    almacen->setListSource(new DataSource(qAlmacen, this), QStringLiteral("almacenkey"), QStringLiteral("almacen"));
    fila(g2, QStringLiteral("Almacen:"), almacen);
    fila(g2, QStringLiteral("Fecha Factura:"), enlazar(new DBDateEdit, QStringLiteral("FechaFactura")));
    QGridLayout *g3 = grupo(QStringLiteral("Observaciones"), 2);
    fila(g3, QString(), enlazar(new DBMemo, QStringLiteral("Observaciones")));
    auto *nuevo = new QPushButton(QStringLiteral("Nuevo Articulo"));
    alPulsar(nuevo, [this] { nuevoArticulo(false); });
    auto *articulo = new QPushButton(QStringLiteral("Buscar Articulo"));
    alPulsar(articulo, [this] { buscarArticulo(edCantidad); });
    QGridLayout *g4 = grupo(QStringLiteral("Acciones"), 2);
    fila(g4, QString(), nuevo, articulo);

    requerir(QStringLiteral("Fraccion"), QStringLiteral("Fraccion, "));
    requerir(QStringLiteral("Clave"), QStringLiteral("Clave, "));
    requerir(QStringLiteral("Descripcion"), QStringLiteral("Descripcion, "));
    requerir(QStringLiteral("Cantidad"), QStringLiteral("Cantidad, "));
    requerir(QStringLiteral("CantidadT"), QStringLiteral("CantidadT, "));
    requerir(QStringLiteral("Val_dolares"), QStringLiteral("Valor dolares, "));
    requerir(QStringLiteral("Val_comercial"), QStringLiteral("Valor comercial, "));
    requerir(QStringLiteral("Val_aduanal"), QStringLiteral("Valor aduanal, "));
    requerir(QStringLiteral("Arancel"), QStringLiteral("Arancel, "));
    requerir(QStringLiteral("FechaFactura"), QStringLiteral("FechaFactura, "));
    tomaFactorDelEncabezado = true;
}

void TDetailImportCN::alMostrar()
{
    llenarFracciones(cbFraccion);
    qAlmacen->close();
    qAlmacen->open();
    edClave->setFocus();
}

} // namespace wexa
