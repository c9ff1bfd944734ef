/*
 * Computes arithmetic expressions over report values while parsing them, without building a tree.
 * Control descends from sums through products to single factors, and names and SUM calls are
 * handed to the caller's resolver for their values. The arithmetic helpers let a null operand make
 * the whole result null, and treat dates as day counts where a number is needed. Read must set the
 * text, position, depth and resolver before any parse method runs, since they all share that
 * state. Bad syntax and values that cannot be converted throw Error.
 */
#include "app/printing/expression.h"

#include "app/data/values.h"
#include "app/data/error.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace wexa {

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 200;

bool isBlank(QChar c) { return c.unicode() <= 32; }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// The dot counts, so a qualified name such as a.b is read as one name. Accented letters do not,
// and end the name.
bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('.');
}

bool isDateLike(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime;
}

bool isText(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar;
}

QDateTime asDateTime(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

// A date moved by a number of days (fractions are parts of a day).
QVariant shiftDate(const QVariant &date, double days)
{
    // The bound also protects the cast below: 3.0e6 days is about 2.6e14 milliseconds, well inside
    // qint64, while casting NaN or infinity would be undefined.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6) // some eight thousand years
        throw Error(QStringLiteral("Fecha fuera de rango en el reporte"));
    const qint64 ms = static_cast<qint64>(days * 86400000.0);
    // Whole days keep a plain date a plain date. Adding 1.5 days gives 129600000 ms, not a
    // multiple of a day, so the result becomes a date with time, at noon of the next day.
    if (date.typeId() == QMetaType::QDate && ms % 86400000 == 0)
        return date.toDate().addDays(ms / 86400000);
    return asDateTime(date).addMSecs(ms);
}

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace

bool IsNumericVariant(const QVariant &v)
{
    // The report's expressions count a boolean as a number too.
    return isNumericValue(v) || v.typeId() == QMetaType::Bool;
}

double VariantToDouble(const QVariant &v)
{
    if (IsNumericVariant(v))
        return v.toDouble();
    if (isDateLike(v))
        return static_cast<double>(QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(asDateTime(v))) / 86400000.0;
    // Conversion uses the C locale whatever the system's is: " 1.5 " is accepted, "1,5" and empty
    // text end in the error below.
    if (isText(v)) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    throw Error(QStringLiteral("No se puede convertir a numero el valor: ") + v.toString());
}

// The order of the cases matters: two texts are joined, so "2" and "3" give "23", but text "2"
// plus the number 3 gives 5. A date may stand on either side of the number of days.
QVariant VariantAdd(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return {};
    if (isText(a) && isText(b))
        return a.toString() + b.toString();
    if (isDateLike(a) && !isDateLike(b))
        return shiftDate(a, VariantToDouble(b));
    if (isDateLike(b) && !isDateLike(a))
        return shiftDate(b, VariantToDouble(a));
    return VariantToDouble(a) + VariantToDouble(b);
}

// Two dates fall through to the numeric case and give the days between them: 10 March minus 7
// March is 3.
QVariant VariantSubtract(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return {};
    if (isDateLike(a) && !isDateLike(b))
        return shiftDate(a, -VariantToDouble(b));
    return VariantToDouble(a) - VariantToDouble(b);
}

QVariant VariantMultiply(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return {};
    return VariantToDouble(a) * VariantToDouble(b);
}

// Does not test for a zero divisor; ParseTerm refuses it before calling.
QVariant VariantDivide(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return {};
    return VariantToDouble(a) / VariantToDouble(b);
}

QVariant VariantNegate(const QVariant &a)
{
    if (isNull(a))
        return {};
    return -VariantToDouble(a);
}

// Always throws, so callers need no return after it.
void TExpressionReader::Fail(const char *prefix) const
{
    throw Error(QString::fromUtf8(prefix) + FText);
}

QVariant TExpressionReader::Read(const QString &text, const TWexaValueResolver &resolver)
{
    FText = text;
    FResolver = &resolver;
    // Positions count from 1, hence the FPosition - 1 indexing and the <= size bounds throughout
    // the reader.
    FPosition = 1;
    FDepth = 0;
    const QVariant value = ParseExpression();
    SkipBlanks();
    // Anything left over is an error, so "2 3" is refused instead of yielding 2.
    if (FPosition <= FText.size())
        Fail("Expresion de reporte no admitida: ");
    return value;
}

void TExpressionReader::SkipBlanks()
{
    while (FPosition <= FText.size() && isBlank(FText[FPosition - 1]))
        ++FPosition;
}

bool TExpressionReader::Accept(QChar c)
{
    SkipBlanks();
    if (FPosition <= FText.size() && FText[FPosition - 1] == c) {
        ++FPosition;
        return true;
    }
    return false;
}

QString TExpressionReader::ReadName()
{
    SkipBlanks();
    const int start = FPosition;
    while (FPosition <= FText.size() && isNameChar(FText[FPosition - 1]))
        ++FPosition;
    // Empty expressions and missing operands end up here too, for example "2+".
    if (FPosition == start)
        Fail("Expresion de reporte invalida: ");
    return FText.mid(start - 1, FPosition - start);
}

// Looping instead of recursing makes operators group from the left: 10-4-3 is 3, not 9.
QVariant TExpressionReader::ParseExpression()
{
    QVariant value = ParseTerm();
    for (;;) {
        if (Accept(QLatin1Char('+')))
            value = VariantAdd(value, ParseTerm());
        else if (Accept(QLatin1Char('-')))
            value = VariantSubtract(value, ParseTerm());
        else
            return value;
    }
}

QVariant TExpressionReader::ParseTerm()
{
    QVariant value = ParseFactor();
    for (;;) {
        if (Accept(QLatin1Char('*'))) {
            value = VariantMultiply(value, ParseFactor());
        } else if (Accept(QLatin1Char('/'))) {
            const QVariant divisor = ParseFactor();
            // A null divisor passes and makes the quotient null. Text "0" counts as zero, and a
            // zero divisor fails even under a null dividend.
            if (!isNull(divisor) && VariantToDouble(divisor) == 0.0)
                Fail("Division por cero en el reporte: ");
            value = VariantDivide(value, divisor);
        } else {
            return value;
        }
    }
}

QVariant TExpressionReader::ParseFactor()
{
    // Parentheses and signs both recurse through this method, so counting here bounds all nesting.
    // The destructor restores the count on every exit, including a throw.
    struct Depth {
        int &d;
        explicit Depth(int &x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(FDepth);
    if (FDepth > kMaxDepth)
        Fail("Expresion de reporte no admitida: ");

    if (Accept(QLatin1Char('('))) {
        const QVariant value = ParseExpression();
        if (!Accept(QLatin1Char(')')))
            Fail("Falta cerrar parentesis: ");
        return value;
    }
    // The sign binds tighter than a product, so -2*3 is (-2)*3. Minus converts its operand to a
    // number; plus returns it unchanged.
    if (Accept(QLatin1Char('-')))
        return VariantNegate(ParseFactor());
    if (Accept(QLatin1Char('+')))
        return ParseFactor();

    SkipBlanks();
    if (FPosition <= FText.size() && isDigit(FText[FPosition - 1])) {
        const int start = FPosition;
        while (FPosition <= FText.size() && (isDigit(FText[FPosition - 1]) || FText[FPosition - 1] == QLatin1Char('.')))
            ++FPosition;
        const QString digits = FText.mid(start - 1, FPosition - start);
        bool ok = false;
        const double v = digits.toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("'") + digits + QStringLiteral("' no es un valor de punto flotante valido"));
        return v;
    }

    const QString name = ReadName();
    if (name.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0) {
        if (!Accept(QLatin1Char('(')))
            Fail("SUM requiere un campo: ");
        const QString field = ReadName();
        if (!Accept(QLatin1Char(')')))
            Fail("SUM invalida: ");
        // Rebuilt in one spelling, so "sum( Total )" reaches the resolver as "SUM(Total)"; the
        // field keeps its case.
        return (*FResolver)(QStringLiteral("SUM(") + field + QStringLiteral(")"));
    }
    return (*FResolver)(name);
}

QVariant EvaluateExpression(const QString &text, const TWexaValueResolver &resolver)
{
    // A fresh reader per call lets a resolver evaluate another expression without disturbing the
    // one in progress.
    TExpressionReader reader;
    return reader.Read(text, resolver);
}

} // namespace wexa
