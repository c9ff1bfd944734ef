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
// one that exports it to .xlsx and opens the file. Placed on a screen's page or in the error
// dialogs below.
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

// The error dialogs of the supplier, customer, broker and fixed-asset loads, each created by its
// screen's "Ver errores", shown with MostrarModal and freed.
class TFrmErrorproveedor : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TFrmErrorproveedor(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    wexa::catalogos::ListaErroresCarga *Lista = nullptr;
};

class TfrmClientesErrores : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmClientesErrores(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    wexa::catalogos::ListaErroresCarga *Lista = nullptr;

protected:
    TfrmClientesErrores(const wexa::EntornoPantalla &entorno, const wexa::catalogos::CargaCatalogo &carga,
                        const QString &titulo, QWidget *owner);
};

// The customers' dialog over the brokers' error table.
class TfrmAgentesErrores : public TfrmClientesErrores {
    Q_OBJECT
public:
    explicit TfrmAgentesErrores(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
};

// Opens its list when it is created.
class TFrmErroresAF : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TFrmErroresAF(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    wexa::catalogos::ListaErroresCarga *Lista = nullptr;
};
