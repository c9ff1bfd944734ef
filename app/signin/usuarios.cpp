/*
 * Runs three operations on the accounts of a company database, each a single statement on the
 * connection the caller passes in. The code keeps no state: it binds the values, lets the server
 * decide or count, reads the answer as a bool where there is one, and throws wexa::Error when the
 * statement fails.
 */
#include "app/signin/usuarios.h"

#include "app/signin/claves.h"
#include "app/data/error.h"
#include "app/shell/instalacion.h"
#include "app/forms/textossql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The accounts as the sign-in and the dispatcher read them.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("Usuarios"),
     .clase = {},
     .titulo = QStringLiteral("Usuarios y permisos"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("CreaRegistros"),
          QStringLiteral("select dbo.usuarios_primera_cuenta(:clave)")},
         {QStringLiteral("NoHayAdministrador"), QStringLiteral("select count(*) from usuarios where privilegios = 1")},
         {QStringLiteral("TienePermisoPantalla"), QStringLiteral("select dbo.tienepermisopantalla(:usuario, :pantalla)")},
     }}};

} // namespace

void CreaRegistros(QSqlDatabase db)
{
    const QString clave = Instalacion::ClaveAdministradorInicial().trimmed();
    // A setting that is missing or only blanks ends here, before any query, so no account is
    // requested with an empty password.
    if (clave.isEmpty())
        return;
    QSqlQuery q(db);
    q.prepare(kSql[QStringLiteral("CreaRegistros")]);
    // A setting written in clear is stored protected all the same.
    q.bindValue(QStringLiteral(":clave"), EsClaveProtegida(clave) ? clave : ProtegerClave(clave));
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
}

bool NoHayAdministrador(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(kSql[QStringLiteral("NoHayAdministrador")]) || !q.next())
        throw wexa::Error::deSql(q.lastError());
    // count(*) gives one row even for an empty table: 0 returns true, 2 returns false.
    return q.value(0).toInt() == 0;
}

bool TienePermisoPantalla(QSqlDatabase db, const QString &usuario, const QString &pantalla)
{
    QSqlQuery q(db);
    q.prepare(kSql[QStringLiteral("TienePermisoPantalla")]);
    q.bindValue(QStringLiteral(":usuario"), usuario);
    q.bindValue(QStringLiteral(":pantalla"), pantalla);
    if (!q.exec() || !q.next())
        throw wexa::Error::deSql(q.lastError());
    // A NULL or 0 from the server reads as false, which denies the screen.
    return q.value(0).toBool();
}
