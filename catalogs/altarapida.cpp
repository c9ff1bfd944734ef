/*
 * Small dialogs that add one row to a catalogue table, built on two bases: TAltaRapidaParte for
 * brokers, suppliers and customers, and TAltaArticuloBase for materials and products. A base
 * builds the boxes, gathers what is wrong into one message, and inserts inside a transaction; a
 * derived class supplies its Sql table, titles and a flag for the optional box. The bases ask for
 * qClave and qAlta by name, so every Sql table must have both. The party dialogs do their work in
 * guardar(), the article dialogs in done(), and a wexa::Error stops either before the insert.
 */
#include "catalogs/altarapida.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "app/look/wexadialogs.h"
#include "app/forms/botones.h"
#include "app/forms/consultas.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using wexa::catalogos::Declaracion;
using wexa::catalogos::BotonesAceptarCancelar;
using wexa::catalogos::BotonPlano;
using wexa::catalogos::Texto;

namespace {

// Runs a count query and returns its single value. Callers may pass more values than the statement
// names: guardar() sends all four boxes to qClave, which uses only :clave.
qint64 cuenta(const QSqlDatabase &db, const QString &sql, const QVariantHash &valores)
{
    return wexa::execNamed(db, sql, valores).scalar().toLongLong();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Brokers, suppliers and customers

const wexa::TextosPantalla TAltaRapidafrm::Sql{Declaracion(
    "AltaRapida", "TAltaRapidafrm", "Alta Rapida de Agentes", "", __FILE__,
    {Texto("qClave", "select count(*) from agentes where clave = :clave"),
     Texto("qPatente", "select count(*) from agentes where patente = :patente"),
     Texto("qAlta", "insert into agentes (clave, nombre, rfc, patente) values (:clave, :nombre, :rfc, :patente)")})};

// There is no qPatente here, which fits the false passed for conPatente: guardar() looks that text
// up only when the box exists. The RFC box goes to idfiscal, and the key is drawn inside the
// insert itself.
const wexa::TextosPantalla TAltaRapidaProveedorfrm::Sql{Declaracion(
    "AltaRapidaProveedor", "TAltaRapidaProveedorfrm", "Alta Rapida ", "", __FILE__,
    {Texto("qClave", "select count(*) from proveedores where clave = :clave"),
     Texto("qAlta", "insert into proveedores (clave, nombre, idfiscal, proveedorkey)"
                    " values (:clave, :nombre, :rfc, dbo.generador('proveedores', 'proveedorkey'))")})};

const wexa::TextosPantalla TAltaRapidaClientefrm::Sql{Declaracion(
    "AltaRapidaCliente", "TAltaRapidaClientefrm", "Alta Rapida de Clientes", "", __FILE__,
    {Texto("qClave", "select count(*) from clientes where clave = :clave"),
     Texto("qAlta", "insert into clientes (clave, nombre, idfiscal, clientekey)"
                    " values (:clave, :nombre, :rfc, dbo.generador('clientes', 'clientekey'))")})};

// Only a reference to sql is kept, so it must outlive the dialog, as the static tables of the
// derived classes do. Boxes are created in the order shown, which is also Qt's default tab order.
TAltaRapidaParte::TAltaRapidaParte(const wexa::EntornoPantalla &entorno, const wexa::TextosPantalla &sql,
                                   const QString &grupo, bool conPatente, QWidget *owner)
    : Pantalla(entorno, owner), sql_(sql)
{
    setWindowTitle(QStringLiteral("Alta Rapida"));
    auto *v = new QVBoxLayout(contenido());
    GroupBox1 = new QGroupBox(grupo, contenido());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *f = new QFormLayout(GroupBox1);
    // Each box carries its member's name as object name, so it can be found by code that does not
    // know the class.
    const auto caja = [this](const char *nombre) {
        auto *e = new QLineEdit(GroupBox1);
        e->setObjectName(QString::fromLatin1(nombre));
        return e;
    };
    clave = caja("clave");
    f->addRow(QStringLiteral("Clave:"), clave);
    // Without this box patente stays null, and guardar() relies on that to skip its checks.
    if (conPatente) {
        patente = caja("patente");
        f->addRow(QStringLiteral("Patente:"), patente);
    }
    nombre = caja("nombre");
    f->addRow(QStringLiteral("Nombre:"), nombre);
    rfc = caja("rfc");
    f->addRow(QStringLiteral("RFC:"), rfc);
    v->addWidget(GroupBox1);
    auto *fila = new QHBoxLayout;
    Guardar = BotonPlano(QStringLiteral("Guardar"), "Guardar", contenido());
    Cancelar = BotonPlano(QStringLiteral("Cancelar"), "Cancelar", contenido());
    fila->addStretch(1);
    fila->addWidget(Guardar);
    fila->addWidget(Cancelar);
    fila->addStretch(1);
    v->addLayout(fila);
    // guardar() reports refusals by throwing, and an exception must not escape from a slot into
    // Qt, hence alPulsar here and a plain connect for Cancelar.
    alPulsar(Guardar, [this] { guardar(); });
    // Both buttons close the dialog as cancelled: its caller reloads its list in any case.
    connect(Cancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Collects every problem before refusing, so the user sees them together: with clave and rfc
// empty, the message lists " Falta clave " and " Falta rfc ". Only an empty text counts as
// missing; a single space passes.
void TAltaRapidaParte::guardar()
{
    QString errores;
    if (clave->text().isEmpty())
        errores += QStringLiteral(" Falta clave ");
    if (patente && patente->text().isEmpty())
        errores += QStringLiteral(" Falta patente ");
    if (nombre->text().isEmpty())
        errores += QStringLiteral(" Falta nombre ");
    if (rfc->text().isEmpty())
        errores += QStringLiteral(" Falta rfc ");
    const QVariantHash valores{{QStringLiteral("clave"), clave->text()},
                               {QStringLiteral("patente"), patente ? patente->text() : QString()},
                               {QStringLiteral("nombre"), nombre->text()},
                               {QStringLiteral("rfc"), rfc->text()}};
    const QSqlDatabase db = conexion().db();
    if (cuenta(db, sql_[QStringLiteral("qClave")], valores) > 0)
        errores += QStringLiteral(" La clave ya existe ");
    // The test of patente comes first because only the brokers' table has qPatente.
    if (patente && cuenta(db, sql_[QStringLiteral("qPatente")], valores) > 0)
        errores += QStringLiteral(" La patente ya existe ");
    if (!errores.isEmpty())
        throw wexa::Error(QStringLiteral("Se encontraron los siguientes errores: ") + errores);
    {
        // The commit is reached only if the insert did not throw, and the block ends the
        // transaction before the dialog closes.
        wexa::Transaction alta(db);
        wexa::execNamed(db, sql_[QStringLiteral("qAlta")], valores);
        alta.commit();
    }
    done(mrCancel);
}

TAltaRapidafrm::TAltaRapidafrm(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TAltaRapidaParte(entorno, Sql, QStringLiteral("Alta Rapida de Agentes"), true, owner)
{
    setObjectName(QStringLiteral("AltaRapidafrm"));
}

TAltaRapidaProveedorfrm::TAltaRapidaProveedorfrm(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TAltaRapidaParte(entorno, Sql, QStringLiteral("Alta Rapida "), false, owner)
{
    setObjectName(QStringLiteral("AltaRapidaProveedorfrm"));
}

TAltaRapidaClientefrm::TAltaRapidaClientefrm(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TAltaRapidaParte(entorno, Sql, QStringLiteral("Alta Rapida de Clientes"), false, owner)
{
    setObjectName(QStringLiteral("AltaRapidaClientefrm"));
}

// ---------------------------------------------------------------------------------------------
// Materials and export products

const QStringList TAltaArticuloBase::Unidades{
    QStringLiteral("KG"),  QStringLiteral("GR"),   QStringLiteral("ML"),   QStringLiteral("MCUA"), QStringLiteral("MCUB"),
    QStringLiteral("PZA"), QStringLiteral("CAB"),  QStringLiteral("LT"),   QStringLiteral("PAR"),  QStringLiteral("KW"),
    QStringLiteral("MI"),  QStringLiteral("JGO"),  QStringLiteral("KWH"),  QStringLiteral("TON"),  QStringLiteral("BAR"),
    QStringLiteral("GRN"), QStringLiteral("DECE"), QStringLiteral("CIEN"), QStringLiteral("DOCE"), QStringLiteral("CAJA"),
    QStringLiteral("BOTELLA")};

// qClave looks through all of material whatever the tipo, so a code held by a fixed asset is
// refused too. tipomaterial gets a placeholder text, since the dialog does not ask for it.
const wexa::TextosPantalla TAltaArticulo::Sql{Declaracion(
    "AltaArticulo", "TAltaArticulo", "Alta de Articulo", "", __FILE__,
    {Texto("qClave", "select count(*) from material where clave = :clave"),
     Texto("qAlta", "insert into material (materialkey, clave, descripcion, fraccion, unidad, unidadt, tipomaterial, tipo)"
                    " values (dbo.generador('material', 'materialkey'), :clave, :descripcion, :fraccion, :unidad,"
                    " :unidadt, 'Pendiente Asignar', :tipo)")})};

// The code is stored as cve_producto and the description as nombre. The statement has no :unidadt
// or :tipo, although insertar() passes both.
const wexa::TextosPantalla TAltaProducto::Sql{Declaracion(
    "AltaProducto", "TAltaProducto", "Alta de Producto", "", __FILE__,
    {Texto("qClave", "select count(*) from productos where cve_producto = :clave"),
     Texto("qAlta", "insert into productos (productokey, cve_producto, nombre, fraccion, unidad)"
                    " values (dbo.generador('productos', 'PRODUCTOKEY'), :clave, :descripcion, :fraccion, :unidad)")})};

TAltaArticuloBase::TAltaArticuloBase(const wexa::EntornoPantalla &entorno, const wexa::TextosPantalla &sql,
                                     const QString &titulo, const QString &grupo, bool esMaterial, QWidget *owner)
    : Pantalla(entorno, owner), sql_(sql), esMaterial_(esMaterial)
{
    setWindowTitle(titulo);
    auto *v = new QVBoxLayout(contenido());
    GroupBox1 = new QGroupBox(grupo, contenido());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *f = new QFormLayout(GroupBox1);
    cxDBTextEdit1 = new QLineEdit(GroupBox1);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    cxDBTextEdit2 = new QPlainTextEdit(GroupBox1);
    cxDBTextEdit2->setObjectName(QStringLiteral("cxDBTextEdit2"));
    cxDBTextEdit2->setMaximumHeight(80);
    cxDBTextEdit3 = new QLineEdit(GroupBox1);
    cxDBTextEdit3->setObjectName(QStringLiteral("cxDBTextEdit3"));
    const auto unidades = [this](const char *nombre) {
        auto *c = new QComboBox(GroupBox1);
        c->setObjectName(QString::fromLatin1(nombre));
        // A unit outside the list may be typed; NoInsert keeps it from being added to the list.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(Unidades);
        // Filling an empty combo box selects its first entry, so without this reset "KG" would be
        // preset and the missing unit check would never fire.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
        return c;
    };
    RxDBComboBox2 = unidades("RxDBComboBox2");
    f->addRow(QStringLiteral("Codigo:"), cxDBTextEdit1);
    f->addRow(QStringLiteral("Descripcion:"), cxDBTextEdit2);
    f->addRow(QStringLiteral("Fraccion:"), cxDBTextEdit3);
    f->addRow(QStringLiteral("Unidad Comercial:"), RxDBComboBox2);
    if (esMaterial) {
        BFC_DBComboBox2 = unidades("BFC_DBComboBox2");
        f->addRow(QStringLiteral("Unidad Tarifa:"), BFC_DBComboBox2);
    }
    v->addWidget(GroupBox1);
    // The buttons get the address of close, which done() reads to tell "ok" from a cancellation.
    BotonesAceptarCancelar(this, v, Aceptar, Cancelar, &close, QStringLiteral("can"));
}

QString TAltaArticuloBase::errores()
{
    QString e;
    // Remembered now because the box may be filled further down, before the code is looked up.
    const bool sinCodigo = cxDBTextEdit1->text().isEmpty();
    if (sinCodigo)
        e += QStringLiteral(" Falta el numero de parte ");
    if (cxDBTextEdit2->toPlainText().isEmpty())
        e += QStringLiteral(" Falta la descripcion ");
    if (cxDBTextEdit3->text().isEmpty())
        e += QStringLiteral(" Falta la fraccion ");
    if (RxDBComboBox2->currentText().isEmpty())
        e += QStringLiteral(" Falta la unidad comercial");
    if (esMaterial_ && BFC_DBComboBox2->currentText().isEmpty())
        e += QStringLiteral(" Falta la unidad tarifaria ");
    // The material dialog puts a letter in an empty code box, which a second "Aceptar" takes.
    if (esMaterial_ && sinCodigo)
        cxDBTextEdit1->setText(QStringLiteral("x"));
    // Reads the box again, so a material without a code is looked up as "x". If "x" is taken, the
    // message has both " Falta el numero de parte " and " La clave ya existe ".
    if (cuenta(conexion().db(), sql_[QStringLiteral("qClave")], {{QStringLiteral("clave"), cxDBTextEdit1->text()}}) > 0)
        e += QStringLiteral(" La clave ya existe ");
    return e;
}

// Checks nothing itself; done() must have run errores() first.
void TAltaArticuloBase::insertar()
{
    const QSqlDatabase db = conexion().db();
    wexa::Transaction alta(db);
    wexa::execNamed(db, sql_[QStringLiteral("qAlta")],
                    {{QStringLiteral("clave"), cxDBTextEdit1->text()},
                     {QStringLiteral("descripcion"), cxDBTextEdit2->toPlainText()},
                     {QStringLiteral("fraccion"), cxDBTextEdit3->text()},
                     {QStringLiteral("unidad"), RxDBComboBox2->currentText()},
                     {QStringLiteral("unidadt"), BFC_DBComboBox2 ? BFC_DBComboBox2->currentText() : QString()},
                     {QStringLiteral("tipo"), tipoMaterial()}});
    alta.commit();
}

// Accepting passes through here, so nothing is written unless both conditions hold. Testing close
// alone would not do: after a refused "Aceptar" it can still be "ok" when Escape arrives with
// mrCancel.
void TAltaArticuloBase::done(int resultado)
{
    // Escape and the window's own close go out as "Cancelar".
    if (resultado != mrOk || close != QLatin1String("ok")) {
        close = QStringLiteral("can");
        Pantalla::done(mrCancel);
        return;
    }
    // Set only as the last step inside accion, so a refusal or a failed insert leaves it false and
    // the dialog stays open with what was typed.
    bool cerrar = false;
    accion([&] {
        const QString e = errores();
        if (!e.isEmpty())
            throw wexa::Error(QStringLiteral("Errores: ") + e);
        insertar();
        cerrar = true;
    });
    if (cerrar)
        Pantalla::done(mrOk);
}

// The event is ignored so that Qt does not close the window by itself; done() does it and records
// "can".
void TAltaArticuloBase::closeEvent(QCloseEvent *event)
{
    event->ignore();
    done(mrCancel);
}

// The true adds the tariff unit box and its check. TIPOMAT is read only at the insert, so a caller
// may set it after construction.
TAltaArticulo::TAltaArticulo(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TAltaArticuloBase(entorno, Sql, QStringLiteral("Alta de Articulo"), QStringLiteral("Alta de Nuevo Articulo "), true,
                        owner)
{
    setObjectName(QStringLiteral("AltaArticulo"));
}

TAltaProducto::TAltaProducto(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TAltaArticuloBase(entorno, Sql, QStringLiteral("Alta de Producto"), QStringLiteral("Alta de Nuevo Producto"), false,
                        owner)
{
    setObjectName(QStringLiteral("AltaProducto"));
}
