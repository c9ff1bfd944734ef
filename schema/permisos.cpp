/*
 * Checks the administrator profile in two stages, first on the arguments alone and then with a
 * count in the company's user table, and reports each refusal by throwing.
 */
#include "schema/permisos.h"

#include "app/data/error.h"
#include "app/data/textossql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace wexa::esquema {

namespace {

// The guard of every schema maintenance entry, not data of the screens it guards: no screen names it.
const TextosModulo Textos{
    {.unidad = QStringLiteral("PerfilAdministrador"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {{QStringLiteral("qAdministrador"),
                 QStringLiteral("SELECT COUNT(*) FROM dbo.Usuarios WHERE UserID=:usuario AND privilegios=1")}}}};

} // namespace

void ValidarPerfilAdministrador(const QSqlDatabase &db, const QString &usuario, int nivel)
{
    // Trimming serves only the blank test; the id is bound below exactly as received.
    if (!db.isValid() || !db.isOpen() || nivel != 1 || usuario.trimmed().isEmpty())
        throw Error(QStringLiteral("Esta configuración solo está disponible para el perfil Administrador."));
    QSqlQuery q(db);
    q.prepare(Textos[QStringLiteral("qAdministrador")]);
    q.bindValue(QStringLiteral(":usuario"), usuario);
    // A COUNT query returns one row even when nothing matches, so a missing row means failure, not
    // a refusal.
    if (!q.exec() || !q.next())
        throw Error::deSql(q.lastError());
    // Zero matches and duplicate matches are both refused.
    if (q.value(0).toLongLong() != 1)
        throw Error(QStringLiteral("El usuario conectado no tiene perfil Administrador en esta empresa."));
}

} // namespace wexa::esquema
