/*
 * Walks the user through loading a spreadsheet into a database table: open a workbook, check which
 * sheet column feeds each table column, then load. The dialog keeps one AsistenteCarga that both
 * table models read by reference, so a change made in it shows only after the models are reset,
 * which refrescar does. The caller's table and key names reach it on the first show and again with
 * each file opened. Errors thrown as wexa::Error end in a message and leave the dialog open.
 */
#include "app/wizard/asistentecargadlg.h"

#include "app/data/error.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/controles.h"

#include <QAbstractTableModel>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using wexa::AsistenteCarga;
using wexa::BotonPlano;
using wexa::CampoDestino;

// The links: one row per table column.
class ModeloGuias : public QAbstractTableModel {
public:
    // The order must match the titles in headerData. Total is the number of columns, not a column
    // itself, and Elegir has no data because the view puts a button there.
    enum Columna { Campo, Elegir, XlsCampo, ColumnaHoja, Longitud, TipoDato, Obligatorio, Total };
    explicit ModeloGuias(AsistenteCarga &n, QObject *parent) : QAbstractTableModel(parent), n_(n) {}

    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(n_.campos().size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : Total; }

    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        static const char *titulos[] = {"Campo", "", "XlsCampo", "Columna", "longitud", "TipoDato", "Obligatorio"};
        // The range check keeps a section outside the array from being read; vertical headings
        // fall to the base class, which numbers the rows from 1.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < Total)
            return QString::fromLatin1(titulos[s]);
        return QAbstractTableModel::headerData(s, o, role);
    }

    QVariant data(const QModelIndex &i, int role) const override
    {
        // EditRole gets the same value as DisplayRole, so an editor opens with what the cell
        // shows.
        if (!i.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const CampoDestino &c = n_.campos().at(i.row());
        switch (i.column()) {
        case Campo: return c.campo;
        case XlsCampo: return c.xlsCampo;
        // A field without a linked sheet column gives a null value, so its cell is blank rather
        // than showing a number.
        case ColumnaHoja: return c.columna ? QVariant(*c.columna) : QVariant();
        case Longitud: return c.longitud;
        case TipoDato: return c.tipoDato;
        case Obligatorio: return c.obligatorio;
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(i);
        if (i.column() == Longitud || i.column() == Obligatorio)
            f |= Qt::ItemIsEditable;
        return f;
    }

    // Edits go straight into the field held by the shared AsistenteCarga, with no copy to save
    // later. Text that is not a number turns the length into 0, and the mandatory mark is
    // normalised, so " s " is stored as "S". Other columns are refused, which matches flags.
    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        CampoDestino &c = n_.campos()[i.row()];
        if (i.column() == Longitud)
            c.longitud = v.toInt();
        else if (i.column() == Obligatorio)
            c.obligatorio = v.toString().trimmed().toUpper();
        else
            return false;
        emit dataChanged(i, i);
        return true;
    }

    // Call this after the fields change outside setData. The reset also makes the view drop its
    // index widgets, so the row buttons must be set again afterwards.
    void reiniciar()
    {
        beginResetModel();
        endResetModel();
    }

private:
    AsistenteCarga &n_;
};

// The sheet itself, read-only, with spreadsheet headings.
class ModeloHoja : public QAbstractTableModel {
public:
    explicit ModeloHoja(AsistenteCarga &n, QObject *parent) : QAbstractTableModel(parent), n_(n) {}
    // The last row is a zero-based index, hence the added 1: a last row of 9 gives 10 rows.
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : n_.hoja().ultimaFila() + 1; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : n_.hoja().columnas(); }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid() || role != Qt::DisplayRole)
            return {};
        return wexa::TextoCeldaHoja(&n_.hoja(), i.column(), i.row());
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Vertical)
            return s + 1;
        QString letras;
        // Bijective base 26: there is no zero digit, so 1 is taken off before each remainder and
        // division. Section 25 gives n = 26, which is "Z"; section 26 gives n = 27, which yields
        // "A", then n = 1 and another "A", so "AA".
        for (int n = s + 1; n > 0; n = (n - 1) / 26)
            letras.prepend(QChar(u'A' + (n - 1) % 26));
        return letras;
    }
    void reiniciar()
    {
        beginResetModel();
        endResetModel();
    }

private:
    AsistenteCarga &n_;
};

namespace {

QPushButton *boton(const QString &texto, const char *nombre, QWidget *parent)
{
    QPushButton *b = BotonPlano(texto, QString::fromLatin1(nombre), parent);
    // Push buttons in a QDialog are auto-default, so without this Enter in another control, such
    // as the spin box, could click one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TAsistenteCarga::TAsistenteCarga(QWidget *owner, const QSqlDatabase &empresa)
    : QDialog(owner), nucleo_(empresa)
{
    setObjectName(QStringLiteral("AsistenteCarga"));
    setWindowTitle(QStringLiteral("Asistente de Importacion"));
    resize(860, 600);
    auto *v = new QVBoxLayout(this);

    v->addWidget(new QLabel(QStringLiteral("1. Seleccione la hoja de calculo que desea cargar en el sistema."), this));
    cxButton1 = boton(QStringLiteral("Abrir Archivo"), "cxButton1", this);
    auto *f1 = new QHBoxLayout;
    f1->addWidget(cxButton1);
    f1->addStretch();
    v->addLayout(f1);

    v->addWidget(new QLabel(QStringLiteral("2. Verifique que todos los campos estan ligados a la base de datos"), this));
    cxPageControl1 = new QTabWidget(this);
    guias_ = new ModeloGuias(nucleo_, this);
    hoja_ = new ModeloHoja(nucleo_, this);
    cxGrid1 = new QTableView(cxPageControl1);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(guias_);
    cxSpreadSheet1 = new QTableView(cxPageControl1);
    cxSpreadSheet1->setObjectName(QStringLiteral("cxSpreadSheet1"));
    cxSpreadSheet1->setModel(hoja_);
    cxSpreadSheet1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxPageControl1->addTab(cxGrid1, QStringLiteral("Guias"));
    cxPageControl1->addTab(cxSpreadSheet1, QStringLiteral("Hoja"));
    v->addWidget(cxPageControl1, 1);

    v->addWidget(new QLabel(QStringLiteral("3. De click en realizar carga."), this));
    auto *panel = new QWidget(this);
    auto *f3 = new QHBoxLayout(panel);
    Memo1 = new QPlainTextEdit(panel);
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(60);
    f3->addWidget(Memo1, 1);
    f3->addWidget(new QLabel(QStringLiteral("Total de registros a subir:"), panel));
    cxSpinEdit1 = new QSpinBox(panel);
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    // A QSpinBox stops at 99 by default, so a larger record count would be cut to 99 when
    // refrescar sets it.
    cxSpinEdit1->setRange(0, 1048575);
    f3->addWidget(cxSpinEdit1);
    cxButton2 = boton(QStringLiteral("Realizar Carga"), "cxButton2", panel);
    f3->addWidget(cxButton2);
    v->addWidget(panel);

    // Never shown: the list only carries the column names that LoadFile hands over as not
    // mandatory, so it can be filled before a file is opened.
    NoObligatorios = new QListWidget(this);
    NoObligatorios->setObjectName(QStringLiteral("NoObligatorios"));
    NoObligatorios->hide();

    connect(cxButton1, &QPushButton::clicked, this, &TAsistenteCarga::elegirLibro);
    connect(cxButton2, &QPushButton::clicked, this, &TAsistenteCarga::cargar);
}

TAsistenteCarga::~TAsistenteCarga() = default;

// Show events come again each time the dialog is hidden and reshown, so the flag limits placement
// and table setup to the first one. The caller must therefore set tabla and campokey before
// showing the dialog.
void TAsistenteCarga::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (mostrado_)
        return;
    mostrado_ = true;
    AjustarAPantallaPrincipal(this);
    prepararTabla();
}

void TAsistenteCarga::prepararTabla()
{
    nucleo_.tabla = tabla;
    nucleo_.campokey = campokey;
    try {
        nucleo_.iniciar();
    } catch (const wexa::Error &e) {
        MostrarMensaje(e.mensaje());
    }
}

void TAsistenteCarga::elegirLibro()
{
    QFileDialog d(this, QStringLiteral("Select an Excel file"));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilter(QStringLiteral("Libros de Excel (*.xls *.xlsx)"));
    // Cancelling returns before LoadFile, so a workbook opened earlier stays as it was.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return;
    try {
        LoadFile(d.selectedFiles().first());
    } catch (const wexa::Error &e) {
        MostrarMensaje(e.mensaje());
    }
}

// Settings are copied before abrirArchivo so that it runs with the current ones. If it throws, the
// title and the grids are not refreshed and the error goes to the caller; elegirLibro turns it
// into a message.
void TAsistenteCarga::LoadFile(const QString &archivo)
{
    nucleo_.tableName = TableItems1.TableName;
    // Cleared first, or a second file would add the same names again.
    nucleo_.noObligatorios.clear();
    for (int i = 0; i < NoObligatorios->count(); ++i)
        nucleo_.noObligatorios << NoObligatorios->item(i)->text();
    nucleo_.tabla = tabla;
    nucleo_.campokey = campokey;
    nucleo_.abrirArchivo(archivo);
    setWindowTitle(QStringLiteral("Carga"));
    refrescar();
}

void TAsistenteCarga::refrescar()
{
    // The resets must come before the buttons are placed, since a reset discards the widgets set
    // on the cells. The grid must also have guias_ as its model by then, because setIndexWidget
    // ignores an index from a model the view does not use.
    guias_->reiniciar();
    hoja_->reiniciar();
    for (int r = 0; r < guias_->rowCount(); ++r) {
        QPushButton *b = BotonPlano(QStringLiteral("..."), QStringLiteral("elegir%1").arg(r), cxGrid1);
        // The row is captured by value, so each button keeps its own field number after the loop
        // moves on.
        connect(b, &QPushButton::clicked, this, [this, r] { elegirColumna(r); });
        cxGrid1->setIndexWidget(guias_->index(r, ModeloGuias::Elegir), b);
    }
    cxGrid1->resizeColumnsToContents();
    cxSpinEdit1->setValue(nucleo_.registros);
}

void TAsistenteCarga::elegirColumna(int campo)
{
    TMemTab2frm picker(nucleo_.camposHoja(), this);
    // A picker closed without a choice leaves the existing link untouched.
    if (picker.exec() != QDialog::Accepted || picker.elegida < 0)
        return;
    // Both arguments are positions: the row in the list of fields and the row in the list given to
    // the picker, not the column number the picker displays.
    nucleo_.vincular(campo, picker.elegida);
    guias_->reiniciar();
    refrescar();
}

void TAsistenteCarga::cargar()
{
    // The count in the spin box wins over the one computed earlier, so the user may change it
    // before loading.
    nucleo_.registros = cxSpinEdit1->value();
    try {
        // The link grid lets go of the links while the rows go in.
        cxGrid1->setModel(nullptr);
        const AsistenteCarga::Resultado r = nucleo_.realizarCarga();
        // The model goes back before refrescar, which needs it to place the buttons. The catch
        // block repeats both steps, as an error thrown by the load would otherwise leave the link
        // grid empty.
        cxGrid1->setModel(guias_);
        refrescar();
        switch (r.estado) {
        case AsistenteCarga::Resultado::ErrorCarga:
            MostrarMensaje(r.mensaje);
            break;
        case AsistenteCarga::Resultado::ErrorValidacion: {
            // Validation errors go to a window with a scrollable, read-only text, while the other
            // outcomes use a message box.
            TfrmErrorMsg errores(this);
            errores.Memo1->clear();
            errores.Memo1->setPlainText(r.mensaje);
            MostrarModal(&errores);
            break;
        }
        case AsistenteCarga::Resultado::Cargado:
            // Only a load that asks to close accepts the dialog; otherwise its message is shown
            // and the user can carry on here.
            if (r.cerrar) {
                MostrarMensajeFmt(QStringLiteral("Archivo cargado: %d registros.\r\nLos pedimentos aun no se han procesado."),
                                  {r.registros});
                accept();
            } else {
                MostrarMensaje(r.mensaje);
            }
            break;
        }
    } catch (const wexa::Error &e) {
        cxGrid1->setModel(guias_);
        refrescar();
        MostrarMensaje(e.mensaje());
    }
}

TfrmErrorMsg::TfrmErrorMsg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmErrorMsg"));
    setWindowTitle(QStringLiteral("Errores"));
    resize(640, 360);
    auto *v = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    v->addWidget(Memo1, 1);
    auto *cerrar = boton(QStringLiteral("Cerrar"), "cxButton1", this);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto *f = new QHBoxLayout;
    f->addStretch();
    f->addWidget(cerrar);
    f->addStretch();
    v->addLayout(f);
}

// Lists the sheet's columns with a button on each row. A click stores the row in elegida and only
// then accepts, so the caller finds the choice set when exec returns. The value indexes columnas,
// so the rows must keep that list's order.
TMemTab2frm::TMemTab2frm(const QList<wexa::CampoHoja> &columnas, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("MemTab2frm"));
    setWindowTitle(QStringLiteral("Seleccionar"));
    resize(420, 400);
    auto *v = new QVBoxLayout(this);
    auto *modelo = new QStandardItemModel(int(columnas.size()), 3, this);
    modelo->setHorizontalHeaderLabels({QString(), QStringLiteral("Campo"), QStringLiteral("columna")});
    for (int r = 0; r < columnas.size(); ++r) {
        modelo->setItem(r, 1, new QStandardItem(columnas.at(r).campo));
        modelo->setItem(r, 2, new QStandardItem(QString::number(columnas.at(r).columna)));
    }
    tabla_ = new QTableView(this);
    tabla_->setModel(modelo);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < columnas.size(); ++r) {
        QPushButton *b = BotonPlano(QStringLiteral("..."), QStringLiteral("elegir%1").arg(r), tabla_);
        connect(b, &QPushButton::clicked, this, [this, r] {
            elegida = r;
            accept();
        });
        tabla_->setIndexWidget(modelo->index(r, 0), b);
    }
    v->addWidget(tabla_);
}
