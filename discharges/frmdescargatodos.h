#pragma once

#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/jobs/trabajo.h"
#include "app/shell/pantalla.h"
#include "app/forms/textossql.h"

#include <QTimer>

#include <memory>

class QPushButton;
class QTabWidget;

namespace wexa {
class DataGrid;
class DBDateEdit;
struct GridColumn;
} // namespace wexa

// "Descarga": runs the batch discharge of every unblocked outgoing line up to a date as a job
// (a worker thread on a connection of its own) and follows the run's progress rows, which it
// rereads every 3 seconds; afterwards it lists the run's error rows and exports them. It
// cannot be closed while its run goes on.
class TfrmDescargaTodos : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TfrmDescargaTodos(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TfrmDescargaTodos() override;

    static const wexa::TextosPantalla Sql;

    wexa::DBDateEdit *cxFechaDescarga = nullptr;
    QPushButton *IniciarDescarga = nullptr;
    QPushButton *VerStatus = nullptr;
    QPushButton *VerErrores = nullptr;
    QPushButton *Exportar = nullptr;
    QTabWidget *Paginas = nullptr;
    wexa::DataGrid *GridStatus = nullptr;
    wexa::DataGrid *GridErrores = nullptr;

    wexa::Dataset qParametros;
    wexa::Dataset qErrores;
    wexa::DataSource dsParametros;
    wexa::DataSource dsErrores;
    QTimer Timer1;

    // "Iniciar Descarga Todos".
    void IniciarDescargaTodos();
    // "Ver Status" and every tick of the timer: rereads the progress rows.
    void ActualizarStatus();
    // "Ver errores": (re)reads the error rows.
    void MostrarErrores();
    // "Exportar": the error grid to a workbook.
    void ExportarErrores();

    // Whether a run started here goes on.
    bool enCurso() const { return Thread1 && Thread1->enCurso(); }

    // Escape and the window's close button do nothing while the run goes on.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QTabWidget *construirDescarga();
    QTabWidget *construirPaginas();
    static wexa::DataGrid *lista(QWidget *pagina, const char *nombre, wexa::DataSource *fuente,
                                 const QList<wexa::GridColumn> &columnas);
    void seguirAvance();
    // The run has ended: the buttons come back, then a failure is shown with the server's text.
    void Thread1Done();

    std::unique_ptr<wexa::Trabajo> Thread1;
};
