#include "outgoing/detailexport.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "app/data/sqltext.h"
#include "app/widgets/dbcontrols.h"
#include "incoming/catalogos.h"
#include "incoming/detailimport.h"
#include "outgoing/calculossalidas.h"
#include "schema/textossql.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace wexa {

const TextosPantalla TDetailExport1::Sql{{
    .unidad = QStringLiteral("DetailExport1"),
    .clase = QStringLiteral("TDetailExport1"),
    .titulo = QStringLiteral("Exportaciones"),
    .base = QStringLiteral("DialogoPartida"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qProducto"), QStringLiteral("select * from productos where cve_producto = :clave")},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
    }}};

namespace {

QPushButton *boton(const char *texto)
{
    auto *b = new QPushButton(QString::fromLatin1(texto));
    b->setFixedWidth(28);
    return b;
}

DBComboBox *listaFija(const QStringList &valores)
{
    auto *c = new DBComboBox;
    c->addItems(valores);
    return c;
}

QStringList ordenados(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

TDetailExport1::TDetailExport1(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner)
    : DialogoPartida(entorno, lineas, owner)
{
    setObjectName(QStringLiteral("DetailExport1"));
    setWindowTitle(QStringLiteral("Exportaciones"));

    QGridLayout *g0 = grupo(QStringLiteral("Partidas."), 0);
    QGridLayout *g1 = grupo(QString(), 1);

    edClave = enlazar(new DBEdit, QStringLiteral("Clave"));
    btnF2 = new QPushButton(QStringLiteral("(F2)"));
    btnF2->setObjectName(QStringLiteral("btnF2"));
    alPulsar(btnF2, [this] { buscarProducto(true); });
    fila(g0, QStringLiteral("Clave"), edClave, btnF2);
    // A key typed while the line is edited is looked up at once.
    connect(edClave, &QLineEdit::textEdited, this, [this](const QString &texto) {
        accion([&] {
            if (!linea().isEditing() || buscando_)
                return;
            linea().field(QStringLiteral("Clave")).setValue(texto);
            buscarProducto(false);
        });
    });
    auto *descripcion = enlazar(new DBEdit, QStringLiteral("Descripcion"));
    descripcion->setReadOnly(true);
    fila(g0, QStringLiteral("Descripcion"), descripcion);
    fila(g0, QStringLiteral("Fraccion"), enlazar(new DBEdit, QStringLiteral("Fraccion")));
    fila(g0, QStringLiteral("NICO:"), enlazar(new DBEdit, QStringLiteral("NICO")));
    edCantidad = enlazar(new DBNumericEdit, QStringLiteral("Cantidad"));
    fila(g0, QStringLiteral("Cantidad"), edCantidad);
    auto *unidad = enlazar(listaFija(TDetailImport::Unidades), QStringLiteral("Unidad"));
    unidad->setEnabled(false);
    fila(g0, QStringLiteral("Unidad"), unidad);

    edPesos = enlazar(new DBNumericEdit, QStringLiteral("Val_pesos"));
    btnPesos = boton("...");
    btnPesos->setObjectName(QStringLiteral("btnPesos"));
    conCalculo(btnPesos, [](ValoresPartida &l, const Tasas &t) { return SalidaDesdePesos(l, t); });
    fila(g0, QStringLiteral("Valor Pesos."), edPesos, btnPesos);
    edDolares = enlazar(new DBNumericEdit, QStringLiteral("Val_dolares"));
    btnDolares = boton("...");
    btnDolares->setObjectName(QStringLiteral("btnDolares"));
    conCalculo(btnDolares, [](ValoresPartida &l, const Tasas &t) { return SalidaDesdeDolares(l, t); });
    fila(g0, QStringLiteral("Valor Dolares."), edDolares, btnDolares);
    edME = enlazar(new DBNumericEdit, QStringLiteral("ValorME"));
    btnME = boton("=");
    btnME->setObjectName(QStringLiteral("btnME"));
    conCalculo(btnME, [](ValoresPartida &l, const Tasas &t) { return SalidaDesdeMonedaExtranjera(l, t); });
    fila(g0, QStringLiteral("Valor Moneda Extranjera:"), edME, btnME);
    fila(g0, QStringLiteral("Factura."), enlazar(new DBEdit, QStringLiteral("Factura")));
    fila(g0, QStringLiteral("Fecha"), enlazar(new DBDateEdit, QStringLiteral("Fecha")));

    auto *partida = enlazar(new DBNumericEdit, QStringLiteral("partida"));
    fila(g1, QStringLiteral("Partida:"), partida);
    fila(g1, QStringLiteral("Cliente:"), enlazar(new DBEdit, QStringLiteral("CodProveedor")));
    auto *comercial = enlazar(new DBNumericEdit, QStringLiteral("valorcomercial"));
    fila(g1, QStringLiteral("Valor Comercial:"), comercial);
    auto *agregado = enlazar(new DBNumericEdit, QStringLiteral("valoragregado"));
    fila(g1, QStringLiteral("Valor Agregado:"), agregado);
    fila(g1, QStringLiteral("Valor Aduana:"), enlazar(new DBNumericEdit, QStringLiteral("ValorAduanaCR")));
    auto *cantidadT = enlazar(new DBNumericEdit, QStringLiteral("cantidadt"));
    fila(g1, QStringLiteral("Cantidad Tarifa"), cantidadT);
    auto *unidadT = enlazar(listaFija(TDetailImport::Unidades), QStringLiteral("unidadt"));
    fila(g1, QStringLiteral("Unidad Tarifa"), unidadT);
    fila(g1, QStringLiteral("COVE"), enlazar(new DBEdit, QStringLiteral("COVE")));
    fila(g1, QStringLiteral("Pais C/V"), enlazar(listaFija(ordenados(TDetailImport::Paises)), QStringLiteral("paisc")));
    fila(g1, QStringLiteral("Pais O/D"), enlazar(listaFija(ordenados(TDetailImport::Paises)), QStringLiteral("paisd")));
    auto *cantidadPed = enlazar(new DBNumericEdit, QStringLiteral("CantidadPedimento"));
    fila(g1, QStringLiteral("Cantidad Pedimento"), cantidadPed);
    auto *unidadPed = enlazar(listaFija(TDetailImport::Unidades), QStringLiteral("unidadPedimento"));
    unidadPed->setEnabled(false);
    fila(g1, QStringLiteral("Unidad Pedimento"), unidadPed);
    chkBloqueado = enlazar(new DBCheckBox, QStringLiteral("bloqueado"));
    chkBloqueado->setText(QStringLiteral("Bloquear descarga"));
    chkBloqueado->setValues(1, 0);
    fila(g1, QString(), chkBloqueado);

    QGridLayout *lote = grupo(QStringLiteral("Lote"), 2);
    fila(lote, QString(), enlazar(new DBEdit, QStringLiteral("corte")));
    auto *qAlmacen = new Dataset(&conexion(), this);
    qAlmacen->setObjectName(QStringLiteral("qAlmacen"));
    qAlmacen->setSql(Sql[QStringLiteral("qAlmacen")]);
    auto *almacen = enlazar(new DBLookupComboBox, QStringLiteral("Almacenkey"));
    almacen->setListSource(new DataSource(qAlmacen, this), QStringLiteral("almacenkey"), QStringLiteral("almacen"));
    fila(lote, QStringLiteral("Almacen:"), almacen);
    QGridLayout *obs = grupo(QStringLiteral("Observaciones"), 2);
    fila(obs, QString(), enlazar(new DBMemo, QStringLiteral("Observaciones")));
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

    requerir(QStringLiteral("Fraccion"), QStringLiteral("Fraccion, "));
    requerir(QStringLiteral("partida"), QStringLiteral("Partida, "));
    requerir(QStringLiteral("Clave"), QStringLiteral("Clave, "));
    requerir(QStringLiteral("Descripcion"), QStringLiteral("Descripcion, "));
    requerir(QStringLiteral("Cantidad"), QStringLiteral("Cantidad, "));
    requerir(QStringLiteral("Val_pesos"), QStringLiteral("Valor pesos, "));
    requerir(QStringLiteral("Val_dolares"), QStringLiteral("Valor dolares, "));
    qAlmacenLista_ = qAlmacen;
}

void TDetailExport1::alMostrar()
{
    qAlmacenLista_->close();
    qAlmacenLista_->open();
    edClave->setFocus();
}

void TDetailExport1::manoDeObra()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    l.updateDataRequested();
    ValoresDataset v(l);
    SalidaManoDeObra(v);
}

void TDetailExport1::alCerrar()
{
    // The labour value on every close; what cannot be computed is left as it is.
    try {
        manoDeObra();
    } catch (const std::exception &) {
    }
}

void TDetailExport1::buscarProducto(bool conNico)
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    QSqlQuery q(conexion().db());
    q.setForwardOnly(true);
    q.prepare(parseSql(Sql[QStringLiteral("qProducto")]).text);
    q.addBindValue(l.field(QStringLiteral("Clave")).asString().trimmed());
    if (!q.exec())
        throw Error::deSql(q.lastError());
    const bool hay = q.next();
    auto valor = [&](const char *c) { return hay ? q.value(QString::fromLatin1(c)).toString().trimmed() : QString(); };
    buscando_ = true;
    l.field(QStringLiteral("Descripcion")).setValue(valor("nombre"));
    l.field(QStringLiteral("Unidad")).setValue(valor("unidad"));
    l.field(QStringLiteral("Fraccion")).setValue(valor("fraccion"));
    if (conNico)
        l.field(QStringLiteral("NICO")).setValue(valor("nico"));
    buscando_ = false;
}

void TDetailExport1::buscarEnCatalogo()
{
    Dataset &l = linea();
    DialogoCatalogo b(QStringLiteral("TBuscarProductofrm"), entorno(), this);
    if (b.mostrar() != 1 || !l.isEditing())
        return;
    buscando_ = true;
    l.field(QStringLiteral("Clave")).setValue(b.valor(QStringLiteral("qProductos"), QStringLiteral("cve_producto")).toString().trimmed());
    l.field(QStringLiteral("Descripcion")).setValue(b.valor(QStringLiteral("qProductos"), QStringLiteral("nombre")).toString().trimmed());
    l.field(QStringLiteral("Unidad")).setValue(b.valor(QStringLiteral("qProductos"), QStringLiteral("unidad")).toString().trimmed());
    l.field(QStringLiteral("Fraccion")).setValue(b.valor(QStringLiteral("qProductos"), QStringLiteral("fraccion")).toString().trimmed());
    buscando_ = false;
}

void TDetailExport1::nuevoProducto()
{
    Dataset &l = linea();
    if (!l.isEditing())
        return;
    const QStringList columnas{QStringLiteral("Clave"), QStringLiteral("Descripcion"), QStringLiteral("Fraccion"),
                               QStringLiteral("Unidad")};
    buscando_ = true;
    for (const QString &c : columnas)
        l.field(c).setValue(QString());
    buscando_ = false;
    DialogoCatalogo alta(QStringLiteral("TAltaProducto"), entorno(), this);
    if (alta.mostrar() == 2) {
        buscando_ = true;
        for (const QString &c : columnas)
            l.field(c).setValue(QString());
        buscando_ = false;
        return;
    }
    buscando_ = true;
    l.field(QStringLiteral("Clave")).setValue(alta.texto(QStringLiteral("cxDBTextEdit1")));
    buscando_ = false;
    buscarProducto(true);
}

} // namespace wexa
