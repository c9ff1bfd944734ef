/*
 * Turns two typed totals into a quotient, recomputed as the texts change. Both input boxes feed
 * calcular(), which refreshes factor_ and the read-only box together when the texts parse and the
 * division gives a value. Accepting validates the boxes, computes once more and closes with 1,
 * while cancelling closes with 2. Callers must compare the result with 1, since both answers are
 * nonzero, and then read factor().
 */
#include "app/forms/frmfactores.h"

#include "app/data/format.h"
#include "app/data/numeros.h"
#include "app/forms/calculos.h"
#include "app/widgets/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wexa {

namespace {

// An empty box counts as 0; a text that is no number, as nothing.
std::optional<Decimal> leer(const QLineEdit *e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return Decimal();
    return NumeroDeTexto(t);
}

// The first box whose text is no number is named, and the dialog stays open for it.
bool legibles(std::initializer_list<QLineEdit *> cajas)
{
    for (QLineEdit *e : cajas)
        if (!leer(e)) {
            showErrorMessage(invalidValueMessage(e->text(), controlCaption(e)));
            e->setFocus();
            return false;
        }
    return true;
}

} // namespace

TfrmFactores::TfrmFactores(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmFactores"));
    setWindowTitle(QStringLiteral("Factores"));
    auto *marco = new QVBoxLayout(this);
    auto *forma = new QFormLayout;
    Label1 = new QLabel(QStringLiteral("Total Dolares:"), this);
    Label2 = new QLabel(QStringLiteral("Total Moneda Extranjera:"), this);
    CalcEdit1 = new QLineEdit(this);
    CalcEdit1->setObjectName(QStringLiteral("CalcEdit1"));
    CalcEdit2 = new QLineEdit(this);
    CalcEdit2->setObjectName(QStringLiteral("CalcEdit2"));
    CurrencyEdit1 = new QLineEdit(this);
    CurrencyEdit1->setObjectName(QStringLiteral("CurrencyEdit1"));
    CurrencyEdit1->setReadOnly(true);
    for (QLineEdit *e : {CalcEdit1, CalcEdit2, CurrencyEdit1})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    forma->addRow(Label1, CalcEdit1);
    forma->addRow(Label2, CalcEdit2);
    forma->addRow(QStringLiteral("Factor:"), CurrencyEdit1);
    marco->addLayout(forma);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    Aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    Aceptar->setObjectName(QStringLiteral("Aceptar"));
    Aceptar->setDefault(true);
    Cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    botones->addWidget(Aceptar);
    botones->addWidget(Cancelar);
    botones->addStretch();
    marco->addLayout(botones);
    connect(CalcEdit1, &QLineEdit::textChanged, this, &TfrmFactores::calcular);
    connect(CalcEdit2, &QLineEdit::textChanged, this, &TfrmFactores::calcular);
    connect(Aceptar, &QPushButton::clicked, this, [this] {
        if (!legibles({CalcEdit1, CalcEdit2}))
            return;
        calcular();
        done(1);
    });
    connect(Cancelar, &QPushButton::clicked, this, [this] { done(2); });
    CurrencyEdit1->setText(formatNumber(factor_, QStringLiteral("#,##0.000000;-#,##0.000000")));
}

void TfrmFactores::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The numerator is reset first: with a previous denominator of 4 still in place, this computes
    // 0 / 4 and brings the factor back to 0. Resetting the denominator first would block that
    // division and keep the earlier quotient.
    CalcEdit1->setText(QStringLiteral("0"));
    CalcEdit2->setText(QStringLiteral("0"));
    CalcEdit1->setFocus();
    CalcEdit1->selectAll();
}

void TfrmFactores::calcular()
{
    const std::optional<Decimal> numerador = leer(CalcEdit1), denominador = leer(CalcEdit2);
    if (!numerador || !denominador)
        return;   // still being typed, or refused when accepted
    // With 12 over 40, typing the 4 gives 3 and the following 0 gives 0.3. Clearing the
    // denominator afterwards reads as 0, so 0.3 stays. The six decimals apply to the displayed
    // text, while factor_ keeps the quotient as Cociente() returned it.
    if (const auto q = Cociente(*numerador, *denominador)) {
        factor_ = *q;
        CurrencyEdit1->setText(formatNumber(factor_, QStringLiteral("#,##0.000000;-#,##0.000000")));
    }
}

} // namespace wexa
