#pragma once

// "Factores": divides one total by another and hands the quotient back as a factor
// (incrementables, foreign currency, VAT). A denominator of 0 never divides: the factor keeps
// the last quotient computed, or 0.

#include "app/data/decimal.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wexa {

class TfrmFactores : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFactores(QWidget *owner = nullptr);

    QLabel *Label1;            // "Total Dolares:" unless the caller says otherwise
    QLabel *Label2;            // "Total Moneda Extranjera:"
    QLineEdit *CalcEdit1;      // numerator
    QLineEdit *CalcEdit2;      // denominator
    QLineEdit *CurrencyEdit1;  // the factor, read-only
    QPushButton *Aceptar;
    QPushButton *Cancelar;

    // The factor as last computed.
    const Decimal &factor() const { return factor_; }

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override { done(2); }   // Escape answers "Cancelar"

private:
    void calcular();
    Decimal factor_;
};

} // namespace wexa
