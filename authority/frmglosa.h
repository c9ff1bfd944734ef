#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/forms/cargas.h"
#include "app/forms/textossql.h"
#include "app/shell/pantalla.h"

class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
}

// "Glosa": the staged glosa items and contributions (from a sheet or the glosa archive), the
// merge of new items and their contribution amounts into the unified glosa, and the page of
// reconciliation errors of the glosa against the firm's declaration lines, which the screen
// keeps hidden.
class TfrmGlosa : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmGlosa(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const wexa::TextosPantalla Sql;
    // The two sheet loads into the staging tables.
    static const wexa::catalogos::CargaCatalogo &CargaPartidas();
    static const wexa::catalogos::CargaCatalogo &CargaContribuciones();

    wexa::Dataset qPartidas, qContribuciones, qGlosa, qErrores;
    wexa::DataSource dsPartidas, dsContribuciones, dsGlosa, dsErrores;

    QPushButton *btnPartidas = nullptr;       // "Nueva Carga (Partidas)"
    QPushButton *btnContribuciones = nullptr; // "Nueva Carga (Contribuciones)"
    QPushButton *btnAgregar = nullptr;        // "Agregar pedimentos nuevos a la glosa unida"
    QPushButton *btnAsc = nullptr;            // "Carga archivo ASC"
    QTabWidget *Paginas = nullptr;
    QWidget *tabPartidas = nullptr, *tabContribuciones = nullptr, *tabGlosa = nullptr, *tabErrores = nullptr;
    wexa::DataGrid *GridPartidas = nullptr, *GridContribuciones = nullptr, *GridGlosa = nullptr,
                   *GridErrores = nullptr;
    QPushButton *btnHoja = nullptr;           // "Enviar a hoja de calculo"
    QPushButton *btnVerErrores = nullptr;     // "Ver errores"
    QPushButton *btnCompulsa = nullptr;       // "Correr proceso de compulsa"
    QPushButton *btnExportarErrores = nullptr; // "Exportar errores"

    void NuevaCargaPartidas();
    void NuevaCargaContribuciones();
    void AgregarNuevos();
    void CargaArchivoAsc();
    void CorrerCompulsa();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void reabrir(wexa::Dataset &ds);
    bool mostrado_ = false;
};
