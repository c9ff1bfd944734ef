// libFuzzer target: the expression reader, the number masks and the value notation.
// Input: a mask, a line feed, then an expression.
#include "app/data/error.h"
#include "app/printing/expression.h"
#include "app/printing/layout.h"
#include "app/printing/numberformat.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

QVariant resolve(const QString &name)
{
    if (name.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive))
        return 12.5;
    if (!name.contains(QLatin1Char('.')))
        throw wexa::Error(QStringLiteral("Campo de reporte no valido: ") + name);
    switch (qHash(name) % 6) {
    case 0:
        return QVariant();
    case 1:
        return 0;
    case 2:
        return QStringLiteral("texto");
    case 3:
        return QDate(2024, 2, 29);
    case 4:
        return -1e300;
    default:
        return static_cast<double>(name.size()) / 3;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype nl = input.indexOf(QLatin1Char('\n'));
    const QString mask = nl < 0 ? QString() : input.left(nl);
    const QString expr = nl < 0 ? input : input.mid(nl + 1);
    try {
        const QVariant v = wexa::EvaluateExpression(expr, resolve);
        if (wexa::IsNumericVariant(v))
            (void)wexa::FormatFloat(mask, v.toDouble());
    } catch (const wexa::Error &) {
        // A refusal with its reason is a right answer; a crash or a broken rule is a finding.
    }
    (void)wexa::FormatFloat(mask, static_cast<double>(size) * 1234.5678);
    (void)wexa::UnquoteValue(expr);
    (void)wexa::ListItems(expr);
    (void)wexa::SetItems(expr);
    (void)wexa::IntValue(expr);
    return 0;
}
