#pragma once

// "RF": the bonded-warehouse register. Two tabs built alike, "Entradas" and "Salidas": the
// shipments of a month (or those whose number contains a text) with their lines. Every post and
// delete is written at once.

#include "app/shell/pantalla.h"

#include <QDate>
#include <QString>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace wexa {

class DBNavigator;
class DataGrid;
class DataSource;
class Dataset;
class TextosPantalla;

// One side of the register: its tables, its texts and its controls.
class LadoRecinto : public QWidget {
    Q_OBJECT
public:
    struct Descripcion {
        QString titulo;          // "Entradas" | "Salidas"
        QString sufijo;          // of the side's SQL texts: "E" | "S"
        QString tablaEncabezado, claveEncabezado, tablaLineas, claveLinea, liga;
        QString faltaMercancia;  // the text of a line without goods
    };
    LadoRecinto(const Descripcion &d, Pantalla &pantalla, Dataset *clientes, QWidget *parent);

    Dataset *qPeriodos;
    Dataset *Encabezados;
    Dataset *Lineas;
    DataSource *dsEncabezados;
    DataSource *dsLineas;
    DataGrid *gridPeriodos;
    DataGrid *gridListado;
    DataGrid *gridLineas;
    QTabWidget *paginas;
    QWidget *pagListado;
    QWidget *pagDetalle;
    QLineEdit *edEmbarqueBuscar;
    QToolButton *btnBuscar;
    DBNavigator *navEncabezados;
    DBNavigator *navLineas;

    // The headers of the month that starts on `inicio` (both bounds of the month included).
    void cargarMes(const QDate &inicio);
    // The newest month of the side, January 2000 when it has none.
    QDate mesMasReciente();
    void buscar();
    void abrirClientes();

private:
    void prepararDatos();
    void verMes(int fila);
    QString texto(const char *nombre) const;
    void revisarEncabezado(Dataset &ds);
    void revisarLinea(Dataset &l);
    void buscarMercancia(Dataset &l);

    Descripcion d_;
    Pantalla &pantalla_;
    Dataset *clientes_;
    Dataset *qEmbarque_;
    Dataset *qMaterial_;
    bool leyendoMercancia_ = false;
};

class TfrmRecintoFiscalizado : public Pantalla {
    Q_OBJECT
public:
    explicit TfrmRecintoFiscalizado(const EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TfrmRecintoFiscalizado() override;

    static const TextosPantalla Sql;

    Dataset *qClientes;
    QTabWidget *PageControl1;
    LadoRecinto *Entradas;
    LadoRecinto *Salidas;
};

} // namespace wexa
