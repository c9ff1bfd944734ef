/*
 * Runs the batch discharge as a background job and shows the progress and error rows that two
 * tables hold. IniciarDescargaTodos creates the job in Thread1, and the job's end signal leads to
 * Thread1Done, which frees the start button. Progress does not come through the job object: a
 * timer rereads the progress table on the screen's own connection, and the errors are read when
 * asked for. While enCurso() holds, starting again, closing and Escape are refused.
 */
#include "discharges/frmdescargatodos.h"

#include "app/data/error.h"
#include "app/export/exportargrid.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/controles.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/messages.h"
#include "discharges/comun.h"
#include "discharges/descargatodos.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Neither statement filters by run or user, so the grids show whatever the tables hold. The field
// names used in the two grids must be columns of these tables.
const wexa::TextosPantalla TfrmDescargaTodos::Sql{
    {.unidad = QStringLiteral("DescargaTodos"),
     .clase = QStringLiteral("TfrmDescargaTodos"),
     .titulo = QStringLiteral("Descarga"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qParametros"), QStringLiteral("select settings, value from progresodescarga")},
         {QStringLiteral("qErrores"), QStringLiteral("select * from erroresdescarga order by mensajekey")},
     },
     .modulos = {QStringLiteral("DescargaTodos")}}};

// The two build methods create the buttons, so they have to run before the buttons are connected.
// No dataset is opened here: the progress rows first appear with the timer's first tick, and the
// error rows with "Ver errores".
TfrmDescargaTodos::TfrmDescargaTodos(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qParametros(&conexion()), qErrores(&conexion()), dsParametros(&qParametros),
      dsErrores(&qErrores)
{
    setObjectName(QStringLiteral("TfrmDescargaTodos"));
    setWindowTitle(QStringLiteral("Descarga"));
    resize(860, 560);
    qParametros.setObjectName(QStringLiteral("qParametros"));
    qParametros.setSql(Sql[QStringLiteral("qParametros")]);
    qErrores.setObjectName(QStringLiteral("qErrores"));
    qErrores.setSql(Sql[QStringLiteral("qErrores")]);

    auto *columna = new QVBoxLayout(contenido());
    columna->addWidget(construirDescarga());
    // The stretch of 1 gives the spare height to the pages, as the upper box is capped at its own
    // height.
    columna->addWidget(construirPaginas(), 1);

    alPulsar(IniciarDescarga, [this] { IniciarDescargaTodos(); });
    alPulsar(VerStatus, [this] { ActualizarStatus(); });
    alPulsar(VerErrores, [this] { MostrarErrores(); });
    alPulsar(Exportar, [this] { ExportarErrores(); });
    seguirAvance();
}

// "Descargar Todo": the date up to which the run goes and its button, as tall as they are.
QTabWidget *TfrmDescargaTodos::construirDescarga()
{
    auto *arriba = new QTabWidget(contenido());
    auto *descargar = new QWidget;
    auto *fila = new QHBoxLayout(descargar);
    fila->addWidget(new QLabel(QStringLiteral("Hasta:"), descargar));
    cxFechaDescarga = new wexa::DBDateEdit(descargar);
    cxFechaDescarga->setObjectName(QStringLiteral("cxFechaDescarga"));
    cxFechaDescarga->setMinimumWidth(140);
    fila->addWidget(cxFechaDescarga);
    IniciarDescarga = wexa::BotonSinDefecto(QStringLiteral("Iniciar Descarga Todos"), "IniciarDescarga", descargar);
    fila->addWidget(IniciarDescarga);
    fila->addStretch(1);
    arriba->addTab(descargar, QStringLiteral("Descargar Todo"));
    // Measured only after the tab has been added; earlier, the hint would not count the row of
    // controls.
    arriba->setMaximumHeight(arriba->sizeHint().height());
    return arriba;
}

// "Status" with the run's progress rows and "Errores" with its error rows, the errors shown.
QTabWidget *TfrmDescargaTodos::construirPaginas()
{
    Paginas = new QTabWidget(contenido());
    Paginas->setObjectName(QStringLiteral("Paginas"));
    auto *status = new QWidget;
    auto *vStatus = new QVBoxLayout(status);
    auto *filaStatus = new QHBoxLayout;
    VerStatus = wexa::BotonSinDefecto(QStringLiteral("Ver Status"), "VerStatus", status);
    filaStatus->addWidget(VerStatus);
    filaStatus->addWidget(new QLabel(QStringLiteral("Mensajes:"), status));
    filaStatus->addStretch(1);
    vStatus->addLayout(filaStatus);
    GridStatus = lista(status, "GridStatus", &dsParametros,
                       {{QStringLiteral("settings"), QStringLiteral("settings"), 260},
                        {QStringLiteral("value"), QStringLiteral("Mensaje"), 460}});
    vStatus->addWidget(GridStatus, 1);

    auto *errores = new QWidget;
    auto *vErrores = new QVBoxLayout(errores);
    auto *filaErrores = new QHBoxLayout;
    VerErrores = wexa::BotonSinDefecto(QStringLiteral("Ver errores"), "VerErrores", errores);
    Exportar = wexa::BotonSinDefecto(QStringLiteral("Exportar"), "Exportar", errores);
    filaErrores->addWidget(VerErrores);
    filaErrores->addWidget(Exportar);
    filaErrores->addStretch(1);
    vErrores->addLayout(filaErrores);
    GridErrores = lista(errores, "GridErrores", &dsErrores,
                        {{QStringLiteral("pedimento"), QStringLiteral("PEDIMENTO"), 150},
                         {QStringLiteral("fecha"), QStringLiteral("FECHA"), 90, QStringLiteral("dd/mm/yyyy")},
                         {QStringLiteral("mensaje"), QStringLiteral("MENSAJE"), 300},
                         {QStringLiteral("DOCUMENTO EXPORTACION"), QStringLiteral("DOCUMENTO EXPORTACION"), 190},
                         {QStringLiteral("PRODUCTO"), QStringLiteral("PRODUCTO"), 120},
                         {QStringLiteral("IMPORTACION"), QStringLiteral("IMPORTACION"), 150},
                         {QStringLiteral("MATERIAL"), QStringLiteral("MATERIAL"), 120}});
    vErrores->addWidget(GridErrores, 1);
    Paginas->addTab(status, QStringLiteral("Status"));
    Paginas->addTab(errores, QStringLiteral("Errores"));
    // Index 1 is "Errores" because "Status" was added first; changing the order of the two tabs
    // changes which one opens.
    Paginas->setCurrentIndex(1);
    return Paginas;
}

// The rows of a run, read only.
wexa::DataGrid *TfrmDescargaTodos::lista(QWidget *pagina, const char *nombre, wexa::DataSource *fuente,
                                          const QList<wexa::GridColumn> &columnas)
{
    // The page is the grid's parent and deletes it, so the caller only keeps a plain pointer.
    auto *grid = new wexa::DataGrid(pagina);
    grid->setObjectName(QString::fromLatin1(nombre));
    grid->setDataSource(fuente);
    grid->setColumns(columnas);
    grid->setReadOnly(true);
    return grid;
}

// The progress rows are read again every 3 seconds.
void TfrmDescargaTodos::seguirAvance()
{
    // The timer runs from the opening of the window, not from the start of a run, so progress rows
    // show even when no run was started here.
    Timer1.setInterval(3000);
    // A refresh that fails stops the timer before its text is shown, so it is shown once.
    connect(&Timer1, &QTimer::timeout, this, [this] {
        // An exception must not pass from a slot into Qt's event loop, so it ends here. The
        // message runs an event loop of its own, in which a live timer would tick and fail again.
        // Once stopped, the timer is not restarted, and "Ver Status" remains the way to reread.
        try {
            ActualizarStatus();
        } catch (const wexa::Error &e) {
            Timer1.stop();
            wexa::showErrorMessage(e.mensaje());
        }
    });
    Timer1.start();
}

// Disconnecting keeps a job that ends during destruction from calling Thread1Done on a window
// already being taken down. Thread1 is the last member declared and so the first destroyed, while
// the timer and the datasets still exist.
TfrmDescargaTodos::~TfrmDescargaTodos()
{
    Timer1.stop();
    // A run still going is waited for: its worker must not outlive its job.
    if (Thread1)
        Thread1->disconnect(this);
}

// The running check comes first because assigning a new job to Thread1 would destroy the one still
// at work. A missing date is refused before the button is disabled, so the user can pick one and
// press again.
void TfrmDescargaTodos::IniciarDescargaTodos()
{
    if (enCurso())
        return;
    if (cxFechaDescarga->isNull()) {
        MostrarMensaje(QStringLiteral("Seleccione una fecha hasta"));
        return;
    }
    IniciarDescarga->setEnabled(false);
    // Takes the connection's parameters rather than the connection, which the window keeps using
    // for its timer. The assignment also frees the finished job of an earlier run.
    Thread1 = wexa::TrabajoDescargaTodos(conexion().params(), cxFechaDescarga->date());
    // Connected before the start, so that even a run that ends at once is noticed.
    connect(Thread1.get(), &wexa::Trabajo::finalizado, this, &TfrmDescargaTodos::Thread1Done);
    Thread1->iniciar();
}

// The button is freed before the error text appears, whatever the result. A run that ended well
// shows no message, and the error grid is not reread here.
void TfrmDescargaTodos::Thread1Done()
{
    IniciarDescarga->setEnabled(true);
    VerStatus->setEnabled(true);
    if (Thread1 && Thread1->estado() == wexa::Trabajo::Estado::Fallido)
        wexa::showErrorMessage(Thread1->error());
}

// Closing first makes open() run the statement again. Errors are left to the caller: the timer's
// handler catches them itself.
void TfrmDescargaTodos::ActualizarStatus()
{
    qParametros.close();
    qParametros.open();
}

// Pressed during a run, it shows the error rows visible at that moment; later ones need another
// press.
void TfrmDescargaTodos::MostrarErrores()
{
    qErrores.close();
    qErrores.open();
}

// Exports from the grid, which has no rows until "Ver errores" has been used.
void TfrmDescargaTodos::ExportarErrores()
{
    wexa::ExportarGridConDialogo(GridErrores, this);
}

// Ignoring the event is what keeps the window open; without a run the base class decides as usual.
void TfrmDescargaTodos::closeEvent(QCloseEvent *event)
{
    if (enCurso()) {
        event->ignore();
        return;
    }
    wexa::Pantalla::closeEvent(event);
}

// Escape calls reject() without a close event, so the check in closeEvent alone would not hold the
// window.
void TfrmDescargaTodos::reject()
{
    if (!enCurso())
        wexa::Pantalla::reject();
}
