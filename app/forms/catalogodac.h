#pragma once

#include "app/forms/formacatalogo.h"

#include <QPushButton>
#include <QTabWidget>

class QVBoxLayout;

// The grid catalogue form: the catalogue's grid on the page "Datos" of a page control (the page
// "Informacion" is the descendant's), written at once after every post and delete, a bottom
// panel for a detail grid, and two exports: "Exportar" (.xlsx) and "Exportar TXT" (each value
// between double quotes, separated by commas). It has no required-field rule: each screen's
// own checks are its revisions. Never shown by itself (see app/forms/descripcion.h).
class TfrmCatalogoDAC : public wexa::catalogos::FormaCatalogo {
    Q_OBJECT
public:
    TfrmCatalogoDAC(const wexa::EntornoPantalla &entorno, wexa::catalogos::Descripcion descripcion,
                    QWidget *owner = nullptr);

    wexa::Dataset &qMaster;
    QPushButton *cxButton2 = nullptr;   // "Exportar"
    QPushButton *CSV = nullptr;         // "Exportar TXT"
    QTabWidget *cxPageControl1 = nullptr;
    QWidget *cxTabSheet1 = nullptr;     // "Datos"
    QWidget *cxTabSheet2 = nullptr;     // "Informacion"
    QWidget *Panel3 = nullptr;          // the bottom panel (the detail grid, when there is one)

    // "Exportar TXT": the grid as a .txt file beside the chosen name, opened afterwards.
    void exportarTexto();

protected:
    // A panel of the screen's own at the left of the grid on "Datos".
    void ponerJuntoALaRejilla(QWidget *panel);

private:
    QVBoxLayout *datos_ = nullptr;
};
