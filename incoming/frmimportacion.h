#pragma once

// "Importacion": the temporary-import declarations (importaciones of TipoOper 'Importacion')
// with their item lines, edited in TDetailImport.

#include "incoming/editorimportacion.h"

#include <QHash>

class QCheckBox;
class QLabel;
class QPushButton;

namespace wexa {

class TextosPantalla;

class TfrmImportacion : public EditorImportacion {
    Q_OBJECT
public:
    explicit TfrmImportacion(const EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TfrmImportacion() override;

    static const TextosPantalla Sql;

    // The dismantling rows.
    Dataset *qDesensamble;
    Dataset *qMaterialdesensamble;

    QCheckBox *chkDesensamble;
    DataGrid *gridDesensamble;

    // The buttons of the screen.
    void informeDescargas();
    void verGlosa();
    void cargaArchivosM();
    void importarFacturaCove();
    void desensamblePorEstructura();
    void hojaCalculo();
    void anexoHojaCalculo();
    void crearEstructuras();
    void mostrarDesensamble(bool on);

protected:
    void valoresEncabezado(Dataset &ds) override;
    void antesDeGuardarPartida(Dataset &l) override;
    DialogoPartida *crearDialogoPartida() override;

private:
    void construirPestanas();
    void declararColumnas();
    void calcularTipoMaterial(Dataset &l);
    // The material type of a key, from the cache or else the catalogue; empty when it has none.
    QString tipoDeMaterial(const QString &clave);
    void cargarCaches();

    Subscription calculo_;
    QHash<QString, QVariant> diasPorCategoria_;   // FDiasPorCategoria
    QHash<QString, QString> tipoPorMaterial_;     // FTipoPorMaterial
    DataSource *dsDesensamble_;
};

} // namespace wexa
