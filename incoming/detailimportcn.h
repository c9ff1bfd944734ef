#pragma once

// "Partidas": the item line of a national purchase (the lines of TfrmCompraNacional). Its one
// calculator starts from the commercial value; the other values are computed.

#include "incoming/dialogoimportacion.h"

namespace wexa {

class DBComboBox;
class DBEdit;
class TextosPantalla;

class TDetailImportCN : public DialogoImportacion {
    Q_OBJECT
public:
    TDetailImportCN(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    static const TextosPantalla Sql;
};

} // namespace wexa
