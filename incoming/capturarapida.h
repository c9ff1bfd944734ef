#pragma once

// "Captura rapida": the staged data of one declaration (its items, invoices and the part-number
// detail of every item), completed here and validated into the document's lines. The validation
// replaces the lines only when it finds nothing wrong; its findings are listed on the page
// "Errores de validacion".

#include "app/shell/pantalla.h"

class QPushButton;
class QTabWidget;

class QSplitter;

namespace wexa {

class DataGrid;
class Dataset;
class DataSource;
class TextosPantalla;

class TfrmCapturaRapida : public Pantalla {
    Q_OBJECT
    Q_PROPERTY(QString pedimento MEMBER pedimento)
    Q_PROPERTY(int tipo MEMBER tipo)
public:
    explicit TfrmCapturaRapida(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    QString pedimento;  // the declaration (import) or document (export) number
    int tipo = 1;       // 1: import, its codes are materials; 2: export, finished products

    Dataset *qPartidas, *qNumerosParte, *QFacturas, *qFactura, *qMaterial, *qDetalleMaterial, *qError;
    DataGrid *gridPartidas, *gridFacturas, *gridNumerosParte, *gridErrores;
    QPushButton *btnVerTodos;
    QPushButton *btnValidar;
    QTabWidget *paginasAbajo;

    void abrir();
    // "Ver Todos" / "Sincronizar partidas".
    void verTodos();
    void validar();
    // The quick add of a material (or product) for the current detail row's code.
    void altaCodigo(bool producto);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepararDatos();
    void construirArriba(QSplitter *arriba);
    void construirAbajo(QSplitter *division);
    void enlazarEventos();
    void elegirCodigo();
    void elegirFactura();
    void ponerListas();
    DataSource *dsPartidas_, *dsNumerosParte_, *dsFacturas_;
    bool todos_ = false;
    bool abierto_ = false;
    bool tomando_ = false;
};

} // namespace wexa
