#pragma once
// The declarations compared with the company's VUCEM data: the validation of a period with its
// error report and the keys it reviews ("VUCEM"), and the quantity comparison of every item
// ("Compulsa VUCEM").

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/forms/bases.h"
#include "app/forms/textossql.h"
#include "app/shell/pantalla.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
class DBDateEdit;
class DBNavigator;
}

// The message of a company that names no VUCEM base.
inline const QString kSinBaseVucem =
    QStringLiteral("No tiene configurada la base VUCEM este módulo no funcionara de forma correcta");

class TFrmValidacionVucem : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TFrmValidacionVucem(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    void ActivarReporte();
    void Validar();
    void ActivarClaves();
    void aplicarPeriodo();

    QLabel *TitleLabel = nullptr;
    QTabWidget *cxPageControl1 = nullptr;
    // "Reporte de errores"
    QPushButton *btnActivarReporte = nullptr, *btnExportarErrores = nullptr;
    wexa::DataGrid *gErrores = nullptr;
    // "Validar"
    QComboBox *cbFechas = nullptr;
    wexa::DBDateEdit *desde = nullptr, *hasta = nullptr;
    QPushButton *btnValidar = nullptr, *btnExportarEstatus = nullptr;
    wexa::DataGrid *gEstatus = nullptr;
    // "Claves a revisar"
    QPushButton *btnActivarClaves = nullptr;
    wexa::DBNavigator *navClaves = nullptr;
    wexa::DataGrid *gClaves = nullptr;

    wexa::Dataset qErrores, qEstatus, qClaves;
    wexa::DataSource dsErrores, dsEstatus, dsClaves;
    // Whether the company names a VUCEM base (read when the screen is made).
    bool baseVucem = false;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool avisado_ = false;
};

class TfrmCompulsaRuvoVucem : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmCompulsaRuvoVucem(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

private:
    static wexa::DescripcionInforme descripcion();
};
