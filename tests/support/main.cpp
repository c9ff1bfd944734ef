// Test entry: a QApplication on the offscreen platform, the point as decimal separator, and a
// home folder of this process's own.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The program keeps files in the user's folders (settings, keys, extracted archives, logs),
    // and every test runs as a process of its own, many at once: none shares them with another.
    QTemporaryDir casa(QDir::tempPath() + QStringLiteral("/wexa-casa-XXXXXX"));
    if (!casa.isValid()) {
        std::fprintf(stderr, "no se pudo crear la carpeta de la prueba: %s\n", qPrintable(casa.errorString()));
        return 1;
    }
    qputenv("HOME", QFile::encodeName(casa.path()));
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(variable);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    return RUN_ALL_TESTS();
}
