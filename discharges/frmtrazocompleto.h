#pragma once

#include "app/forms/informebase.h"
#include "app/forms/textossql.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
class PivotGrid;
} // namespace wexa

// "Analisis Descarga": the trace rows of the last discharge beside their outgoing lines (a
// line without trace once, with its trace columns empty), filtered by document, product,
// material and period, and a pivot of what was discharged and what was missing.
class TfrmTrazoCompleto : public wexa::InformeBase {
    Q_OBJECT
public:
    explicit TfrmTrazoCompleto(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);

    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

    QLabel *TitleLabel = nullptr;
    QTabWidget *Paginas = nullptr;          // "Trazo", "Faltantes de la ultima descarga"
    QLineEdit *Documento = nullptr;
    QLineEdit *Producto = nullptr;
    QLineEdit *Material = nullptr;
    QCheckBox *FiltrarFechas = nullptr;
    QPushButton *Exportar = nullptr;
    QPushButton *VerInformeCubo = nullptr;
    QPushButton *ExportarCubo = nullptr;
    wexa::DataGrid *Grid = nullptr;
    wexa::PivotGrid *Cubo = nullptr;
    QFileDialog *QExport4Dialog1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;

    // On show: the period of the outgoing documents that have lines.
    void proponerPeriodo();

protected:
    void alTerminar() override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *construirTrazo();
    QWidget *construirFaltantes();
    void conectarExportaciones();
    bool mostrado_ = false;
};
