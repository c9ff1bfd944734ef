#include "incoming/dialogoimportacion.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/textossql.h"

#include "app/data/connection.h"
#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>

namespace wexa {

namespace {

const TextosPantalla Sql{{
    .unidad = QStringLiteral("DialogoImportacion"),
    .clase = QStringLiteral("DialogoImportacion"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoPartida"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qCategorias"), QStringLiteral("select * from categorias order by categoria")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
    }}};

QPushButton *igual(const char *nombre)
{
    auto *b = new QPushButton(QStringLiteral("="));
    b->setObjectName(QString::fromLatin1(nombre));
    b->setFixedWidth(28);
    return b;
}

} // namespace

DialogoImportacion::DialogoImportacion(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    auto consulta = [this](const char *nombre) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(Sql[QString::fromLatin1(nombre)]);
        return d;
    };
    qCategorias = consulta("qCategorias");
    qAlmacen = consulta("qAlmacen");
    qCategorias->open();
    tomaFactorDelEncabezado = true;
}

std::array<QGridLayout *, 4> DialogoImportacion::columnasPartidas()
{
    const std::array<QGridLayout *, 4> g{grupo(QStringLiteral("Partidas "), 0), grupo(QString(), 1), grupo(QString(), 2),
                                         grupo(QString(), 3)};
    filaClave(g[0]);
    filasDescripcion(g[0]);
    return g;
}

void DialogoImportacion::filaClave(QGridLayout *g)
{
    QPushButton *f2 = nullptr;
    edClave = cajaClave(true, f2);
    auto *menuClave = new QMenu(edClave);
    menuClave->addActions(edClave->actions());
    for (const auto &[texto, tecla] : {std::pair{"Nuevo Articulo", Qt::Key_F3}, std::pair{"Buscar Articulo", Qt::Key_F4}}) {
        QAction *a = menuClave->addAction(QString::fromLatin1(texto));
        a->setShortcut(QKeySequence(tecla));
    }
    edClave->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edClave, &QWidget::customContextMenuRequested, this,
            [this, menuClave](const QPoint &p) { menuClave->popup(edClave->mapToGlobal(p)); });
    fila(g, QStringLiteral("Clave"), edClave, f2);
}

void DialogoImportacion::filasDescripcion(QGridLayout *g)
{
    fila(g, QStringLiteral("Descripcion"), cajaDescripcion());
    cbFraccion = enlazar(new DBComboBox, QStringLiteral("Fraccion"));
    cbFraccion->setEditable(true);
    fila(g, QStringLiteral("Fraccion"), cbFraccion);
    edNico = enlazar(new DBEdit, QStringLiteral("NICO"));
    fila(g, QStringLiteral("NICO:"), edNico);
}

void DialogoImportacion::filasCantidades(QGridLayout *g, const QString &tituloCantidadT, const QString &tituloUnidadT)
{
    edCantidad = cajaCantidad(QStringLiteral("Cantidad"), true);
    alSalir(edCantidad, [this] { copiarCantidadTarifa(); });
    fila(g, QStringLiteral("Cantidad"), edCantidad);
    fila(g, QStringLiteral("Unidad"), enlazar(listaFija(Unidades), QStringLiteral("Unidad")));
    edCantidadT = cajaCantidad(QStringLiteral("CantidadT"), false);
    fila(g, tituloCantidadT, edCantidadT);
    fila(g, tituloUnidadT, enlazar(listaFija(Unidades), QStringLiteral("UnidadT")));
}

void DialogoImportacion::filasValores(QGridLayout *g)
{
    edDolares = enlazar(new DBNumericEdit, QStringLiteral("Val_dolares"));
    btnDolares = igual("btnDolares");
    conCalculo(btnDolares, [](ValoresPartida &l, const Tasas &t) { return CalcularDesdeDolares(l, t); });
    alSalir(edDolares, [this] {
        if (FactME == Decimal(1))
            linea().field(QStringLiteral("ValorME")).setValue(linea().field(QStringLiteral("Val_dolares")).value());
    });
    fila(g, QStringLiteral("Valor Dolares"), edDolares, btnDolares);
    edComercial = enlazar(new DBNumericEdit, QStringLiteral("Val_comercial"));
    btnComercial = igual("btnComercial");
    conCalculo(btnComercial, [](ValoresPartida &l, const Tasas &t) { return CalcularDesdePesos(l, t); });
    fila(g, QStringLiteral("Valor Comercial."), edComercial, btnComercial);
    edAduana = enlazar(new DBNumericEdit, QStringLiteral("Val_aduanal"));
    btnAduana = igual("btnAduana");
    conCalculo(btnAduana, [](ValoresPartida &l, const Tasas &t) { return CalcularDesdeAduana(l, t); });
    fila(g, QStringLiteral("Valor Aduana"), edAduana, btnAduana);
    edME = enlazar(new DBNumericEdit, QStringLiteral("ValorME"));
    btnME = igual("btnME");
    conCalculo(btnME, [](ValoresPartida &l, const Tasas &t) { return CalcularDesdeMonedaExtranjera(l, t); });
    fila(g, QStringLiteral("Valor Moneda Extranjera:"), edME, btnME);
}

DBComboBox *DialogoImportacion::listaPaises(const QString &columna)
{
    return enlazar(listaFija(Paises, true), columna);
}

DBEdit *DialogoImportacion::cajaArancel()
{
    edArancel = enlazar(new DBNumericEdit, QStringLiteral("Arancel"));
    alSalir(edArancel, [this] {
        ValoresDataset v(linea());
        CalcularMontoIgi(v);
    });
    return edArancel;
}

DBEdit *DialogoImportacion::cajaTasaIva()
{
    edTasaiva = enlazar(new DBNumericEdit, QStringLiteral("Tasaiva"));
    alSalir(edTasaiva, [this] {
        ValoresDataset v(linea());
        CalcularMontoIva(v);
    });
    return edTasaiva;
}

void DialogoImportacion::filasContribuciones(QGridLayout *g, bool ivaJuntoAlMonto)
{
    fila(g, QStringLiteral("Tasa IGI"), cajaArancel());
    fila(g, QStringLiteral("Monto Igi"), numero(QStringLiteral("Montoigi")));
    fila(g, QStringLiteral("Fp Igi"), numero(QStringLiteral("Fpigi")));
    fila(g, QStringLiteral("Factor Iva"), cajaTasaIva());
    QWidget *iva = botonIva();
    fila(g, QStringLiteral("Monto iva"), numero(QStringLiteral("Montoiva")), ivaJuntoAlMonto ? iva : nullptr);
    fila(g, QStringLiteral("Fp iva"), numero(QStringLiteral("Fpiva")), ivaJuntoAlMonto ? nullptr : iva);
    fila(g, QStringLiteral("Tasa C.C."), numero(QStringLiteral("TasaCCompen")));
    fila(g, QStringLiteral("Monto C.Comp."), numero(QStringLiteral("MontoCCompen")));
    fila(g, QStringLiteral("Fp C.Comp."), numero(QStringLiteral("FpCCompen")));
}

DBEdit *DialogoImportacion::cajaMarca()
{
    edMarca = enlazar(new DBEdit, QStringLiteral("marca"));
    alSalir(edMarca, [this] {
        ValoresDataset v(linea());
        CalcularMontoIva(v);
    });
    return edMarca;
}

QPushButton *DialogoImportacion::botonIva()
{
    btnIva = igual("btnIva");
    conCalculo(btnIva, [](ValoresPartida &l, const Tasas &) { return CalcularIvaPorFormaDePago(l); });
    return btnIva;
}

DBLookupComboBox *DialogoImportacion::cajaCategoria()
{
    auto *categoria = enlazar(new DBLookupComboBox, QStringLiteral("Categoria"));
    categoria->setListSource(new DataSource(qCategorias, this), QStringLiteral("categoria"), QStringLiteral("categoria"),
                             QStringLiteral("categoria;meses"));
    return categoria;
}

DBComboBox *DialogoImportacion::listaTipoTasa()
{
    return enlazar(listaFija({QStringLiteral("Tasa general TIGIE"), QStringLiteral("Tasa preferencial"),
                              QStringLiteral("Tasa prevista prosec"), QStringLiteral("Tasa aplicable regla 8a.")}),
                   QStringLiteral("TipoTasaIGIE"));
}

DBLookupComboBox *DialogoImportacion::cajaAlmacen()
{
    auto *almacen = enlazar(new DBLookupComboBox, QStringLiteral("ALMACENKEY"));
    almacen->setListSource(new DataSource(qAlmacen, this), QStringLiteral("almacenkey"), QStringLiteral("almacen"));
    return almacen;
}

void DialogoImportacion::filaFactorValor(QGridLayout *g)
{
    edFacInc = enlazar(new DBNumericEdit, QStringLiteral("FacInc"));
    teclasUnidad(edFacInc, QStringLiteral("YLK"));
    auto *factor = new QPushButton(QStringLiteral("..."));
    factor->setFixedWidth(28);
    alPulsar(factor, [this] { factorIncrementables(); });
    fila(g, QStringLiteral("Factor de Valor en Aduana:"), edFacInc, factor);
}

void DialogoImportacion::filaProveedor(QGridLayout *g)
{
    auto *proveedor = enlazar(new DBEdit, QStringLiteral("Proveedor"));
    auto *buscarProv = new QPushButton(QStringLiteral("..."));
    buscarProv->setObjectName(QStringLiteral("buscarProveedor"));
    buscarProv->setToolTip(QStringLiteral("Buscar en Catalogos."));
    buscarProv->setFixedWidth(28);
    alPulsar(buscarProv, [this] { buscarProveedor(); });
    fila(g, QStringLiteral("Proveedor"), proveedor, buscarProv);
}

DBEdit *DialogoImportacion::caja(const QString &columna)
{
    return enlazar(new DBEdit, columna);
}

DBEdit *DialogoImportacion::numero(const QString &columna)
{
    return enlazar(new DBNumericEdit, columna);
}

void DialogoImportacion::alMostrar()
{
    llenarFracciones(cbFraccion);
    qAlmacen->close();
    qAlmacen->open();
    edClave->setFocus();
}

} // namespace wexa
