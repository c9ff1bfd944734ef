#pragma once

// "Materiales Nacionales": purchases of national materials (importaciones of TipoOper
// 'Compra Nacional'), one invoice per header, its items as lines edited in TDetailImportCN.

#include "incoming/editorentradas.h"

namespace wexa {

class DBEdit;
class DBLookupComboBox;
class TextosPantalla;

class TfrmCompraNacional : public EditorEntradas {
    Q_OBJECT
public:
    explicit TfrmCompraNacional(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    Dataset *qProveedores;
    Dataset *qAlmacen;
    DBEdit *edNumero;
    DBLookupComboBox *lcProveedor;

protected:
    void valoresEncabezado(Dataset &ds) override;
    void valoresPartida(Dataset &l) override;
    void antesDeGuardarPartida(Dataset &l) override;
    void alMostrar() override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    void construirPestanas();
    void declararColumnas();
};

} // namespace wexa
