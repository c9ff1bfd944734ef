#pragma once

// "Transferencia submaquila": the transfers of goods to a submanufacturer (salidas of key SUB)
// with their lines, captured in Tfrmdetallsubmaquila or loaded from a sheet (CARGA_SUBMAQUILA),
// and their returns (TFrmRetornoSubmaquila).

#include "app/forms/dialogopartida.h"
#include "outgoing/editorsalidas.h"

class QPushButton;

namespace wexa {

class DBEdit;
class TextosPantalla;

class TFrmMondSubmaquila : public EditorSalidas {
    Q_OBJECT
public:
    explicit TFrmMondSubmaquila(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    Dataset *qTransformadores;
    DBEdit *edDocumento;
    QPushButton *btnRetornar;   // "Retornar submaquila"
    QPushButton *btnCarga;      // "Carga submaquila"

    void retornar();
    void cargar();

protected:
    void valoresEncabezado(Dataset &ds) override;
    void valoresPartida(Dataset &l) override;
    void antesDeGuardarEncabezado(Dataset &ds) override;
    void antesDeGuardarPartida(Dataset &l) override;
    // Lines are added and changed also on a transfer that a return blocked.
    void alAplicarPartida(Dataset &, UpdateKind) override {}
    void antesDeCambiarPartidas() override {}
    void alMostrar() override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    void declararColumnas();
};

// "Detalle de submaquila": one line of a transfer. It closes on any button without checks.
class Tfrmdetallsubmaquila : public DialogoPartida {
    Q_OBJECT
public:
    Tfrmdetallsubmaquila(const EntornoPantalla &entorno, DataSource *lineas, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    DBEdit *edClave;
    QPushButton *btnF2;

    // "(F2)": the product of the typed key fills the description, unit and tariff item.
    void buscarProducto();
    void nuevoArticulo();
    void buscarArticulo();
};

} // namespace wexa
