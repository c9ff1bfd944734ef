/*
 * Runs the window that edits the connection catalogue and holds the connection in use.
 * LeerCatalogo loads the file into the memory table ODBC, which feeds the cards and the navigator,
 * and copies the first entry into the four edit boxes. Those boxes are the source of
 * parametrosActuales: Seleccionar fills them from a record before it sets up the company
 * connection, while Probar tests them on a connection of its own. Closing the window goes through
 * done, which writes the table back to the file.
 */
#include "app/connections/origenesdatos.h"

#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/mainfrm.h"
#include "app/shell/version.h"
#include "app/look/wexadialogs.h"

#include <QApplication>
#include "app/widgets/cardview.h"
#include "app/widgets/messages.h"
#include "app/widgets/dbnavigator.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QUuid>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmOrigenesDatos *frmOrigenesDatos = nullptr;

// The steps depend on each other: the fields are defined before the table is opened, and the edit
// boxes are created before LeerCatalogo fills them.
TfrmOrigenesDatos::TfrmOrigenesDatos(QWidget *parent, const QString &rutaCatalogo)
    : QDialog(parent), dsODBC(&ODBC), ruta_(rutaCatalogo)
{
    setObjectName(QStringLiteral("frmOrigenesDatos"));
    setWindowTitle(QStringLiteral("Origenes de Datos"));
    resize(548, 465);
    definirCampos();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(construirCatalogo(), 1);
    layout->addWidget(construirSeleccionada());
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("Cerrar"));
    cerrar->setFlat(true);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(cerrar, 0, Qt::AlignHCenter);
    // A damaged catalogue throws out of the constructor here: the global pointer is not set, and
    // done never runs to write over the file.
    LeerCatalogo();
    if (!frmOrigenesDatos)
        frmOrigenesDatos = this;
}

void TfrmOrigenesDatos::definirCampos()
{
    for (const char *campo : {"SERVER", "DATABASE", "USER", "PASSWORD"})
        ODBC.addDataField(QString::fromLatin1(campo), wexa::FieldType::String, 100);
    // A stored password this workstation cannot read, kept as it was (never shown).
    ODBC.addDataField(QStringLiteral("GUARDADA"), wexa::FieldType::String, 0);
    // The card shows the password as asterisks only.
    ODBC.addCalculatedField(QStringLiteral("CLAVE"), wexa::FieldType::String, 100).setDisplayLabel(QStringLiteral("PASSWORD"));
    ODBC.onCalcFields.add([](wexa::Dataset &d) {
        // Eight asterisks whatever the length, so the card does not give it away. The text is
        // empty when PASSWORD is, which includes an entry whose stored password could not be read.
        d.field(QStringLiteral("CLAVE")).setValue(d.field(QStringLiteral("PASSWORD")).asString().isEmpty()
                                                      ? QString() : QStringLiteral("********"));
    });
}

// The entries of the catalogue as cards, with their navigator and the buttons that act on one.
QGroupBox *TfrmOrigenesDatos::construirCatalogo()
{
    auto *catalogo = new QGroupBox(QStringLiteral("Catalogo de conexiones"), this);
    auto *columna = new QVBoxLayout(catalogo);
    auto *navegador = new wexa::DBNavigator(catalogo);
    navegador->setObjectName(QStringLiteral("Navegador"));
    navegador->setDataSource(&dsODBC);
    auto *tarjetas = new wexa::CardView(catalogo);
    tarjetas->setObjectName(QStringLiteral("Tarjetas"));
    tarjetas->setDataSource(&dsODBC);
    // The card is bound to CLAVE under the caption PASSWORD; the real PASSWORD field is not among
    // its columns.
    tarjetas->setColumns({{QStringLiteral("SERVER"), QStringLiteral("SERVER"), {}, false},
                          {QStringLiteral("DATABASE"), QStringLiteral("DATABASE"), {}, false},
                          {QStringLiteral("USER"), QStringLiteral("USER"), {}, false},
                          {QStringLiteral("CLAVE"), QStringLiteral("PASSWORD"), {}, true}});
    auto *botones = new QHBoxLayout;
    auto *seleccionar = new QPushButton(QStringLiteral("Seleccionar"), catalogo);
    seleccionar->setObjectName(QStringLiteral("Seleccionar"));
    auto *contrasena = new QPushButton(QStringLiteral("Contraseña..."), catalogo);
    contrasena->setObjectName(QStringLiteral("Contrasena"));
    for (QPushButton *b : {seleccionar, contrasena}) {
        b->setFlat(true);
        botones->addWidget(b);
    }
    botones->addStretch(1);
    columna->addWidget(navegador);
    columna->addWidget(tarjetas, 1);
    columna->addLayout(botones);
    connect(seleccionar, &QPushButton::clicked, this, [this] {
        wexa::runGuarded([this] {
            ODBC.checkBrowseMode();
            // The record number serves as a position in entradas(), where 0 is the first entry.
            Seleccionar(ODBC.recNo());
        });
    });
    connect(contrasena, &QPushButton::clicked, this, [this] {
        wexa::runGuarded([this] {
            CambiarContrasena();
        });
    });
    return catalogo;
}

// The four boxes of the connection in use and its test.
QGroupBox *TfrmOrigenesDatos::construirSeleccionada()
{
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
    connect(probar, &QPushButton::clicked, this, [this] {
        wexa::runGuarded([this] {
            ProbarConexion();
        });
    });
    return grupo;
}

TfrmOrigenesDatos::~TfrmOrigenesDatos()
{
    if (frmOrigenesDatos == this)
        frmOrigenesDatos = nullptr;
}

// Replaces all records with the given entries, in their order. The reason in motivo has no field
// and is dropped.
void TfrmOrigenesDatos::setEntradas(const QList<EntradaConexion> &entradas)
{
    ODBC.close();
    ODBC.open();
    ODBC.emptyTable();
    for (const EntradaConexion &e : entradas) {
        ODBC.append();
        ODBC.field(QStringLiteral("SERVER")).setValue(e.server);
        ODBC.field(QStringLiteral("DATABASE")).setValue(e.database);
        ODBC.field(QStringLiteral("USER")).setValue(e.user);
        ODBC.field(QStringLiteral("PASSWORD")).setValue(e.password);
        // A record keeps the unreadable text only while it has no password, so at most one of the
        // two fields is filled.
        ODBC.field(QStringLiteral("GUARDADA")).setValue(e.password.isEmpty() ? e.guardada : QString());
        ODBC.post();
    }
    // Back to the first record, the same entry that LeerCatalogo copies into the edit boxes.
    ODBC.first();
}

QList<EntradaConexion> TfrmOrigenesDatos::entradas() const
{
    QList<EntradaConexion> l;
    // Values are read by row number, so the current record does not move under the cards. Record i
    // becomes entry i, which Seleccionar relies on.
    auto &t = const_cast<wexa::MemTable &>(ODBC);
    if (!t.isActive())
        return l;
    for (int i = 0; i < t.recordCount(); ++i) {
        const auto valor = [&](const char *campo) {
            const wexa::Field *f = t.findField(QString::fromLatin1(campo));
            return t.valueAt(i, f->index()).toString();
        };
        l << EntradaConexion{valor("SERVER"), valor("DATABASE"), valor("USER"), valor("PASSWORD"), valor("GUARDADA"), {}};
    }
    return l;
}

void TfrmOrigenesDatos::LeerCatalogo()
{
    QList<EntradaConexion> leidas = LeerCatalogoConexiones(ruta_);
    // A password this workstation cannot read is asked for again; the other fields stay.
    for (EntradaConexion &e : leidas) {
        // Set only for a password that could not be read, so the other entries raise no question.
        if (e.guardada.isEmpty())
            continue;
        QString nueva;
        // The four texts go to a single arg call, which replaces the markers in one pass: a "%1"
        // inside a server name stays as it is. Cancelling, or an empty answer, leaves guardada
        // alone, and the next save writes it back.
        if (PedirTexto(QStringLiteral("Origenes de Datos"),
                       QString(QChar(31)) + QStringLiteral("La contraseña guardada de %1 en %2 / %3 no se puede leer. %4 Escríbala de nuevo:")
                                                .arg(e.user, e.server, e.database, e.motivo),
                       nueva)
            && !nueva.isEmpty()) {
            e.password = nueva;
            e.guardada.clear();
        }
    }
    setEntradas(leidas);
    // An empty catalogue also empties the boxes, so parametrosActuales does not go on with earlier
    // values.
    if (leidas.isEmpty()) {
        Database->clear();
        Server->clear();
        user->clear();
        pass->clear();
        return;
    }
    const EntradaConexion &e = leidas.first();
    Database->setText(e.database);
    Server->setText(e.server);
    user->setText(e.user);
    pass->setText(e.password);
}

void TfrmOrigenesDatos::CambiarContrasena()
{
    if (ODBC.isEmpty())
        return;
    QString nueva;
    if (!PedirTexto(QStringLiteral("Origenes de Datos"), QString(QChar(31)) + QStringLiteral("Contraseña de la conexión:"), nueva))
        return;
    if (!ODBC.isEditing())
        ODBC.edit();
    // Here an accepted empty answer counts: it removes the password. GUARDADA has to be cleared
    // with it, or the next save would write the old text back.
    ODBC.field(QStringLiteral("PASSWORD")).setValue(nueva);
    ODBC.field(QStringLiteral("GUARDADA")).clear();
    ODBC.post();
}

wexa::ConnectionParams TfrmOrigenesDatos::parametrosActuales() const
{
    return ParametrosDeConexion(Server->text(), Database->text(), user->text(), pass->text());
}

bool TfrmOrigenesDatos::Probar()
{
    // A name of its own for each test, so that no registered connection is replaced.
    const QString nombre = QStringLiteral("prueba-") + QUuid::createUuid().toString(QUuid::Id128);
    bool abierta = false;
    {
        wexa::ConnectionParams p = parametrosActuales();
        // Lives only inside this block: Qt wants no QSqlDatabase copy left when removeDatabase is
        // called. In the catch, db is still the empty default, so removing the name there is fine
        // too.
        QSqlDatabase db;
        try {
            db = wexa::openDatabase(nombre, p);
        } catch (...) {
            QSqlDatabase::removeDatabase(nombre);
            throw;
        }
        abierta = db.isOpen();
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    if (!abierta) {
        MostrarMensaje(QStringLiteral("Error de Conexion"));
        return false;
    }
    MostrarMensaje(QStringLiteral("Parametros Correctos, Conexion Establecida"));
    return true;
}

void TfrmOrigenesDatos::Seleccionar(int indice)
{
    const QList<EntradaConexion> todas = entradas();
    // An index outside the list, such as -1, changes nothing.
    if (indice < 0 || indice >= todas.size())
        return;
    const EntradaConexion &e = todas.at(indice);
    Database->setText(e.database);
    Server->setText(e.server);
    user->setText(e.user);
    // The boxes must be filled before configurar below, since parametrosActuales reads them.
    pass->setText(EsAutenticacionWindows(e.user) ? QString() : e.password);

    // The company connection changes company: the screen docked against the old one goes first,
    // and the connection stays closed on the new one until the next sign-in, so that nothing
    // keeps writing to a company the title no longer names.
    TDescargasdm *dm = Descargasdm;
    // Without the data module the choice ends with the boxes filled and nothing tested.
    if (!dm)
        return;
    if (frmMain)
        frmMain->CerrarPantallaEmpresa();
    dm->configurar(parametrosActuales());
    // Stays empty unless the connection opens; the title and the final message both depend on it.
    std::optional<TDescargasdm::DatosEmpresa> empresa;
    try {
        dm->MSConnection1.open();
        if (dm->MSConnection1.isOpen())
            empresa = dm->datosEmpresa();
    } catch (...) {
        // After a failure the connection is closed and the company display emptied before the
        // error goes on to the caller, so the window does not name a company that was not reached.
        dm->MSConnection1.close();
        if (frmMain)
            frmMain->MostrarEmpresa(std::nullopt);
        throw;
    }
    dm->MSConnection1.close();
    if (frmMain)
        frmMain->MostrarEmpresa(empresa);
    MostrarMensaje(empresa ? QStringLiteral("Parametros Correctos, Conexion Establecida") : QStringLiteral("Error de Conexion"));
}

void TfrmOrigenesDatos::ProbarConexion()
{
    Probar();
}

void TfrmOrigenesDatos::Guardar()
{
    // An edit still open is posted first, so that entradas() finds it among the records.
    if (ODBC.isEditing())
        ODBC.post();
    GuardarCatalogoConexiones(ruta_, entradas());
}

// QDialog::accept and reject both end here, so the button and the Escape key save alike.
void TfrmOrigenesDatos::done(int r)
{
    // The catalogue is written every time the window closes, also when nothing changed.
    try {
        Guardar();
    } catch (const wexa::Error &e) {
        // The window closes even when saving fails; the error is shown and the previous catalogue
        // file stays in place.
        MostrarMensaje(e.mensaje());
    }
    QDialog::done(r);
}
