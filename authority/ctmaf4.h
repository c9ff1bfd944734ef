#pragma once
// "Informe F4 CTMA": links each CTM A transfer to the F4 and A3 directed lines that regularise
// it, shows the history of the links and lists what is still to regularise.

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/forms/textossql.h"
#include "app/shell/pantalla.h"

class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
}

class TfrmDESCCTMAF4 : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmDESCCTMAF4(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    // "APLICAR ": the links, made again for the whole company.
    void Aplicar();
    // "Ver Informes": the history of the last links and the pending list.
    void VerInformes();

    QTabWidget *cxPageControl1 = nullptr;
    QPushButton *btnAplicar = nullptr;
    QPushButton *btnVerInformes = nullptr;
    QPushButton *btnExportarHistoria = nullptr;
    QPushButton *btnExportarPendientes = nullptr;
    wexa::DataGrid *cxGrid1 = nullptr;   // F4 APLICADOS
    wexa::DataGrid *cxGrid2 = nullptr;   // Pendientes de regularizar
    wexa::Dataset qHistoria, qPendientes;
    wexa::DataSource dsHistoria, dsPendientes;
};
