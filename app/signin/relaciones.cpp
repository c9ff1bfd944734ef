#include "app/signin/relaciones.h"

#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

constexpr int kRolId = Qt::UserRole + 1;

QPushButton *boton(QWidget *parent, const QString &texto, const char *nombre)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setFlat(true);
    return b;
}

} // namespace

Tfrmrelaciones::Tfrmrelaciones(const QString &userId, QWidget *parent) : QDialog(parent), userId_(userId.trimmed())
{
    setObjectName(QStringLiteral("frmrelaciones"));
    setWindowTitle(QStringLiteral("Relacion de Pantallas."));
    resize(608, 391);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Pantallas Disponibles."), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Pantallas Asignadas."), this), 0, 2);
    Disponibles = new QListWidget(this);
    Disponibles->setObjectName(QStringLiteral("Disponibles"));
    Asignadas = new QListWidget(this);
    Asignadas->setObjectName(QStringLiteral("Asignadas"));
    grid->addWidget(Disponibles, 1, 0);
    grid->addWidget(Asignadas, 1, 2);
    auto *botones = new QVBoxLayout;
    QPushButton *asignar = boton(this, QStringLiteral("->"), "Asignar");
    QPushButton *quitar = boton(this, QStringLiteral("<-"), "Quitar");
    QPushButton *todos = boton(this, QStringLiteral("Asignar Todos ->>"), "AsignarTodos");
    QPushButton *ninguno = boton(this, QStringLiteral("<<- BorrarTodos"), "BorrarTodos");
    for (QPushButton *b : {asignar, quitar, todos, ninguno})
        botones->addWidget(b);
    botones->addStretch(1);
    grid->addLayout(botones, 1, 1);
    QPushButton *cerrar = boton(this, QStringLiteral("Cerrar"), "Cerrar");
    grid->addWidget(cerrar, 2, 1);
    connect(asignar, &QPushButton::clicked, this, [this] { wexa::runGuarded([this] { Asignar(); }); });
    connect(quitar, &QPushButton::clicked, this, [this] { wexa::runGuarded([this] { Quitar(); }); });
    connect(todos, &QPushButton::clicked, this, [this] { wexa::runGuarded([this] { AsignarTodos(); }); });
    connect(ninguno, &QPushButton::clicked, this, [this] { wexa::runGuarded([this] { BorrarTodos(); }); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrmrelaciones::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    wexa::runGuarded([this] { Leer(); });
}

void Tfrmrelaciones::Leer()
{
    QSqlDatabase db = Descargasdm->MSConnection1.db();
    Disponibles->clear();
    Asignadas->clear();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT idPantalla, Descripcion FROM Pantallas where idPantalla not in"
                             " (SELECT pantallaUsuario.idpantalla FROM pantallaUsuario where pantallaUsuario.idusuario =:UserID)"
                             " order by Descripcion"));
    q.bindValue(QStringLiteral(":UserID"), userId_);
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
    while (q.next()) {
        auto *it = new QListWidgetItem(q.value(1).toString(), Disponibles);
        it->setData(kRolId, q.value(0));
    }
    QSqlQuery a(db);
    a.prepare(QStringLiteral("select pu.idpantallausuario, p.descripcion from pantallausuario pu"
                             " join pantallas p on p.idpantalla = pu.idpantalla"
                             " where pu.idusuario = :UserID order by p.descripcion"));
    a.bindValue(QStringLiteral(":UserID"), userId_);
    if (!a.exec())
        throw wexa::Error::deSql(a.lastError());
    while (a.next()) {
        auto *it = new QListWidgetItem(a.value(1).toString(), Asignadas);
        it->setData(kRolId, a.value(0));
    }
}

void Tfrmrelaciones::conceder(const QString &idPantalla)
{
    QSqlQuery q(Descargasdm->MSConnection1.db());
    q.prepare(QStringLiteral("insert into pantallausuario (idpantallausuario, idpantalla, idusuario)"
                             " values (:id, :pantalla, :usuario)"));
    q.bindValue(QStringLiteral(":id"),
                Descargasdm->Generador(QStringLiteral("PantallaUsuario"), QStringLiteral("idpantallausuario")));
    q.bindValue(QStringLiteral(":pantalla"), idPantalla);
    q.bindValue(QStringLiteral(":usuario"), userId_);
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
}

void Tfrmrelaciones::retirar(qint64 idPantallaUsuario)
{
    QSqlQuery q(Descargasdm->MSConnection1.db());
    q.prepare(QStringLiteral("delete from pantallausuario where idpantallausuario = :id"));
    q.bindValue(QStringLiteral(":id"), idPantallaUsuario);
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
}

void Tfrmrelaciones::Asignar()
{
    if (QListWidgetItem *it = Disponibles->currentItem())
        conceder(it->data(kRolId).toString());
    Leer();
}

void Tfrmrelaciones::Quitar()
{
    if (QListWidgetItem *it = Asignadas->currentItem())
        retirar(it->data(kRolId).toLongLong());
    Leer();
}

void Tfrmrelaciones::AsignarTodos()
{
    for (int i = 0; i < Disponibles->count(); ++i)
        conceder(Disponibles->item(i)->data(kRolId).toString());
    Leer();
}

void Tfrmrelaciones::BorrarTodos()
{
    for (int i = 0; i < Asignadas->count(); ++i)
        retirar(Asignadas->item(i)->data(kRolId).toLongLong());
    Leer();
}
