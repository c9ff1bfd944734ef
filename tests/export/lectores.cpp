/*
 * Helpers for the export tests that get a second opinion on a workbook by running outside programs
 * on it. LeerConOpenpyxl runs a Python script and parses the JSON it prints, and FilasDeLibro
 * flattens that result into lines that AlgunaFilaContiene can search. ConvertirConLibreOffice has
 * LibreOffice write CSV files to a temporary folder and returns their texts. When a program fails,
 * the helper records a non-fatal test failure and returns an empty result, so the calling test
 * runs on. DecimalesDeFormato and MasDecimalesQue are pure calculations on a format and a number.
 */
#include "tests/export/lectores.h"

#include "app/data/error.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace wexa::test {

std::string MensajeDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const wexa::Error &e) {
        return e.mensaje().toStdString();
    }
    return "(sin error)";
}

QJsonObject LeerConOpenpyxl(const QString &archivo, int primeras, bool completo)
{
    QProcess p;
    QStringList args{QStringLiteral(WEXA_LEER_XLSX), archivo, QString::number(primeras)};
    if (completo)
        args << QStringLiteral("completo");
    p.start(QStringLiteral(WEXA_PYTHON3), args);
    // waitForFinished is also false when the process never started, so a missing interpreter ends
    // here as well as a run longer than ten minutes.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QStringList FilasDeLibro(const QString &archivo, int decimales)
{
    QStringList out;
    // A missing key or an empty array yields an empty value at each step of this chain, so a
    // failed read ends as an empty list.
    const QJsonArray filas = LeerConOpenpyxl(archivo, 200)
                                 .value(QStringLiteral("hojas")).toArray().at(0).toObject()
                                 .value(QStringLiteral("primeras")).toArray();
    for (const QJsonValue &f : filas) {
        QStringList c;
        // Only numbers take the fixed decimals: with two decimals 1.5 becomes "1.50", while texts
        // and booleans keep their plain form.
        for (const QJsonValue &v : f.toArray())
            c << (v.isDouble() ? QString::number(v.toDouble(), 'f', decimales) : v.toVariant().toString());
        out << c.join(QLatin1Char('|'));
    }
    return out;
}

bool AlgunaFilaContiene(const QStringList &filas, const QString &texto)
{
    for (const QString &f : filas)
        if (f.contains(texto))
            return true;
    return false;
}

int DecimalesDeFormato(const QString &formato)
{
    // The first section, without its quoted literals and escaped characters.
    QString f;
    bool comillas = false;
    const QString seccion = formato.section(QLatin1Char(';'), 0, 0);
    // A backslash drops itself and the character after it, and quotes drop all they enclose, so
    // letters in a literal such as "kg" cannot pass for format codes below.
    for (qsizetype i = 0; i < seccion.size(); ++i) {
        const QChar c = seccion.at(i);
        if (c == QLatin1Char('"'))
            comillas = !comillas;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (!comillas)
            f += c;
    }
    // Bracketed parts go before the letters are tested: the "d" of [Red] would otherwise make a
    // number format look like a date.
    f.remove(QRegularExpression(QStringLiteral("\\[[^]]*\\]")));
    if (f.isEmpty() || f.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0
        || f.contains(QRegularExpression(QStringLiteral("[dmyhsDMYHS]"))) || !f.contains(QRegularExpression(QStringLiteral("[0#]"))))
        return -1;
    const qsizetype punto = f.indexOf(QLatin1Char('.'));
    int decimales = 0;
    // Without a point punto is -1 and the loop never starts. A percent sign adds two because the
    // stored value is a hundredth of the one shown: "0.0%" gives 1 + 2 = 3.
    for (qsizetype i = punto + 1; punto >= 0 && i < f.size() && (f.at(i) == QLatin1Char('0') || f.at(i) == QLatin1Char('#')); ++i)
        ++decimales;
    return decimales + (f.contains(QLatin1Char('%')) ? 2 : 0);
}

bool MasDecimalesQue(double valor, int decimales)
{
    // Scaling makes the allowed decimals whole: 1.005 with two decimals becomes about 100.5, half
    // a unit from an integer, so the answer is true. The tolerance absorbs binary rounding noise
    // and grows with the number.
    const double x = valor * std::pow(10.0, decimales);
    return std::abs(x - std::round(x)) > 1e-7 * std::max(1.0, std::abs(x));
}

QStringList ConvertirConLibreOffice(const QString &archivo, bool comoSeVe)
{
    QTemporaryDir dir;
    // A profile of its own, so that conversions running side by side do not meet.
    const QString perfil = QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/perfil");
    QProcess p;
    // With both channels merged, the failure messages below can show everything the program
    // printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Every sheet into its own file (sheet number -1), UTF-8, comma separated, quoted text,
    // values or what the cells show.
    p.start(QStringLiteral(WEXA_SOFFICE),
            {perfil, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,%1,false,false,-1")
                 .arg(comoSeVe ? QStringLiteral("true") : QStringLiteral("false")),
             QStringLiteral("--outdir"), dir.path(), archivo});
    if (!p.waitForFinished(900000) || p.exitCode() != 0) {
        ADD_FAILURE() << "LibreOffice: " << p.readAll().toStdString();
        return {};
    }
    QStringList hojas;
    const QString base = QFileInfo(archivo).completeBaseName();
    QStringList csv = QDir(dir.path()).entryList({base + QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // One file per sheet: base-Sheetname.csv, in the workbook's order for our names "Datos N".
    std::sort(csv.begin(), csv.end(), [](const QString &a, const QString &b) {
        // Comparing lengths first puts "Datos 9" before "Datos 10", which plain text order would
        // reverse.
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    });
    for (const QString &c : csv) {
        QFile f(dir.filePath(c));
        if (f.open(QIODevice::ReadOnly))
            hojas << QString::fromUtf8(f.readAll());
    }
    if (hojas.isEmpty())
        ADD_FAILURE() << "LibreOffice no escribio ningun CSV: " << p.readAll().toStdString();
    return hojas;
}

} // namespace wexa::test
