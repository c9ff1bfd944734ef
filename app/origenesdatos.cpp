/*
 * Holds the current connection values in four edit boxes, filled at construction from the first
 * entry of the catalogue. Seleccionar puts another entry in the boxes and tests it. Every test
 * reads the boxes through parametrosActuales, opens a connection of its own under a throwaway name
 * and reports the outcome in a message. Closing the window writes the entry list back to the path
 * it was read from. The first instance alive makes itself reachable through frmOrigenesDatos.
 */
#include "app/origenesdatos.h"

#include "app/data/error.h"
#include "app/dmdescargas.h"
#include "app/version.h"
#include "app/wexadialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QUuid>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmOrigenesDatos *frmOrigenesDatos = nullptr;

TfrmOrigenesDatos::TfrmOrigenesDatos(QWidget *parent, const QString &rutaCatalogo)
    : QDialog(parent), ruta_(rutaCatalogo)
{
    setObjectName(QStringLiteral("frmOrigenesDatos"));
    setWindowTitle(QStringLiteral("Origenes de Datos"));
    resize(548, 465);
    auto *layout = new QVBoxLayout(this);
    auto *grupo = new QGroupBox(QStringLiteral("Seleccionada"), this);
    auto *form = new QFormLayout(grupo);
    Server = new QLineEdit(grupo);
    Database = new QLineEdit(grupo);
    user = new QLineEdit(grupo);
    pass = new QLineEdit(grupo);
    pass->setEchoMode(QLineEdit::Password);
    Server->setObjectName(QStringLiteral("Server"));
    Database->setObjectName(QStringLiteral("Database"));
    user->setObjectName(QStringLiteral("user"));
    pass->setObjectName(QStringLiteral("pass"));
    form->addRow(QStringLiteral("SERVER:"), Server);
    form->addRow(QStringLiteral("DATABASE:"), Database);
    form->addRow(QStringLiteral("User Name:"), user);
    form->addRow(QStringLiteral("Password:"), pass);
    auto *probar = new QPushButton(QStringLiteral("Probar Conexion"), grupo);
    probar->setObjectName(QStringLiteral("ProbarConexion"));
    probar->setFlat(true);
    form->addRow(QString(), probar);
    // Qt does not support an exception leaving a slot, so a failed attempt ends here as a message.
    connect(probar, &QPushButton::clicked, this, [this] {
        try {
            ProbarConexion();
        } catch (const wexa::Error &e) {
            MostrarMensaje(e.mensaje());
        }
    });
    layout->addWidget(grupo);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("Cerrar"));
    cerrar->setFlat(true);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(cerrar, 0, Qt::AlignHCenter);
    // Must follow the creation of the four boxes, because it writes into them.
    FormCreate();
    if (!frmOrigenesDatos)
        frmOrigenesDatos = this;
}

TfrmOrigenesDatos::~TfrmOrigenesDatos()
{
    // Only the registered instance clears the pointer; destroying a second window leaves the first
    // one reachable.
    if (frmOrigenesDatos == this)
        frmOrigenesDatos = nullptr;
}

void TfrmOrigenesDatos::FormCreate()
{
    entradas_ = LeerCatalogoConexiones(ruta_);
    if (entradas_.isEmpty()) {
        Database->clear();
        Server->clear();
        user->clear();
        pass->clear();
        return;
    }
    const EntradaConexion &e = entradas_.first();
    Database->setText(e.database);
    Server->setText(e.server);
    user->setText(e.user);
    pass->setText(e.password);
}

wexa::ConnectionParams TfrmOrigenesDatos::parametrosActuales() const
{
    return ParametrosDeConexion(Server->text(), Database->text(), user->text(), pass->text());
}

bool TfrmOrigenesDatos::Probar(bool ponerTitulo)
{
    // Qt keeps connections by name, and adding a name already in use replaces that connection. A
    // fresh UUID keeps the test away from the program's own connections.
    const QString nombre = QStringLiteral("prueba-") + QUuid::createUuid().toString(QUuid::Id128);
    bool abierta = false;
    TDescargasdm::DatosEmpresa empresa;
    {
        // The inner block ends the life of the QSqlDatabase and the QSqlQuery before
        // removeDatabase runs; Qt requires that no copy is left when a connection is removed.
        wexa::ConnectionParams p = parametrosActuales();
        QSqlDatabase db;
        try {
            db = wexa::openDatabase(nombre, p);
        } catch (...) {
            QSqlDatabase::removeDatabase(nombre);
            throw;
        }
        abierta = db.isOpen();
        if (abierta) {
            QSqlQuery q(db);
            // The company data is optional: a failed query or an empty table leaves both texts
            // empty and the test still counts as passed.
            if (q.exec(QStringLiteral("select Denominacion,Rfc from datosgenerales")) && q.next()) {
                empresa.denominacion = q.value(0).toString().trimmed();
                empresa.rfc = q.value(1).toString().trimmed();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    if (!abierta) {
        MostrarMensaje(QStringLiteral("Error de Conexion"));
        return false;
    }
    MostrarMensaje(QStringLiteral("Parametros Correctos, Conexion Establecida"));
    if (ponerTitulo) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *mw = qobject_cast<QMainWindow *>(w))
                mw->setWindowTitle(QStringLiteral("WEXA A24 ") + ObtenerVersion() + QStringLiteral(" ( ") +
                                   empresa.denominacion + QStringLiteral(" | ") + empresa.rfc + QStringLiteral(" )"));
    }
    return true;
}

void TfrmOrigenesDatos::Seleccionar(int indice)
{
    // An index outside the list changes nothing: with three entries, -1 and 3 both return here.
    if (indice < 0 || indice >= entradas_.size())
        return;
    const EntradaConexion &e = entradas_.at(indice);
    Database->setText(e.database);
    Server->setText(e.server);
    user->setText(e.user);
    // Windows authentication takes no password from the form, so the box is emptied even when the
    // entry holds one.
    pass->setText(EsAutenticacionWindows(e.user) ? QString() : e.password);
    Probar(true);
}

void TfrmOrigenesDatos::ProbarConexion()
{
    Probar(false);
}

void TfrmOrigenesDatos::Guardar()
{
    GuardarCatalogoConexiones(ruta_, entradas_);
}

void TfrmOrigenesDatos::done(int r)
{
    // The catalogue is written every time the window closes, also when nothing changed.
    try {
        // QDialog sends accept and reject through done, so both buttons and the window's close box
        // save. A write failure is only shown, so the dialog still closes.
        Guardar();
    } catch (const wexa::Error &e) {
        MostrarMensaje(e.mensaje());
    }
    QDialog::done(r);
}
