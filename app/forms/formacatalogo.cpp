/*
 * Builds and runs a catalogue screen from a Descripcion: a main grid over catalogo_, an optional
 * detail grid over detalle_, and optional import. The constructor prepares the catalogue first and
 * the detail after it, since the detail follows DataSource1 as its master. Nothing is read until
 * abrir, which loads the pick lists, opens the datasets and then sizes the columns. Edits pass
 * through dataset handlers: a new row gets its key and defaults, a post is trimmed and checked,
 * and a delete first runs the description's own statements. A refusal is thrown from the handler,
 * as Error with the text to show or as Abort when the user declines.
 */
#include "app/forms/formacatalogo.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/format.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/data/textossql.h"
#include "app/export/exportargrid.h"
#include "app/look/wexadialogs.h"
#include "app/forms/cargas.h"
#include "app/forms/eventos.h"
#include "app/widgets/controles.h"

#include <QDateTime>

#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace wexa::catalogos {

namespace {

// The key of a new record, from its table's counter; the catalogue bases name this module.
const TextosModulo Textos{{.unidad = QStringLiteral("FormaCatalogo"),
                           .archivo = QStringLiteral(__FILE__),
                           .textos = {{QStringLiteral("qGenerador"), QStringLiteral("select dbo.generador(:tabla, :campo)")}}}};

} // namespace

// Each text serves as both the stored value and the text shown, so the list needs no query.
Lista Lista::de(const QStringList &textos)
{
    Lista l;
    for (const QString &t : textos)
        l.valores << qMakePair(QVariant(t), t);
    return l;
}

namespace {

// An empty string that is not null does not count as null here; Vacio tests for that separately.
bool esNulo(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// The record's fields by name, and their values before the edit as old_<name> (null on an
// insert); a field of that very name comes first.
PgResult ejecutar(Dataset &registro, const QString &sql)
{
    // Two passes, old values first: insert replaces an existing key, so a real field called old_x
    // wins over the old value of x. Keys are lower case, so statements should name their
    // parameters that way.
    QVariantHash valores;
    const bool alta = registro.state() == DatasetState::Insert;
    for (int i = 0; i < registro.fieldCount(); ++i) {
        const Field &f = registro.field(i);
        valores.insert(QStringLiteral("old_") + f.name().toLower(), alta ? QVariant() : f.oldValue());
    }
    for (int i = 0; i < registro.fieldCount(); ++i) {
        const Field &f = registro.field(i);
        valores.insert(f.name().toLower(), f.value());
    }
    return execNamed(registro.database(), sql, valores);
}


// A list without a query returns its fixed values. Otherwise the first column is the value and the
// second its text; with a single column the value is also the text. Only the text is trimmed: the
// value keeps any padding, so it still equals what the field holds.
QList<QPair<QVariant, QString>> leerLista(const QSqlDatabase &db, const Lista &l)
{
    if (l.sql.isEmpty())
        return l.valores;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(l.sql))
        throw Error::deSql(q.lastError());
    QList<QPair<QVariant, QString>> r;
    const bool conTexto = q.record().count() > 1;
    while (q.next()) {
        const QVariant v = q.value(0);
        r << qMakePair(v, (conTexto ? q.value(1) : v).toString().trimmed());
    }
    return r;
}

// Hidden columns are left out, so a position in the result counts visible columns only.
// anotarColumnas and recargarListas count the same way, and the three must stay in step.
QList<GridColumn> columnasRejilla(const QList<Columna> &columnas)
{
    QList<GridColumn> r;
    for (const Columna &c : columnas) {
        if (!c.visible)
            continue;
        GridColumn g;
        g.field = c.campo;
        g.caption = c.titulo.isEmpty() ? c.campo : c.titulo;
        g.width = c.ancho;
        g.displayFormat = c.formato;
        g.readOnly = c.soloLectura;
        g.footer = c.pie;
        if (!c.boton.isEmpty()) {
            g.kind = GridColumn::Kind::Button;
            g.buttonText = c.boton;
        }
        r << g;
    }
    return r;
}

// Hidden columns get their field too, since keys and defaults may be written to them. A column
// with no field name, such as one that only holds a button, is skipped.
void definirCampos(Dataset &ds, const QList<Columna> &columnas)
{
    for (const Columna &c : columnas) {
        if (c.campo.isEmpty())
            continue;
        Field &f = ds.defineField(c.campo);
        // The tag carries the required mark on the field itself; reglaObligatorios reads the
        // column description instead.
        f.setTag(c.requerido ? 1 : 0);
        if (!c.titulo.isEmpty())
            f.setDisplayLabel(c.titulo);
        // A read-only column is the user's: the form itself still fills it (keys, defaults).
    }
}

// One written statement is enough to choose the written set, and the table is then ignored. With
// neither statements nor table, the dataset is given no way to write from here.
void ponerSentencias(Dataset &ds, const UpdateStatements &s, const QString &tabla, const QString &clave)
{
    if (!s.insertSql.isEmpty() || !s.modifySql.isEmpty() || !s.deleteSql.isEmpty())
        ds.setUpdateStatements(s);
    else if (!tabla.isEmpty())
        ds.setUpdateTable(tabla, clave);
}

// A text longer than the field's declared size keeps its first characters, as the field
// always took them.
void recortarTextos(Dataset &ds, const QList<Columna> &columnas)
{
    for (const Columna &c : columnas) {
        if (c.clase != Clase::Texto || c.tamano <= 0 || c.campo.isEmpty())
            continue;
        Field &f = ds.field(c.campo);
        const QVariant v = f.value();
        // With tamano 5, "ABCDEFG" becomes "ABCDE". The null test keeps a null from being handled
        // as text, and a value that already fits is not set again.
        if (!esNulo(v) && v.toString().size() > c.tamano)
            f.setValue(v.toString().left(c.tamano));
    }
}

// Enter moves on to the next cell, as Tab does (an open editor takes its own keys).
class SiguienteCelda : public QObject {
public:
    using QObject::QObject;
    // Returning true consumes the key; returning false lets the view handle it as usual, which is
    // what happens for other keys and when there is no current cell.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *vista = qobject_cast<QTableView *>(o);
        if (!vista || e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        const QModelIndex actual = vista->currentIndex();
        if (!actual.isValid())
            return false;
        const int columnas = vista->model()->columnCount();
        int fila = actual.row();
        int columna = actual.column() + 1;
        // Past the last column the move wraps to the next row: with 4 columns, row 2 column 3 goes
        // to row 3 column 0. On the last row qMin holds the row, so the move returns to that row's
        // first column.
        if (columna >= columnas) {
            columna = 0;
            fila = qMin(fila + 1, vista->model()->rowCount() - 1);
        }
        vista->setCurrentIndex(vista->model()->index(fila, columna));
        return true;
    }
};

} // namespace

// The field name is captured by value because the condition is kept in a rule and runs long after
// this call. Text made only of spaces is not empty here.
Condicion Vacio(const QString &campo)
{
    return [campo](Dataset &r) {
        const QVariant v = r.field(campo).value();
        return esNulo(v) || v.toString().isEmpty();
    };
}

// Stricter than Vacio: an empty but non-null text does not meet this condition.
Condicion Nulo(const QString &campo)
{
    return [campo](Dataset &r) { return esNulo(r.field(campo).value()); };
}

// A null counts as zero, so an amount left blank fails the same rule as a typed 0.
Condicion Cero(const QString &campo)
{
    return [campo](Dataset &r) {
        const Field &f = r.field(campo);
        return f.isNull() || f.asDecimal() == Decimal();
    };
}

// Reads only the first cell of the first row, so the statement should return a count. No rows, or
// a count of 0, means false. The statement can use the record's current values and its old_ ones.
Condicion Existe(const QString &sqlCuenta)
{
    return [sqlCuenta](Dataset &r) {
        const PgResult res = ejecutar(r, sqlCuenta);
        return !res.rows.isEmpty() && !res.rows.first().isEmpty() && res.rows.first().first().toLongLong() > 0;
    };
}

// Failing rules add their texts in order, after the heading, until one marked basta fails. If A
// fails, B fails with basta and C would fail too, the result is the heading, A and B. An empty
// result means the record passes, and a rule without a condition is skipped.
QString Revisar(Dataset &registro, const Revision &revision)
{
    QString textos;
    for (const Regla &r : revision.reglas) {
        if (r.falla && r.falla(registro)) {
            textos += r.texto;
            if (r.basta)
                break;
        }
    }
    return textos.isEmpty() ? QString() : revision.encabezado + textos;
}

void AjustarColumnas(DataGrid *grid)
{
    QTableView *vista = grid->tableView();
    QHeaderView *cabecera = vista->horizontalHeader();
    QList<const GridColumn *> visibles;
    for (const GridColumn &c : grid->columns())
        if (c.visible)
            visibles << &c;
    for (int k = 0; k < grid->model()->columnCount(); ++k) {
        // The model's columns are matched by position to the grid's visible ones. A column with a
        // declared width keeps it; only the others are measured.
        const GridColumn *c = k < visibles.size() ? visibles.at(k) : nullptr;
        if (c && c->width > 0)
            continue;
        vista->resizeColumnToContents(k);
        int ancho = cabecera->sectionSize(k);
        // Sized before its rows are read (a new product's lines), a column still fits a value
        // of its format, a digit more ahead.
        if (c && !c->displayFormat.isEmpty()) {
            // The sample is the format with a leading zero, its letters and # signs turned into
            // zeros: "#,##0.00" gives "00,000.00". Its width plus 12 pixels is the least the
            // column gets before the final margin and limits.
            QString muestra = QStringLiteral("0") + c->displayFormat;
            for (QChar &ch : muestra)
                if (ch.isLetter() || ch == QLatin1Char('#'))
                    ch = QLatin1Char('0');
            ancho = qMax(ancho, vista->fontMetrics().horizontalAdvance(muestra) + 12);
        }
        // Content of 100 pixels gives 108; 30 is raised to 60 and 400 is cut to 360, so one long
        // text cannot fill the grid.
        cabecera->resizeSection(k, std::clamp(ancho + 8, 60, 360));
    }
}

// Gives other modules the same named parameters as ejecutar, for statements whose result is not
// needed.
void EjecutarConRegistro(Dataset &registro, const QString &sql)
{
    ejecutar(registro, sql);
}

// descripcion is moved into d_, so the body and the handlers must read d_, not the parameter.
FormaCatalogo::FormaCatalogo(const EntornoPantalla &entorno, Descripcion descripcion, bool reglaObligatorios,
                             QWidget *owner)
    : Pantalla(entorno, owner), plano_(new formas::Plano(this)), d_(std::move(descripcion)),
      reglaObligatorios_(reglaObligatorios), catalogo_(&conexion())
{
    QWidget *c = contenido();
    panelTitulo_ = new QWidget(c);
    panelTitulo_->setObjectName(QStringLiteral("Panel1"));
    auto *titulo = new QHBoxLayout(panelTitulo_);
    Image1 = new QLabel(panelTitulo_);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(48, 48);
    Label1 = new QLabel(d_.titulo.isEmpty() ? QStringLiteral("Catalogo..") : d_.titulo, panelTitulo_);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont grande = Label1->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.6);
    grande.setBold(true);
    Label1->setFont(grande);
    titulo->addWidget(Image1);
    titulo->addWidget(Label1, 1);
    declararTitulo(Label1);

    barra_ = new QHBoxLayout;
    cxDBNavigator1 = new DBNavigator(c);
    cxDBNavigator1->setObjectName(QStringLiteral("cxDBNavigator1"));
    cxGrid1 = new DataGrid(c);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setFooterVisible(true);
    cxGrid1->tableView()->verticalHeader()->setVisible(true);
    // The filter is a child of the grid, which deletes it, so no pointer to it is kept.
    cxGrid1->tableView()->installEventFilter(new SiguienteCelda(cxGrid1));
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);

    prepararCatalogo();
    if (d_.carga) {
        Importar = agregarBoton(QStringLiteral("Importar"), "Importar");
        plano_->pulsar(*this, Importar, [this] { importar(); });
    }
    if (d_.detalle)
        prepararDetalle();
}

// The button goes into barra_, so that layout must exist before the first call; the constructor
// creates it ahead of the import button.
QPushButton *FormaCatalogo::agregarBoton(const QString &texto, const char *nombre)
{
    QPushButton *b = BotonPlano(texto, QString::fromLatin1(nombre), contenido());
    barra_->addWidget(b);
    return b;
}

void FormaCatalogo::prepararCatalogo()
{
    Dataset &q = catalogo_;
    q.setSql(d_.sql);
    for (auto p = d_.parametros.cbegin(); p != d_.parametros.cend(); ++p)
        q.setParam(p.key(), p.value());
    ponerSentencias(q, d_.sentencias, d_.tabla, d_.clave);
    q.setFetchBlock(d_.bloque);
    definirCampos(q, d_.columnas);
    // The hook runs once the statements and fields are set, so it can adjust them, and before this
    // form attaches its handlers.
    if (d_.preparar)
        d_.preparar(q);

    // The handlers reach the description through this, so they use d_ as it stands when the event
    // fires.
    alEvento(q.onNewRecord, [this](Dataset &ds) { nuevaFila(ds, d_.generador, d_.alta); });
    // Texts are cut before the checks, so the rules judge the value that will be saved and not the
    // longer one typed.
    alEvento(q.beforePost, [this](Dataset &ds) {
        recortarTextos(ds, d_.columnas);
        antesDePublicar(ds, d_.revisiones, reglaObligatorios_, d_.confirmar);
    });
    // The statements run in the order given, before the record's own delete is applied, and take
    // their parameters from the record being deleted. Inserts and updates pass through untouched.
    alEvento(q.beforeApply, [this](Dataset &ds, UpdateKind tipo) {
        if (tipo == UpdateKind::Delete)
            for (const QString &sql : d_.borrarAntes)
                EjecutarConRegistro(ds, sql);
    });

    DataSource1.setDataset(&q);
    cxDBNavigator1->setDataSource(&DataSource1);
    cxGrid1->setDataSource(&DataSource1);
    cxGrid1->setColumns(columnasRejilla(d_.columnas));
    anotarColumnas(cxGrid1, d_.columnas);
    connect(cxDBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button b) {
        if (b == DBNavigator::Insert)
            enfocarPrimeraCelda(cxGrid1);
    });
    // The required-field rule's marks, each named in its refusal by its field as declared.
    if (reglaObligatorios_)
        for (const Columna &c : d_.columnas)
            if (c.requerido && !c.campo.isEmpty()
                && (c.clase == Clase::Texto || c.clase == Clase::Entero || c.clase == Clase::Fecha))
                plano_->anotar(formas::Plano::RequeridoHecho{.columna = c.campo, .texto = c.campo, .fuente = &DataSource1});
}

void FormaCatalogo::anotarColumnas(DataGrid *grid, const QList<Columna> &columnas)
{
    // The commands of the button columns, by their place among the grid's columns.
    QList<std::function<void()>> botones;
    for (const Columna &c : columnas) {
        if (!c.visible)
            continue;
        // The place this column takes in botones, which is also its position among the visible
        // columns and the one the grid reports in buttonClicked.
        const int k = int(botones.size());
        plano_->anotar(formas::Plano::ColumnaHecha{.rejilla = grid, .campo = c.campo,
                                                    .titulo = c.titulo.isEmpty() ? c.campo : c.titulo,
                                                    .formato = c.formato, .pie = c.pie, .soloLectura = c.soloLectura,
                                                    .lista = !c.lista.vacia(), .boton = !c.boton.isEmpty()});
        // A column without a command still adds an empty function; leaving it out would shift the
        // later ones, and a click would run another column's command.
        botones << (c.alPulsar ? plano_->orden({.via = formas::Plano::Via::Celda, .texto = c.boton, .control = grid,
                                                .columna = k},
                                               c.alPulsar)
                               : std::function<void()>());
    }
    for (const Columna &c : columnas)
        if (!c.visible && !c.campo.isEmpty())
            plano_->anotar(formas::Plano::ColumnaHecha{.rejilla = grid, .campo = c.campo, .titulo = c.titulo,
                                                        .visible = false});
    // botones is copied into the handler because the local list ends with this method. The index
    // is checked first, and an empty entry makes the click do nothing.
    connect(grid, &DataGrid::buttonClicked, this, [this, botones](int columna, int) {
        if (columna >= 0 && columna < botones.size() && botones.at(columna))
            accion(botones.at(columna));
    });
}

// Needs d_.detalle to be present; the constructor calls it only then.
void FormaCatalogo::prepararDetalle()
{
    const Detalle &dd = *d_.detalle;
    detalle_ = std::make_unique<Dataset>(&conexion());
    Dataset &q = *detalle_;
    q.setSql(dd.sql);
    ponerSentencias(q, dd.sentencias, dd.tabla, dd.clave);
    definirCampos(q, dd.columnas);
    if (dd.preparar)
        dd.preparar(q);
    q.setMasterSource(&DataSource1, dd.enlace);

    // Refuses a new detail row while the catalogue record is still being edited, if the
    // description gives a message for it. Without that message the insert goes ahead.
    alEvento(q.beforeInsert, [this](Dataset &) {
        if (catalogo_.isEditing() && !d_.detalle->primeroGuardar.isEmpty())
            throw Error(d_.detalle->primeroGuardar);
    });
    // Fields copied from the current catalogue record come first, then the generated key and the
    // defaults, so a default for the same field replaces the copied value.
    alEvento(q.onNewRecord, [this](Dataset &ds) {
        // Codes of char(n) columns come padded; the detail keeps them as they are typed.
        for (const auto &[campo, delCatalogo] : d_.detalle->delCatalogo) {
            QVariant v = catalogo_.field(delCatalogo).value();
            if (v.typeId() == QMetaType::QString) {
                QString t = v.toString();
                // Only trailing blanks go: " A1  " becomes " A1". Values that are not text are
                // copied unchanged.
                while (t.endsWith(QLatin1Char(' ')))
                    t.chop(1);
                v = t;
            }
            ds.field(campo).setValue(v);
        }
        nuevaFila(ds, d_.detalle->generador, d_.detalle->alta);
    });
    alEvento(q.beforePost, [this](Dataset &ds) {
        recortarTextos(ds, d_.detalle->columnas);
        // Detail posts neither ask for confirmation nor test required fields. Required detail
        // fields are tested when the catalogue record is posted, in reglaObligatorios.
        antesDePublicar(ds, d_.detalle->revisiones, false, false);
    });
    alEvento(q.beforeApply, [this](Dataset &ds, UpdateKind tipo) {
        if (tipo == UpdateKind::Delete)
            for (const QString &sql : d_.detalle->borrarAntes)
                EjecutarConRegistro(ds, sql);
    });

    panelDetalle_ = new QWidget(contenido());
    panelDetalle_->setObjectName(QStringLiteral("Panel3"));
    auto *v = new QVBoxLayout(panelDetalle_);
    v->setContentsMargins(0, 0, 0, 0);
    if (!dd.titulo.isEmpty())
        v->addWidget(new QLabel(dd.titulo, panelDetalle_));
    NavegadorDetalle = new DBNavigator(panelDetalle_);
    NavegadorDetalle->setObjectName(QStringLiteral("NavegadorDetalle"));
    GridDetalle = new DataGrid(panelDetalle_);
    GridDetalle->setObjectName(QStringLiteral("GridDetalle"));
    GridDetalle->setFooterVisible(dd.pie);
    DataSourceDetalle.setDataset(&q);
    NavegadorDetalle->setDataSource(&DataSourceDetalle);
    GridDetalle->setDataSource(&DataSourceDetalle);
    GridDetalle->setColumns(columnasRejilla(dd.columnas));
    anotarColumnas(GridDetalle, dd.columnas);
    connect(NavegadorDetalle, &DBNavigator::clicked, this, [this](DBNavigator::Button b) {
        if (b == DBNavigator::Insert)
            enfocarPrimeraCelda(GridDetalle);
    });
    v->addWidget(NavegadorDetalle, 0, Qt::AlignLeft);
    v->addWidget(GridDetalle, 1);
}

// The order matters: lists before rows, the master before its detail, and widths last because they
// measure what is loaded. Closing first makes a second call read the catalogue again.
void FormaCatalogo::abrir()
{
    accion([this] {
        recargarListas();
        catalogo_.close();
        catalogo_.open();
        if (detalle_)
            detalle_->open();
        AjustarColumnas(cxGrid1);
        if (GridDetalle)
            AjustarColumnas(GridDetalle);
    });
}

// Pick lists are read from the database on each call, so values added elsewhere appear after
// reopening. Lists of hidden columns are not read.
void FormaCatalogo::recargarListas()
{
    const auto poner = [this](DataGrid *grid, const QList<Columna> &columnas) {
        int k = 0;
        for (const Columna &c : columnas) {
            if (!c.visible)
                continue;
            if (!c.lista.vacia())
                grid->column(k).pickList = leerLista(conexion().db(), c.lista);
            // Advances for visible columns only, with or without a list, so that k stays the
            // grid's own column position.
            ++k;
        }
        grid->applyColumns();
    };
    poner(cxGrid1, d_.columnas);
    if (GridDetalle)
        poner(GridDetalle, d_.detalle->columnas);
}

// Defaults are set after the generated key, so a default naming the key field would replace it.
// Without a generator only the defaults apply.
void FormaCatalogo::nuevaFila(Dataset &ds, const Generador &g, const QVariantMap &alta)
{
    if (!g.vacio()) {
        QSqlQuery q(conexion().db());
        q.prepare(Textos[QStringLiteral("qGenerador")]);
        q.bindValue(QStringLiteral(":tabla"), g.tabla);
        q.bindValue(QStringLiteral(":campo"), g.campo);
        if (!q.exec() || !q.next())
            throw Error::deSql(q.lastError());
        ds.field(g.campo).setValue(q.value(0));
    }
    for (auto v = alta.cbegin(); v != alta.cend(); ++v)
        ds.field(v.key()).setValue(v.value());
}

// Cheapest check first: required fields, then the question to the user, then the revisions, which
// may query the database. The first revision with something to say stops the post, so later ones
// are not run and their texts are not shown.
void FormaCatalogo::antesDePublicar(Dataset &ds, const QList<Revision> &revisiones, bool conObligatorios,
                                    bool confirmar)
{
    if (conObligatorios)
        reglaObligatorios();
    // Any answer other than Yes stops the post by throwing Abort, which carries no text here.
    if (confirmar)
        if (MensajeDlg(QStringLiteral("Desea guardar los cambios?"), mtWarning, {mbYes, mbCancel}, 0) != mrYes)
            throw Abort();
    for (const Revision &r : revisiones) {
        const QString texto = Revisar(ds, r);
        if (!texto.isEmpty())
            throw Error(texto);
    }
}

void FormaCatalogo::reglaObligatorios()
{
    // Every marked field of the form, the last declared first, whichever grid it belongs to.
    struct Marcado {
        Dataset *ds;
        const Columna *c;
    };
    // The order built here is read backwards below, so what is added last is named first in the
    // message.
    QList<Marcado> marcados;
    for (const Columna &c : d_.columnas)
        if (c.requerido && !c.campo.isEmpty())
            marcados << Marcado{&catalogo_, &c};
    // Sorts the catalogue's fields by their place in declaracion; a field not listed there goes
    // after the listed ones, and ties keep column order. With declaracion A, B and columns B, X, A
    // the order is A, B, X, and the message names X, B, A.
    if (!d_.declaracion.isEmpty()) {
        const auto orden = [this](const Marcado &m) {
            const qsizetype i = d_.declaracion.indexOf(m.c->campo, 0);
            return i < 0 ? d_.declaracion.size() : i;
        };
        std::stable_sort(marcados.begin(), marcados.end(),
                         [&](const Marcado &a, const Marcado &b) { return orden(a) < orden(b); });
    }
    // Detail fields count only when the detail is open and has rows, and only its current row is
    // tested. Coming last here, they are named ahead of the catalogue's.
    if (detalle_ && detalle_->isActive() && !detalle_->isEmpty())
        for (const Columna &c : d_.detalle->columnas)
            if (c.requerido && !c.campo.isEmpty())
                marcados << Marcado{detalle_.get(), &c};
    QString lista;
    for (auto m = marcados.crbegin(); m != marcados.crend(); ++m) {
        const Field &f = m->ds->field(m->c->campo);
        bool falta = false;
        // Missing depends on the class: an empty text, a whole number equal to 0, or a date that
        // is null or the zero date. A required whole number therefore cannot be saved as 0.
        switch (m->c->clase) {
        case Clase::Texto: falta = f.asString().isEmpty(); break;
        case Clase::Entero: falta = f.asInt() == 0; break;
        case Clase::Fecha: falta = f.isNull() || EsFechaCero(f.value()); break;
        default: break;   // floating-point, 64-bit, decimal and Boolean fields are not tested
        }
        if (falta)
            lista += m->c->campo + QStringLiteral(" , ");
    }
    if (!lista.isEmpty())
        throw Error(QStringLiteral("Faltan los siguientes campos: ") + lista);
}

// Used after the navigator's Insert button. The dataset's record number serves as the grid row,
// and a negative one means there is no record to go to.
void FormaCatalogo::enfocarPrimeraCelda(DataGrid *grid)
{
    Dataset *ds = grid->dataset();
    if (!ds || ds->recNo() < 0)
        return;
    QTableView *vista = grid->tableView();
    for (int k = 0; k < grid->model()->columnCount(); ++k) {
        const QModelIndex i = grid->model()->index(ds->recNo(), k);
        // Read-only cells are passed over so that typing can start at once. If no cell in the row
        // is editable, the focus stays where it was.
        if (i.flags() & Qt::ItemIsEditable) {
            vista->setCurrentIndex(i);
            vista->setFocus();
            return;
        }
    }
}

// Exports the catalogue grid only; the detail grid is not part of it.
void FormaCatalogo::exportar()
{
    ExportarGridConDialogo(SaveDialog1, cxGrid1);
}

void FormaCatalogo::importar()
{
    if (!d_.carga)
        return;
    catalogo_.checkBrowseMode();
    // Only a successful import re-reads the catalogue and emits cargaTerminada; otherwise the grid
    // stays as it was and listeners hear nothing.
    if (ImportarCatalogo(*this, *d_.carga)) {
        catalogo_.refresh();
        emit cargaTerminada();
    }
}

} // namespace wexa::catalogos
