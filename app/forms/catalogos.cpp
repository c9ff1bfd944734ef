/*
 * Wraps a dialog created by class name and reaches its controls and datasets through their object
 * names, so callers need no header of the dialog. Each access first checks the guarded pointer,
 * which becomes null if the owner destroys the dialog earlier. The dialog lives until this object
 * does, so its boxes and current row can still be read after mostrar() returns.
 */
#include "app/forms/catalogos.h"

#include "app/data/dataset.h"
#include "app/look/presentation.h"
#include "app/shell/screenregistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace wexa {

DialogoCatalogo::DialogoCatalogo(const QString &clase, const EntornoPantalla &entorno, QWidget *owner)
{
    if (PantallaRegistrada(clase))
        dialogo_ = CrearPantalla(clase, entorno, owner);
}

DialogoCatalogo::~DialogoCatalogo()
{
    // If the owner has already deleted the dialog, the pointer is null and this does nothing, so
    // it is not deleted twice.
    delete dialogo_.data();
}

int DialogoCatalogo::mostrar()
{
    return dialogo_ ? MostrarModal(dialogo_) : 2;
}

QString DialogoCatalogo::texto(const QString &control) const
{
    if (!dialogo_)
        return {};
    // An unknown name gives null, which every cast below passes on, so the result is the same
    // empty text as for an empty box.
    QObject *o = dialogo_->findChild<QObject *>(control);
    if (auto *e = qobject_cast<QLineEdit *>(o))
        return e->text();
    if (auto *e = qobject_cast<QPlainTextEdit *>(o))
        return e->toPlainText();
    if (auto *e = qobject_cast<QTextEdit *>(o))
        return e->toPlainText();
    if (auto *e = qobject_cast<QComboBox *>(o))
        return e->currentText();
    return {};
}

void DialogoCatalogo::ponerTexto(const QString &control, const QString &texto)
{
    if (!dialogo_)
        return;
    QObject *o = dialogo_->findChild<QObject *>(control);
    if (auto *linea = qobject_cast<QLineEdit *>(o))
        linea->setText(texto);
    else if (auto *parrafo = qobject_cast<QPlainTextEdit *>(o))
        parrafo->setPlainText(texto);
    else if (auto *lista = qobject_cast<QComboBox *>(o))
        lista->setCurrentText(texto);
}

QVariant DialogoCatalogo::valor(const QString &dataset, const QString &campo) const
{
    if (!dialogo_)
        return {};
    auto *ds = dialogo_->findChild<Dataset *>(dataset);
    // A closed or empty dataset has no current record to read, so it answers an invalid QVariant,
    // as an unknown dataset or field does.
    if (!ds || !ds->isActive() || ds->isEmpty())
        return {};
    Field *f = ds->findField(campo);
    return f ? f->value() : QVariant();
}

} // namespace wexa
