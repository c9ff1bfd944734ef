/*
 * Supplies what the editors of outgoing customs documents share: query texts, lookup datasets and
 * helpers that lay out the header, the tabs and the search grid. TextosFamilia makes the named
 * texts for one family of operation types, and the constructor looks up its lookup queries by
 * those names. The header is filled field by field in three groups, each with its own row counter,
 * and cerrarEncabezado comes last because it puts its row below the longest group. Fields are
 * bound to DataSource1 and the totals to DataSource3.
 */
#include "outgoing/pedimentosalida.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/look/presentation.h"
#include "app/widgets/controles.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"
#include "app/forms/catalogos.h"
#include "app/forms/dialogopartida.h"
#include "app/forms/vigia.h"
#include "outgoing/frmextras.h"
#include "app/forms/textossql.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace wexa {

// The text is cut at single blanks, and adjacent literals are joined without one. Each line but
// the last therefore ends in a blank; without it the codes 184 and 190 would merge into 184190.
const QStringList EditorPedimentoSalida::Aduanas = QStringLiteral(
    "010 011 020 037 050 060 061 062 070 071 072 080 110 111 120 121 140 142 143 144 145 146 160 170 171 180 183 184 "
    "190 192 193 200 201 202 220 230 231 240 250 260 261 270 280 282 300 302 303 310 311 312 330 340 341 342 370 371 "
    "372 375 376 380 390 400 401 402 420 430 440 441 460 470 471 472 480 481 482 500 501 510 520 521 530 531 532 533 "
    "640 641 642 650 670 671 730 731 732 733 750 751 752 800 810 840").split(QLatin1Char(' '));

const QStringList EditorPedimentoSalida::BusquedasPedimento{
    QStringLiteral("Pedimento:"), QStringLiteral("Aduana:"), QStringLiteral("Patente Aduanal:"),
    QStringLiteral("Clave Documento:"), QStringLiteral("Clave Cliente:")};

// Works on a copy, so the common list is unchanged. Codes in con are added after those in sin are
// removed, so a code in both is present in the result. The sort is by text, which equals numeric
// order for codes of three digits. With sin 010 and con 999, the result starts at 011 and ends at
// 999.
QStringList EditorPedimentoSalida::OtrasAduanas(const QStringList &sin, const QStringList &con)
{
    QStringList l = Aduanas;
    for (const QString &a : sin)
        l.removeAll(a);
    l << con;
    l.sort();
    return l;
}

// Sorts a copy, so the line dialog's own list keeps its order.
QStringList EditorPedimentoSalida::Paises()
{
    QStringList l = DialogoPartida::Paises;
    l.sort();
    return l;
}

// Builds the query texts of one family. The types become a quoted list: A and B give
// tipo_operacion in ('A', 'B'). The values go into the SQL as they are, so they must not contain
// quotes. The parameters lineas and partes are complete queries for the lines and for the party
// lookup.
QList<TextoSql> EditorPedimentoSalida::TextosFamilia(const QStringList &tipos, const QString &lineas, const QString &partes,
                                                    const QList<TextoSql> &propios)
{
    // The family's kinds are the program's own constants.
    const QString familia = QStringLiteral("tipo_operacion in ('") + tipos.join(QStringLiteral("', '")) + QStringLiteral("')");
    // The family condition begins with its column name, so "s." can be put in front of it here,
    // while qFiltros and qRectificados use the same text without an alias.
    auto encabezados = [&](const QString &condicion) {
        return QStringLiteral("select s.* from salidas s where s.") + familia + QStringLiteral(" and ") + condicion
            + QStringLiteral(" order by s.fecha desc, s.salidakey desc");
    };
    // Table1 takes a half-open date range: for March, desde is 1 March and hasta 1 April.
    // Table1.Buscar has no date limit and searches the whole family. QExport looks for the same
    // document number in all of salidas, leaving out the current record, whereas qRectificados
    // stays within the family.
    QList<TextoSql> textos{
        {QStringLiteral("qFiltros"),
         QStringLiteral("select distinct extract(year from fecha)::integer as yy, extract(month from fecha)::integer as mm"
                        " from salidas where ")
             + familia + QStringLiteral(" and fecha is not null order by yy desc, mm desc")},
        {QStringLiteral("Table1"), encabezados(QStringLiteral("s.fecha >= :desde and s.fecha < :hasta"))},
        {QStringLiteral("Table1.Buscar"),
         encabezados(QStringLiteral("s.documento::text collate \"und-x-icu\" ilike dbo.patron_contiene(:texto)"))},
        {QStringLiteral("Table2"), lineas},
        {QStringLiteral("QExport"),
         QStringLiteral("select documento from salidas where documento = :documento and salidakey <> :SalidaKey")},
        {QStringLiteral("Totales"),
         QStringLiteral("select sum(val_pesos) as totpesos, sum(val_dolares) as totdlls, sum(montoigi::numeric) as totaligi,"
                        " sum(montoiva::numeric) as totaliva, sum(montocc::numeric) as totalcc"
                        " from psalidas where salidalink = :SalidaKey")},
        {QStringLiteral("qAgentes"), QStringLiteral("select * from agentes order by patente")},
        {QStringLiteral("qClientes"), partes},
        {QStringLiteral("qAlmacen"), QStringLiteral("select * from almacen order by almacen")},
        {QStringLiteral("qRectificados"),
         QStringLiteral("select distinct documento from salidas where salidakey <> :SalidaKey and ") + familia
             + QStringLiteral(" order by documento")},
    };
    // An editor's own text replaces the common one of the same name in its place, and a new name
    // is appended. Passing a Table2 in propios, for example, overrides the lineas argument.
    for (const TextoSql &t : propios) {
        auto mismo = std::find_if(textos.begin(), textos.end(), [&](const TextoSql &x) { return x.nombre == t.nombre; });
        if (mismo != textos.end())
            *mismo = t;
        else
            textos << t;
    }
    return textos;
}

// Creates the lookups and the empty header grid; placing the fields is left to the helper methods,
// which need both to exist.
EditorPedimentoSalida::EditorPedimentoSalida(const EntornoPantalla &entorno, const TextosPantalla &sql,
                                             const Descripcion &d, QWidget *owner)
    : EditorSalidas(entorno, sql, d.opciones, owner), descripcion_(d)
{
    setObjectName(d.nombre);
    setWindowTitle(d.titulo);
    lblPeriodos->setText(d.periodos);
    ponerTitulos(QStringLiteral("3.0.  Modulo de informacion aduanera de salidas"));

    // Makes a dataset owned by the editor, using one name both as its object name and as the key
    // of its query text.
    auto consulta = [this](const char *nombre) {
        auto *q = new Dataset(&conexion(), this);
        q->setObjectName(QString::fromLatin1(nombre));
        // The constructor's parameter sql hides the method of that name, so the method has to be
        // called through this.
        q->setSql(this->sql()[QString::fromLatin1(nombre)]);
        return q;
    };
    qAgentes = consulta("qAgentes");
    qClientes = consulta("qClientes");
    qAlmacen = consulta("qAlmacen");
    qRectificados = consulta("qRectificados");
    dsAgentes_ = new DataSource(qAgentes, this);
    dsClientes_ = new DataSource(qClientes, this);
    dsAlmacen_ = new DataSource(qAlmacen, this);
    dsRectificados_ = new DataSource(qRectificados, this);
    alMostrar();

    rejilla_ = new QGridLayout(areaEncabezado);
    rejilla_->setContentsMargins(0, 0, 0, 0);
    rejilla_->setVerticalSpacing(3);
    encabezadoEnGrupos(rejilla_, 3, 3);

    FlatComboBox1->addItems(d.busquedas);
    FlatComboBox1->setCurrentIndex(0);
    declararBusqueda(QString(), QStringLiteral("Table1.Buscar"));

    mnuActualizar->setShortcut(QKeySequence(Qt::Key_F5));
    for (const char *c : {"totpesos", "totdlls"})
        Totales->defineField(QString::fromLatin1(c)).setDisplayFormat(QStringLiteral("#,##0.00"));
    // From here on the setup is only for editors with a navigator for the lines; anything meant
    // for all editors belongs above this test.
    if (!d.navegadorPartidas)
        return;
    navEncabezado->setButtonVisible(DBNavigator::Post, false);
    DBNavigator1->setButtonVisible(DBNavigator::Refresh, false);
    // The list shows what the deleted line leaves of its document.
    lineas->afterDelete.add([this](Dataset &) {
        if (Table1->isActive())
            Table1->refresh();
    });
}

// Closes and reopens the lookups so that changes made to the catalogues elsewhere are read.
// qRectificados is not among them because its query needs the key of the current header;
// paginaRectificaciones opens it.
void EditorPedimentoSalida::alMostrar()
{
    for (Dataset *q : {qAlmacen, qAgentes, qClientes}) {
        q->close();
        q->open();
    }
}

// Refuses only a lone asterisk; a longer text containing one, such as *12, is accepted.
bool EditorPedimentoSalida::aceptaBusqueda(const QString &texto) const
{
    return texto != QLatin1String("*");
}

// Opens the extra data of the current document. With no document there is no key to hand over, so
// nothing is shown.
void EditorPedimentoSalida::complementos()
{
    if (Table1->isEmpty())
        return;
    TFrmExtras x(entorno(), this);
    x.Skey = Table1->field(QStringLiteral("SalidaKey")).asFloat();
    MostrarModal(&x);
}

namespace {

// Binds a control to a field and names it after that field. It returns the control in its own
// type, so a caller can go on setting it up, or give it another name as cerrarEncabezado does.
template <class C> C *enlazado(C *c, DataSource *fuente, const char *campo)
{
    c->setDataSource(fuente);
    c->setDataField(QString::fromLatin1(campo));
    c->setObjectName(QString::fromLatin1(campo));
    return c;
}

} // namespace

// With editable true the user can also type a value that is not in the list.
DBComboBox *EditorPedimentoSalida::lista(const char *campo, const QStringList &valores, bool editable)
{
    auto *c = enlazado(new DBComboBox, DataSource1, campo);
    c->setEditable(editable);
    c->addItems(valores);
    return c;
}

DBEdit *EditorPedimentoSalida::texto(const char *campo, int largo)
{
    auto *e = enlazado(new DBEdit, DataSource1, campo);
    e->setMaxLength(largo);
    return e;
}

DBNumericEdit *EditorPedimentoSalida::numero(const char *campo)
{
    return enlazado(new DBNumericEdit, DataSource1, campo);
}

DBDateEdit *EditorPedimentoSalida::fecha(const char *campo)
{
    return enlazado(new DBDateEdit, DataSource1, campo);
}

// A plain text edit has no length limit of its own, so the limit is applied after each change.
DBMemo *EditorPedimentoSalida::memo(const char *campo, int largo)
{
    auto *m = enlazado(new DBMemo, DataSource1, campo);
    m->setMaximumHeight(54);
    // The column's width: what is typed beyond it is not kept.
    connect(m, &QPlainTextEdit::textChanged, m, [m, largo] {
        const QString t = m->toPlainText();
        if (t.size() > largo) {
            // Setting the text raises textChanged again, but by then the length equals largo and
            // the handler stops. With largo 250, a paste that makes 253 characters is cut to 250.
            // The cursor is moved to the end because setting the text puts it back at the start.
            m->setPlainText(t.left(largo));
            m->moveCursor(QTextCursor::End);
        }
    });
    return m;
}

// Puts a field in the next free row of a group, from 0 to 2. A group takes three grid columns, for
// label, control and optional button, so group 1 uses columns 3, 4 and 5. The label is returned so
// that the caller can change it later.
QLabel *EditorPedimentoSalida::poner(int columna, const QString &titulo, QWidget *control, QWidget *junto)
{
    const int r = filas_[columna]++;
    control->setParent(areaEncabezado);
    control->setMinimumWidth(160);
    auto *etiqueta = new QLabel(titulo, areaEncabezado);
    rejilla_->addWidget(etiqueta, r, columna * 3);
    rejilla_->addWidget(control, r, columna * 3 + 1);
    if (junto) {
        junto->setParent(areaEncabezado);
        rejilla_->addWidget(junto, r, columna * 3 + 2);
    }
    return etiqueta;
}

// Sets lcAgente and btnAltaAgente, so it is meant to be called once per editor.
void EditorPedimentoSalida::ponerAgente(int columna, const QString &titulo)
{
    lcAgente = enlazado(new DBLookupComboBox, DataSource1, "Agente");
    lcAgente->setListSource(dsAgentes_, QStringLiteral("patente"), QStringLiteral("patente"),
                            QStringLiteral("patente;nombre"));
    btnAltaAgente = BotonJunto(QStringLiteral("+"));
    alPulsar(btnAltaAgente, [this] {
        // The dialog adds to the catalogue, not to this dataset, so the refresh is what makes a
        // new broker selectable.
        DialogoCatalogo alta(QStringLiteral("TAltaRapidafrm"), entorno(), this);
        alta.mostrar();
        qAgentes->refresh();
    });
    poner(columna, titulo, lcAgente, btnAltaAgente);
    // Leaving the broker starts an empty document number.
    AlPerderFoco(lcAgente, [this] { accion([this] { iniciarNumero(QStringLiteral("Agente")); }); });
}

// Serves whichever party the family deals with: the query behind qClientes and the quick-entry
// dialog both come from the editor's description of itself. That query has to return clave and
// nombre.
void EditorPedimentoSalida::ponerParte(int columna, const QString &titulo)
{
    lcCliente = enlazado(new DBLookupComboBox, DataSource1, "Cve_cliente");
    lcCliente->setListSource(dsClientes_, QStringLiteral("clave"), QStringLiteral("clave"), QStringLiteral("clave;nombre"));
    btnAltaCliente = BotonJunto(QStringLiteral("+"));
    alPulsar(btnAltaCliente, [this] {
        DialogoCatalogo alta(descripcion_.altaParte, entorno(), this);
        alta.mostrar();
        qClientes->refresh();
    });
    poner(columna, titulo, lcCliente, btnAltaCliente);
}

// The document stores almacenkey, while the user sees and picks the warehouse by almacen and
// descripcion.
DBLookupComboBox *EditorPedimentoSalida::ponerAlmacen(int columna, const QString &titulo)
{
    auto *almacen = enlazado(new DBLookupComboBox, DataSource1, "Almacenkey");
    almacen->setListSource(dsAlmacen_, QStringLiteral("almacenkey"), QStringLiteral("almacen"),
                           QStringLiteral("almacen;descripcion"));
    poner(columna, titulo, almacen);
    return almacen;
}

// The button beside the field runs factorMonedaExtranjera; the field itself can still be typed in.
DBNumericEdit *EditorPedimentoSalida::ponerFactor(int columna, const QString &titulo)
{
    auto *boton = BotonJunto(QStringLiteral("..."));
    boton->setObjectName(QStringLiteral("btnFactorME"));
    alPulsar(boton, [this] { factorMonedaExtranjera(); });
    DBNumericEdit *factor = numero("FactorME");
    poner(columna, titulo, factor, boton);
    return factor;
}

// Creates the button without placing it; it can be passed to cerrarEncabezado, which adds it to
// the bottom row.
QPushButton *EditorPedimentoSalida::botonDescargos(const QString &texto)
{
    btnDescargos = new QPushButton(texto, areaEncabezado);
    btnDescargos->setObjectName(QStringLiteral("btnDescargos"));
    alPulsar(btnDescargos, [this] { informeDescarga(); });
    return btnDescargos;
}

// Call it after the last field has been placed, since the row it uses is worked out from the
// counters at that moment.
void EditorPedimentoSalida::cerrarEncabezado(const QList<QPushButton *> &botones)
{
    auto *totales = new QGroupBox(QStringLiteral("Totales."), areaEncabezado);
    auto *lt = new QHBoxLayout(totales);
    lt->setContentsMargins(8, 2, 8, 4);
    for (const auto &[titulo, campo] : {std::pair{"Pesos:", "totpesos"}, std::pair{"Dolares:", "totdlls"}}) {
        auto *e = enlazado(new DBNumericEdit(totales), DataSource3, campo);
        // Replaces the name given by enlazado, so the control called tot_totpesos differs from its
        // field totpesos.
        e->setObjectName(QStringLiteral("tot_") + QString::fromLatin1(campo));
        e->setReadOnly(true);
        // These are computed sums, so besides being read-only they are skipped when tabbing
        // through the fields.
        e->setFocusPolicy(Qt::NoFocus);
        lt->addWidget(new QLabel(QString::fromLatin1(titulo), totales));
        lt->addWidget(e);
    }
    // The totals and the commands in one row under every field: it holds them side by side
    // without setting the width of any column of fields.
    auto *fila = new QHBoxLayout;
    fila->addWidget(totales);
    for (QPushButton *b : botones) {
        b->setParent(areaEncabezado);
        fila->addWidget(b, 0, Qt::AlignBottom);
    }
    fila->addStretch();
    // The counters hold the next free row of each group. With 7, 5 and 6 the result is 7, the
    // first row below all the fields.
    const int abajo = qMax(filas_[0], qMax(filas_[1], filas_[2]));
    // Spans the nine columns of the three groups; column 9, beyond them, takes up the spare width
    // so the fields stay to the left.
    rejilla_->addLayout(fila, abajo, 0, 1, 9);
    rejilla_->setColumnStretch(9, 1);
}

// The stretch in row 5 and column 6 keeps the contents at the top left. That leaves rows 0 to 3
// for fields, row 4 for a button, and room for three label and control pairs across.
QGridLayout *EditorPedimentoSalida::pagina(const QString &titulo)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setColumnStretch(6, 1);
    g->setRowStretch(5, 1);
    pestanas->addTab(w, titulo);
    return g;
}

void EditorPedimentoSalida::enPagina(QGridLayout *pagina, const QString &titulo, QWidget *control)
{
    // Four fields a column, so the lines keep their room.
    const int n = filasPagina_[pagina]++;
    // Fields fill downwards and then move right by two grid columns, one for the label and one for
    // the control. The sixth field has n = 5, so it goes to row 1 with its label in column 2 and
    // its control in column 3.
    const int r = n % 4;
    const int c = n / 4 * 2;
    control->setMinimumWidth(130);
    pagina->addWidget(new QLabel(titulo), r, c);
    pagina->addWidget(control, r, c + 1);
}

// Adds the tab that names the document being corrected, and keeps its list of candidates in step
// with the current header.
void EditorPedimentoSalida::paginaRectificaciones()
{
    QGridLayout *p = pagina(QStringLiteral("Rectificaciones"));
    auto *original = enlazado(new DBLookupComboBox, DataSource1, "PedimentoOriginal");
    original->setListSource(dsRectificados_, QStringLiteral("documento"), QStringLiteral("documento"));
    enPagina(p, QStringLiteral("Pedimento Original:"), original);
    enPagina(p, QStringLiteral("Descarga:"), lista("Descarga", {QStringLiteral("SI"), QStringLiteral("NO")}));
    // The family's other numbers, for every header shown.
    DataSource1->dataChanged.add([this](Field *f) {
        // A non-null field means that a single value changed, not the record, so the list need not
        // be read again.
        if (f || !Table1->isActive())
            return;
        accion([this] {
            qRectificados->close();
            // Without a header the key is null. In SQL a comparison with null is never true, so
            // the list comes back empty.
            qRectificados->setParam(QStringLiteral("SalidaKey"),
                                    Table1->isEmpty() ? QVariant() : Table1->field(QStringLiteral("SalidaKey")).value());
            qRectificados->open();
        });
    });
}

// Row 4 lies just below the four rows that enPagina fills, so the button does not collide with a
// field.
void EditorPedimentoSalida::ponerComplementos(QGridLayout *pagina)
{
    btnComplementos = new QPushButton(QStringLiteral("Complementos usuario"));
    btnComplementos->setObjectName(QStringLiteral("btnComplementos"));
    alPulsar(btnComplementos, [this] { complementos(); });
    pagina->addWidget(btnComplementos, 4, 0, 1, 2, Qt::AlignLeft);
}

// The width is 8 pixels per byte of the caption, with a minimum of 80: "Clave pedimento" has 15
// bytes and gets 120, while "Fecha" would get 40 and is raised to 80. An accented letter takes two
// bytes in UTF-8 and so counts twice.
GridColumn EditorPedimentoSalida::columna(const char *campo, const char *titulo, const char *formato)
{
    GridColumn c{QString::fromLatin1(campo), QString::fromUtf8(titulo)};
    c.width = qMax(80, int(qstrlen(titulo)) * 8);
    if (formato)
        c.displayFormat = QString::fromLatin1(formato);
    return c;
}

// Adds a footer with the column's sum, shown with three decimals.
GridColumn EditorPedimentoSalida::suma(const char *campo, const char *titulo)
{
    GridColumn c = columna(campo, titulo);
    c.footer = GridColumn::Footer::Sum;
    c.footerFormat = QStringLiteral("#,##0.000");
    return c;
}

// Sets up the columns of the search grid, those in antes coming first. The almacen argument is
// only the caption of the warehouse column. It relies on qAlmacen, which the constructor creates.
void EditorPedimentoSalida::columnasBuscarPedimento(const char *almacen, const QList<GridColumn> &antes)
{
    // The warehouse by its name.
    Table1->addLookupField(QStringLiteral("NombreAlmacen"), FieldType::String, QStringLiteral("Almacenkey"), qAlmacen,
                           QStringLiteral("almacenkey"), QStringLiteral("almacen"));
    GridColumn documento = columna("Documento", "Documento");
    // The caption alone would give the minimum width of 80, so the document number gets its own.
    documento.width = 160;
    QList<GridColumn> columnas = antes;
    columnas << columna("Agente", "Agente") << documento << columna("Cve_pedimento", "Clave pedimento")
             << columna("Aduana", "Aduana") << columna("Fecha", "Fecha", "dd/mm/yyyy") << columna("Descarga", "Descarga")
             << columna("NombreAlmacen", almacen);
    columnasBuscar(columnas);
    gridBuscar->setReadOnly(true);
}

} // namespace wexa
