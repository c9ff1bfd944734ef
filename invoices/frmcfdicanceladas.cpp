/*
 * Lets the user tick XML files in a folder and loads the ticked ones through a job, with a
 * progress bar and a closing summary. The folder box and the tree both lead to carpetaElegida,
 * which records the folder in FCheckedDirectory and refills the list. cargarMarcados later joins
 * that recorded folder with the bare names in the list, so the two must change together. The
 * widgets are built first and connected last, and the first folder is read when the screen is
 * first shown.
 */
#include "invoices/frmcfdicanceladas.h"

#include "app/export/formularios.h"
#include "app/forms/textossql.h"
#include "app/jobs/trabajo.h"
#include "app/look/wexadialogs.h"
#include "app/shell/dmdescargas.h"
#include "app/shell/instalacion.h"
#include "invoices/cargacfdi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

namespace {

// The load runs as a job of the CFDI library, on the statements it declares.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("UfrmCargaXMLCanceladas"),
     .clase = QStringLiteral("TfrmCFDICanceladas"),
     .titulo = QStringLiteral("Carga CFDI XML"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {},
     .modulos = {QStringLiteral("CargaCfdi")}}};

// The message shows this many lines of the summary at most; the screen keeps all of them.
constexpr int kLineasMensaje = 21;

} // namespace

TfrmCFDICanceladas::TfrmCFDICanceladas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmCFDICanceladas"));
    setWindowTitle(QStringLiteral("Carga CFDI XML"));
    resize(1000, 620);

    auto *rejilla = new QGridLayout(contenido());
    auto *titulo = new QLabel(QStringLiteral("Carga Facturas XML Canceladas"), contenido());
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    titulo->setFont(f);
    rejilla->addWidget(titulo, 0, 0, 1, 2);
    // Creates the folder box and the tree, so it has to run before the two are placed in the grid
    // below.
    construirCarpetas();
    rejilla->addWidget(cxShellComboBox1, 1, 0);
    rejilla->addWidget(DirectoryListBoxEx1, 2, 0, 2, 1);

    selectAll = new QCheckBox(QStringLiteral("Seleccionar Todos"), contenido());
    selectAll->setObjectName(QStringLiteral("selectAll"));
    rejilla->addWidget(selectAll, 1, 1);
    CheckFileListBoxEx1 = new QListWidget(contenido());
    CheckFileListBoxEx1->setObjectName(QStringLiteral("CheckFileListBoxEx1"));
    CheckFileListBoxEx1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rejilla->addWidget(CheckFileListBoxEx1, 2, 1);

    Resultado = new QPlainTextEdit(contenido());
    Resultado->setObjectName(QStringLiteral("Resultado"));
    Resultado->setReadOnly(true);
    Resultado->setMaximumHeight(140);
    rejilla->addWidget(Resultado, 3, 1);
    rejilla->addLayout(construirPie(), 4, 0, 1, 2);
    rejilla->setColumnStretch(0, 2);
    rejilla->setColumnStretch(1, 3);
    rejilla->setRowStretch(2, 1);
    // Connected last, because the handlers and the connections use widgets from every step above.
    conectar();
}

// The folder box and the tree of folders it moves.
void TfrmCFDICanceladas::construirCarpetas()
{
    cxShellComboBox1 = new QComboBox(contenido());
    cxShellComboBox1->setObjectName(QStringLiteral("cxShellComboBox1"));
    cxShellComboBox1->setEditable(true);
    // With NoInsert a typed path does not become an entry of the box; conectar takes it from the
    // line edit instead.
    cxShellComboBox1->setInsertPolicy(QComboBox::NoInsert);
    cxShellComboBox1->addItems({QDir::homePath(), QDir::rootPath()});

    carpetas_ = new QFileSystemModel(this);
    // Folders and drives only: the XML files appear in the list beside the tree, not in the tree
    // itself.
    carpetas_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    carpetas_->setRootPath(QDir::rootPath());
    DirectoryListBoxEx1 = new QTreeView(contenido());
    DirectoryListBoxEx1->setObjectName(QStringLiteral("DirectoryListBoxEx1"));
    DirectoryListBoxEx1->setModel(carpetas_);
    // Column 0 is the name; the model's size, type and date columns are hidden.
    for (int c = 1; c < carpetas_->columnCount(); ++c)
        DirectoryListBoxEx1->hideColumn(c);
    DirectoryListBoxEx1->header()->hide();
    DirectoryListBoxEx1->setSortingEnabled(true);
    DirectoryListBoxEx1->sortByColumn(0, Qt::AscendingOrder);
}

// The hint, the progress of the load and its button.
QHBoxLayout *TfrmCFDICanceladas::construirPie()
{
    auto *pie = new QHBoxLayout;
    auto *ayuda = new QLabel(QStringLiteral("Seleccione el archivo(s)\nque desea cargar a la plataforma."), contenido());
    pie->addWidget(ayuda);
    pie->addStretch();
    pie->addWidget(new QLabel(QStringLiteral("Proceso de carga:"), contenido()));
    ProgressBar1 = new QProgressBar(contenido());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMinimumWidth(260);
    ProgressBar1->setValue(0);
    pie->addWidget(ProgressBar1);
    btnCarga = new QPushButton(QStringLiteral("Cargar"), contenido());
    btnCarga->setObjectName(QStringLiteral("btnCarga"));
    // Enter in the folder box chooses the folder; only a click (or Space on the button) loads.
    btnCarga->setAutoDefault(false);
    pie->addWidget(btnCarga);
    return pie;
}

void TfrmCFDICanceladas::conectar()
{
    connect(cxShellComboBox1, &QComboBox::textActivated, this, &TfrmCFDICanceladas::irACarpeta);
    // Typed text that matches no entry does not activate one, so Enter is handled here on the line
    // edit.
    connect(cxShellComboBox1->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { irACarpeta(cxShellComboBox1->currentText()); });
    // The selection model comes with setModel, so this connection must follow construirCarpetas.
    // currentChanged covers the arrow keys as well as the mouse, and the index is invalid when the
    // tree loses its current row.
    connect(DirectoryListBoxEx1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &actual) {
                if (actual.isValid())
                    carpetaElegida(carpetas_->filePath(actual));
            });
    // clicked answers only to the user, unlike toggled. So the setChecked(false) in carpetaElegida
    // clears the box without running this loop over the new list.
    connect(selectAll, &QCheckBox::clicked, this, [this](bool marcado) {
        for (int i = 0; i < CheckFileListBoxEx1->count(); ++i)
            CheckFileListBoxEx1->item(i)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    });
    alPulsar(btnCarga, [this] { cargarMarcados(); });
}

void TfrmCFDICanceladas::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    // A screen can be shown many times; the flag keeps later shows from reading the folder again
    // and dropping the user's ticks.
    if (!mostrada_) {
        mostrada_ = true;
        // Unless the box was changed before, this is its first entry, the home folder.
        irACarpeta(cxShellComboBox1->currentText());
    }
}

void TfrmCFDICanceladas::irACarpeta(const QString &carpeta)
{
    // A relative path is resolved against the working directory: "xml" under /srv/datos becomes
    // /srv/datos/xml. The blank check looks at the text given and not at ruta, because an empty
    // path resolves to the working directory, which exists.
    const QString ruta = QDir(carpeta).absolutePath();
    if (carpeta.trimmed().isEmpty() || !QDir(ruta).exists())
        return;
    const QModelIndex i = carpetas_->index(ruta);
    if (!i.isValid())
        return;
    // When the folder differs from the current one, this already reaches carpetaElegida through
    // currentChanged; the direct call below then fills the same list once more.
    DirectoryListBoxEx1->setCurrentIndex(i);
    DirectoryListBoxEx1->scrollTo(i);
    // The list follows at once, even when the folder was already the current one.
    carpetaElegida(ruta);
}

void TfrmCFDICanceladas::carpetaElegida(const QString &carpeta)
{
    // The list holds names without a path, so the folder they belong to is kept here for
    // cargarMarcados.
    FCheckedDirectory = carpeta;
    // The mask takes any letter case: "FACTURA.XML" is listed and loaded as well.
    wexa::LlenarListaArchivos(CheckFileListBoxEx1, carpeta, QStringLiteral("*.xml"));
    CheckFileListBoxEx1->sortItems();
    // The refilled list no longer matches a "select all" given for the previous folder.
    selectAll->setChecked(false);
}

// Goes by the ticks, not by the highlighted rows. With nothing ticked no job is made, and the
// summary of an empty result is still shown. When the job does not finish well the method returns
// early, and Resultado keeps the text of the load before.
void TfrmCFDICanceladas::cargarMarcados()
{
    QStringList rutas;
    for (int i = 0; i < CheckFileListBoxEx1->count(); ++i)
        if (CheckFileListBoxEx1->item(i)->checkState() == Qt::Checked)
            rutas << QDir(FCheckedDirectory).filePath(CheckFileListBoxEx1->item(i)->text());
    wexa::facturas::OpcionesCargaCfdi opciones;
    opciones.limites.bytes = wexa::facturas::BytesMaximosCfdi(Instalacion::Valor(QStringLiteral("facturas/cfdi_mb")));
    opciones.usuario = dm().usuario;
    // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator, so an empty
    // choice gets a maximum of 1; three files get 3. The job's progress goes to the bar unscaled
    // and must therefore count in files.
    ProgressBar1->setMaximum(std::max(1, int(rutas.size())));
    ProgressBar1->setValue(0);
    wexa::facturas::ResumenCargaCfdi resumen;
    if (!rutas.isEmpty()) {
        const std::unique_ptr<wexa::Trabajo> t = wexa::facturas::TrabajoCargaCfdi(conexion().params(), rutas, opciones);
        // Connected before the job starts, so that its first steps reach the bar; the connection
        // ends with the job at the close of this block.
        connect(t.get(), &wexa::Trabajo::progreso, ProgressBar1,
                [this](qint64 hecho, qint64, const QString &) { ProgressBar1->setValue(int(hecho)); });
        if (!ejecutarTrabajo(*t, QStringLiteral("Carga CFDI XML")))
            return;
        // Taken out by value while the job is alive, since t is destroyed at the end of the block
        // and the summary is used after it.
        resumen = t->resultado().value<wexa::facturas::ResumenCargaCfdi>();
    }
    const QString texto = wexa::facturas::TextoResumen(resumen);
    Resultado->setPlainText(texto);
    QStringList lineas = texto.split(QLatin1Char('\n'));
    // A summary of 21 lines is shown whole; one of 30 becomes its first 21 lines and a "..." line,
    // while Resultado holds all 30.
    if (lineas.size() > kLineasMensaje) {
        lineas = lineas.mid(0, kLineasMensaje);
        lineas << QStringLiteral("...");
    }
    MostrarMensaje(lineas.join(QLatin1Char('\n')));
}
