#include "app/origenesdatos.h"

#include <QFormLayout>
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
    layout->addWidget(grupo);
    FormCreate();
    if (!frmOrigenesDatos)
        frmOrigenesDatos = this;
}

TfrmOrigenesDatos::~TfrmOrigenesDatos()
{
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
