// Password digests: every check costs one verification, and wexa-clave at a terminal.
#include "app/signin/claves.h"
#include "tests/support/espera.h"

#include <QByteArray>
#include <QProcess>

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The parameters part of a digest ("$argon2id$v=19$m=...,t=...,p=...$").
QString parametros(const QString &digesto)
{
    return digesto.section(QLatin1Char('$'), 1, 3);
}

// Reads what the terminal shows until `hasta` appears or the program ends (or is stuck).
QByteArray leerHasta(int maestro, const QByteArray &hasta)
{
    QByteArray visto;
    QElapsedTimer desde;
    desde.start();
    while ((hasta.isEmpty() || !visto.contains(hasta)) && desde.elapsed() < wexa::test::kAtascado) {
        pollfd p{maestro, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char bufer[512];
        const ssize_t n = ::read(maestro, bufer, sizeof bufer);
        if (n <= 0)
            break; // the program ended
        visto.append(bufer, n);
    }
    return visto;
}

} // namespace

TEST(Claves, AUserWithoutADigestIsCheckedAgainstOneOfTheSameCost)
{
    // Unknown users, and stored passwords that are empty or in clear, are verified against a
    // fixed digest made as ProtegerClave makes them, so that the time taken tells nothing.
    EXPECT_EQ(parametros(DigestoFijo()), parametros(ProtegerClave(QStringLiteral("x"))));
    EXPECT_TRUE(EsClaveProtegida(DigestoFijo()));
    EXPECT_EQ(VerificarClave(QStringLiteral("x"), QString()), ResultadoClave::Rechazada);
    EXPECT_EQ(VerificarClave(QStringLiteral("clave1 "), QStringLiteral("CLAVE1")), ResultadoClave::AceptadaEnClaro);
    EXPECT_EQ(VerificarClave(QStringLiteral("otra"), QStringLiteral("CLAVE1")), ResultadoClave::Rechazada);
}

// The digest worked out at the workstation with the salt the server gives is the one stored for
// the same password (upper case, trailing blanks removed); a salt that is none still costs a
// digest of the same parameters, and matches nothing.
TEST(Claves, TheDigestWithTheServersSaltIsTheStoredOne)
{
    const QString guardado = ProtegerClave(QStringLiteral("Secreta"));
    const QString sal = guardado.left(guardado.lastIndexOf(QLatin1Char('$')) + 1);
    EXPECT_EQ(DigestoConSal(QStringLiteral("secreta  "), sal), guardado);
    EXPECT_EQ(DigestoConSal(QStringLiteral("SECRETA"), sal), guardado);
    EXPECT_NE(DigestoConSal(QStringLiteral("secret"), sal), guardado);
    EXPECT_EQ(VerificarClave(QStringLiteral("secreta"), DigestoConSal(QStringLiteral("SECRETA"), sal)), ResultadoClave::Aceptada);
    for (const char *otra : {"", "$argon2id$v=19$m=65536,t=2,p=1$", "$argon2i$v=19$m=65536,t=2,p=1$2zyvmuM7nVBoDhMOD3ASIQ$",
                             "$argon2id$v=19$m=99999999,t=2,p=1$2zyvmuM7nVBoDhMOD3ASIQ$"}) {
        SCOPED_TRACE(otra);
        const QString d = DigestoConSal(QStringLiteral("secreta"), QString::fromLatin1(otra));
        EXPECT_EQ(parametros(d), parametros(DigestoFijo()));
        EXPECT_NE(d, guardado);
    }
}

TEST(WexaClave, ReadsThePasswordWithoutEchoAtATerminal)
{
    int maestro = -1;
    const pid_t hijo = ::forkpty(&maestro, nullptr, nullptr, nullptr);
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        ::execl(WEXA_CLAVE, "wexa-clave", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    const QByteArray pregunta = leerHasta(maestro, "Contraseña: ");
    EXPECT_TRUE(pregunta.contains("Contraseña: ")) << pregunta.toStdString();
    ASSERT_EQ(::write(maestro, "Secreta#1\n", 10), 10);
    const QByteArray resto = leerHasta(maestro, {});
    ::close(maestro);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    EXPECT_FALSE((pregunta + resto).contains("Secreta#1")) << resto.toStdString();
    const QString digesto = QString::fromUtf8(resto).trimmed().section(QLatin1Char('\n'), -1).trimmed();
    EXPECT_EQ(VerificarClave(QStringLiteral("secreta#1"), digesto), ResultadoClave::Aceptada) << resto.toStdString();

    // From a pipe, as scripts use it: the line read, no question asked.
    QProcess p;
    p.start(QStringLiteral(WEXA_CLAVE));
    p.write("Otra#2\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    EXPECT_EQ(VerificarClave(QStringLiteral("OTRA#2"), QString::fromUtf8(p.readAllStandardOutput()).trimmed()),
              ResultadoClave::Aceptada);
}
