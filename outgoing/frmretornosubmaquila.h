#pragma once

// "Retorno de submaquila": what of each line of a submanufacturing transfer is still out and
// what has come back; the ticked lines return the quantities typed (RETORNO_SUBMAQUINA, each
// line in a transaction of its own), and the transfer closes when a line has nothing left out.

#include "app/data/memtable.h"
#include "app/shell/pantalla.h"

#include <QVariant>

class QPushButton;

namespace wexa {

class DataGrid;
class DataSource;
class TextosPantalla;

class TFrmRetornoSubmaquila : public Pantalla {
    Q_OBJECT
public:
    explicit TFrmRetornoSubmaquila(const EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TFrmRetornoSubmaquila() override;

    static const TextosPantalla Sql;

    // The transfer (salidas.SalidaKey), set before the dialog is shown.
    QVariant SALIDAKEY;

    Dataset *qLineas;
    MemTable Lista;
    DataSource *dsLista;
    DataGrid *Grid;
    QPushButton *SeleccionarTodos;
    QPushButton *QuitarSeleccion;
    QPushButton *Aceptar;
    QPushButton *Cancelar;

    // Reads the transfer's lines into the list.
    void llenar();
    void marcar(bool marcado);
    void aceptar();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void definirLista();
    void construirRejilla();
};

} // namespace wexa
