#pragma once

#include "app/data/dataset.h"
#include "app/shell/pantalla.h"

#include <QLabel>

// A screen of a library outside the shell, as every subsystem's screen is: it stands in for the
// categories catalogue and shows how many categories the company has.
class TfrmCategoriasExterna : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmCategoriasExterna(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    wexa::Dataset qCategorias;
    QLabel *Total = nullptr;
};

// The library's one registration function.
void RegistrarPantallasExternas();
