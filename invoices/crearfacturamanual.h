#pragma once

// Manual (pro-forma) invoice capture: page "Crear" types a header and its lines and saves them
// under the folio; page "Modificar" opens a saved folio and changes its header and lines in place.
// Each opening of the screen has its own capture key, so its lines are never another
// workstation's, and are never cleared by another opening. Its preview ("Visualizar", a button
// the screen holds but never shows) prints this opening's lines under the folio's saved header.

#include "app/shell/pantalla.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace wexa {
class DBDateEdit;
class Dataset;
class DataSource;
class DataGrid;
class DBNavigator;
class TextosPantalla;
}

class TfrmCrearFacturaManual : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmCrearFacturaManual(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TfrmCrearFacturaManual() override;
    static const wexa::TextosPantalla Sql;

    QTabWidget *paginas = nullptr;
    // "Crear"
    QComboBox *ComboEmisor = nullptr, *ComboDestinatario = nullptr, *ComboTOperacion = nullptr,
              *ComboAgentes = nullptr, *cxComboMoneda = nullptr, *ComboVinculacion = nullptr;
    QLineEdit *EditFactura = nullptr, *EditTC = nullptr, *EditSubdivision = nullptr, *EditINCOTERM = nullptr,
              *EditBultos = nullptr, *EditSeguros = nullptr, *EditFletes = nullptr, *EditEmbalajes = nullptr,
              *EditOtros = nullptr, *Edit1 = nullptr;
    wexa::DBDateEdit *cxComboFecha = nullptr;
    QPlainTextEdit *MemoComentarios = nullptr;
    QLabel *lblEmisor = nullptr, *lblDestinatario = nullptr;
    QPushButton *BtnGenerar = nullptr, *cxButton1 = nullptr, *BtnGuargar = nullptr, *cxButton6 = nullptr,
                *BtnBorraMercancias = nullptr, *cxButton5 = nullptr, *BtnVisualizar = nullptr;
    wexa::Dataset *QTempFactura = nullptr;
    wexa::DataGrid *gridCaptura = nullptr;
    wexa::DBNavigator *navCaptura = nullptr;
    // "Modificar"
    QComboBox *BuscarFactura = nullptr, *mTipoOperacion = nullptr, *mEmisor = nullptr, *mDestinatario = nullptr,
              *mPatente = nullptr, *mPedimento = nullptr, *mMoneda = nullptr, *mVinculacion = nullptr;
    QLineEdit *mFolio = nullptr, *mTC = nullptr, *mSubdivision = nullptr, *mIncoterm = nullptr, *mBultos = nullptr,
              *mSeguros = nullptr, *mFletes = nullptr, *mEmbalajes = nullptr, *mOtros = nullptr, *mCvedocto = nullptr;
    wexa::DBDateEdit *mFecha = nullptr;
    QPlainTextEdit *mComentarios = nullptr;
    QLabel *lblMEmisor = nullptr, *lblMDestinatario = nullptr;
    QPushButton *cxButton3 = nullptr, *cxButton4 = nullptr, *BtnBorraMercancias2 = nullptr;
    wexa::Dataset *qdetalle = nullptr;
    wexa::DataGrid *gridDetalle = nullptr;
    wexa::DBNavigator *navDetalle = nullptr;

    const QString &captura() const { return captura_; }

    void generar();
    void guardarEncabezado();
    void guardarFactura();
    void actualizarDescripciones();
    void cargarLayout();
    void visualizar();
    void borrarMercancias();
    void buscarFolio();
    void salvarCambios();
    void leerFolios();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepararDatos();
    void abrirListas();
    enum class Revision { Generar, Encabezado, Factura, Vista };
    QString revisarEncabezado(Revision r) const;
    void llenarClaves(const QString &tipo);
    void llenarLista(QComboBox *combo, const QString &texto, bool vacio);
    QString claveElegida(const QComboBox *combo) const;
    void elegir(QComboBox *combo, const QString &clave);
    QString panelParte(const QString &clave);
    // The party block of "Modificar": the opened row's copy, or the party chosen anew.
    void panelModificar(QComboBox *combo, QLabel *panel, const char *prefijo);
    void elegirGuardado(QComboBox *combo, const QString &clave);
    QString entorno_usuario() const;
    QString captura_;
    QString folioAbierto_;
    QHash<QString, QString> abierta_;   // the opened folio's first row, by column
    bool mostrada_ = false;
};
