/*
 * Builds the frame of a staging screen (title, commands, body) and runs its load, merge and
 * clearing around one shared reservation, `reserva_`. Each of the three takes the table before
 * working on it. The merge and the clearing give it back as their last step, so the release is
 * reached only when nothing threw; a load without a merge of its own keeps it for a later merge or
 * clearing.
 */
#include "app/forms/pantallacarga.h"

#include "app/data/connection.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "app/export/exportargrid.h"
#include "app/export/libroexcel.h"
#include "app/forms/formacatalogo.h"
#include "app/widgets/rejillas.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wexa::catalogos {

// Must hold every name this class looks up, because the lookup throws on a missing one: `candado`
// is declared here, while `reservar` and `liberar`, read by the constructor, come from
// TextosReserva().
const TextosPantalla PantallaCarga::Sql{{
    .unidad = QStringLiteral("CargaGen"),
    .clase = QStringLiteral("PantallaCarga"),
    .titulo = QStringLiteral("Carga de interfase"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = QList<TextoSql>{{QStringLiteral("candado"), QStringLiteral("select dbo.carga_candado(:tabla)")}}
              + TextosReserva(),
    .modulos = {QStringLiteral("AsistenteCarga")},
    }};

PantallaCarga::PantallaCarga(const EntornoPantalla &entorno, const QString &titulo, QWidget *owner, Comandos comandos)
    : Pantalla(entorno, owner), reserva_(*this, Sql[QStringLiteral("reservar")], Sql[QStringLiteral("liberar")])
{
    setWindowTitle(titulo);
    auto *v = new QVBoxLayout(contenido());
    panelSuperior = new QFrame(contenido());
    panelSuperior->setObjectName(QStringLiteral("panelSuperior"));
    auto *arriba = new QVBoxLayout(panelSuperior);
    filaTitulo_ = new QHBoxLayout;
    lblTitulo = new QLabel(titulo, panelSuperior);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lblTitulo->setFont(f);
    filaTitulo_->addWidget(lblTitulo);
    arriba->addLayout(filaTitulo_);
    // The commands follow one another from the left of a row of their own, or end at the title's
    // right.
    comandosAlFinal_ = comandos == Comandos::JuntoAlTitulo;
    comandos_ = new QHBoxLayout;
    if (comandosAlFinal_) {
        filaTitulo_->addStretch(1);
        filaTitulo_->addLayout(comandos_);
    } else {
        // This stretch has to stay the last item of the row: it takes up the free width and so
        // keeps the commands at the left.
        comandos_->addStretch(1);
        arriba->addLayout(comandos_);
    }
    v->addWidget(panelSuperior);
    cuerpo_ = new QVBoxLayout;
    v->addLayout(cuerpo_, 1);
    declararTitulo(lblTitulo);

    SaveDialog1 = new QFileDialog(this, QStringLiteral("Save Report as..."));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
}

QPushButton *PantallaCarga::boton(const QString &texto, const char *nombre, std::function<void()> hacer)
{
    auto *b = new QPushButton(texto, panelSuperior);
    b->setObjectName(QString::fromLatin1(nombre));
    // Keeps Enter, pressed in some field of a dialog, from setting off this command.
    b->setAutoDefault(false);
    // The count includes the stretch of the row under the title: with two buttons there it is 3,
    // so the new one goes in at index 2, after the buttons and before the stretch. Beside the
    // title the stretch belongs to the other layout, and the button is simply appended.
    comandos_->insertWidget(comandosAlFinal_ ? comandos_->count() : comandos_->count() - 1, b);
    if (hacer)
        alPulsar(b, std::move(hacer));
    return b;
}

DataGrid *PantallaCarga::rejilla(DataSource *ds, QWidget *parent, const char *nombre,
                                 const QList<QPair<QString, QString>> &columnas)
{
    DataGrid *g = Rejilla(parent, QString::fromLatin1(nombre), ds, Columnas(columnas));
    // Captions whole also before the grid's first reading.
    if (!columnas.isEmpty())
        AjustarColumnas(g);
    return g;
}

// The screen is the parent and deletes the dataset. It is returned unopened; the first `reabrir`
// can open it.
Dataset *PantallaCarga::consulta(const QString &sql, const char *nombre)
{
    auto *d = new Dataset(&conexion(), this);
    d->setObjectName(QString::fromLatin1(nombre));
    d->setSql(sql);
    d->setReadOnly(true);
    return d;
}

QTabWidget *PantallaCarga::paginas(const QStringList &titulos)
{
    auto *t = new QTabWidget(contenido());
    t->setObjectName(QStringLiteral("cxPageControl1"));
    for (const QString &titulo : titulos) {
        auto *p = new QWidget(t);
        // Layouts are kept in the order of the titles, so `pagina(i)` matches tab i. A second call
        // would go on numbering: after two pages, its first is `pagina(2)`.
        paginas_ << new QVBoxLayout(p);
        t->addTab(p, titulo);
    }
    cuerpo_->addWidget(t, 1);
    return t;
}

void PantallaCarga::reabrir(Dataset &ds)
{
    ds.close();
    ds.open();
}

void PantallaCarga::reabrir(Dataset &ds, DataGrid *grid)
{
    reabrir(ds);
    AjustarColumnas(grid);
}

void PantallaCarga::nuevaCarga(const CargaCatalogo &carga)
{
    reserva_.tomar(carga.tabla);
    ImportarCatalogo(*this, carga);
    // A load that merged at once leaves nothing waiting.
    if (!carga.fusion.isEmpty())
        reserva_.soltar(carga.tabla);
}

// Describes a load with only a table and a merge call, so the job has no sheet to read and goes to
// the merge.
void PantallaCarga::fusionar(const QString &tabla, const QString &llamada)
{
    reserva_.tomar(tabla);
    CargaCatalogo c;
    c.tabla = tabla;
    c.fusion = llamada;
    c.cuando = CargaCatalogo::Fusion::TrasCargar;
    CargarConProgreso(*this, c, nullptr);
    reserva_.soltar(tabla);
}

// The statements run in the given order and are committed together. The table is released after
// the commit, so no other workstation can reserve it while the clearing is still pending.
void PantallaCarga::vaciar(const QString &tabla, const QStringList &sentencias)
{
    reserva_.tomar(tabla);
    QSqlDatabase db = conexion().db();
    Transaction tx(db);
    // Asked for inside the transaction and ahead of the statements, so none of them touches the
    // table before the lock is granted.
    execNamed(db, Sql[QStringLiteral("candado")], {{QStringLiteral("tabla"), tabla}});
    for (const QString &s : sentencias)
        execNamed(db, s);
    tx.commit();
    reserva_.soltar(tabla);
}

void PantallaCarga::exportar(DataGrid *grid, bool formatoNativo)
{
    // The empty list is ruled out here because `constFirst()` below needs at least one file.
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return;
    const QString archivo = TWexaLibroExcel::ConExtensionXlsx(SaveDialog1->selectedFiles().constFirst());
    AbrirConShell(ExportarGridExcel(archivo, grid, true, true, formatoNativo));
}

} // namespace wexa::catalogos
