// The expression reader and the number masks, as tables of cases.
#include "app/data/error.h"
#include "app/printing/expression.h"
#include "app/printing/numberformat.h"
#include "tests/printing/support.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>

using namespace wexa;

namespace {

// Rows of text in, text out: run() evaluates an expression and folds its three possible outcomes,
// a number, a null or the message of a thrown Error, into one string, so a single comparison
// covers values and failures alike. resolve() answers the names those expressions use. Later tests
// call EvaluateExpression directly with long or typed input, and the last one puts FormatFloat
// through a similar table of masks.
struct Case {
    const char *text;
    const char *expect; // a number, "null", or the error message
};

// Names: q.Uno = 1, q.Dos = 2, q.Cero = 0, q.Nulo = null; SUM(...) answers 100 and is recorded.
QString lastSum;
// Uno and Cero answer as integers and Dos as a double, so the cases mix both kinds of number. A
// name outside the list throws, which is how "Query1" gets its message.
QVariant resolve(const QString &name)
{
    // The comma operator stores the name in lastSum before the 100 is returned. The prefix test is
    // case sensitive, so a "sum(" in small letters arrives here only if the evaluator has already
    // put the keyword in capitals.
    if (name.startsWith(QLatin1String("SUM(")))
        return lastSum = name, QVariant(100.0);
    if (name == QLatin1String("q.Uno"))
        return 1;
    if (name == QLatin1String("q.Dos"))
        return 2.0;
    if (name == QLatin1String("q.Cero"))
        return 0;
    if (name == QLatin1String("q.Nulo"))
        return QVariant();
    if (name == QLatin1String("q.Texto"))
        return QStringLiteral("abc");
    throw Error(QStringLiteral("Campo de reporte no valido: ") + name);
}

QString run(const char *text)
{
    try {
        const QVariant v = EvaluateExpression(QString::fromUtf8(text), resolve);
        if (!v.isValid() || v.isNull())
            return QStringLiteral("null");
        // Fifteen significant digits in 'g' format drop trailing zeros, so 14.0 compares as "14".
        return QString::number(v.toDouble(), 'g', 15);
    } catch (const Error &e) {
        return e.mensaje();
    }
}

TEST(Expression, TableOfCases)
{
    // Equal operators group from the left: 10 - 4 - 3 is 3, not 9, and 8 / 4 / 2 is 1, not 4. A
    // null operand makes the whole result null, even as a divisor, while a zero divisor is an
    // error. Messages quote the expression with its blanks untouched.
    const Case cases[] = {
        {"2 + 3 * 4", "14"},
        {"(2 + 3) * 4", "20"},
        {"10 - 4 - 3", "3"},
        {"-2 * 3", "-6"},
        {"+5", "5"},
        {"8 / 4 / 2", "1"},
        {"--3", "3"},
        {"  1.5*2  ", "3"},
        {"q.Uno + q.Dos * 3", "7"},
        {"q.Dos/(q.Uno+1)", "1"},
        {"7 / 0", "Division por cero en el reporte: 7 / 0"},
        {"7 / 0.0", "Division por cero en el reporte: 7 / 0.0"},
        {"7 / q.Cero", "Division por cero en el reporte: 7 / q.Cero"},
        {"7 / q.Nulo", "null"},
        {"q.Nulo + 1", "null"},
        {"2 * q.Nulo", "null"},
        {"-q.Nulo", "null"},
        {"(1 + 2", "Falta cerrar parentesis: (1 + 2"},
        {"1 2", "Expresion de reporte no admitida: 1 2"},
        {"1 +", "Expresion de reporte invalida: 1 +"},
        {"* 3", "Expresion de reporte invalida: * 3"},
        {"", "Expresion de reporte invalida: "},
        {"   ", "Expresion de reporte invalida:    "},
        {"1.2.3", "'1.2.3' no es un valor de punto flotante valido"},
        {"SUM q.Uno", "SUM requiere un campo: SUM q.Uno"},
        {"SUM(q.Uno", "SUM invalida: SUM(q.Uno"},
        {"SUM()", "Expresion de reporte invalida: SUM()"},
        {"SUM(q.Uno) / 4", "25"},
        {"Query1", "Campo de reporte no valido: Query1"},
        {"q.Texto * 2", "No se puede convertir a numero el valor: abc"},
        {"2 ) ", "Expresion de reporte no admitida: 2 ) "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.text), QString::fromUtf8(c.expect)) << c.text;
}

TEST(Expression, SumSkipsBlanksAndKeepsTheLettersOfItsField)
{
    // The keyword is put in capitals and the blanks inside the parentheses go, but the field keeps
    // its own mix of letters.
    EXPECT_EQ(run("sum(  qDescargo.CantUtil  )"), QStringLiteral("100"));
    EXPECT_EQ(lastSum, QStringLiteral("SUM(qDescargo.CantUtil)"));
}

TEST(Expression, DeepNestingIsRefusedNotACrash)
{
    // 5000 levels must end in an Error instead of exhausting the stack, while the 100 levels
    // further down must still evaluate.
    const QString deep = QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')'));
    EXPECT_THROW(EvaluateExpression(deep, resolve), Error);
    // Signs nest without any parenthesis, so the depth limit has to count them too.
    const QString minus = QString(5000, QLatin1Char('-')) + QStringLiteral("1");
    EXPECT_THROW(EvaluateExpression(minus, resolve), Error);
    const QString fine = QString(100, QLatin1Char('(')) + QStringLiteral("1") + QString(100, QLatin1Char(')'));
    EXPECT_EQ(EvaluateExpression(fine, resolve).toDouble(), 1.0);
}

TEST(Expression, TextsJoinAndDatesMoveByDays)
{
    // 2024 is a leap year: two days after 28 February is 1 March, by way of the 29th.
    const QDate d(2024, 2, 28);
    auto r = [d](const QString &n) -> QVariant {
        if (n == QLatin1String("q.Fecha"))
            return d;
        return QStringLiteral("x");
    };
    EXPECT_EQ(EvaluateExpression(QStringLiteral("q.Fecha + 2"), r).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(EvaluateExpression(QStringLiteral("q.Fecha - 28"), r).toDate(), QDate(2024, 1, 31));
    EXPECT_EQ(EvaluateExpression(QStringLiteral("q.A + q.B"), r).toString(), QStringLiteral("xx"));
    // Found by the fuzzer: a day count beyond any calendar.
    EXPECT_THROW(EvaluateExpression(QStringLiteral("q.Fecha + 99999999999"), r), Error);
}

TEST(NumberMask, TableOfCases)
{
    // Halves round away from zero on the decimal digits: 2.675 gives 2.68 although its binary
    // value lies just below. A negative that rounds to zero loses its sign. After semicolons come
    // the negative and the zero formats; the negative one supplies its own marks, so -4 gives
    // (4.00).
    struct M {
        const char *mask;
        double value;
        const char *expect;
    } cases[] = {
        {",0.00", 1234.5, "1,234.50"},
        {"0.00", 1234.5, "1234.50"},
        {",0.00", 1234567.891, "1,234,567.89"},
        {",0.00", -1234.5, "-1,234.50"},
        {"0.00", 2.675, "2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.00", -0.001, "0.00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#,##0.####", 1234.5, "1,234.5"},
        {"0.0000", 0.00005, "0.0001"},
        {"#.##", 0.5, ".5"},
        {"000", 7, "007"},
        {",0", 999999.5, "1,000,000"},
        {"$,0.00", 15, "$15.00"},
        {"0.00' kg'", 3, "3.00 kg"},
        {"0.00;(0.00)", -4, "(4.00)"},
        {"0.00;(0.00);'cero'", 0, "cero"},
        {",0.00", 0, "0.00"},
    };
    for (const M &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expect))
            << c.mask << " " << c.value;
}

} // namespace
