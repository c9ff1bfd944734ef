#pragma once
// The Annex 31 report screens: the initial inventory at a cut-off date, and the discharge file
// of one period and destination (every destination but F4, and the F4 one with its check). Each
// fills this connection's work tables, shows them in tabs and opens the writer of its file.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"
#include "authority/descargosa31.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace wexa::a31 {

// A tab of a report screen: its grid over its own query, and its export button.
struct HojaInforme {
    QWidget *pagina = nullptr;
    wexa::DataGrid *grid = nullptr;
    QPushButton *exportar = nullptr;
    QVBoxLayout *columna = nullptr; // the buttons over the grid

    // A further button under those the tab has, over its grid.
    QPushButton *agregarBoton(const QString &texto, const char *nombre);
};

// What the two discharge report screens share: the filters of the period and destination, the
// tabs, the generation, and the writer button, enabled only while the list holds a successful
// run's file.
class InformeDescargos : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    QLineEdit *edAnio = nullptr;        // "Año:"
    QComboBox *cbPeriodo = nullptr;     // "Clave:"
    QLineEdit *edSustituye = nullptr;   // "Sustituye a:"
    QLabel *lbDestino = nullptr;
    QComboBox *cbDestino = nullptr;     // "Destino Aduanero:"
    QCheckBox *chkHoja = nullptr;       // "Generar hoja de trabajo"
    QPushButton *btnTexto = nullptr;    // "Enviar a archivo de texto"
    QTabWidget *Paginas = nullptr;

    wexa::Dataset qHoja, qTotales, qErrores;
    wexa::DataSource dsHoja, dsTotales, dsErrores;
    HojaInforme hojaTrabajo, totalizado, errores;

    // What the last "Generar Informe" found.
    const ResultadoDescargos &resultado() const { return resultado_; }
    // The period key and destination chosen (empty when none).
    QString periodoElegido() const;
    QString destinoElegido() const;

protected:
    InformeDescargos(const wexa::EntornoPantalla &entorno, wexa::DescripcionInforme d, bool f4, QWidget *owner);
    void showEvent(QShowEvent *event) override;
    void alTerminar() override;
    // A tab with its grid (and an export button) over a dataset.
    HojaInforme agregarHoja(const QString &titulo, const char *nombreGrid, wexa::DataSource *fuente,
                            const QString &boton = QStringLiteral("Exportar"));
    void abrir(wexa::Dataset &q);
    Periodo periodo() const;
    // The generation itself; the base then opens the list of g6.
    virtual ResultadoDescargos generar() = 0;
    // After the list: the other tabs and the messages.
    virtual void mostrar() = 0;
    const wexa::TextosPantalla &textos_;

private:
    void construirFiltros();
    void prepararGeneracion();
    void cargarListas();
    bool f4_ = false;
    ResultadoDescargos resultado_;
};

} // namespace wexa::a31

class TfrmInformeDescargosA31 : public wexa::a31::InformeDescargos {
    Q_OBJECT
public:
    explicit TfrmInformeDescargosA31(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::Dataset qVu, qFaltantes;
    wexa::DataSource dsVu, dsFaltantes;
    wexa::a31::HojaInforme erroresVu, faltantes;

protected:
    wexa::a31::ResultadoDescargos generar() override;
    void mostrar() override;
};

class TfrmInformeDescargosA31F4 : public wexa::a31::InformeDescargos {
    Q_OBJECT
public:
    explicit TfrmInformeDescargosA31F4(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    wexa::Dataset qHojaCtma;
    wexa::DataSource dsHojaCtma;
    wexa::a31::HojaInforme hojaCtma;

protected:
    wexa::a31::ResultadoDescargos generar() override;
    void mostrar() override;
};

// "INFORME INVENTARIO INICIAL A31": the open temporary-import value at a cut-off date, as the
// records of the inventory file and their detailed work sheet.
class TfrmInformeInventarioInicial2 : public wexa::TfrmInformeA24 {
    Q_OBJECT
public:
    explicit TfrmInformeInventarioInicial2(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

    QTabWidget *Paginas = nullptr;
    QPushButton *btnTexto = nullptr;    // "Enviar a archivo de texto"
    wexa::Dataset qHoja;
    wexa::DataSource dsHoja;
    wexa::a31::HojaInforme hojaTrabajo;

protected:
    void alTerminar() override;
    void showEvent(QShowEvent *event) override;
};
