#pragma once

// "Importar Facturas": takes every line of one document of the invoicing module over into an
// export, with its discharges and directed discharges, and removes the emptied invoice; all in
// one transaction, refused while either document is blocked.

#include "app/shell/pantalla.h"

class QComboBox;
class QPushButton;

namespace wexa {

class DataGrid;
class DataSource;
class Dataset;
class TextosPantalla;

class TImportarFacturaFrm : public Pantalla {
    Q_OBJECT
public:
    explicit TImportarFacturaFrm(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    qint64 salidakey = 0;   // the export that receives the lines

    Dataset *qFacturas;     // the invoice documents that have lines, oldest first
    Dataset *qPartidas;     // the chosen invoice's lines
    QComboBox *cbFactura;   // "Seleccione una factura:"
    QPushButton *btnVerPartidas;
    QPushButton *btnImportar;
    DataGrid *gridPartidas;

    // Choosing an invoice closes the lines until "Ver Partidas" shows them.
    void elegir(int indice);
    void verPartidas();
    void importar();

private:
    void leerFacturas();
    DataSource *dsPartidas_;
    QVariant elegida_;
};

} // namespace wexa
