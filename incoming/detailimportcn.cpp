#include "incoming/detailimportcn.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "incoming/detailimport.h"
#include "app/forms/textossql.h"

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
    QPushButton *f2 = nullptr;
    edClave = cajaClave(false, f2);
    fila(g0, QStringLiteral("Clave"), edClave, f2);
    fila(g0, QStringLiteral("Descripcion"), cajaDescripcion());
    cbFraccion = enlazar(new DBComboBox, QStringLiteral("Fraccion"));
    cbFraccion->setEditable(true);
    fila(g0, QStringLiteral("Fraccion"), cbFraccion);
    edCantidad = cajaCantidad(QStringLiteral("Cantidad"), true);
    alSalir(edCantidad, [this] { copiarCantidadTarifa(); });
    fila(g0, QStringLiteral("Cantidad"), edCantidad);
    fila(g0, QStringLiteral("Unidad"), enlazar(lista(unidades, false), QStringLiteral("Unidad")));
    fila(g0, QStringLiteral("Cantidad Tarifa"), cajaCantidad(QStringLiteral("CantidadT"), false));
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
    accionesArticulo(grupo(QStringLiteral("Acciones"), 2), false, edCantidad);

    requerirValoresEntrada();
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
