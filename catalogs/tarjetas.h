#pragma once

// The catalogue's records as cards, with the current card open for editing: the card view
// lists every record as "caption: value" rows, and the card below it holds one editor per row
// (a list where the column has one), written into the current record as the grid's cells are.
// Posting, cancelling and moving stay with the screen's navigator.

#include "app/data/datasource.h"
#include "app/widgets/cardview.h"
#include "app/forms/descripcion.h"

#include <QHash>
#include <QWidget>

namespace wexa::catalogos {

class TarjetasCatalogo : public QWidget {
    Q_OBJECT
public:
    // `columnas`: the card's rows in order (their captions and lists); `ancho`: a card's width.
    TarjetasCatalogo(DataSource *fuente, const QList<Columna> &columnas, int ancho, QWidget *parent);

    CardView *Tarjetas = nullptr;
    QWidget *Tarjeta = nullptr;      // the current card's editors
    // The editor of a row by its field's name (nullptr when there is none).
    QWidget *editor(const QString &campo) const { return editores_.value(campo.toLower()); }

private:
    QHash<QString, QWidget *> editores_;
};

} // namespace wexa::catalogos
