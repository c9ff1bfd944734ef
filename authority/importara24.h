#pragma once
// "PEDIMENTOS LISTOS PARA USO EN A24": brings the declarations of the M-files or the Data Stage
// database into the staging tables (and the headers of Annex 24), and lists the staged lines.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

class QLabel;

class TfrmInformeA24DACArchivosImportar : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmInformeA24DACArchivosImportar(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();

    void TraerArchivosM();
    void TraerDataStage();

    QLabel *Label2 = nullptr;
    wexa::DBDateEdit *FechaInicio = nullptr;
    QPushButton *btnArchivosM = nullptr;
    QPushButton *btnDataStage = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
