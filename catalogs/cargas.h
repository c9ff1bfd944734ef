#pragma once

// The catalogues' spreadsheet loads (app/forms/cargas.h): the six members, and the error dialogs
// of the supplier, customer, broker and fixed-asset loads.

#include "app/forms/cargas.h"
#include "app/forms/errores.h"
#include "app/shell/pantalla.h"

namespace wexa::catalogos {

const CargaCatalogo &CargaProductos();
const CargaCatalogo &CargaMateriales();
const CargaCatalogo &CargaActivos();
const CargaCatalogo &CargaProveedores();
const CargaCatalogo &CargaClientes();
const CargaCatalogo &CargaAgentes();

} // namespace wexa::catalogos

// The error dialogs, each created by its screen's "Ver errores", shown with MostrarModal and freed.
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
