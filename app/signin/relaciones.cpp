/*
 * Shows the screens a user lacks on the left and the granted ones on the right, and moves them
 * across. The four handlers send their changes through conceder() or retirar() and then call
 * Leer(), which fills both lists again from the database, so the handlers never edit the lists
 * themselves. Database errors leave these methods as wexa::Error exceptions. Each list item
 * carries the key that its own direction of change needs.
 */
#include "app/signin/relaciones.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/look/wexadialogs.h"
#include "app/forms/textossql.h"
#include "app/widgets/controles.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Role of the key behind each item: a screen id in Disponibles, the id of the grant row in
// Asignadas. The two are different keys and must not be exchanged.
constexpr int kRolId = Qt::UserRole + 1;

// The first two queries complement each other: with screens 1, 2 and 3 and a grant on 2,
// qDisponibles gives 1 and 3 and qAsignadas gives 2.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("frmrelaciones"),
     .clase = QStringLiteral("Tfrmrelaciones"),
     .titulo = QStringLiteral("Relacion de Pantallas."),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qDisponibles"),
          QStringLiteral("SELECT idPantalla, Descripcion FROM Pantallas where idPantalla not in"
                         " (SELECT pantallaUsuario.idpantalla FROM pantallaUsuario where pantallaUsuario.idusuario =:UserID)"
                         " order by Descripcion")},
         {QStringLiteral("qAsignadas"),
          QStringLiteral("select pu.idpantallausuario, p.descripcion from pantallausuario pu"
                         " join pantallas p on p.idpantalla = pu.idpantalla"
                         " where pu.idusuario = :UserID order by p.descripcion")},
         // Grants are written by the server, which checks that an administrator works here.
         {QStringLiteral("qConceder"), QStringLiteral("select dbo.pantalla_conceder(:pantalla, :usuario)")},
         {QStringLiteral("qRetirar"), QStringLiteral("select dbo.pantalla_retirar(:id)")},
     }}};

} // namespace

// The id is kept without surrounding blanks, and the queries that name the user bind that form.
// Nothing is read yet; the lists fill when the window is shown.
Tfrmrelaciones::Tfrmrelaciones(const wexa::EntornoPantalla &entorno, const QString &userId, QWidget *parent)
    : wexa::Pantalla(entorno, parent), userId_(userId.trimmed())
{
    setObjectName(QStringLiteral("frmrelaciones"));
    setWindowTitle(QStringLiteral("Relacion de Pantallas."));
    resize(608, 391);
    QWidget *c = contenido();
    auto *grid = new QGridLayout(c);
    grid->addWidget(new QLabel(QStringLiteral("Pantallas Disponibles."), c), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Pantallas Asignadas."), c), 0, 2);
    Disponibles = new QListWidget(c);
    Disponibles->setObjectName(QStringLiteral("Disponibles"));
    Asignadas = new QListWidget(c);
    Asignadas->setObjectName(QStringLiteral("Asignadas"));
    grid->addWidget(Disponibles, 1, 0);
    grid->addWidget(Asignadas, 1, 2);
    auto *botones = new QVBoxLayout;
    QPushButton *asignar = wexa::BotonPlano(QStringLiteral("->"), "Asignar", c);
    QPushButton *quitar = wexa::BotonPlano(QStringLiteral("<-"), "Quitar", c);
    QPushButton *todos = wexa::BotonPlano(QStringLiteral("Asignar Todos ->>"), "AsignarTodos", c);
    QPushButton *ninguno = wexa::BotonPlano(QStringLiteral("<<- BorrarTodos"), "BorrarTodos", c);
    for (QPushButton *b : {asignar, quitar, todos, ninguno})
        botones->addWidget(b);
    botones->addStretch(1);
    grid->addLayout(botones, 1, 1);
    QPushButton *cerrar = wexa::BotonPlano(QStringLiteral("Cerrar"), "Cerrar", c);
    grid->addWidget(cerrar, 2, 1);
    alPulsar(asignar, [this] { Asignar(); });
    alPulsar(quitar, [this] { Quitar(); });
    alPulsar(todos, [this] { AsignarTodos(); });
    alPulsar(ninguno, [this] { BorrarTodos(); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrmrelaciones::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Read at each showing, so grants changed elsewhere in the meantime appear.
    accion([this] { Leer(); });
}

void Tfrmrelaciones::Leer()
{
    QSqlDatabase db = conexion().db();
    // Without this the items would pile up at each reading. clear() also deletes them, so no item
    // pointer may be used after a call to Leer().
    Disponibles->clear();
    Asignadas->clear();
    QSqlQuery q(db);
    q.prepare(kSql[QStringLiteral("qDisponibles")]);
    q.bindValue(QStringLiteral(":UserID"), userId_);
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
    while (q.next()) {
        // Made with the list as parent, the item adds itself at the end and belongs to the list,
        // which keeps the order of the query.
        auto *it = new QListWidgetItem(q.value(1).toString(), Disponibles);
        it->setData(kRolId, q.value(0));
    }
    QSqlQuery a(db);
    a.prepare(kSql[QStringLiteral("qAsignadas")]);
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
    QSqlQuery q(conexion().db());
    q.prepare(kSql[QStringLiteral("qConceder")]);
    q.bindValue(QStringLiteral(":pantalla"), idPantalla);
    q.bindValue(QStringLiteral(":usuario"), userId_);
    // The function's result is not read; a failure is known by exec() returning false.
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
}

void Tfrmrelaciones::retirar(qint64 idPantallaUsuario)
{
    QSqlQuery q(conexion().db());
    q.prepare(kSql[QStringLiteral("qRetirar")]);
    q.bindValue(QStringLiteral(":id"), idPantallaUsuario);
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
}

void Tfrmrelaciones::Asignar()
{
    // With no current item nothing is sent, and the lists are just read again.
    if (QListWidgetItem *it = Disponibles->currentItem())
        conceder(it->data(kRolId).toString());
    Leer();
}

void Tfrmrelaciones::Quitar()
{
    // The grant's own id is enough for retirar(), so the user is not passed.
    if (QListWidgetItem *it = Asignadas->currentItem())
        retirar(it->data(kRolId).toLongLong());
    Leer();
}

void Tfrmrelaciones::AsignarTodos()
{
    // The list does not change during the loop, so the indexes hold. Each screen is a statement of
    // its own, and an error ends the loop before Leer().
    for (int i = 0; i < Disponibles->count(); ++i)
        conceder(Disponibles->item(i)->data(kRolId).toString());
    Leer();
}

void Tfrmrelaciones::BorrarTodos()
{
    // Works from the items on show: a grant added elsewhere since the last Leer() is not
    // withdrawn.
    for (int i = 0; i < Asignadas->count(); ++i)
        retirar(Asignadas->item(i)->data(kRolId).toLongLong());
    Leer();
}
