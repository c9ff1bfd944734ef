#pragma once

// "Activo Fijo.": the temporary imports of fixed assets (importaciones of TipoOper
// 'Importacion AF') with their item lines, edited in TDetailImportAF.

#include "incoming/editorimportacion.h"

class QCheckBox;

namespace wexa {

class DBLookupComboBox;
class TextosPantalla;

class TfrmImportacionAF : public EditorImportacion {
    Q_OBJECT
public:
    explicit TfrmImportacionAF(const EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const TextosPantalla Sql;

    Dataset *qPermisos;
    QCheckBox *chkIgiPagado;
    DBLookupComboBox *lcPermiso;
    QPushButton *btnInformeDescargas;

protected:
    void antesDeGuardarPartida(Dataset &l) override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirPestanas();
    void declararColumnas();
};

} // namespace wexa
