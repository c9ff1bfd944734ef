#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/forms/cargas.h"

#include <QFileDialog>
#include <QPushButton>

namespace wexa::catalogos {

// The error list of a member's last load: its grid, a button that reads it ("Ver errores") and
// one that exports it to .xlsx and opens the file. Placed on a screen's page or in an error
// dialog of its own.
class ListaErroresCarga : public QWidget {
    Q_OBJECT
public:
    ListaErroresCarga(Pantalla &pantalla, const CargaCatalogo &carga, const QString &textoVer,
                      const QString &textoExportar, QWidget *parent);

    void verErrores();        // reads the list again
    void exportarErrores();   // asks for the file; nothing when cancelled

    Dataset qErrores;
    DataSource dsErrores;
    DataGrid *Grid = nullptr;
    QPushButton *Ver = nullptr;        // null when the list has no such button
    QPushButton *Exportar = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
};

} // namespace wexa::catalogos
