#pragma once

// The goods sources of a special operation: three dialogs of one family that search candidate
// import lines, let the user tick them and add one goods line per ticked candidate to the
// operation. What differs between them is data: their caption, search control and query.

#include "app/data/datasource.h"
#include "app/data/memtable.h"
#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

class QLineEdit;
class QPushButton;

namespace wexa {
class DataGrid;
}

class TfrmMercanciasOE : public wexa::Pantalla {
    Q_OBJECT
public:
    // The operation that receives the goods; set by the opener before showing.
    qint64 operacionkey = 0;

    void Buscar();
    void SeleccionarTodos();
    void QuitarTodos();
    // Inserts the ticked candidates and has the database complete the operation's goods lines,
    // in one transaction; the dialog stays open.
    void EnviarSeleccionados();

    wexa::MemTable Candidatos;
    wexa::DataSource dsCandidatos;
    QLineEdit *edTexto = nullptr;
    QPushButton *btnBuscar = nullptr;
    QPushButton *btnSeleccionarTodos = nullptr;
    QPushButton *btnQuitarTodos = nullptr;
    QPushButton *btnEnviarSeleccionados = nullptr;
    QPushButton *btnCerrar = nullptr;
    wexa::DataGrid *Grid = nullptr;

    static const wexa::TextosPantalla Sql;

protected:
    struct Fuente {
        QString nombre;          // object name of the form
        QString titulo;
        QString etiqueta;        // of the search box
        QString boton;           // of the search button
        const wexa::TextosPantalla *textos;   // holding "qCandidatos"
        bool porDocumento;       // candidates of one transfer certificate (its folio required)
    };
    TfrmMercanciasOE(const wexa::EntornoPantalla &entorno, QWidget *owner, const Fuente &fuente);

private:
    void definirCandidatos();
    void construirRejilla();
    void marcarTodos(bool marca);
    Fuente fuente_;
};

// Import lines consumed by the discharges of one transfer certificate (key CT, annex A lines).
class TfrmBuscarCTMA : public TfrmMercanciasOE {
    Q_OBJECT
public:
    explicit TfrmBuscarCTMA(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// Import lines that still carry waste their discharges have not accounted for.
class TFrmDesperdicio : public TfrmMercanciasOE {
    Q_OBJECT
public:
    explicit TFrmDesperdicio(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};

// Import lines that still have a balance.
class TfrmSaldosOe : public TfrmMercanciasOE {
    Q_OBJECT
public:
    explicit TfrmSaldosOe(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
};
