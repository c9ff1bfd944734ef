#include "incoming/detailimport.h"

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/widgets/dbcontrols.h"
#include "schema/textossql.h"

#include "app/data/connection.h"
#include <QSqlError>
#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace wexa {

const TextosPantalla TDetailImport::Sql{{
    .unidad = QStringLiteral("DetailImport"),
    .clase = QStringLiteral("TDetailImport"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoPartida"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qCategorias"), QStringLiteral("select * from categorias order by categoria")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
        {QStringLiteral("qPermisos"),
         QStringLiteral("select distinct numerodepermiso from v_permisos where unidad = :unidad"
                        " and (fraccion = :fraccion or :fraccion = '98020011') order by numerodepermiso")},
    }}};

const QStringList TDetailImport::Paises = QStringLiteral(
    "AFG ALB DEU AND AGO AIA ATG ANT SAU DZA ARG ARM ABW AUS AUT AZE BHS BHR BGD BRB BEL BLZ BEN BMU BLR BOL BIH BWA BRA "
    "BRN BGR BFA BDI BTN CPV TCD CYM KHM CMR CAN RKE CHL CHN CYP CIA CCK COL COM EMU COG COK PRK KOR CIV CRI HRV CUB CUR "
    "DNK DJI DMA ECU EGY SLV ARE ERI SVN ESP DSM USA EST ETH FJI PHL FIN FRA GZA GAB GMB GEO GHA GIB GRD GRC GRL GLP GUM "
    "GTM GNB GNQ GIN GUF GUY HTI HND HKG HUN IND IDN IRQ IRN IRL ISL LHM FLK MNP MHL SLB SJM TKL WLF ISR ITA JAM JPN JOR "
    "KAZ KEN KIR KWT KGZ LSO LVA LBN LBR LBY LIE LTU LUX MAC MKD MDG MYS MWI MDV MLI MLT MAR MTQ MUS MRT MEX MDA MCO MNG "
    "MSR MOZ MMR NAM NRU CXI NPL NIC NER NGA NIU NFK NOR NCL NZL OMN PIK ZYA KCD PAK PLW PAN PNG PRY PER PCN PYF POL PRT "
    "PRI QAT GBR CZE CAF LAO DOM SVK COD RWA REU ROM RUS ESH WSM KNA SMR SPM VCT SHN LCA STP SEN SYC SLE SGP SYR SOM LKA "
    "ZAF SDN SWE CHE SUR SWZ TJK THA TWN TZA XCH FXA TMP TGO TON TTO TUN TCA TKM TUR TUV UKR UGA URY UZB VUT VEN VNM VGB "
    "VIR YEM YUG ZMB ZWE PTY RUH").split(QLatin1Char(' '));

const QStringList TDetailImport::Unidades = QStringLiteral(
    "KG GR ML MCUA MCUB PZA CAB LT PAR KW MI JGO KWH TON BAR GRN DECE CIEN DOCE CAJA BOTELLA").split(QLatin1Char(' '));

namespace {

DBComboBox *listaFija(const QStringList &valores, bool editable = false)
{
    auto *c = new DBComboBox;
    c->setEditable(editable);
    c->addItems(valores);
    return c;
}

QPushButton *igual()
{
    auto *b = new QPushButton(QStringLiteral("="));
    b->setFixedWidth(28);
    return b;
}

} // namespace

TDetailImport::TDetailImport(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailImport"));
    auto consulta = [this](const char *nombre) {
        auto *d = new Dataset(&conexion(), this);
        d->setObjectName(QString::fromLatin1(nombre));
        d->setSql(Sql[QString::fromLatin1(nombre)]);
        return d;
    };
    qCategorias = consulta("qCategorias");
    qAlmacen = consulta("qAlmacen");
    qPermisos = consulta("qPermisos");
    qCategorias->open();

    // Group "Partidas ", over four columns.
    QGridLayout *g0 = grupo(QStringLiteral("Partidas "), 0);
    QGridLayout *g1 = grupo(QString(), 1);
    QGridLayout *g2 = grupo(QString(), 2);
    QGridLayout *g3 = grupo(QString(), 3);
    QPushButton *f2 = nullptr;
    edClave = cajaClave(true, f2);
    // The key's pop-up also lists the article commands (their keys F3 and F4 do nothing here).
    auto *menuClave = new QMenu(edClave);
    menuClave->addActions(edClave->actions());
    for (const auto &[texto, tecla] : {std::pair{"Nuevo Articulo", Qt::Key_F3}, std::pair{"Buscar Articulo", Qt::Key_F4}}) {
        QAction *a = menuClave->addAction(QString::fromLatin1(texto));
        a->setShortcut(QKeySequence(tecla));
    }
    edClave->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edClave, &QWidget::customContextMenuRequested, this,
            [this, menuClave](const QPoint &p) { menuClave->popup(edClave->mapToGlobal(p)); });
    fila(g0, QStringLiteral("Clave"), edClave, f2);
    fila(g0, QStringLiteral("Descripcion"), cajaDescripcion());
    cbFraccion = enlazar(new DBComboBox, QStringLiteral("Fraccion"));
    cbFraccion->setEditable(true);
    fila(g0, QStringLiteral("Fraccion"), cbFraccion);
    edNico = enlazar(new DBEdit, QStringLiteral("NICO"));
    fila(g0, QStringLiteral("NICO:"), edNico);
    connect(cbFraccion, &QComboBox::editTextChanged, this, [this] { accion([this] { leerPermisos(); }); });
    connect(edNico, &QLineEdit::textChanged, this, [this] { accion([this] { leerPermisos(); }); });

    edCantidad = cajaCantidad(QStringLiteral("Cantidad"), true);
    alSalir(edCantidad, [this] { copiarCantidadTarifa(); });
    fila(g0, QStringLiteral("Cantidad"), edCantidad);
    fila(g0, QStringLiteral("Unidad"), enlazar(listaFija(Unidades), QStringLiteral("Unidad")));
    edCantidadT = cajaCantidad(QStringLiteral("CantidadT"), false);
    fila(g0, QStringLiteral("Cantidad Tarifa"), edCantidadT);
    fila(g0, QStringLiteral("Unidad"), enlazar(listaFija(Unidades), QStringLiteral("UnidadT")));
    edCantidadPedimento = cajaCantidad(QStringLiteral("CantidadPedimento"), true);
    alSalir(edCantidadPedimento, [this] { copiarCantidadTarifa(); });
    fila(g0, QStringLiteral("C. Comercial Pedimento"), edCantidadPedimento);
    fila(g0, QStringLiteral("Unidad Comercial Pedimento"), enlazar(listaFija(Unidades), QStringLiteral("unidadPedimento")));

    edDolares = enlazar(new DBNumericEdit, QStringLiteral("Val_dolares"));
    btnDolares = igual();
    btnDolares->setObjectName(QStringLiteral("btnDolares"));
    conCalculo(btnDolares, [](ValoresPartida &l, const Tasas &t) { return CalcularDesdeDolares(l, t); });
    alSalir(edDolares, [this] {
        if (FactME == Decimal(1))
            linea().field(QStringLiteral("ValorME")).setValue(linea().field(QStringLiteral("Val_dolares")).value());
    });
    fila(g1, QStringLiteral("Valor Dolares"), edDolares, btnDolares);
    edComercial = enlazar(new DBNumericEdit, QStringLiteral("Val_comercial"));
    btnComercial = igual();
    btnComercial->setObjectName(QStringLiteral("btnComercial"));
    conCalculo(btnComercial, [](ValoresPartida &l, const Tasas &t) { return CalcularDesdePesos(l, t); });
    fila(g1, QStringLiteral("Valor Comercial."), edComercial, btnComercial);
    edAduana = enlazar(new DBNumericEdit, QStringLiteral("Val_aduanal"));
    btnAduana = igual();
    btnAduana->setObjectName(QStringLiteral("btnAduana"));
    conCalculo(btnAduana, [](ValoresPartida &l, const Tasas &t) { return CalcularDesdeAduana(l, t); });
    fila(g1, QStringLiteral("Valor Aduana"), edAduana, btnAduana);
    edME = enlazar(new DBNumericEdit, QStringLiteral("ValorME"));
    btnME = igual();
    btnME->setObjectName(QStringLiteral("btnME"));
    conCalculo(btnME, [](ValoresPartida &l, const Tasas &t) { return CalcularDesdeMonedaExtranjera(l, t); });
    fila(g1, QStringLiteral("Valor Moneda Extranjera:"), edME, btnME);
    fila(g1, QStringLiteral("Pais de Origen"), enlazar(listaFija(Paises, true), QStringLiteral("Origen")));
    fila(g1, QStringLiteral("Vendedor"), enlazar(listaFija(Paises, true), QStringLiteral("paisvendedor")));

    edArancel = enlazar(new DBNumericEdit, QStringLiteral("Arancel"));
    alSalir(edArancel, [this] {
        ValoresDataset v(linea());
        CalcularMontoIgi(v);
    });
    fila(g2, QStringLiteral("Tasa IGI"), edArancel);
    fila(g2, QStringLiteral("Monto Igi"), enlazar(new DBNumericEdit, QStringLiteral("Montoigi")));
    fila(g2, QStringLiteral("Fp Igi"), enlazar(new DBNumericEdit, QStringLiteral("Fpigi")));
    edTasaiva = enlazar(new DBNumericEdit, QStringLiteral("Tasaiva"));
    auto iva = [this] {
        ValoresDataset v(linea());
        CalcularMontoIva(v);
    };
    alSalir(edTasaiva, iva);
    fila(g2, QStringLiteral("Factor Iva"), edTasaiva);
    fila(g2, QStringLiteral("Monto iva"), enlazar(new DBNumericEdit, QStringLiteral("Montoiva")));
    btnIva = igual();
    btnIva->setObjectName(QStringLiteral("btnIva"));
    conCalculo(btnIva, [](ValoresPartida &l, const Tasas &) { return CalcularIvaPorFormaDePago(l); });
    fila(g2, QStringLiteral("Fp iva"), enlazar(new DBNumericEdit, QStringLiteral("Fpiva")), btnIva);
    fila(g2, QStringLiteral("Tasa C.C."), enlazar(new DBNumericEdit, QStringLiteral("TasaCCompen")));
    fila(g2, QStringLiteral("Monto C.Comp."), enlazar(new DBNumericEdit, QStringLiteral("MontoCCompen")));
    fila(g2, QStringLiteral("Fp C.Comp."), enlazar(new DBNumericEdit, QStringLiteral("FpCCompen")));
    fila(g2, QStringLiteral("Monto IEPS"), enlazar(new DBNumericEdit, QStringLiteral("MontoIEPS")));
    fila(g2, QStringLiteral("Fp IEPS"), enlazar(new DBNumericEdit, QStringLiteral("fpIEPS")));

    auto *categoria = enlazar(new DBLookupComboBox, QStringLiteral("Categoria"));
    categoria->setListSource(new DataSource(qCategorias, this), QStringLiteral("categoria"), QStringLiteral("categoria"),
                             QStringLiteral("categoria;meses"));
    fila(g3, QStringLiteral("Categoria"), categoria);
    fila(g3, QStringLiteral("Tipo de Tasa del IGI:"),
         enlazar(listaFija({QStringLiteral("Tasa general TIGIE"), QStringLiteral("Tasa preferencial"),
                            QStringLiteral("Tasa prevista prosec"), QStringLiteral("Tasa aplicable regla 8a.")}),
                 QStringLiteral("TipoTasaIGIE")));
    auto *permiso = enlazar(new DBLookupComboBox, QStringLiteral("permiso"));
    permiso->setListSource(new DataSource(qPermisos, this), QStringLiteral("numerodepermiso"),
                           QStringLiteral("numerodepermiso"));
    fila(g3, QStringLiteral("Permiso:"), permiso);
    fila(g3, QStringLiteral("Fraccion permiso"), enlazar(new DBEdit, QStringLiteral("FRACCIONPERMISO")));
    edMarca = enlazar(new DBEdit, QStringLiteral("marca"));
    alSalir(edMarca, iva);
    fila(g3, QStringLiteral("Marca"), edMarca);
    fila(g3, QStringLiteral("Modelo"), enlazar(new DBEdit, QStringLiteral("modelo")));
    fila(g3, QStringLiteral("Serie"), enlazar(new DBEdit, QStringLiteral("serie")));
    fila(g3, QStringLiteral("Ident. AF"), enlazar(listaFija({QStringLiteral("S"), QStringLiteral("N")}), QStringLiteral("EsActivo")));
    fila(g3, QStringLiteral("Partida"), enlazar(new DBNumericEdit, QStringLiteral("partida")));
    auto *aplica = enlazar(new DBCheckBox, QStringLiteral("APLICAA"));
    aplica->setText(QStringLiteral("Aplica 303"));
    aplica->setValues(1, 0);
    fila(g3, QString(), aplica);
    lblTipomaterial = new QLabel;
    lblTipomaterial->setObjectName(QStringLiteral("lblTipomaterial"));
    fila(g3, QString(), lblTipomaterial);
    auto mostrarTipo = [this] {
        const Field *f = linea().findField(QStringLiteral("Tipomaterial"));
        lblTipomaterial->setText(f ? f->asString() : QString());
    };
    DataSource1->dataChanged.add([mostrarTipo](Field *) { mostrarTipo(); });

    // "Ayuda para el Calculo".
    QGridLayout *g4 = grupo(QStringLiteral("Ayuda para el Calculo"), 4);
    edFacInc = enlazar(new DBNumericEdit, QStringLiteral("FacInc"));
    teclasUnidad(edFacInc, QStringLiteral("YLK"));
    auto *factor = new QPushButton(QStringLiteral("..."));
    factor->setFixedWidth(28);
    alPulsar(factor, [this] { factorIncrementables(); });
    fila(g4, QStringLiteral("Factor de Valor en Aduana:"), edFacInc, factor);
    // "Observaciones".
    QGridLayout *g5 = grupo(QStringLiteral("Observaciones"), 4);
    fila(g5, QStringLiteral("Observaciones"), enlazar(new DBMemo, QStringLiteral("Observaciones")));
    fila(g5, QStringLiteral("Complemento 1:"), enlazar(new DBEdit, QStringLiteral("complemento1")));
    fila(g5, QStringLiteral("Complemento 2:"), enlazar(new DBEdit, QStringLiteral("complemento2")));
    fila(g5, QStringLiteral("Complemento 3:"), enlazar(new DBEdit, QStringLiteral("complemento3")));
    // "Datos de FACTURA".
    QGridLayout *g6 = grupo(QStringLiteral("Datos de FACTURA"), 4);
    fila(g6, QStringLiteral("Lote:"), enlazar(new DBEdit, QStringLiteral("lote")));
    fila(g6, QStringLiteral("Factura:"), enlazar(new DBEdit, QStringLiteral("Factura")));
    fila(g6, QStringLiteral("Identificador:"), enlazar(new DBEdit, QStringLiteral("pident")));
    auto *almacen = enlazar(new DBLookupComboBox, QStringLiteral("ALMACENKEY"));
    almacen->setListSource(new DataSource(qAlmacen, this), QStringLiteral("almacenkey"), QStringLiteral("almacen"));
    fila(g6, QStringLiteral("Almacen:"), almacen);
    fila(g6, QStringLiteral("Fecha Factura:"), enlazar(new DBDateEdit, QStringLiteral("FechaFactura")));
    fila(g6, QStringLiteral("Incoterm:"), enlazar(new DBEdit, QStringLiteral("INCOTERM")));
    fila(g6, QStringLiteral("COVE:"), enlazar(new DBEdit, QStringLiteral("COVE")));
    auto *proveedor = enlazar(new DBEdit, QStringLiteral("Proveedor"));
    auto *buscarProv = new QPushButton(QStringLiteral("..."));
    buscarProv->setObjectName(QStringLiteral("buscarProveedor"));
    buscarProv->setToolTip(QStringLiteral("Buscar en Catalogos."));
    buscarProv->setFixedWidth(28);
    alPulsar(buscarProv, [this] { buscarProveedor(); });
    fila(g6, QStringLiteral("Proveedor"), proveedor, buscarProv);
    // "Acciones".
    QGridLayout *g7 = grupo(QStringLiteral("Acciones"), 4);
    accionesArticulo(g7, true, edCantidad);

    // The required columns, in order.
    requerirValoresEntrada();
    requerirFecha(QStringLiteral("FechaFactura"), QStringLiteral("FechaFactura, "));
    requerir(QStringLiteral("Factura"), QStringLiteral(" Factura, "));

    tomaFactorDelEncabezado = true;
    accion([this] { leerPermisos(); });
}

void TDetailImport::alMostrar()
{
    llenarFracciones(cbFraccion);
    qAlmacen->close();
    qAlmacen->open();
    const Field *f = linea().findField(QStringLiteral("Tipomaterial"));
    lblTipomaterial->setText(f ? f->asString() : QString());
    edClave->setFocus();
}

void TDetailImport::leerPermisos()
{
    Dataset *l = DataSource1->dataset();
    if (!l || !l->isActive() || cbFraccion->currentText().trimmed().isEmpty())
        return;
    qPermisos->close();
    qPermisos->setParam(QStringLiteral("unidad"), l->field(QStringLiteral("unidad")).asString().trimmed());
    qPermisos->setParam(QStringLiteral("fraccion"), l->field(QStringLiteral("fraccion")).asString().trimmed());
    qPermisos->open();
}

} // namespace wexa
