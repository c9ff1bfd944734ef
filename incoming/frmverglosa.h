#pragma once

// "Ver Glosa": for one declaration number, the authority's glosa rows of the declaration and the
// rows of the comparison of the glosa with the firm's Annex 24 lines. Nothing is read before
// "Ver Informes"; the number may be changed in the box first.

#include "app/shell/pantalla.h"

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace wexa {

class DataGrid;
class DataSource;
class Dataset;
class TextosPantalla;

class TfrmVerGlosa : public Pantalla {
    Q_OBJECT
public:
    explicit TfrmVerGlosa(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    QLineEdit *cxTextEdit1;
    QPushButton *btnVerInformes;
    QTabWidget *paginas;
    Dataset *MSGlosa;
    Dataset *MSCompulsa;
    DataGrid *gridGlosa;
    DataGrid *gridCompulsa;

    void verInformes();
};

} // namespace wexa
