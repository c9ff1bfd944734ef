#include "outgoing/detailexport.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/sqltext.h"
#include "app/widgets/dbcontrols.h"
#include "app/forms/catalogos.h"
#include "app/forms/vigia.h"
#include "outgoing/calculossalidas.h"
#include "app/forms/textossql.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace wexa {

const TextosPantalla DialogoSalida::Sql{{
    .unidad = QStringLiteral("DialogoSalida"),
    .clase = QStringLiteral("DialogoSalida"),
    .titulo = QStringLiteral("Partidas"),
    .base = QStringLiteral("DialogoPartida"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qProducto"), QStringLiteral("select * from productos where cve_producto = :clave")},
        {QStringLiteral("qMaterial"),
         QStringLiteral("select distinct clave, descripcion, unidad, fraccion, unidadt, nico from material where clave = :clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
        {QStringLiteral("qMateriasPrimas"),
         QStringLiteral("select coalesce(sum(valor_pesos), 0) as valor from descarga where psalidalink = :psalidakey")},
    }}};

namespace {

QPushButton *boton(const char *texto, const char *nombre)
{
    auto *b = new QPushButton(QString::fromLatin1(texto));
    b->setFixedWidth(28);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

QStringList ordenados(QStringList l)
{
    l.sort();
    return l;
}

// The first 19 units (KG to DOCE) of the change of regime and the invoice.
QStringList unidades19()
{
    return DialogoPartida::Unidades.mid(0, 19);
}

} // namespace

DialogoSalida::DialogoSalida(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    qAlmacen_ = new Dataset(&conexion(), this);
    qAlmacen_->setObjectName(QStringLiteral("qAlmacen"));
    qAlmacen_->setSql(Sql[QStringLiteral("qAlmacen")]);
}

void DialogoSalida::alMostrar()
{
    qAlmacen_->close();
    qAlmacen_->open();
}

void DialogoSalida::poner(const QStringList &columnas, const QVariant &valor)
{
    buscando_ = true;
    for (const QString &c : columnas)
        linea().field(c).setValue(valor);
    buscando_ = false;
}

void DialogoSalida::calculadoras(QGridLayout *g, DBEdit *&pesos, DBEdit *&dolares, DBEdit *&me, QPushButton *&bPesos,
                                 QPushButton *&bDolares, QPushButton *&bME)
{
    pesos = enlazar(new DBNumericEdit, QStringLiteral("Val_pesos"));
    bPesos = boton("...", "btnPesos");
    conCalculo(bPesos, [](ValoresPartida &l, const Tasas &t) { return SalidaDesdePesos(l, t); });
    fila(g, QStringLiteral("Valor Pesos."), pesos, bPesos);
    dolares = enlazar(new DBNumericEdit, QStringLiteral("Val_dolares"));
    bDolares = boton("...", "btnDolares");
    conCalculo(bDolares, [](ValoresPartida &l, const Tasas &t) { return SalidaDesdeDolares(l, t); });
    fila(g, QStringLiteral("Valor Dolares."), dolares, bDolares);
    me = enlazar(new DBNumericEdit, QStringLiteral("ValorME"));
    bME = boton("=", "btnME");
    conCalculo(bME, [](ValoresPartida &l, const Tasas &t) { return SalidaDesdeMonedaExtranjera(l, t); });
    fila(g, QStringLiteral("Valor Moneda Extranjera:"), me, bME);
}

void DialogoSalida::lote(int columna, bool conAlmacen)
{
    QGridLayout *g = grupo(QStringLiteral("Lote"), columna);
    // A double click on the group picks the item from the catalogue of exported products.
    new Vigia(g->parentWidget(), [this](QEvent *e) {
        if (e->type() != QEvent::MouseButtonDblClick)
            return false;
        accion([this] { elegirDelCatalogo(); });
        return true;
    });
    fila(g, QString(), enlazar(new DBEdit, QStringLiteral("corte")));
    if (conAlmacen) {
        auto *almacen = enlazar(new DBLookupComboBox, QStringLiteral("Almacenkey"));
        almacen->setListSource(new DataSource(qAlmacen_, this), QStringLiteral("almacenkey"), QStringLiteral("almacen"));
        fila(g, QStringLiteral("Almacen:"), almacen);
    }
    QGridLayout *obs = grupo(QStringLiteral("Observaciones"), columna);
    fila(obs, QString(), enlazar(new DBMemo, QStringLiteral("Observaciones")));
}

void DialogoSalida::requerirValoresSalida(bool conPartida)
{
    requerir(QStringLiteral("Fraccion"), QStringLiteral("Fraccion, "));
    if (conPartida)
        requerir(QStringLiteral("partida"), QStringLiteral("Partida, "));
    requerir(QStringLiteral("Clave"), QStringLiteral("Clave, "));
    requerir(QStringLiteral("Descripcion"), QStringLiteral("Descripcion, "));
    requerir(QStringLiteral("Cantidad"), QStringLiteral("Cantidad, "));
    requerir(QStringLiteral("Val_pesos"), QStringLiteral("Valor pesos, "));
    requerir(QStringLiteral("Val_dolares"), QStringLiteral("Valor dolares, "));
}

void DialogoSalida::buscarAlTeclear(DBEdit *caja)
{
    connect(caja, &QLineEdit::textEdited, this, [this, caja](const QString &texto) {
        accion([&] {
            if (!linea().isEditing() || buscando_)
                return;
            linea().field(caja->objectName()).setValue(texto);
            buscarProducto(false);
        });
    });
}

void DialogoSalida::elegirDelCatalogo()
{
    Dataset &l = linea();
    DialogoCatalogo picker(QStringLiteral("TfrmCProductos"), entorno(), this);
    if (picker.mostrar() != 1)
        return;
    if (!l.isEditing())
        l.edit();
    auto valor = [&](const char *c) { return picker.valor(QStringLiteral("Query1"), QString::fromLatin1(c)).toString().trimmed(); };
    poner({QStringLiteral("Clave")}, valor("clave"));
    poner({QStringLiteral("Descripcion")}, valor("descripcion"));
    poner({QStringLiteral("Unidad")}, valor("unidad"));
    poner({QStringLiteral("Fraccion")}, valor("fraccion"));
}

void DialogoSalida::manoDeObra()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    l.updateDataRequested();
    ValoresDataset v(l);
    SalidaManoDeObra(v);
}

void DialogoSalida::llenarDeClave(const QString &consulta, const char *descripcion, bool conNico)
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    q.prepare(parseSql(Sql[consulta]).text);
    q.addBindValue(l.field(QStringLiteral("Clave")).asString().trimmed());
    if (!q.exec())
        throw Error::deSql(q.lastError());
    const bool hay = q.next();
    auto valor = [&](const char *c) { return hay ? q.value(QString::fromLatin1(c)).toString().trimmed() : QString(); };
    poner({QStringLiteral("Descripcion")}, valor(descripcion));
    poner({QStringLiteral("Unidad")}, valor("unidad"));
    poner({QStringLiteral("Fraccion")}, valor("fraccion"));
    if (conNico)
        poner({QStringLiteral("NICO")}, valor("nico"));
}

void DialogoSalida::tomarDeSelector(const QString &pantalla, const QString &lista, const char *clave,
                                    const char *descripcion)
{
    Dataset &l = linea();
    DialogoCatalogo picker(pantalla, entorno(), this);
    if (picker.mostrar() != 1 || !l.isEditing())
        return;
    auto valor = [&](const char *c) { return picker.valor(lista, QString::fromLatin1(c)).toString().trimmed(); };
    poner({QStringLiteral("Clave")}, valor(clave));
    poner({QStringLiteral("Descripcion")}, valor(descripcion));
    poner({QStringLiteral("Unidad")}, valor("unidad"));
    poner({QStringLiteral("Fraccion")}, valor("fraccion"));
}

void DialogoSalida::altaRapida(const QString &pantalla, const std::function<void()> &buscar)
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    const QStringList columnas{QStringLiteral("Clave"), QStringLiteral("Descripcion"), QStringLiteral("Fraccion"),
                               QStringLiteral("Unidad")};
    poner(columnas, QString());
    DialogoCatalogo alta(pantalla, entorno(), this);
    if (alta.mostrar() == 2) {
        poner(columnas, QString());
        return;
    }
    poner({QStringLiteral("Clave")}, alta.texto(QStringLiteral("cxDBTextEdit1")));
    buscar();
}

void DialogoSalida::buscarProducto(bool conNico)
{
    llenarDeClave(QStringLiteral("qProducto"), "nombre", conNico);
}

void DialogoSalida::buscarEnCatalogo()
{
    tomarDeSelector(QStringLiteral("TBuscarProductofrm"), QStringLiteral("qProductos"), "cve_producto", "nombre");
}

void DialogoSalida::nuevoProducto(bool conNico)
{
    altaRapida(QStringLiteral("TAltaProducto"), [this, conNico] { buscarProducto(conNico); });
}

void DialogoSalida::buscarMaterial()
{
    llenarDeClave(QStringLiteral("qMaterial"), "descripcion", true);
}

void DialogoSalida::buscarArticulo()
{
    tomarDeSelector(QStringLiteral("TRawMaterials"), QStringLiteral("Query1"), "Clave", "Descripcion");
}

DBEdit *DialogoSalida::claveMaterial(QGridLayout *g, QPushButton *&f2)
{
    auto *clave = enlazar(new DBEdit, QStringLiteral("Clave"));
    f2 = new QPushButton(QStringLiteral("(F2)"));
    f2->setObjectName(QStringLiteral("btnF2"));
    alPulsar(f2, [this] { buscarMaterial(); });
    fila(g, QStringLiteral("Clave"), clave, f2);
    // A changed key invalidates what a lookup filled in.
    connect(clave, &QLineEdit::textEdited, this, [this](const QString &texto) {
        accion([&] {
            if (!linea().isEditing() || buscando_)
                return;
            linea().field(QStringLiteral("Clave")).setValue(texto);
            poner({QStringLiteral("Descripcion"), QStringLiteral("Unidad"), QStringLiteral("Fraccion")}, QString());
        });
    });
    return clave;
}

void DialogoSalida::alCerrar()
{
    if (!conManoDeObra_)
        return;
    try {
        manoDeObra();
    } catch (const std::exception &) {
    }
}

TDetailExport1::TDetailExport1(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExport1"));
    setWindowTitle(QStringLiteral("Exportaciones"));
    conManoDeObra_ = true;

    QGridLayout *g0 = grupo(QStringLiteral("Partidas."), 0);
    QGridLayout *g1 = grupo(QString(), 1);

    edClave = enlazar(new DBEdit, QStringLiteral("Clave"));
    btnF2 = new QPushButton(QStringLiteral("(F2)"));
    btnF2->setObjectName(QStringLiteral("btnF2"));
    alPulsar(btnF2, [this] { buscarProducto(true); });
    fila(g0, QStringLiteral("Clave"), edClave, btnF2);
    // A key typed while the line is edited is looked up at once.
    buscarAlTeclear(edClave);
    auto *descripcion = enlazar(new DBEdit, QStringLiteral("Descripcion"));
    descripcion->setReadOnly(true);
    fila(g0, QStringLiteral("Descripcion"), descripcion);
    fila(g0, QStringLiteral("Fraccion"), enlazar(new DBEdit, QStringLiteral("Fraccion")));
    fila(g0, QStringLiteral("NICO:"), enlazar(new DBEdit, QStringLiteral("NICO")));
    edCantidad = enlazar(new DBNumericEdit, QStringLiteral("Cantidad"));
    fila(g0, QStringLiteral("Cantidad"), edCantidad);
    auto *unidad = enlazar(listaFija(DialogoPartida::Unidades), QStringLiteral("Unidad"));
    unidad->setReadOnly(true);
    fila(g0, QStringLiteral("Unidad"), unidad);
    calculadoras(g0, edPesos, edDolares, edME, btnPesos, btnDolares, btnME);
    fila(g0, QStringLiteral("Factura."), enlazar(new DBEdit, QStringLiteral("Factura")));
    fila(g0, QStringLiteral("Fecha"), enlazar(new DBDateEdit, QStringLiteral("Fecha")));

    fila(g1, QStringLiteral("Partida:"), enlazar(new DBNumericEdit, QStringLiteral("partida")));
    fila(g1, QStringLiteral("Cliente:"), enlazar(new DBEdit, QStringLiteral("CodProveedor")));
    auto *comercial = enlazar(new DBNumericEdit, QStringLiteral("valorcomercial"));
    fila(g1, QStringLiteral("Valor Comercial:"), comercial);
    auto *agregado = enlazar(new DBNumericEdit, QStringLiteral("valoragregado"));
    fila(g1, QStringLiteral("Valor Agregado:"), agregado);
    fila(g1, QStringLiteral("Valor Aduana:"), enlazar(new DBNumericEdit, QStringLiteral("ValorAduanaCR")));
    auto *cantidadT = enlazar(new DBNumericEdit, QStringLiteral("cantidadt"));
    fila(g1, QStringLiteral("Cantidad Tarifa"), cantidadT);
    fila(g1, QStringLiteral("Unidad Tarifa"), enlazar(listaFija(DialogoPartida::Unidades), QStringLiteral("unidadt")));
    fila(g1, QStringLiteral("COVE"), enlazar(new DBEdit, QStringLiteral("COVE")));
    fila(g1, QStringLiteral("Pais C/V"), enlazar(listaFija(ordenados(DialogoPartida::Paises)), QStringLiteral("paisc")));
    fila(g1, QStringLiteral("Pais O/D"), enlazar(listaFija(ordenados(DialogoPartida::Paises)), QStringLiteral("paisd")));
    auto *cantidadPed = enlazar(new DBNumericEdit, QStringLiteral("CantidadPedimento"));
    fila(g1, QStringLiteral("Cantidad Pedimento"), cantidadPed);
    auto *unidadPed = enlazar(listaFija(DialogoPartida::Unidades), QStringLiteral("unidadPedimento"));
    unidadPed->setReadOnly(true);
    fila(g1, QStringLiteral("Unidad Pedimento"), unidadPed);
    chkBloqueado = enlazar(new DBCheckBox, QStringLiteral("bloqueado"));
    chkBloqueado->setText(QStringLiteral("Bloquear descarga"));
    chkBloqueado->setValues(1, 0);
    fila(g1, QString(), chkBloqueado);

    lote(2);
    QGridLayout *acciones = grupo(QStringLiteral("Acciones"), 2);
    btnBuscarProducto = new QPushButton(QStringLiteral("Buscar producto"));
    btnNuevoProducto = new QPushButton(QStringLiteral("Nuevo producto"));
    alPulsar(btnBuscarProducto, [this] { buscarEnCatalogo(); });
    alPulsar(btnNuevoProducto, [this] { nuevoProducto(); });
    fila(acciones, QString(), btnBuscarProducto);
    fila(acciones, QString(), btnNuevoProducto);

    // The unit letters, and the labour value on leaving these boxes.
    for (DBEdit *caja : {edCantidad, static_cast<DBEdit *>(comercial), static_cast<DBEdit *>(agregado),
                         static_cast<DBEdit *>(cantidadT), static_cast<DBEdit *>(cantidadPed)}) {
        teclasUnidad(caja, QStringLiteral("YL"));
        alSalir(caja, [this] { manoDeObra(); });
    }

    requerirValoresSalida(true);
}

TDetailExport2::TDetailExport2(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : TDetailExport2(entorno, lineas, owner, false)
{
}

TDetailExport2::TDetailExport2(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner, bool regularizacion)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(regularizacion ? QStringLiteral("DetailExportR") : QStringLiteral("DetailExport2"));
    setWindowTitle(QStringLiteral("Cambios de Regimen"));
    QGridLayout *g0 = grupo(QStringLiteral("Partidas."), 0);
    QGridLayout *g1 = grupo(QString(), 1);
    QGridLayout *g2 = grupo(QString(), 2);
    conManoDeObra_ = true;

    edClave = claveMaterial(g0, btnF2);
    auto *descripcion = enlazar(new DBEdit, QStringLiteral("Descripcion"));
    descripcion->setReadOnly(true);
    fila(g0, QStringLiteral("Descripcion"), descripcion);
    fila(g0, QStringLiteral("Fraccion"), enlazar(new DBEdit, QStringLiteral("Fraccion")));
    fila(g0, regularizacion ? QStringLiteral("NICO") : QStringLiteral("NICO:"), enlazar(new DBEdit, QStringLiteral("NICO")));
    edCantidad = enlazar(new DBNumericEdit, QStringLiteral("Cantidad"));
    fila(g0, QStringLiteral("Cantidad"), edCantidad);
    auto *unidad = enlazar(listaFija(unidades19()), QStringLiteral("Unidad"));
    unidad->setReadOnly(true);
    fila(g0, QStringLiteral("Unidad"), unidad);
    calculadoras(g0, edPesos, edDolares, edME, btnPesos, btnDolares, btnME);
    fila(g0, QStringLiteral("Factura."), enlazar(new DBEdit, QStringLiteral("Factura")));
    fila(g0, QStringLiteral("Fecha"), enlazar(new DBDateEdit, QStringLiteral("Fecha")));

    fila(g1, QStringLiteral("Valor Aduana"), enlazar(new DBNumericEdit, QStringLiteral("ValorAduanaCR")));
    auto *cantidadT = enlazar(new DBNumericEdit, QStringLiteral("cantidadt"));
    fila(g1, QStringLiteral("Cantidad Tarifa"), cantidadT);
    fila(g1, QStringLiteral("Unidad Tarifa"), enlazar(listaFija(unidades19()), QStringLiteral("unidadt")));
    fila(g1, QStringLiteral("Pais Destino:"), enlazar(listaFija(ordenados(DialogoPartida::Paises)), QStringLiteral("paisd")));
    fila(g1, QStringLiteral("Pais comprador"), enlazar(listaFija(ordenados(DialogoPartida::Paises)), QStringLiteral("paisc")));
    auto *montoigi = enlazar(new DBNumericEdit, QStringLiteral("montoigi"));
    fila(g1, QStringLiteral("Monto ige"), montoigi);
    fila(g1, QStringLiteral("Fp. ige"), enlazar(new DBNumericEdit, QStringLiteral("fpigi")));
    fila(g1, QStringLiteral("Monto iva"), enlazar(new DBNumericEdit, QStringLiteral("montoiva")));
    fila(g1, QStringLiteral("Fp iva"), enlazar(new DBNumericEdit, QStringLiteral("fpiva")));
    btnCalcularIva = new QPushButton(QStringLiteral("Calcular IVA"));
    btnCalcularIva->setObjectName(QStringLiteral("btnCalcularIva"));
    conCalculo(btnCalcularIva, [](ValoresPartida &l, const Tasas &) { return SalidaIva(l); });
    fila(g1, QString(), btnCalcularIva);
    fila(g1, QStringLiteral("Tasa CC."), enlazar(new DBNumericEdit, QStringLiteral("tasacc")));
    fila(g1, QStringLiteral("Monto CC."), enlazar(new DBNumericEdit, QStringLiteral("montocc")));
    fila(g1, QStringLiteral("Fp CC."), enlazar(new DBNumericEdit, QStringLiteral("fpcc")));

    fila(g2, regularizacion ? QStringLiteral("Monto Multa") : QStringLiteral("Importe Multa"),
         enlazar(new DBNumericEdit, QStringLiteral("multa")));
    fila(g2, QStringLiteral("COVE:"), enlazar(new DBEdit, QStringLiteral("COVE")));
    // The regularisation's line carries no freight, insurance, incoterm or permit.
    if (!regularizacion) {
        fila(g2, QStringLiteral("Seguros"), enlazar(new DBNumericEdit, QStringLiteral("SEGUROS")));
        fila(g2, QStringLiteral("Fletes"), enlazar(new DBNumericEdit, QStringLiteral("FLETES")));
        fila(g2, QStringLiteral("Embalajes"), enlazar(new DBNumericEdit, QStringLiteral("EMBALAJES")));
        fila(g2, QStringLiteral("Otros"), enlazar(new DBNumericEdit, QStringLiteral("OTROS")));
        fila(g2, QStringLiteral("Incoterm"), enlazar(new DBEdit, QStringLiteral("INCOTERM")));
        fila(g2, QStringLiteral("Permiso:"), enlazar(new DBEdit, QStringLiteral("PERMISO")));
    }
    auto *partida = enlazar(new DBNumericEdit, QStringLiteral("partida"));
    fila(g2, regularizacion ? QStringLiteral("Partida") : QStringLiteral("Partida:"), partida);
    auto *dirigido = enlazar(new DBEdit, QStringLiteral("ObDesc"));
    fila(g2, regularizacion ? QStringLiteral("Dirigido:") : QStringLiteral("Dirigido Importacion:"), dirigido);

    lote(3);
    QGridLayout *acciones = grupo(QStringLiteral("Acciones"), 3);
    btnBuscarArticulo = new QPushButton(QStringLiteral("Buscar Articulo"));
    btnNuevoArticulo = new QPushButton(QStringLiteral("Nuevo Articulo"));
    alPulsar(btnBuscarArticulo, [this] { buscarArticulo(); });
    alPulsar(btnNuevoArticulo, [this] { nuevoArticulo(); });
    fila(acciones, QString(), btnBuscarArticulo);
    fila(acciones, QString(), btnNuevoArticulo);

    // The unit letters and the labour value: the regularisation's on the quantities only.
    QList<DBEdit *> conUnidades{edCantidad, montoigi, cantidadT};
    QList<DBEdit *> conManoDeObra = conUnidades;
    if (!regularizacion) {
        conUnidades << partida;
        conManoDeObra << partida << dirigido;
    }
    for (DBEdit *caja : conUnidades)
        teclasUnidad(caja, QStringLiteral("YL"));
    for (DBEdit *caja : conManoDeObra)
        alSalir(caja, [this] { manoDeObra(); });

    requerirValoresSalida(false);
}

TDetailExportR::TDetailExportR(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : TDetailExport2(entorno, lineas, owner, true)
{
}

void TDetailExport2::nuevoArticulo()
{
    altaRapida(QStringLiteral("TAltaArticulo"), [this] { buscarMaterial(); });
}

TDetailExport3::TDetailExport3(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExport3"));
    setWindowTitle(QStringLiteral("Detalle de la Factura"));
    QGridLayout *g0 = grupo(QStringLiteral("Partidas."), 0);
    QGridLayout *valores = grupo(QString(), 1);
    QGridLayout *g2 = grupo(QString(), 2);

    edClave = enlazar(new DBEdit, QStringLiteral("Clave"));
    auto *f2 = new QPushButton(QStringLiteral("(F2)"));
    alPulsar(f2, [this] { buscarProducto(false); });
    fila(g0, QStringLiteral("Clave"), edClave, f2);
    auto *descripcion = enlazar(new DBEdit, QStringLiteral("Descripcion"));
    descripcion->setReadOnly(true);
    fila(g0, QStringLiteral("Descripcion"), descripcion);
    fila(g0, QStringLiteral("Fraccion"), enlazar(new DBEdit, QStringLiteral("Fraccion")));
    edCantidad = enlazar(new DBNumericEdit, QStringLiteral("Cantidad"));
    teclasUnidad(edCantidad, QStringLiteral("YL"));
    fila(g0, QStringLiteral("Cantidad"), edCantidad);
    auto *unidad = enlazar(listaFija(unidades19()), QStringLiteral("Unidad"));
    unidad->setReadOnly(true);
    fila(g0, QStringLiteral("Unidad"), unidad);

    auto *status = listaFija({QStringLiteral("OK"), QStringLiteral("SCRAP")});
    status->setEditable(true);
    fila(g2, QStringLiteral("Status:"), enlazar(status, QStringLiteral("Lote")));
    QList<DBEdit *> conBusqueda{edClave};
    for (const auto &[titulo, campo] : {std::pair{"Folio:", "Folio"}, std::pair{"Documento:", "Documento2"},
                                        std::pair{"Contenedor:", "Contenedor"}, std::pair{"Tipo contenedor:", "TipoContenedor"}}) {
        auto *e = enlazar(new DBEdit, QString::fromLatin1(campo));
        fila(g2, QString::fromLatin1(titulo), e);
        conBusqueda << e;
    }
    // The product is looked up on every change of the key and of these boxes.
    for (DBEdit *e : conBusqueda)
        buscarAlTeclear(e);

    // The value grid: dollars and pesos of the raw materials, the added value and the total.
    valores->addWidget(new QLabel(QStringLiteral("DOLARES")), 0, 1);
    valores->addWidget(new QLabel(QStringLiteral("PESOS")), 0, 3);
    struct FilaGrid {
        const char *titulo;
        const FilaValor &f;
        QPushButton **pesos;
        QPushButton **dolares;
        const char *nombre;
    };
    const FilaGrid filas[] = {
        {"Materia Prima de\nImportacion Temporal:", FilaMateriaPrima(), &btnPesosMateria, &btnDolaresMateria, "Materia"},
        {"Agregado:", FilaAgregado(), &btnPesosAgregado, &btnDolaresAgregado, "Agregado"},
        {"Total:", FilaTotal(), &btnPesosTotal, &btnDolaresTotal, "Total"},
    };
    int r = 1;
    for (const FilaGrid &x : filas) {
        valores->addWidget(new QLabel(QString::fromLatin1(x.titulo)), r, 0);
        valores->addWidget(enlazar(new DBNumericEdit, x.f.dolares), r, 1);
        *x.pesos = boton("...", (QByteArray("btnPesos") + x.nombre).constData());
        *x.dolares = boton("...", (QByteArray("btnDolares") + x.nombre).constData());
        valores->addWidget(*x.pesos, r, 2);
        valores->addWidget(enlazar(new DBNumericEdit, x.f.pesos), r, 3);
        valores->addWidget(*x.dolares, r, 4);
        const FilaValor *f = &x.f;
        conCalculo(*x.pesos, [f](ValoresPartida &l, const Tasas &t) { PesosDeFila(l, *f, t); return true; });
        conCalculo(*x.dolares, [f](ValoresPartida &l, const Tasas &t) { DolaresDeFila(l, *f, t); return true; });
        ++r;
    }
    btnTraerMaterias = new QPushButton(QStringLiteral("Traer Valor MateriasPrimas"));
    btnSumarTotales = new QPushButton(QStringLiteral("Sumar Totales"));
    alPulsar(btnTraerMaterias, [this] { traerMaterias(); });
    conCalculo(btnSumarTotales, [](ValoresPartida &l, const Tasas &) { SumarTotales(l); return true; });
    valores->addWidget(btnTraerMaterias, r, 0, 1, 2);
    valores->addWidget(btnSumarTotales, r, 2, 1, 3);

    lote(3);
    QGridLayout *acciones = grupo(QStringLiteral("Acciones"), 3);
    auto *buscar = new QPushButton(QStringLiteral("Buscar producto"));
    auto *nuevo = new QPushButton(QStringLiteral("Nuevo producto"));
    alPulsar(buscar, [this] { buscarEnCatalogo(); });
    alPulsar(nuevo, [this] { nuevoProducto(); });
    fila(acciones, QString(), buscar);
    fila(acciones, QString(), nuevo);

    requerirValoresSalida(false);
}

void TDetailExport3::traerMaterias()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    q.prepare(parseSql(Sql[QStringLiteral("qMateriasPrimas")]).text);
    q.addBindValue(l.field(QStringLiteral("Psalidakey")).value());
    if (!q.exec() || !q.next())
        throw Error::deSql(q.lastError());
    l.field(QStringLiteral("valorcomercial")).setValue(QVariant::fromValue(Decimal::fromString(q.value(0).toString())));
    calcular([](ValoresPartida &v, const Tasas &t) {
        DolaresDeFila(v, FilaMateriaPrima(), t);
        return true;
    });
}

void TDetailExport3::alCerrar()
{
    // The pesos always follow the dollars when the line is accepted.
    if (cancelado)
        return;
    calcular([](ValoresPartida &v, const Tasas &t) {
        ValoresAlAceptarFactura(v, t);
        return true;
    });
}

TDetailExport4::TDetailExport4(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoSalida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExport4"));
    setWindowTitle(QStringLiteral("Detalle"));
    conManoDeObra_ = true;
    QGridLayout *g0 = grupo(QString(), 0);

    edClave = claveMaterial(g0, btnF2);
    auto *descripcion = enlazar(new DBEdit, QStringLiteral("Descripcion"));
    descripcion->setReadOnly(true);
    fila(g0, QStringLiteral("Descripcion"), descripcion);
    fila(g0, QStringLiteral("Fraccion"), enlazar(new DBEdit, QStringLiteral("Fraccion")));
    fila(g0, QStringLiteral("NICO:"), enlazar(new DBEdit, QStringLiteral("NICO")));
    edCantidad = enlazar(new DBNumericEdit, QStringLiteral("Cantidad"));
    fila(g0, QStringLiteral("Cantidad"), edCantidad);
    auto *unidad = enlazar(listaFija(DialogoPartida::Unidades), QStringLiteral("Unidad"));
    unidad->setReadOnly(true);
    fila(g0, QStringLiteral("Unidad"), unidad);
    edLinea = enlazar(new DBNumericEdit, QStringLiteral("partida"));
    fila(g0, QStringLiteral("Linea"), edLinea);
    edValor = enlazar(new DBNumericEdit, QStringLiteral("Val_pesos"));
    fila(g0, QStringLiteral("Valor comercial:"), edValor);
    chkBloqueado = enlazar(new DBCheckBox, QStringLiteral("bloqueado"));
    chkBloqueado->setText(QStringLiteral("Bloquear descarga"));
    chkBloqueado->setValues(1, 0);
    fila(g0, QString(), chkBloqueado);

    lote(1);
    QGridLayout *acciones = grupo(QStringLiteral("Acciones"), 1);
    btnBuscarArticulo = new QPushButton(QStringLiteral("Buscar Articulo"));
    alPulsar(btnBuscarArticulo, [this] { buscarArticulo(); });
    fila(acciones, QString(), btnBuscarArticulo);

    for (DBEdit *caja : {edCantidad, edLinea, edValor}) {
        teclasUnidad(caja, QStringLiteral("YL"));
        alSalir(caja, [this] { manoDeObra(); });
    }

    requerir(QStringLiteral("Fraccion"), QStringLiteral("Fraccion, "));
    requerir(QStringLiteral("Clave"), QStringLiteral("Clave, "));
    requerir(QStringLiteral("Descripcion"), QStringLiteral("Descripcion, "));
    requerir(QStringLiteral("Cantidad"), QStringLiteral("Cantidad, "));
    requerir(QStringLiteral("partida"), QStringLiteral("Linea, "));
}

} // namespace wexa
