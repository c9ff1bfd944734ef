#pragma once

// The firm's parties: suppliers, customers and customs brokers, each one card per record, with
// the spreadsheet load and the list of its refused rows.

#include "app/forms/catgen.h"
#include "catalogs/tarjetas.h"
#include "app/forms/textossql.h"

#include <QPushButton>

// What the three share: the cards in place of the grid, "Importar" and "Ver errores" (which
// shows the member's error dialog modally).
class TfrmCatTerceros : public TfrmCatGen {
    Q_OBJECT
public:
    wexa::catalogos::TarjetasCatalogo *cxGrid1CardView1 = nullptr;
    QPushButton *VerErrores = nullptr;

protected:
    TfrmCatTerceros(const wexa::EntornoPantalla &entorno, wexa::catalogos::Descripcion descripcion, int anchoTarjeta,
                    const char *nombre, std::function<void()> verErrores, QWidget *owner);
};

class TfrmCatProveedores : public TfrmCatTerceros {
    Q_OBJECT
public:
    explicit TfrmCatProveedores(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

class TfrmCatClientes : public TfrmCatTerceros {
    Q_OBJECT
public:
    explicit TfrmCatClientes(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// Brokers are keyed by their code.
class TfrmCatAgentes : public TfrmCatTerceros {
    Q_OBJECT
public:
    explicit TfrmCatAgentes(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};
