#pragma once

// The declaration screens of the import family (temporary imports, fixed-asset imports): the
// header of a declaration with its brokers, suppliers and warehouses, the fields shown only for
// the keys V1 and A1, the number started from the customs office and the broker, the factor
// calculators, the totals, the checks of the header, the detail tabs both screens have and the
// printed discharge history. What differs between the screens is data (Encabezado) and the
// tabs each one lays out with the builders below.
//
// SqlBase holds the texts both screens run alike (the duplicate test, the consumed total, the
// delete steps, the lists, the discharge history's import rows "Query2"); the screen's own
// TextosPantalla carries the rest, "qOriginales" (parameter :Ipedimentokey) among them.

#include "incoming/editorentradas.h"

#include <QStringList>

class QGridLayout;
class QLabel;
class QPushButton;

namespace wexa {

class DBComboBox;
class DBEdit;
class DBLookupComboBox;

class EditorImportacion : public EditorEntradas {
    Q_OBJECT
public:
    struct Encabezado {
        QString tipoOper;              // the one entry of "Tipo de Operacion:", given to new headers
        QStringList clavesPedimento;   // "Clave Pedimento:"
        QStringList recibe;            // "La mercancia se recibe de:"
        QStringList programas;         // "Reg. Programa"
        QString tituloFecha;           // the caption of Fecha
        bool fechaEntrada = false;     // "Fecha de entrada (opcional):"
    };

    EditorImportacion(const EntornoPantalla &entorno, const TextosPantalla &sql, const Opciones &opciones,
                      const Encabezado &encabezado, QWidget *owner = nullptr);

    static const TextosPantalla SqlBase;

    // Lists behind the header controls.
    Dataset *qAgentes;
    Dataset *qProveedores;
    Dataset *qAlmacen;
    Dataset *qOriginales;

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
    DBEdit *edFactorIva = nullptr;
    DBLookupComboBox *lcProveedor;
    QPushButton *btnAltaAgente;       // quick add of a broker
    QPushButton *btnAltaProveedor;    // quick add of a supplier
    QLabel *lblNumero;
    QLabel *lblRecibe;
    QLabel *lblPorcentaje;
    QLabel *lblPrograma;
    QLabel *lblFactorIva = nullptr;
    QWidget *btnFactorIva = nullptr;

    // The buttons of the header.
    void factorME();
    void factorInc();
    void factorIva();
    // The printed discharge history of the declaration's number.
    void imprimirDescargos();
    // The start of a declaration number from the customs office and the broker.
    void prellenarNumero();

protected:
    void valoresEncabezado(Dataset &ds) override;
    void alMostrar() override;
    QWidget *primerControl() override;

    // Builders of the detail tabs, in the order the screen calls them.
    QGridLayout *pagina(const QString &titulo);
    // A caption and its control in a column of a tab.
    QLabel *en(QGridLayout *g, int fila, int col, const QString &titulo, QWidget *control);
    // An editable amount box that offers 0.00.
    DBComboBox *numero(const char *campo);
    // "Factor Iva" with its calculator, shown only for the key A1.
    void filaFactorIva(QGridLayout *g, int fila, int col);
    // "Pedimento Original:" (the other declarations, read while the tab is in view) and "Descarga:".
    void paginaRectificaciones();
    void paginaObservaciones();
    // "Lote:", "Division/Almacen:", "Peso Total:" when asked, and a second "FME:".
    void paginaAuxiliares(bool pesoTotal);
    void paginaIncrementables();

private:
    void construirEncabezado(const Encabezado &d);
    void reglasDeClave(bool porElUsuario);

    QString tipoOper_;
    DataSource *dsAgentes_;
    DataSource *dsProveedores_;
    DataSource *dsAlmacen_;
    DataSource *dsOriginales_;
};

} // namespace wexa
