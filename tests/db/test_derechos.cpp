// What the server lets a login do with a client of its own: the users, their levels, the screen
// grants and the query limits are the administrator's; the password digests nobody's but the
// design owner's; the sign-in and the administration go through the server's functions.
#include "app/data/error.h"
#include "app/signin/claves.h"
#include "schema/installer.h"
#include "tests/support/printers.h"
#include "tests/support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using wexa::test::TestDatabase;

namespace {

// "ok", or the server's SQLSTATE and the first line of its text.
QString resultado(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return QStringLiteral("ok");
    QString texto = q.lastError().databaseText().trimmed();
    if (texto.startsWith(QStringLiteral("ERROR:")))
        texto = texto.mid(6).trimmed();
    return q.lastError().nativeErrorCode() + QLatin1Char(' ') + texto.section(QLatin1Char('\n'), 0, 0);
}

QString escalar(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("error: ") + q.lastError().text();
    return q.value(0).isNull() ? QStringLiteral("(nulo)") : q.value(0).toString();
}

class Derechos : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.exec(QStringLiteral("insert into usuarios (userid, nombre, privilegios, clave) values"
                              " ('LUIS', 'LUIS', 1, '%1'), ('ANA', 'ANA LOPEZ', 2, '%2');"
                              "insert into pantallas values ('1', 'Clientes'), ('2', 'Usuarios');"
                              "insert into pantallausuario values ('ANA', '1', 1)")
                   .arg(ProtegerClave(QStringLiteral("jefe")), ProtegerClave(QStringLiteral("secreta"))));
    }

    // A login of its own (name and password), member of `rol` when one is given.
    QString login(const QString &rol)
    {
        const QString nombre = QStringLiteral("r_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        t.exec(QStringLiteral("create role %1 login password 'pw-%1'").arg(nombre));
        if (!rol.isEmpty())
            t.exec(QStringLiteral("grant %1 to %2").arg(rol, nombre));
        return nombre;
    }

    QSqlDatabase conectar(const QString &usuario)
    {
        wexa::ConnectionParams p = t.params();
        p.user = usuario;
        p.password = QStringLiteral("pw-") + usuario;
        return wexa::openDatabase(QStringLiteral("%1-%2").arg(usuario).arg(++conexiones_), p);
    }

    // The program's sign-in on that connection, as the sign-in dialog does it.
    static QString entrar(QSqlDatabase db, const QString &usuario, const QString &clave)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select dbo.acceso_sal(?)"));
        q.addBindValue(usuario);
        if (!q.exec() || !q.next())
            return q.lastError().text();
        const QString sal = q.value(0).toString();
        QSqlQuery a(db);
        a.prepare(QStringLiteral("select dbo.acceso_usuario(?, ?, null)"));
        a.addBindValue(usuario);
        a.addBindValue(DigestoConSal(clave, sal));
        if (!a.exec() || !a.next())
            return a.lastError().text();
        return a.value(0).isNull() ? QStringLiteral("rechazado") : a.value(0).toString();
    }

    TestDatabase t;
    int conexiones_ = 0;
};

// What a program login changes with a client of its own, and what is refused it.
const struct {
    const char *sentencia;
    bool permitida;
} kSentencias[] = {
    // The company's data is its own to write.
    {"insert into clientes (clave, nombre) values ('C9', 'CLIENTE NUEVO')", true},
    {"update clientes set nombre = 'OTRO' where clave = 'C9'", true},
    {"select userid, nombre, privilegios from usuarios order by userid", true},
    {"select count(*) from pantallausuario", true},
    {"select segundos_maximo from consulta_limites", true},
    // A screen opened for the first time is still registered.
    {"select dbo.tienepermisopantalla('ANA', 'Pantalla nueva')", true},
    // The screen grants.
    {"insert into pantallausuario values ('ANA', '2', 2)", false},
    {"update pantallausuario set idpantalla = '2' where idusuario = 'ANA'", false},
    {"delete from pantallausuario", false},
    {"truncate pantallausuario", false},
    {"update pantallas set descripcion = 'Clientes' where idpantalla = '2'", false},
    {"insert into pantallas values ('9', 'Otra')", false},
    // The users and their levels.
    {"insert into usuarios (userid, nombre, privilegios) values ('YO', 'YO', 1)", false},
    {"update usuarios set privilegios = 1 where userid = 'ANA'", false},
    {"update usuarios set clave = null where userid = 'LUIS'", false},
    {"delete from usuarios where userid = 'LUIS'", false},
    // The limits of the users' queries.
    {"update consulta_limites set segundos_maximo = 3600", false},
    {"delete from consulta_limites", false},
    // The digests.
    {"select clave from usuarios", false},
    {"select * from usuarios", false},
    {"select count(*) from usuarios where clave like '$argon2id$%'", false},
    {"select userid from usuarios order by clave", false},
    {"select * from acceso_sesiones", false},
    // The server's functions, without an administrator signed in.
    {"select dbo.usuario_alta('YO', null, 'YO', 1)", false},
    {"select dbo.usuario_cambio('ANA', 'ANA', null, 'ANA', 1)", false},
    {"select dbo.usuario_baja('LUIS')", false},
    {"select dbo.pantalla_conceder('2', 'ANA')", false},
    {"select dbo.pantalla_retirar(1)", false},
};

void comprobar(QSqlDatabase db)
{
    QSqlQuery q(db);
    for (const auto &c : kSentencias) {
        SCOPED_TRACE(c.sentencia);
        const QString r = resultado(q, QString::fromUtf8(c.sentencia));
        if (c.permitida)
            EXPECT_EQ(r, QStringLiteral("ok"));
        else
            EXPECT_TRUE(r.startsWith(QStringLiteral("42501 "))) << r.toStdString();
    }
}

QString estado(const TestDatabase &t)
{
    return t.scalar(QStringLiteral(
                        "select (select string_agg(userid || ':' || privilegios || ':' || left(clave, 10), ',' order by userid)"
                        "          from usuarios)"
                        " || '|' || (select string_agg(idusuario || ':' || idpantalla, ',' order by idpantallausuario)"
                        "              from pantallausuario)"
                        " || '|' || (select string_agg(descripcion, ',' order by idpantalla) from pantallas where idpantalla < '3')"
                        " || '|' || (select segundos_maximo from consulta_limites)"))
        .toString();
}

} // namespace

// A login of the program's role writes the company's data, but not who may use the program, at
// which level or on which screens, nor the limits of the users' queries; it reads no digest.
TEST_F(Derechos, ALoginOutsideTheAdministratorsRoleIsRefusedUsersGrantsLimitsAndDigests)
{
    const QString antes = estado(t);
    comprobar(conectar(login(QStringLiteral("wexa_usuarios"))));
    EXPECT_EQ(estado(t), antes);
    // The salt it may ask for is no digest.
    QSqlQuery q(conectar(login(QStringLiteral("wexa_usuarios"))));
    const QString digesto = t.scalar(QStringLiteral("select clave from usuarios where userid = 'ANA'")).toString();
    const QString sal = escalar(q, QStringLiteral("select dbo.acceso_sal('ana ')"));
    EXPECT_EQ(sal, digesto.left(digesto.lastIndexOf(QLatin1Char('$')) + 1));
    EXPECT_LT(sal.size() + 40, digesto.size());
}

// Rights a site gave by hand, or an older installation left, are taken back when wexa-db runs
// again on the company; the maxima of the users' queries come down to an hour.
TEST_F(Derechos, ReinstallingTakesBackWhatWasGrantedOnThemAndLowersTheQueryMaxima)
{
    const QString rol = login(QString());
    t.exec(QStringLiteral("grant usage on schema dbo to %1;"
                          "grant all on all tables in schema dbo to %1;"
                          "grant all on all sequences in schema dbo to %1;"
                          "grant all on pantallausuario to public;"
                          "grant select (clave), update (privilegios) on usuarios to %1;"
                          "alter table consulta_limites drop constraint ck_consulta_limites_segundos;"
                          "update consulta_limites set segundos_maximo = 86400")
               .arg(rol));
    {
        QSqlQuery q(conectar(rol));
        EXPECT_EQ(resultado(q, QStringLiteral("select clave from usuarios")), QStringLiteral("ok"));
    }
    wexa::schema::installDesign(t.db(), false);
    const QString antes = estado(t);
    EXPECT_TRUE(antes.endsWith(QStringLiteral("|3600"))) << antes.toStdString();
    comprobar(conectar(rol));
    EXPECT_EQ(estado(t), antes);
    // Not even the owner sets a day again.
    QSqlQuery q(t.db());
    EXPECT_TRUE(resultado(q, QStringLiteral("update consulta_limites set segundos_maximo = 86400")).startsWith(QStringLiteral("23514 ")));
}

// A login of the administrator's role writes them with a client of its own, but reads no digest.
TEST_F(Derechos, TheAdministratorsRoleWritesThemButReadsNoDigest)
{
    QSqlQuery q(conectar(login(QStringLiteral("wexa_administradores"))));
    for (const char *s : {"update usuarios set privilegios = 1 where userid = 'ANA'",
                          "insert into pantallausuario values ('ANA', '2', 2)",
                          "update consulta_limites set segundos_maximo = 600",
                          "select dbo.pantalla_conceder('2', 'LUIS')",
                          "insert into clientes (clave, nombre) values ('C9', 'CLIENTE NUEVO')"})
        EXPECT_EQ(resultado(q, QString::fromUtf8(s)), QStringLiteral("ok")) << s;
    for (const char *s : {"select clave from usuarios", "select * from usuarios",
                          "update usuarios set nombre = 'X' where clave is null returning clave"})
        EXPECT_TRUE(resultado(q, QString::fromUtf8(s)).startsWith(QStringLiteral("42501 "))) << s;
}

// The program's administrator works on a login of the program's role: the server knows it by the
// sign-in on that connection, and only there; a user of another level signed in is refused.
TEST_F(Derechos, TheSignedInAdministratorAdministersThroughTheServerOnThatConnectionOnly)
{
    const QString rol = login(QStringLiteral("wexa_usuarios"));
    QSqlDatabase programa = conectar(rol);
    QSqlDatabase otra = conectar(rol);
    QSqlQuery p(programa);
    QSqlQuery o(otra);

    EXPECT_EQ(entrar(programa, QStringLiteral("ANA"), QStringLiteral("secreta")), QStringLiteral("2"));
    EXPECT_TRUE(resultado(p, QStringLiteral("select dbo.pantalla_conceder('2', 'ANA')")).startsWith(QStringLiteral("42501 Solo un administrador")));
    EXPECT_EQ(entrar(programa, QStringLiteral("LUIS"), QStringLiteral("mala")), QStringLiteral("rechazado"));
    EXPECT_EQ(entrar(programa, QStringLiteral("NADIE"), QStringLiteral("jefe")), QStringLiteral("rechazado"));
    EXPECT_EQ(entrar(programa, QStringLiteral("luis "), QStringLiteral("Jefe")), QStringLiteral("1"));

    const QString alta = QStringLiteral("select dbo.usuario_alta('PEDRO', '%1', 'PEDRO', 3)").arg(ProtegerClave(QStringLiteral("abc")));
    EXPECT_EQ(resultado(p, alta), QStringLiteral("ok"));
    EXPECT_EQ(resultado(p, QStringLiteral("select dbo.pantalla_conceder('2', 'PEDRO')")), QStringLiteral("ok"));
    EXPECT_EQ(resultado(p, QStringLiteral("select dbo.usuario_cambio('ANA', 'ANA', null, 'ANA LOPEZ', 3)")), QStringLiteral("ok"));
    // A password is stored only as a digest.
    EXPECT_TRUE(resultado(p, QStringLiteral("select dbo.usuario_cambio('ANA', 'ANA', 'secreta', 'ANA', 3)")).startsWith(QStringLiteral("22023 ")));
    EXPECT_EQ(t.scalar(QStringLiteral("select string_agg(userid || ':' || privilegios, ',' order by userid) from usuarios")).toString(),
              QStringLiteral("ANA:3,LUIS:1,PEDRO:3"));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from pantallausuario where idusuario = 'PEDRO' and idpantalla = '2'")).toInt(), 1);

    // Another connection of the same login is not signed in, nor becomes so with a mark of its own.
    EXPECT_TRUE(resultado(o, QStringLiteral("select dbo.usuario_baja('PEDRO')")).startsWith(QStringLiteral("42501 ")));
    EXPECT_EQ(resultado(o, QStringLiteral("select set_config('wexa.sesion', 'x', false)")), QStringLiteral("ok"));
    EXPECT_TRUE(resultado(o, QStringLiteral("select dbo.usuario_baja('PEDRO')")).startsWith(QStringLiteral("42501 ")));
    // A failed sign-in ends the one before.
    EXPECT_EQ(entrar(programa, QStringLiteral("LUIS"), QStringLiteral("mala")), QStringLiteral("rechazado"));
    EXPECT_TRUE(resultado(p, QStringLiteral("select dbo.usuario_baja('PEDRO')")).startsWith(QStringLiteral("42501 ")));
    EXPECT_EQ(t.scalar(QStringLiteral("select count(*) from usuarios where userid = 'PEDRO'")).toInt(), 1);
}

// The server's advisory locks, with which the program keeps its work apart, are the program's
// roles' and the owners': the role under which the users' query files run has none of them.
TEST_F(Derechos, OnlyTheProgramsRolesTakeTheServersAdvisoryLocks)
{
    EXPECT_EQ(t.scalar(QStringLiteral(
                  "select (count(*) > 10) || '|' || bool_and(has_function_privilege('wexa_usuarios', p.oid, 'execute'))"
                  " || '|' || bool_or(has_function_privilege('wexa_consultas', p.oid, 'execute'))"
                  " || '|' || bool_or(has_function_privilege('public', p.oid, 'execute'))"
                  "  from pg_proc p where p.pronamespace = 'pg_catalog'::regnamespace and p.proname ~ '^pg_(try_)?advisory_'"))
                  .toString(),
              QStringLiteral("true|true|false|false"));
    QSqlQuery usuario(conectar(login(QStringLiteral("wexa_usuarios"))));
    EXPECT_EQ(resultado(usuario, QStringLiteral("select dbo.descarga_exclusiva(false)")), QStringLiteral("ok"));
    QSqlQuery ajeno(conectar(login(QString())));
    EXPECT_TRUE(resultado(ajeno, QStringLiteral("select pg_try_advisory_lock(61020001)"))
                    .startsWith(QStringLiteral("42501 permission denied for function pg_try_advisory_lock")));
}
