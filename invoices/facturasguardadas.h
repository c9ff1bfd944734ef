#pragma once

// "Informe facturas creadas": the saved manual invoices by date range, folio and pro-forma
// declaration; from each one its two printed layouts, its lines, or its deletion after a question.

#include "app/forms/bases.h"
#include "app/printing/reportform.h"

namespace wexa {
class Dataset;
class TextosPantalla;
}

// The printed saved invoice (layout 1 TFacturaGuardadaProforma, layout 2 TFrmFacturaGuardada2).
class TFacturaGuardada : public wexa::ReportForm {
    Q_OBJECT
public:
    TFacturaGuardada(const QString &clase, const QString &connectionName, QObject *parent = nullptr);
    static const wexa::TextosPantalla Sql;

    // Opens the folio's lines and the firm's data, and fills the firm block and the legend.
    void abrir(const QString &folio, bool leyenda);

    wexa::Dataset *qDetalle = nullptr;
};

class TfrmInformeFacturasCreadas : public wexa::TfrmInformeA24DAC {
    Q_OBJECT
public:
    explicit TfrmInformeFacturasCreadas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;

    // The row's buttons: layout 1, layout 2, the lines window, the deletion.
    void mostrarPlantilla(int fila, const QString &clase);
    void mostrarDetalle(int fila);
    void borrar(int fila);

private:
    static wexa::DescripcionInforme descripcion();
    QString folioDe(int fila);
};
