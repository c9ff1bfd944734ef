/*
 * Creates buttons with set focus and default behaviour, owned by the parent passed in, and makes
 * line edits turn their text to upper case through a validator.
 */
#include "app/widgets/controles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace wexa {

namespace {

class Mayusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // validate() gets the text by reference, so the change reaches the edit; Acceptable is
        // returned for every text, since this validator converts and refuses nothing.
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

QPushButton *BotonPlano(const QString &texto, const QString &nombre, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setFlat(true);
    return b;
}

QPushButton *BotonSinDefecto(const QString &texto, const QString &nombre, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    return b;
}

QPushButton *BotonJunto(const QString &texto, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setFixedWidth(28);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

void EnMayusculas(QLineEdit *edit)
{
    edit->setValidator(new Mayusculas(edit));
}

} // namespace wexa
