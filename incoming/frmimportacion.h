#pragma once

// "Importacion": the temporary-import declarations (importaciones of TipoOper 'Importacion')
// with their item lines, edited in TDetailImport.

#include "incoming/editorentradas.h"

#include <QHash>

class QCheckBox;
class QLabel;
class QPushButton;

namespace wexa {

class DBComboBox;
class DBEdit;
class DBLookupComboBox;
class TextosPantalla;

class TfrmImportacion : public EditorEntradas {
    Q_OBJECT
public:
    explicit TfrmImportacion(const EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TfrmImportacion() override;

    static const TextosPantalla Sql;

    // Lists behind the header controls, and the dismantling rows.
    Dataset *qAgentes;
    Dataset *qProveedores;
    Dataset *qAlmacen;
    Dataset *qOriginales;
    Dataset *qDesensamble;
    Dataset *qMaterialdesensamble;

    // Header controls the rules and the tests reach.
    DBComboBox *cbTipoOper;
    DBComboBox *cbClavePedimento;
    DBComboBox *cbRecibe;
    DBComboBox *cbPorcentaje;
    DBComboBox *cbPrograma;
    DBComboBox *cbAduana;
    DBLookupComboBox *lcPatente;
    DBEdit *edNumero;
    DBEdit *edTC;
    DBEdit *edFactorME;
    DBEdit *edFactorInc;
    DBEdit *edFactorIva;
    DBLookupComboBox *lcProveedor;
    QPushButton *btnAltaAgente;       // quick add of a broker
    QPushButton *btnAltaProveedor;    // quick add of a supplier
    QLabel *lblNumero;
    QLabel *lblRecibe;
    QLabel *lblPorcentaje;
    QLabel *lblPrograma;
    QLabel *lblFactorIva;
    QWidget *btnFactorIva;
    QCheckBox *chkDesensamble;
    DataGrid *gridDesensamble;

    // The buttons of the screen.
    void factorME();
    void factorInc();
    void factorIva();
    void informeDescargas();
    void imprimirDescargos();
    void verGlosa();
    void cargaArchivosM();
    void importarFacturaCove();
    void desensamblePorEstructura();
    void hojaCalculo();
    void anexoHojaCalculo();
    void crearEstructuras();
    void mostrarDesensamble(bool on);
    // The start of a declaration number from the customs office and the broker.
    void prellenarNumero();

protected:
    void valoresEncabezado(Dataset &ds) override;
    void alMostrar() override;
    QWidget *primerControl() override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirEncabezado();
    void construirPestanas();
    void reglasDeClave(bool porElUsuario);
    void calcularTipoMaterial(Dataset &l);
    void cargarCaches();

    Subscription calculo_;
    QHash<QString, QVariant> diasPorCategoria_;   // FDiasPorCategoria
    QHash<QString, QString> tipoPorMaterial_;     // FTipoPorMaterial
    DataSource *dsAgentes_;
    DataSource *dsProveedores_;
    DataSource *dsAlmacen_;
    DataSource *dsOriginales_;
    DataSource *dsDesensamble_;
};

} // namespace wexa
