#pragma once

// The four base report forms that every report screen derives from. Component names follow
// the forms they stand for: the report header, the exports and the screens' tests find them so.

#include "app/forms/informebase.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>

class QFileDialog;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace wexa {

class ComponentPrinter;
class PivotGrid;

// What the base report form and its variant without company block share: the top panel with
// the picture, the title and the buttons, the filter box, the grid, the dialogs and the grid's
// print link.
class MarcoInformeA24 : public InformeBase {
    Q_OBJECT
public:
    QFrame *Panel1 = nullptr;
    QLabel *TitleLabel = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *cxImage1 = nullptr;
    QPushButton *cxButton1 = nullptr;   // "Enviar a hoja de calculo"
    QPushButton *cxButtonPrint = nullptr;
    QGroupBox *AdvToolPanelTab1 = nullptr;
    QGroupBox *AdvToolPanel2 = nullptr;
    DataGrid *cxGrid1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *QExport4Dialog11 = nullptr;
    ComponentPrinter *dxComponentPrinter1 = nullptr;

protected:
    MarcoInformeA24(const EntornoPantalla &entorno, DescripcionInforme descripcion, QWidget *owner);
    void alTerminar() override { ajustarAnchos(cxGrid1); }
    // A button of the top panel at `posicion` among its buttons (-1: last).
    QPushButton *agregarBoton(const char *nombre, const QString &texto, int posicion = -1);

    QVBoxLayout *panelArriba_ = nullptr;

private:
    QHBoxLayout *botones_ = nullptr;
};

// The base report form: title, company block, filter box, grid, spreadsheet and print buttons.
class TfrmInformeA24 : public MarcoInformeA24 {
    Q_OBJECT
public:
    TfrmInformeA24(const EntornoPantalla &entorno, DescripcionInforme descripcion, QWidget *owner = nullptr);

    // On show: the company block and the filter box's width.
    void mostrarEmpresa();

    QPushButton *cxButton4 = nullptr;   // "Enviar a archivo xlsx"
    QPushButton *cxButton20 = nullptr;  // "Exportar otros"
    QFrame *Panel2 = nullptr;
    QLabel *cpempresa = nullptr, *cprfc = nullptr, *cpreg = nullptr, *cpdir = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// The base report form without the company block: one spreadsheet button, "Exportar otros"
// with the whole report query, a narrower filter box.
class TfrmInformeA24DAC : public MarcoInformeA24 {
    Q_OBJECT
public:
    TfrmInformeA24DAC(const EntornoPantalla &entorno, DescripcionInforme descripcion, QWidget *owner = nullptr);

    void ajustarPanel();

    QPushButton *cxButton22 = nullptr;  // "Exportar otros"

protected:
    void showEvent(QShowEvent *event) override;
};

// The base query export form: a heading, the tab "Fechas" with the period and the buttons,
// and the grid on the query DS.
class TfrmConsultasG : public InformeBase {
    Q_OBJECT
public:
    TfrmConsultasG(const EntornoPantalla &entorno, DescripcionInforme descripcion, QWidget *owner = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *sqlMemo = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QPushButton *cxButton1 = nullptr;  // "Ver Informe"
    QPushButton *cxButton2 = nullptr;  // "Exportar": the grid
    QPushButton *cxButton5 = nullptr;  // "Exportar xlsx": the grid
    QPushButton *cxButton6 = nullptr;  // "Exportar": the whole query
    QList<QPushButton *> botonesExportarCorridas; // each further run's tab: the whole query
    DataGrid *cxGrid1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *QExport4Dialog1 = nullptr;

protected:
    void alTerminar() override { ajustarAnchos(cxGrid1); }

private:
    void construirPestanaFechas();
    void construirPestanaCorrida(int i);
};

// The base pivot cube form: a filter box, two hint texts, the workbook and "Expandir Todo"
// buttons, and a pivot grid over the rows of the report query.
class TfrmInformeCBA24General : public InformeBase {
    Q_OBJECT
public:
    TfrmInformeCBA24General(const EntornoPantalla &entorno, DescripcionInforme descripcion, QWidget *owner = nullptr);

    void ajustarPanel();
    // "Expandir Todo" (a screen may do more on it).
    virtual void ExpandirTodo();

    QGroupBox *AdvToolPanelTab1 = nullptr;
    QGroupBox *AdvToolPanel2 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *TitleLabel = nullptr;       // empty: the presentation gives it the class's title
    QLabel *LabelMensaje1 = nullptr;
    QLabel *LabelMensaje2 = nullptr;
    QPushButton *cxButton1 = nullptr;  // "Enviar a hoja de calculo"
    QPushButton *cxButton2 = nullptr;  // "Expandir Todo"
    PivotGrid *cxDBPivotGrid1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void construirEncabezado();
    QSplitter *construirCuerpo();
};

} // namespace wexa
