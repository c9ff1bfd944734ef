// The program as start-up composes it: which screens of the table exist, and what the README says
// about the others.
#include "app/home/inicio.h"
#include "app/shell/screenregistry.h"
#include "app/shell/screentable.h"
#include "app/subsystems.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every screen class the shell may be asked for: the screen table, the page codes and the
// review-and-update window of "Actualizar procesos".
QStringList clasesDelShell()
{
    QStringList clases;
    for (const auto *tabla : {&TablaPantallas(), &TablaPaginas()})
        for (const EntradaPantalla &e : *tabla)
            clases << QString::fromUtf16(e.clase);
    clases << QStringLiteral("TfrmProcesosActualizacion");
    clases.removeDuplicates();
    return clases;
}

// The classes listed between the README's markers of the screens not built (none when every
// screen is built); nothing when the README has no such markers.
std::optional<QStringList> listaDelReadme()
{
    QFile f(QStringLiteral(WEXA_README));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString texto = QString::fromUtf8(f.readAll());
    const qsizetype desde = texto.indexOf(QLatin1String("<!-- begin: screens not built -->"));
    const qsizetype hasta = texto.indexOf(QLatin1String("<!-- end: screens not built -->"));
    if (desde < 0 || hasta < desde)
        return std::nullopt;
    QStringList clases;
    static const QRegularExpression clase(QStringLiteral("`(T\\w+)`"));
    for (const auto &m : clase.globalMatch(texto.mid(desde, hasta - desde)))
        clases << m.captured(1);
    return clases;
}

} // namespace

TEST(Programa, TheReadmeListsExactlyTheScreensNoSubsystemRegisters)
{
    RegistrarSubsistemas();
    RegistrarPantallasShell();
    QStringList sinFabrica;
    for (const QString &c : clasesDelShell())
        if (!PantallaRegistrada(c))
            sinFabrica << c;
    const std::optional<QStringList> lista = listaDelReadme();
    ASSERT_TRUE(lista.has_value()) << "README.md has no list of the screens not built";
    const QStringList readme = *lista;
    const QSet<QString> faltan = QSet<QString>(sinFabrica.cbegin(), sinFabrica.cend());
    const QSet<QString> listadas = QSet<QString>(readme.cbegin(), readme.cend());
    EXPECT_EQ(readme.size(), listadas.size()) << "a class is listed twice";
    for (const QString &c : faltan - listadas)
        ADD_FAILURE() << "not built, missing from the README: " << c.toStdString();
    for (const QString &c : listadas - faltan)
        ADD_FAILURE() << "built or unknown, still listed in the README: " << c.toStdString();
    // The shell's own start screen is built.
    EXPECT_FALSE(faltan.contains(QStringLiteral("TfrmInicio")));
}

// Every setting of the installation file that the program reads ("seccion/clave", through
// Instalacion) is listed in the README's block of settings.
TEST(Programa, TheReadmeListsEverySettingTheProgramReads)
{
    QFile f(QStringLiteral(WEXA_README));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(f.readAll());
    const qsizetype desde = readme.indexOf(QLatin1String("```ini"));
    const qsizetype hasta = readme.indexOf(QLatin1String("```"), desde + 6);
    ASSERT_TRUE(desde >= 0 && hasta > desde) << "README.md has no block of settings";
    QSet<QString> listadas;
    QString seccion;
    static const QRegularExpression titulo(QStringLiteral("^\\[(\\w+)\\]"));
    static const QRegularExpression clave(QStringLiteral("^(\\w+)="));
    for (const QString &linea : readme.mid(desde, hasta - desde).split(QLatin1Char('\n'))) {
        if (const auto m = titulo.match(linea); m.hasMatch())
            seccion = m.captured(1);
        else if (const auto c = clave.match(linea); c.hasMatch())
            listadas << seccion + QLatin1Char('/') + c.captured(1);
    }

    // The names the sources hand to Instalacion, directly or through a constant "Clave...".
    static const QRegularExpression leida(QStringLiteral(
        "(?:\\bValor(?:DelSistema)?\\(|\\bClave\\w*\\s*=\\s*)QStringLiteral\\(\"([a-z_]+/[a-z_]+)\"\\)"));
    const QString raiz = QFileInfo(QStringLiteral(WEXA_README)).absolutePath();
    QSet<QString> leidas;
    for (const char *carpeta : {"app", "schema", "catalogs", "incoming", "outgoing", "discharges", "reports", "authority",
                                "invoices"}) {
        QDirIterator it(raiz + QLatin1Char('/') + QLatin1String(carpeta), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile fuente(it.next());
            ASSERT_TRUE(fuente.open(QIODevice::ReadOnly)) << fuente.fileName().toStdString();
            for (const auto &m : leida.globalMatch(QString::fromUtf8(fuente.readAll())))
                leidas << m.captured(1);
        }
    }
    EXPECT_TRUE(leidas.contains(QStringLiteral("acceso/codigo_actualizacion")));   // the scan finds them
    for (const QString &c : leidas)
        EXPECT_TRUE(listadas.contains(c)) << "read, missing from the README's settings: " << c.toStdString();
}
