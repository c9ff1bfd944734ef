#pragma once

// "Extras": the free-text complements of one outgoing document, kept in extras_salidas under
// its key; every row posted or deleted goes to the database at once.

#include "app/shell/pantalla.h"

namespace wexa {

class DBNavigator;
class DataGrid;
class DataSource;
class Dataset;
class TextosPantalla;

class TFrmExtras : public Pantalla {
    Q_OBJECT
public:
    explicit TFrmExtras(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    double Skey = 0;   // the document's SalidaKey, set by the caller

    Dataset *qextras;
    DataGrid *grid;
    DBNavigator *navegador;

protected:
    void showEvent(QShowEvent *e) override;

private:
    DataSource *dsExtras_;
};

} // namespace wexa
