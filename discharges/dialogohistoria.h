#pragma once

// The discharge-history dialogs of one document: the label "Pedimento:" with the edit Edit1
// (the document screens write their number into it), "Ver Informe", which runs the screen's
// history procedure and rereads qInforme, and "Exportar", which writes the grid into a workbook.
// A dialog gives its texts ("historia", called with :documento, and "qInforme"), its caption
// and its grid columns.

#include "app/shell/pantalla.h"
#include "app/widgets/datagrid.h"

#include <QList>

class QLineEdit;
class QPushButton;

namespace wexa {

class DataSource;
class Dataset;
class TextosPantalla;

class DialogoHistoria : public Pantalla {
    Q_OBJECT
public:
    QLineEdit *Edit1;
    QPushButton *btnVerInforme;
    QPushButton *btnExportar;
    Dataset *qInforme;
    DataGrid *cxGrid1;

    // "Ver Informe".
    void verInforme();
    // Writes the grid into the workbook; answers the file written.
    QString exportar(const QString &archivo);

    // A column of the grid: its field, its caption (the field's name when none), its format.
    static GridColumn columna(const char *campo, const char *titulo = nullptr, const char *formato = nullptr);

protected:
    DialogoHistoria(const EntornoPantalla &entorno, const TextosPantalla &sql, const QString &nombre,
                    const QString &titulo, const QList<GridColumn> &columnas, QWidget *owner);

private:
    const TextosPantalla &sql_;
    DataSource *dsInforme_;
};

} // namespace wexa
