#pragma once

// The pickers: modal lists from which an operation screen or an item-line dialog takes a
// catalogue row instead of typing it. Other subsystems open them by class name
// (wexa::DialogoCatalogo, app/forms/catalogos.h), show them modally and read the current row
// of the picker's query afterwards:
//     DialogoCatalogo m(QStringLiteral("TRawMaterials"), entorno(), this);
//     if (m.mostrar() == mrOk) { linea.clave = m.valor(QStringLiteral("Query1"), QStringLiteral("clave")); ... }
// The lists are read in blocks, so a large catalogue opens at once; "Localizar:" moves the list
// to the typed or chosen code (the text is a parameter, never part of a statement).

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"
#include "app/forms/textossql.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

class QLayout;
class QVBoxLayout;

// What the four pickers share: a titled group with the list, the "Localizar:" box and buttons.
class TSelectorCatalogo : public wexa::Pantalla {
    Q_OBJECT
public:
    QGroupBox *GroupBox1 = nullptr;
    wexa::DataGrid *cxGrid1 = nullptr;
    QComboBox *Localizar = nullptr;     // null on pickers without it
    QPushButton *Aceptar = nullptr;     // "Aceptar" (result 1); null on TBuscarProductofrm
    QPushButton *Cancelar = nullptr;    // "Cancelar" (result 2), or "Close"

    // Moves the list to the first row whose code begins with the text (case ignored).
    bool localizar(const QString &codigo);

protected:
    TSelectorCatalogo(const wexa::EntornoPantalla &entorno, const QString &titulo, const QString &grupo,
                      bool conLocalizar, bool listarClaves, QWidget *owner);
    // The list and its columns, once the descendant's dataset exists.
    void enlazar(wexa::Dataset &lista, const QString &sql, const QList<wexa::GridColumn> &columnas);
    // "Aceptar" (result 1, default) and "Cancelar" (result 2).
    void botonesAceptarCancelar();
    // A row of the picker's own under the list.
    void agregarFila(QLayout *fila);
    // The list read again (when shown, and by the callers that give it another select).
    void reabrir();
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focoEnLocalizar_ = false;
    bool reabrirAlMostrar_ = true;

private:
    void localizarYElegir();
    wexa::Dataset *lista_ = nullptr;
    wexa::DataSource fuente_;
    QVBoxLayout *columna_ = nullptr;
    const bool listarClaves_;
};

class TRawMaterials : public TSelectorCatalogo {
    Q_OBJECT
public:
    explicit TRawMaterials(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    // The materials (Clave, Descripcion, unidad, unidadt, fraccion); a caller may give it another
    // select of the same five columns before showing the picker.
    wexa::Dataset Query1;
    static const wexa::TextosPantalla Sql;
};

class TfrmCProvedores : public TSelectorCatalogo {
    Q_OBJECT
public:
    explicit TfrmCProvedores(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    wexa::Dataset Query1;
    static const wexa::TextosPantalla Sql;
};

// The products already used on outgoing lines, each once.
class TfrmCProductos : public TSelectorCatalogo {
    Q_OBJECT
public:
    explicit TfrmCProductos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    wexa::Dataset Query1;
    static const wexa::TextosPantalla Sql;
};

// The product catalogue, highest code first: a double click (or Enter) on a product chooses it
// (result 1); "Close" chooses nothing (result 2).
class TBuscarProductofrm : public TSelectorCatalogo {
    Q_OBJECT
public:
    explicit TBuscarProductofrm(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    wexa::Dataset qProductos;
    static const wexa::TextosPantalla Sql;
};
