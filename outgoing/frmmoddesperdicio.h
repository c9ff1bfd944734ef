#pragma once

// "Actas Destruccion": the certificates of destroyed waste and scrap (salidas of type
// 'Desperdicios' whose customs columns carry fixed values), their material lines edited in
// TDetailExport4, and their bulk load from a sheet through the import wizard and cargaactas().

#include "outgoing/editorsalidas.h"

class QPushButton;

namespace wexa {

class DBComboBox;
class DBDateEdit;
class DBEdit;

namespace catalogos {
struct CargaCatalogo;
}

class TfrmModDesperdicio : public EditorSalidas {
    Q_OBJECT
public:
    explicit TfrmModDesperdicio(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;
    // The sheet load: staging table acta, merged by cargaactas() in the load's transaction.
    static const catalogos::CargaCatalogo &CargaActas();

    Dataset *qAlmacen;
    DBComboBox *cbTipoOperacion;
    DBEdit *edDocumento;
    DBDateEdit *edFecha;
    DBNavigator *navPartidas;            // the lines' navigator beside the header
    QPushButton *btnImportarActas;       // "Importar Actas de Excel"
    QPushButton *btnImprimirDescargos;   // "Imprimir Descargos"

    // "Importar Actas de Excel": the wizard on the staging table, then the merge whatever the
    // wizard's result.
    void importarActas();

protected:
    void valoresEncabezado(Dataset &ds) override;
    void valoresPartida(Dataset &l) override;
    bool aceptaBusqueda(const QString &texto) const override;
    void alMostrar() override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
};

} // namespace wexa
