#include "app/forms/frmfactores.h"

#include "app/data/format.h"
#include "app/forms/calculos.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wexa {

namespace {

Decimal leer(const QLineEdit *e)
{
    QString t = e->text().trimmed();
    t.remove(QLatin1Char(','));
    return Decimal::parse(t).value_or(Decimal());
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
        calcular();
        done(1);
    });
    connect(Cancelar, &QPushButton::clicked, this, [this] { done(2); });
    CurrencyEdit1->setText(formatNumber(factor_, QStringLiteral("#,##0.000000;-#,##0.000000")));
}

void TfrmFactores::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    CalcEdit1->setText(QStringLiteral("0"));
    CalcEdit2->setText(QStringLiteral("0"));
    CalcEdit1->setFocus();
    CalcEdit1->selectAll();
}

void TfrmFactores::calcular()
{
    if (const auto q = Cociente(leer(CalcEdit1), leer(CalcEdit2))) {
        factor_ = *q;
        CurrencyEdit1->setText(formatNumber(factor_, QStringLiteral("#,##0.000000;-#,##0.000000")));
    }
}

} // namespace wexa
