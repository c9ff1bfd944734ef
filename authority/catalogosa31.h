#pragma once
// The two catalogues of the Annex 31 discharge files: the customs destinations and the
// discharge periods, each edited in its grid without the base's navigator: the grid's own keys
// and its context menu add (Insert), save (Ctrl+S), cancel and delete (Ctrl+Delete) a row, and
// moving to another row saves the one left.

#include "app/forms/catalogodac.h"
#include "app/forms/textossql.h"

// The destinations; the document key each one files (clave_pedimento) is not edited here, so a
// destination added on the screen files nothing until it is given one.
class TfrmCatalogoDestinatariosA31 : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCatalogoDestinatariosA31(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// The periods: first and last day as four digits, day then month.
class TfrmCatalogoPeriodosA31 : public TfrmCatalogoDAC {
    Q_OBJECT
public:
    explicit TfrmCatalogoPeriodosA31(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};
