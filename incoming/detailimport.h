#pragma once

// "Partidas": the item line of a temporary-import declaration (the lines of TfrmImportacion):
// quantities, values with their four calculators, taxes, permits, invoice data and the
// fixed-asset marks.

#include "incoming/dialogoimportacion.h"

namespace wexa {

class DBComboBox;
class DBEdit;
class DBLookupComboBox;
class DBText;
class TextosPantalla;

class TDetailImport : public DialogoImportacion {
    Q_OBJECT
public:
    TDetailImport(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    Dataset *qPermisos;

    DBEdit *edCantidadPedimento;
    DBText *lblTipomaterial = nullptr;

    // The permits of the line's tariff item and unit, as the line holds them now.
    void leerPermisos();

private:
    QList<partidas::Grupo> grupos();
    partidas::Campo campoCantidadPedimento();
    partidas::Campo campoPermiso();
    partidas::Campo campoTipoMaterial();
};

} // namespace wexa
