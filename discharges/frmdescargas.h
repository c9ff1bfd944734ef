#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/decimal.h"
#include "app/data/memtable.h"
#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

#include <QDateTime>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
class DBLookupComboBox;
} // namespace wexa

// "Descargos": discharges one outgoing line by hand against an incoming line chosen by
// article, lote or declaration; shows and gives back the discharges and the trace of each
// outgoing line, converts a document's discharges into directed ones and opens the batch run.
class TfrmDescargas : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmDescargas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TfrmDescargas() override;

    static const wexa::TextosPantalla Sql;

    // What the user chose: the outgoing document, the material, the lote and the declaration.
    wexa::MemTable MemoryTable1;
    wexa::MemTable vtMateriales;
    wexa::MemTable vtLote;
    wexa::MemTable vtPedimento;

    wexa::Dataset qSalidas{&conexion()}, qpsalidas{&conexion()}, qInsumos{&conexion()}, QSaldos{&conexion()},
        qCortes{&conexion()}, qSaldosLote{&conexion()}, qPedimentos{&conexion()}, qSaldosPedimento{&conexion()},
        aDescargas{&conexion()}, qTrazo{&conexion()};
    wexa::DataSource dsMemoria{&MemoryTable1}, dsSalidas{&qSalidas}, dspsalidas{&qpsalidas}, dsMateriales{&vtMateriales},
        dsInsumos{&qInsumos}, dsSaldos{&QSaldos}, dsLote{&vtLote}, dsCortes{&qCortes}, dsSaldosLote{&qSaldosLote},
        dsPedimento{&vtPedimento}, dsPedimentos{&qPedimentos}, dsSaldosPedimento{&qSaldosPedimento},
        dsDescargas{&aDescargas}, dsTrazo{&qTrazo};

    wexa::DBLookupComboBox *cbSalidas = nullptr;
    QPushButton *Buscar = nullptr;
    QLabel *lbDocumento = nullptr;
    wexa::DataGrid *GridPsalidas = nullptr;

    QTabWidget *Paginas = nullptr;   // "Por Articulo", "Por Lote", "Por Estructura.", "Por Importacion"
    wexa::DBLookupComboBox *cbMateriales = nullptr;
    QLabel *lbMaterial = nullptr;
    wexa::DataGrid *GridSaldos = nullptr;
    wexa::DBLookupComboBox *cbLotes = nullptr;
    wexa::DataGrid *GridSaldosLote = nullptr;
    wexa::DBLookupComboBox *cbPedimentos = nullptr;
    wexa::DataGrid *GridSaldosPedimento = nullptr;
    QPushButton *DescargaTodo = nullptr;

    QWidget *PanelCantidades = nullptr;
    QLineEdit *Incorporada = nullptr;
    QLineEdit *Desperdiciada = nullptr;
    QLineEdit *Mermada = nullptr;
    QPushButton *RealizarDescargo = nullptr;
    QPushButton *ConvertirDirigida = nullptr;
    QPushButton *ImprimirDescarga = nullptr;
    QPushButton *Eliminar = nullptr;
    QPushButton *EliminarTodos = nullptr;
    QTabWidget *PaginasDescarga = nullptr;   // "Descarga", "Trazo de la Descarga"
    wexa::DataGrid *GridDescargas = nullptr;
    wexa::DataGrid *GridTrazo = nullptr;

    // "Buscar", or Enter in the document chooser.
    void BuscarDocumento();
    // "Realizar el Descargo.", or Enter in one of the amounts; without the lines to discharge
    // it says which is missing (faltaParaDescargar).
    void Descargar();
    QString faltaParaDescargar();
    // "E&liminar" and "Eliminar &Todos": give the discharges back.
    void EliminarDescarga();
    void EliminarTodas();
    // The three entries of the amounts' menu: the current balance into one amount.
    void AgregarSaldo(QLineEdit *destino);
    // "Convertir en descarga dirigida".
    void ConvertirEnDirigida();
    // "Descarga todo lo no  bloqueado".
    void DescargarTodo();
    // "Imprimir descarga": the discharge report of the document, when one is registered.
    void ImprimirDocumento();
    void Refrescar();

    // The balance list of the active tab, when it shows one.
    wexa::Dataset *listaActiva();

private:
    void prepararDatos();
    void abrir();
    void prepararSaldos(wexa::Dataset &lista);
    void reabrirSaldos(wexa::Dataset &lista, wexa::DataGrid *grid, const QString &parametro, wexa::MemTable &eleccion,
                       const QString &campo);
    wexa::Decimal cantidad(QLineEdit *edit) const;
    QDateTime fechaReferencia() const;
};
