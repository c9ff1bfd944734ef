/*
 * Lets the user pick a query file from a folder tree, runs it against the database and shows the
 * rows in a grid that can be saved as a workbook. A double click leads to ejecutarArchivo, which
 * asks for confirmation, analyses the text, collects values for its marks in a modal dialog and
 * hands the work to a background job. The job brings the rows back in a memory table, which the
 * screen then owns and the grid reads through a data source. A new run replaces that table, so the
 * data source must let go of it before it is freed.
 */
#include "reports/consultasfrm.h"

#include "app/data/error.h"
#include "app/export/exportargrid.h"
#include "app/export/libroexcel.h"
#include "app/jobs/trabajo.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"
#include "app/forms/textossql.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

using wexa::consultas::ConsultaUsuario;

// The rows the job read, handed to the screen's thread; freed with the job when nobody takes them.
using FilasConsulta = std::shared_ptr<wexa::consultas::ResultadoConsulta>;
// QVariant holds only copyable types, and the result owns its table through a unique pointer, so a
// shared pointer carries it from the job.
Q_DECLARE_METATYPE(FilasConsulta)

namespace {

// The statement is the user's file, so it is known only when it runs.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("Consultas"),
     .clase = QStringLiteral("TConsultasFrm"),
     .titulo = QStringLiteral("ConsultasExcel"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         // Run through the query function, with the column list the server gives for the file.
         wexa::TextoSql::dinamico(QStringLiteral("DS"), QStringLiteral("la consulta es el archivo del usuario"),
                                  {QStringLiteral("dbo.consulta_usuario")}),
     }}};

// List items show the bare file name; the absolute path that a run needs travels under this role.
constexpr int kRuta = Qt::UserRole + 1;

} // namespace

Tfrmparametros::Tfrmparametros(const QStringList &nombres, QWidget *owner) : QDialog(owner), DataSource1(&MT)
{
    setObjectName(QStringLiteral("frmparametros"));
    setWindowTitle(QStringLiteral("Parametros de la consulta"));
    MT.setObjectName(QStringLiteral("MT"));
    MT.addField(QStringLiteral("Nombre"), wexa::FieldType::String, 40);
    MT.addField(QStringLiteral("Valor"), wexa::FieldType::String, 50);
    MT.open();
    for (const QString &n : nombres) {
        MT.append();
        // The colon is for display alone: values go back by row position, so the name is not read
        // again from the table.
        MT[QStringLiteral("Nombre")].setValue(QLatin1Char(':') + n);
        MT[QStringLiteral("Valor")].setValue(QString());
        MT.post();
    }
    MT.first();

    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Por favor Asigne los Parametros que se indican"), this));
    cxGrid1 = new wexa::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    wexa::GridColumn nombre;
    nombre.field = QStringLiteral("Nombre");
    nombre.width = 220;
    nombre.readOnly = true;
    wexa::GridColumn valor;
    valor.field = QStringLiteral("Valor");
    valor.width = 260;
    cxGrid1->setColumns({nombre, valor});
    cxGrid1->setDataSource(&DataSource1);
    l->addWidget(cxGrid1, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    Aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    Aceptar->setObjectName(QStringLiteral("Aceptar"));
    Aceptar->setDefault(true);
    Cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    botones->addWidget(Aceptar);
    botones->addWidget(Cancelar);
    botones->addStretch();
    l->addLayout(botones);
    connect(Aceptar, &QPushButton::clicked, this, [this] {
        // Settles a row still being edited before the dialog closes, so that the last value typed
        // counts.
        MT.checkBrowseMode();
        accept();
    });
    connect(Cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(540, 300);
}

// Row r answers name r, because the constructor appends one row per name in order.
// EjecutarConsulta pairs values and marks by that position, so the rows must not be reordered or
// removed.
QStringList Tfrmparametros::valores()
{
    MT.checkBrowseMode();
    QStringList out;
    for (int r = 0; r < MT.recordCount(); ++r)
        out << MT.valueAt(r, MT.field(QStringLiteral("Valor")).index()).toString();
    return out;
}

TConsultasFrm::TConsultasFrm(const wexa::EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("ConsultasFrm"));
    setWindowTitle(kSql.datos().titulo);

    auto *raiz = new QVBoxLayout(contenido());
    auto *arriba = new QGroupBox(contenido());
    auto *filaArriba = new QHBoxLayout(arriba);
    cxButton1 = new QPushButton(QStringLiteral("Exportar el Resultado a Hoja de Calculo"), arriba);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    filaArriba->addWidget(cxButton1);
    filaArriba->addStretch();
    raiz->addWidget(arriba);

    auto *divisor = new QSplitter(Qt::Horizontal, contenido());
    divisor->addWidget(construirSeleccion(divisor));
    divisor->addWidget(construirResultados(divisor));
    divisor->setStretchFactor(0, 1);
    divisor->setStretchFactor(1, 3);
    raiz->addWidget(divisor, 1);
    prepararGuardar();

    // The tree has this selection model only since construirSeleccion gave it the folder model, so
    // the connection must come after that call.
    connect(DirectoryListBoxEx1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &actual) {
                if (actual.isValid())
                    cambiarCarpeta(carpetas_->filePath(actual));
            });
    connect(FileListBoxEx1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { ejecutarArchivo(item->data(kRuta).toString()); });
    alPulsar(cxButton1, [this] { exportar(); });

    // The query folder, made when it is missing.
    const QString carpeta = wexa::consultas::CarpetaConsultas();
    // mkpath also succeeds when the folder already exists. A failure goes through accion, as those
    // of a run do.
    if (QDir().mkpath(carpeta))
        cambiarCarpeta(carpeta);
    else
        accion([&] { throw wexa::Error(QStringLiteral("Cannot create ") + QDir::toNativeSeparators(carpeta) + QDir::separator()); });
}

// The folders, the query files of the one chosen and the text of the file run.
QGroupBox *TConsultasFrm::construirSeleccion(QWidget *padre)
{
    auto *seleccion = new QGroupBox(QStringLiteral("Selecione una consulta."), padre);
    auto *ls = new QVBoxLayout(seleccion);
    ls->addWidget(new QLabel(QStringLiteral("Seleccione una consulta de la lista"), seleccion));
    carpetas_ = new QFileSystemModel(this);
    carpetas_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    carpetas_->setRootPath(QDir::rootPath());
    DirectoryListBoxEx1 = new QTreeView(seleccion);
    DirectoryListBoxEx1->setObjectName(QStringLiteral("DirectoryListBoxEx1"));
    DirectoryListBoxEx1->setModel(carpetas_);
    DirectoryListBoxEx1->setHeaderHidden(true);
    for (int c = 1; c < carpetas_->columnCount(); ++c)
        DirectoryListBoxEx1->hideColumn(c);
    ls->addWidget(DirectoryListBoxEx1, 2);
    FileListBoxEx1 = new QListWidget(seleccion);
    FileListBoxEx1->setObjectName(QStringLiteral("FileListBoxEx1"));
    ls->addWidget(FileListBoxEx1, 2);
    Memo1 = new QPlainTextEdit(seleccion);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ls->addWidget(Memo1, 1);
    return seleccion;
}

// The grid of the last result, with its sums.
QGroupBox *TConsultasFrm::construirResultados(QWidget *padre)
{
    auto *resultados = new QGroupBox(QStringLiteral("Resultados. "), padre);
    auto *lr = new QVBoxLayout(resultados);
    cxGrid1 = new wexa::DataGrid(resultados);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setReadOnly(true);
    cxGrid1->setFooterVisible(true);
    cxGrid1->setDataSource(&DataSource1);
    lr->addWidget(cxGrid1);
    return resultados;
}

// Where the result's workbook goes.
void TConsultasFrm::prepararGuardar()
{
    SaveDialog1 = new QFileDialog(this, QStringLiteral("Save Report as..."));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, false);
}

// The grid is a child widget, which the base class destroys after this class's members, so the
// source drops the table here, while grid, source and table all still exist.
TConsultasFrm::~TConsultasFrm()
{
    DataSource1.setDataset(nullptr);
}

// Serves a move in the tree as well as a call from code: the tree is moved only when it is not
// already on that folder, then the file list is rebuilt from disk.
void TConsultasFrm::cambiarCarpeta(const QString &carpeta)
{
    carpeta_ = QDir(carpeta).absolutePath();
    const QModelIndex indice = carpetas_->index(carpeta_);
    if (indice.isValid() && DirectoryListBoxEx1->currentIndex() != indice) {
        // Without the blocker, setting the current index would emit currentChanged and enter this
        // method a second time.
        const QSignalBlocker quieto(DirectoryListBoxEx1->selectionModel());
        DirectoryListBoxEx1->setCurrentIndex(indice);
        DirectoryListBoxEx1->scrollTo(indice);
    }
    FileListBoxEx1->clear();
    const QFileIconProvider iconos;
    // Subfolders are left out, and the pattern ignores case, as QDir does by default, so
    // "ventas.SQL" is listed too.
    const QFileInfoList archivos = QDir(carpeta_).entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QFileInfo &f : archivos) {
        auto *item = new QListWidgetItem(iconos.icon(f), f.fileName(), FileListBoxEx1);
        item->setData(kRuta, f.absoluteFilePath());
    }
}

// Declining the confirmation changes nothing. Once past it the old result is gone, so cancelling
// the parameters, a failed analysis or an unfinished job leaves the grid empty rather than showing
// rows of another query.
void TConsultasFrm::ejecutarArchivo(const QString &ruta)
{
    const QString nativa = QDir::toNativeSeparators(ruta);
    if (MensajeDlg(QStringLiteral("Desea ejecutar la consulta: ") + nativa + QStringLiteral(" ?"), mtConfirmation,
                   {mbYes, mbNo}) != mrYes)
        return;
    accion([&] {
        vaciarResultado();
        const QString texto = wexa::consultas::LeerArchivoConsulta(ruta);
        // The text is shown before it is analysed, so the user can read a file that turns out to
        // be invalid.
        Memo1->setPlainText(texto);
        const ConsultaUsuario consulta = wexa::consultas::AnalizarConsulta(texto);
        QStringList valores;
        if (!consulta.nombres.isEmpty()) {
            Tfrmparametros dialogo(consulta.nombres, this);
            if (MostrarModal(&dialogo) != QDialog::Accepted)
                return;
            valores = dialogo.valores();
        }
        // On a connection of its own, read-only, with the rights of the users' query role.
        wexa::ConnectionParams propia = conexion().params();
        propia.applicationName = QStringLiteral("wexa-consultas");
        QThread *destino = thread();
        const wexa::consultas::LimitesConsulta limites = wexa::consultas::LimitesConsultas();
        // Captured by value, so the job works on its own copies. A QObject can be pushed to
        // another thread only from the one it lives in, so the job itself moves the table, after
        // the last row is read, to the thread where the grid and the data source will use it.
        wexa::Trabajo trabajo(propia, [consulta, valores, destino, limites](wexa::ContextoTrabajo &ctx) {
            wexa::consultas::ResultadoConsulta r = wexa::consultas::EjecutarConsulta(ctx.db(), consulta, valores, limites);
            r.filas->moveToThread(destino);
            return QVariant::fromValue(std::make_shared<wexa::consultas::ResultadoConsulta>(std::move(r)));
        }, wexa::Trabajo::Cancelacion::Permitida);
        if (!ejecutarTrabajo(trabajo, QStringLiteral("Ejecutando la consulta")))
            return;
        const FilasConsulta r = trabajo.resultado().value<FilasConsulta>();
        if (!r || !r->filas)
            return;
        const bool recortado = r->recortado;
        mostrarResultado(std::move(r->filas));
        // Said once the rows are on screen, because the message counts the ones DS_ really holds.
        if (recortado)
            MostrarMensaje(wexa::consultas::MensajeRecorte(limites, DS_->recordCount()));
    });
}

// The order matters: the source lets go of the table before reset() frees it, otherwise it would
// point at a deleted dataset.
void TConsultasFrm::vaciarResultado()
{
    DataSource1.setDataset(nullptr);
    cxGrid1->setColumns({});
    DS_.reset();
}

// Takes ownership of the table. The columns are built from its fields on each run, since another
// file can return other ones, and are in place before the source is connected.
void TConsultasFrm::mostrarResultado(std::unique_ptr<wexa::MemTable> resultado)
{
    DS_ = std::move(resultado);
    DS_->setObjectName(QStringLiteral("DS"));
    DS_->setReadOnly(true);
    QList<wexa::GridColumn> columnas;
    for (int i = 0; i < DS_->fieldCount(); ++i) {
        wexa::GridColumn c;
        c.field = DS_->field(i).name();
        c.readOnly = true;
        columnas << c;
    }
    cxGrid1->setColumns(columnas);
    DataSource1.setDataset(DS_.get());
    DS_->first();
}

void TConsultasFrm::exportar()
{
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return;
    // The path the export returns, not the one chosen, is used from here on: it is preselected for
    // the next save and opened with the program the system has for it.
    const QString archivo = wexa::ExportarGridExcel(SaveDialog1->selectedFiles().first(), cxGrid1);
    SaveDialog1->selectFile(archivo);
    QDesktopServices::openUrl(QUrl::fromLocalFile(archivo));
}
