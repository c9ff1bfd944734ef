#pragma once

// The reader of computed report texts: numbers, + - * /, parentheses, signs and names.
// What a name stands for is asked of the caller's resolver.

#include <QString>
#include <QVariant>

#include <functional>

namespace wexa {

using TWexaValueResolver = std::function<QVariant(const QString &name)>;

class TExpressionReader {
public:
    QVariant Read(const QString &text, const TWexaValueResolver &resolver);

private:
    void SkipBlanks();
    bool Accept(QChar c);
    QString ReadName();
    QVariant ParseExpression();
    QVariant ParseTerm();
    QVariant ParseFactor();
    [[noreturn]] void Fail(const char *prefix) const;

    QString FText;
    int FPosition = 1;
    const TWexaValueResolver *FResolver = nullptr;
    int FDepth = 0;
};

// The entry point of the engine: reads the whole text and returns its value; throws wexa::Error.
QVariant EvaluateExpression(const QString &text, const TWexaValueResolver &resolver);

// Variant arithmetic of the reports: null operands give null; numbers (and numeric texts)
// combine as doubles; two texts joined by + concatenate; a date plus or minus days is a date,
// a date minus a date is days. Division does not test its divisor.
QVariant VariantAdd(const QVariant &a, const QVariant &b);
QVariant VariantSubtract(const QVariant &a, const QVariant &b);
QVariant VariantMultiply(const QVariant &a, const QVariant &b);
QVariant VariantDivide(const QVariant &a, const QVariant &b);
QVariant VariantNegate(const QVariant &a);
double VariantToDouble(const QVariant &v);
bool IsNumericVariant(const QVariant &v);

} // namespace wexa
