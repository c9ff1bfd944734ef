#pragma once

// The quick adds and pickers of the catalogues, opened by their class names through the screen
// registry (the operation screens do not link the catalogue library), with the few things a
// caller reads back: the text of a named box, the current row of a named query.

#include "app/shell/entorno.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>


namespace wexa {

class DialogoCatalogo {
public:
    // Nothing is created when no subsystem registered the class.
    DialogoCatalogo(const QString &clase, const EntornoPantalla &entorno, QWidget *owner);
    ~DialogoCatalogo();
    DialogoCatalogo(const DialogoCatalogo &) = delete;
    DialogoCatalogo &operator=(const DialogoCatalogo &) = delete;

    bool existe() const { return dialogo_ != nullptr; }
    QWidget *widget() const { return dialogo_.data(); }
    // Shows it modally; 2 (cancel) when it does not exist.
    int mostrar();
    // The text of the line edit, text edit or combo box of that object name; empty when none.
    QString texto(const QString &control) const;
    void ponerTexto(const QString &control, const QString &texto);
    // A field of the current record of the dataset of that object name; null when none.
    QVariant valor(const QString &dataset, const QString &campo) const;

private:
    QPointer<QWidget> dialogo_;
};

} // namespace wexa
