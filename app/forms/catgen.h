#pragma once

#include "app/forms/formacatalogo.h"

#include <QPushButton>

class QVBoxLayout;

// The general catalogue form: one table in one grid (with an optional detail grid below it),
// written at once after every post and delete; before a post it lists the marked fields that
// are empty ("Faltan los siguientes campos: " and each name followed by " , ", the last declared
// first); "Exportar" writes the grid to an .xlsx workbook and opens it. Never shown by itself:
// a catalogue screen passes its description (app/forms/descripcion.h).
class TfrmCatGen : public wexa::catalogos::FormaCatalogo {
    Q_OBJECT
public:
    TfrmCatGen(const wexa::EntornoPantalla &entorno, wexa::catalogos::Descripcion descripcion, QWidget *owner = nullptr);

    wexa::Dataset &qCatalogo;
    QPushButton *cxButton1 = nullptr;   // "Exportar"

protected:
    // The detail panel gives its place under the grid to `otro` (which may hold the panel).
    void ponerEnLugarDelDetalle(QWidget *otro);

private:
    QVBoxLayout *columna_ = nullptr;
};
