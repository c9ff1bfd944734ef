/*
 * Builds four period reports on the incoming customs lines, and previews or exports the value
 * declarations of the fourth. Three of them assemble their select and their grid columns from
 * shared lists of Columna, so that a field cannot be in one and missing from the other. The fourth
 * has a fixed query of supplier invoices, whose rows drive a print form one at a time. In each
 * class Sql holds the query, descripcionInforme() wraps it with titles and columns, and the
 * constructor hands that description to the base form.
 */
#include "reports/clientes.h"

#include "app/data/dataset.h"
#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/look/wexadialogs.h"
#include "app/printing/engine.h"
#include "app/widgets/datagrid.h"
#include "reports/factura315.h"

#include <QDir>
#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using wexa::ColumnaInforme;
using wexa::DescripcionInforme;

namespace {

// One output column. The name becomes both the SQL alias and the grid's field, and the expression
// is raw SQL that relies on the table aliases of the report's from clause. A column with visible
// set to false is still selected.
struct Columna {
    const char *nombre;
    const char *expresion;
    bool visible = true;
};
using Columnas = std::initializer_list<Columna>;

// The incoming line's columns: the declaration's totals, its incrementables (each report's
// own), then the line itself.
constexpr Columna kDeclaracion[] = {
    {"PEDIMENTO IMPORTACION", "i.numero_ped"},
    {"VALOR EN ADUANA DEL PEDIMENTO", "tot.valoraduana"},
    {"VALOR COMERCIAL DEL PEDIMENTO", "tot.valorcomercial"},
};
// Amounts stored once per declaration. apartadoA() leaves this list out and puts figures worked
// out per line under the same three names, so the formats given in cliente() serve both kinds.
constexpr Columna kIncrementablesDeclaracion[] = {
    {"INCREMENTABLES - OTROS", "i.otrosincrementables::numeric"},
    {"INCREMENTABLES - FLETES", "i.fletes::numeric"},
    {"FACTOR INCREMENTABLES", "i.factorinc::numeric"},
};
// The name of the declaration's key contains a tab. Alias and grid field come from this same
// string and so agree; code that looks the field up by name needs the tab too.
constexpr Columna kPartida[] = {
    {"FECHA IMPORTACION", "i.fecha"},
    {"CLAVE\tPEDIMENTO IMPORTACION", "i.cve_pedimento"},
    {"FACTURA", "pa.factura"},
    {"FECHA FACTURA", "pa.fechafactura"},
    {"TC", "i.tc::numeric"},
    {"PROVEEDOR", "pr.nombre"},
    {"FRACCION", "pa.fraccion"},
    {"DESCRIPCION IMPORTACION", "pa.descripcion"},
    {"CANTIDAD IMPORTACION", "pa.cantidad"},
    {"VALOR USD", "pa.val_dolares"},
    {"VALOR COMERCIAL", "pa.val_comercial::numeric"},
    {"UNIDAD IMPORTACION", "pa.unidad"},
    {"ORIGEN IMPORTACION", "pa.origen"},
};
// These columns need the aliases s and ps, so the list only works with a from clause that includes
// kDesde.
constexpr Columna kSalida[] = {
    {"DOCUMENTO SALIDA", "s.documento"},
    {"PAIS", "s.pais"},
    {"FECHA SALIDA", "s.fecha"},
    {"CLAVE PEDIMENTO SALIDA", "s.cve_pedimento"},
    {"CLAVE SALIDA", "ps.clave"},
    {"FRACCION SALIDA", "ps.fraccion"},
    {"DESCRIPCION SALIDA", "ps.descripcion"},
    {"CANTIDAD SALIDA", "ps.cantidad"},
    {"UNIDAD SALIDA", "ps.unidad"},
    {"ANEXO", "ps.anexo"},
};

// A line's value per unit and that value for a quantity of it.
#define POR_UNIDAD(valor) "round(" valor " / nullif(pa.cantidad, 0), 6)"
// The product is taken before the division, so rounding happens once, at the end: a line worth 100
// with quantity 8 gives 100 * 3 / 8 = 37.5000 for 3 units. In both macros nullif turns a zero
// quantity into null, which yields an empty value instead of a division error. The arguments are
// pasted between string literals without parentheses, so they must be literals themselves, and a
// sum would need its own parentheses.
#define POR_CANTIDAD(valor, cantidad) "round(" valor " * " cantidad " / nullif(pa.cantidad, 0), 4)"

// Shares of the line's values for the quantity in d.cantutil, followed by the unit values. The
// last column is a constant zero, cast so that the field is numeric.
constexpr Columna kIncorporado[] = {
    {"DESCARGA INCORPORADO", "d.cantutil"},
    {"VALOR ADUANA DESCARGA INCORPORADO", POR_CANTIDAD("pa.val_aduanal", "d.cantutil")},
    {"VALOR COMERCIAL DESCARGA INCORPORADO", POR_CANTIDAD("pa.val_comercial::numeric", "d.cantutil")},
    {"VALOR DOLARES DESCARGA INCORPORADO", POR_CANTIDAD("pa.val_dolares", "d.cantutil")},
    {"PU USD", POR_UNIDAD("pa.val_dolares")},
    {"PU MXN", POR_UNIDAD("pa.val_comercial::numeric")},
    {"TOTAL INCREMENTABLES DESCARGA INCORPORADO", "0::numeric"},
};

// One row per discharge, tied to its incoming line and declaration and to its outgoing line and
// document. The joins are inner, so a discharge that lacks any of the four does not appear.
const char *const kDesde =
    " from descarga d"
    " join partidas pa on pa.partidakey = d.pentradalink"
    " join importaciones i on i.ipedimentokey = pa.importacionlink"
    " join psalidas ps on ps.psalidakey = d.psalidalink"
    " join salidas s on s.salidakey = ps.salidalink";
// Goes after a from clause that already defines pa and i. The left join keeps lines whose supplier
// is not found. The lateral sum has no group by, so it gives exactly one row and the cross join
// neither drops nor multiplies lines; the declaration's totals are simply repeated on each of its
// rows and must not be added up across them.
const char *const kTotales =
    " left join proveedores pr on pr.clave = pa.proveedor"
    " cross join lateral (select sum(x.val_aduanal) as valoraduana, sum(x.val_comercial::numeric) as valorcomercial"
    " from partidas x where x.importacionlink = i.ipedimentokey) tot";

// A query and the grid columns that belong to it, filled together by informe().
struct Informe {
    QString consulta;
    QList<ColumnaInforme> columnas;
};

// Stores the addresses of the array's elements, not copies, so the array has to stay alive until
// informe() has read the list. N is deduced from the array, which spares the callers a count.
template <size_t N>
void agregar(QList<const Columna *> &l, const Columna (&c)[N])
{
    for (const Columna &x : c)
        l << &x;
}

// The select and the grid's columns of one report, from the same list.
Informe informe(const QList<const Columna *> &columnas, const QString &desde, const QString &orden)
{
    // The order of the list is the order of the select and of the grid.
    Informe r;
    QStringList lista;
    for (const Columna *c : columnas) {
        const QString nombre = QString::fromUtf8(c->nombre);
        // The quotes keep the capitals, spaces and hyphens of the alias, which PostgreSQL would
        // otherwise fold or reject. A name must therefore not contain a double quote.
        lista << QString::fromUtf8(c->expresion) + QStringLiteral(" as \"") + nombre + QLatin1Char('"');
        ColumnaInforme col{nombre, nombre};
        col.visible = c->visible;
        r.columnas << col;
    }
    // The pieces are joined as they are: desde has to begin with a space, while orden is only the
    // list of sort keys.
    r.consulta = QStringLiteral("select ") + lista.join(QStringLiteral(", ")) + desde + QStringLiteral(" order by ") + orden;
    return r;
}

// Selects the discharges whose exit has the key CT, by the date of the exit and not of the import.
// The cast to date drops the time of day, so an exit stamped 18:00 on the last day still counts.
Informe apartadoA()
{
    // Here the function's result is multiplied by the line's quantity to give an amount for the
    // whole line; the factor is shown as it comes.
    static const Columna incrementables[] = {
        {"INCREMENTABLES - OTROS", "round(calclulainc(i.numero_ped, pa.partida, 'INCREMENTABLES') * pa.cantidad, 4)"},
        {"INCREMENTABLES - FLETES", "round(calclulainc(i.numero_ped, pa.partida, 'FLETES') * pa.cantidad, 4)"},
        {"FACTOR INCREMENTABLES", "calclulafinc(i.numero_ped, pa.partida)"},
    };
    static const Columna ocultas[] = {
        {"FRACCION DE ORIGEN", "fraccion_origen_cliente(i.numero_ped, pa.partida)", false},
        {"CLAVE IMPORTACION", "pa.clave", false},
    };
    QList<const Columna *> l;
    agregar(l, kDeclaracion);
    agregar(l, incrementables);
    agregar(l, kPartida);
    agregar(l, ocultas);
    agregar(l, kIncorporado);
    agregar(l, kSalida);
    return informe(l,
                   QString::fromUtf8(kDesde) + QString::fromUtf8(kTotales)
                       + QStringLiteral(" where s.cve_pedimento = 'CT' and s.fecha::date between :desde and :hasta"),
                   QStringLiteral("s.fecha, s.documento, i.fecha, i.numero_ped, pa.partida, d.descargakey"));
}

// Starts from the incoming lines and not from the discharges, so a line appears even if nothing
// has been discharged from it. The period is that of the import date.
Informe saldos()
{
    // The same proportion as for discharges, with the line's balance as the quantity: a value of
    // 1000 over 50 units with 20 left gives 1000 * 20 / 50 = 400.0000.
    static const Columna saldo[] = {
        {"SALDO IMPORTACION", "pa.saldo"},
        {"VALOR ADUANA SALDO", POR_CANTIDAD("pa.val_aduanal", "pa.saldo")},
        {"VALOR COMERCIAL SALDO", POR_CANTIDAD("pa.val_comercial::numeric", "pa.saldo")},
        {"VALOR DOLARES SALDO", POR_CANTIDAD("pa.val_dolares", "pa.saldo")},
        {"PU USD", POR_UNIDAD("pa.val_dolares")},
        {"PU MXN", POR_UNIDAD("pa.val_comercial::numeric")},
        {"TOTAL INCREMENTABLES DESCARGA INCORPORADO", "0::numeric"},
    };
    QList<const Columna *> l;
    agregar(l, kDeclaracion);
    agregar(l, kIncrementablesDeclaracion);
    agregar(l, kPartida);
    agregar(l, saldo);
    return informe(l,
                   QStringLiteral(" from partidas pa join importaciones i on i.ipedimentokey = pa.importacionlink")
                       + QString::fromUtf8(kTotales) + QStringLiteral(" where i.fecha::date between :desde and :hasta"),
                   QStringLiteral("i.fecha, i.numero_ped, pa.partida, pa.partidakey"));
}

// One row for each discharge with waste, so a line with waste in three discharges appears three
// times. The test for more than zero also leaves out null waste. The period applies to the import
// date, although the exit's columns are shown as well.
Informe desperdicios()
{
    static const Columna desperdicio[] = {
        {"DESCARGA DESPERDICIO", "d.desperdicio"},
        {"VALOR ADUANA DESCARGA DESPERDICIO", POR_CANTIDAD("pa.val_aduanal", "d.desperdicio")},
    };
    QList<const Columna *> l;
    agregar(l, kDeclaracion);
    agregar(l, kIncrementablesDeclaracion);
    agregar(l, kPartida);
    agregar(l, desperdicio);
    agregar(l, kSalida);
    return informe(l,
                   QString::fromUtf8(kDesde) + QString::fromUtf8(kTotales)
                       + QStringLiteral(" where d.desperdicio > 0 and i.fecha::date between :desde and :hasta"),
                   QStringLiteral("i.fecha, i.numero_ped, pa.partida, s.fecha, d.descargakey"));
}

// Gives the three reports built by informe() a common description. The formats are listed for all
// three at once and then reduced to the columns of the report in hand.
DescripcionInforme cliente(const QString &titulo, const QString &consulta, const QList<ColumnaInforme> &columnas)
{
    DescripcionInforme d;
    d.titulo = titulo;
    d.periodo = true;
    d.mensajeFechas = QStringLiteral("Indique rango de fechas");
    d.consulta = consulta;
    d.columnas = columnas;
    wexa::DarFormato(d, wexa::FormatoCantidad,
                     {"CANTIDAD IMPORTACION", "CANTIDAD SALIDA", "DESCARGA INCORPORADO", "SALDO IMPORTACION",
                      "DESCARGA DESPERDICIO"});
    wexa::DarFormato(d, wexa::FormatoImporte,
                     {"VALOR EN ADUANA DEL PEDIMENTO", "VALOR COMERCIAL DEL PEDIMENTO", "INCREMENTABLES - OTROS",
                      "INCREMENTABLES - FLETES", "VALOR USD", "VALOR COMERCIAL", "VALOR ADUANA DESCARGA INCORPORADO",
                      "VALOR COMERCIAL DESCARGA INCORPORADO", "VALOR DOLARES DESCARGA INCORPORADO",
                      "TOTAL INCREMENTABLES DESCARGA INCORPORADO", "VALOR ADUANA SALDO", "VALOR COMERCIAL SALDO",
                      "VALOR DOLARES SALDO", "VALOR ADUANA DESCARGA DESPERDICIO"});
    wexa::DarClaves(d, {"PEDIMENTO IMPORTACION", "DOCUMENTO SALIDA"});
    // The three reports share the lists above: each keeps the formats of the fields it has.
    d.formatos.removeIf([&columnas](const QPair<QString, QString> &f) {
        // True when no column bears the format's field name, and the format is then removed. The
        // balances, for example, have no "CANTIDAD SALIDA", so that entry goes while "SALDO
        // IMPORTACION" stays.
        return std::none_of(columnas.begin(), columnas.end(),
                            [&f](const ColumnaInforme &c) { return c.campo.compare(f.first, Qt::CaseInsensitive) == 0; });
    });
    return d;
}

// "CALVERO": the supplier invoices of the declarations of a period. The supplier key is kept,
// hidden, so that each declaration prints the lines of its own supplier only.
const QString kFacturas = QStringLiteral(
    "select x.\"FACTURA\", x.\"FECHAFACTURA\", x.\"PROVEEDOR\", x.\"DIRECCION\", incoterm_cliente(x.\"FACTURA\") as \"INCOTERM\","
    " 'USD'::varchar(3) as \"MONEDA\", x.\"TAXID\", x.\"FECHA\", x.\"CVEPROVEEDOR\""
    " from (select distinct pa.factura as \"FACTURA\", pa.fechafactura as \"FECHAFACTURA\", pr.nombre as \"PROVEEDOR\","
    " direccion_declaracion(pr.callenumero, pr.entidad, pr.pais) as \"DIRECCION\","
    " pr.idfiscal as \"TAXID\", i.fecha as \"FECHA\", pa.proveedor as \"CVEPROVEEDOR\""
    " from partidas pa join importaciones i on i.ipedimentokey = pa.importacionlink"
    " left join proveedores pr on pr.clave = pa.proveedor"
    " where i.fecha::date between :desde and :hasta) x"
    " order by x.\"FECHA\", x.\"FACTURA\", x.\"PROVEEDOR\"");

} // namespace

// Built during static initialisation. The lists that apartadoA() reads are compile-time constants
// or statics of the function, so they are ready whenever it is called. The designated fields must
// keep the order in which the struct declares them.
const wexa::TextosPantalla TfrmInformeA2::Sql{{
    .unidad = QStringLiteral("InformeA2"),
    .clase = QStringLiteral("TfrmInformeA2"),
    .titulo = QStringLiteral("INFORME APARTADO A"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), apartadoA().consulta}},
}};

DescripcionInforme TfrmInformeA2::descripcionInforme()
{
    // apartadoA() runs a second time here for the columns. It takes no input, so they match the
    // query stored in Sql; an edit to the stored text alone would separate the two.
    return cliente(QStringLiteral("INFORME APARTADO A"), Sql[QStringLiteral("qInforme")], apartadoA().columnas);
}

// descripcionInforme() is evaluated before the base class exists, which is possible because it is
// static.
TfrmInformeA2::TfrmInformeA2(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA2"));
}

const wexa::TextosPantalla TfrmInformeA4::Sql{{
    .unidad = QStringLiteral("InformeA4"),
    .clase = QStringLiteral("TfrmInformeA4"),
    .titulo = QStringLiteral("INFORME SALDOS"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), saldos().consulta}},
}};

DescripcionInforme TfrmInformeA4::descripcionInforme()
{
    return cliente(QStringLiteral("INFORME SALDOS"), Sql[QStringLiteral("qInforme")], saldos().columnas);
}

TfrmInformeA4::TfrmInformeA4(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA4"));
}

const wexa::TextosPantalla TfrmInformeA3::Sql{{
    .unidad = QStringLiteral("InformeA3"),
    .clase = QStringLiteral("TfrmInformeA3"),
    .titulo = QStringLiteral("INFORME DESPERDICIOS"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), desperdicios().consulta}},
}};

DescripcionInforme TfrmInformeA3::descripcionInforme()
{
    return cliente(QStringLiteral("INFORME DESPERDICIOS"), Sql[QStringLiteral("qInforme")], desperdicios().columnas);
}

TfrmInformeA3::TfrmInformeA3(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA3"));
}

// ---- the value declarations ----

QString NombresDeclaracion::nombre(const QString &factura, const QString &proveedor)
{
    // The zero character marks where the number ends: without it, invoice "A1" of supplier "2" and
    // invoice "A" of supplier "12" would share a key.
    const QString clave = factura + QChar(0) + proveedor;
    // A pair asked for again gets its first name back, not a numbered one, so rows that repeat an
    // invoice and supplier lead to the same file.
    if (auto it = porFactura_.constFind(clave); it != porFactura_.constEnd())
        return *it;
    // Drops both kinds of slash, control characters and invisible format characters. "../F-10/A"
    // becomes "..F-10A" here, and "F-10A" once the leading dots are removed.
    QString base;
    for (const QChar c : factura.trimmed())
        if (c != QLatin1Char('/') && c != QLatin1Char('\\') && c.category() != QChar::Other_Control
            && c.category() != QChar::Other_Format)
            base += c;
    // No name of its own outside the folder: neither "..", nor a hidden file, nor an empty one.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    base = base.trimmed();
    // A number such as "///" has nothing left by now. The fixed text takes part in the numbering
    // below like any other name.
    if (base.isEmpty())
        base = QStringLiteral("FACTURA SIN NUMERO");
    // A file name holds at most 255 bytes: a longer number is cut, whole characters only, so
    // that the name with its suffix fits; two numbers cut alike are told apart like any others.
    auto ajustado = [&base](const QString &sufijo) {
        // The limit is counted in UTF-8 bytes, where a letter such as ñ takes two. ".pdf" leaves
        // 251 bytes for the number and " (2).pdf" leaves 247, so each attempt starts again from
        // the full base.
        const qsizetype libres = 255 - sufijo.toUtf8().size();
        QString corto = base;
        while (corto.toUtf8().size() > libres) {
            corto.chop(1);
            // chop() removes one UTF-16 unit. If that was the second half of a pair, the first
            // half must go too, or an incomplete character would be left.
            if (!corto.isEmpty() && corto.back().isHighSurrogate())
                corto.chop(1);
        }
        return corto.trimmed() + sufijo;
    };
    QString nombre = ajustado(QStringLiteral(".pdf"));
    // Names are compared in lower case because some file systems treat "A1.pdf" and "a1.pdf" as
    // one file. "F/1" and then "F1" from the same supplier give "F1.pdf" and "F1 (2).pdf".
    for (int n = 2; usados_.contains(nombre.toLower()); ++n)
        nombre = ajustado(QStringLiteral(" (%1).pdf").arg(n));
    usados_.insert(nombre.toLower());
    porFactura_.insert(clave, nombre);
    return nombre;
}

// kFacturas is a QString built at start-up, so its definition must stay above this one in the
// file: the order of definition is the order of construction.
const wexa::TextosPantalla TfrmInformeA5::Sql{{
    .unidad = QStringLiteral("InformeA5"),
    .clase = QStringLiteral("TfrmInformeA5"),
    .titulo = QStringLiteral("Reporte Calvero"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("qInforme"), kFacturas}},
}};

DescripcionInforme TfrmInformeA5::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("qInforme")];
    // FECHA and CVEPROVEEDOR are returned by the query but not listed here. The printing methods
    // read CVEPROVEEDOR from the dataset, so it must stay in the select.
    for (const char *c : {"FACTURA", "FECHAFACTURA", "PROVEEDOR", "DIRECCION", "INCOTERM", "MONEDA", "TAXID"})
        d.columnas << ColumnaInforme{QString::fromLatin1(c), QString::fromLatin1(c)};
    return d;
}

TfrmInformeA5::TfrmInformeA5(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA5"));
    // The two buttons are hidden, not deleted, so pointers to them remain valid.
    cxButton1->hide();
    cxButtonPrint->hide();
    cxButton2 = agregarBoton("cxButton2", QStringLiteral("Imprimir todos"));

    // Below the company's data: the importer's line that every declaration prints.
    auto *razon = new QHBoxLayout;
    auto *etiqueta = new QLabel(QStringLiteral("Razon social:"), Panel1);
    QFont negrita = etiqueta->font();
    negrita.setBold(true);
    etiqueta->setFont(negrita);
    // Whatever this field holds at the moment of printing is passed to the declaration; the
    // initial text is only a start for the user to complete.
    Edit1 = new QLineEdit(QStringLiteral("IMPORTADOR:"), Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(300);
    razon->addWidget(etiqueta);
    razon->addWidget(Edit1, 1);
    razon->addStretch(1);
    panelArriba_->addLayout(razon);

    wexa::GridColumn imprimir;
    imprimir.caption = QStringLiteral("IMPRIMIR");
    imprimir.kind = wexa::GridColumn::Kind::Button;
    imprimir.buttonText = QStringLiteral("IMPRIMIR");
    // The index is kept so that the click handler can tell this button column from any other.
    const int columna = cxGrid1->addColumn(imprimir);

    SaveDialog2 = new QFileDialog(this);
    SaveDialog2->setObjectName(QStringLiteral("SaveDialog2"));
    SaveDialog2->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog2->setOption(QFileDialog::DontUseNativeDialog, true);

    connect(cxGrid1, &wexa::DataGrid::buttonClicked, this, [this, columna](int c, int fila) {
        if (c == columna)
            accion([this, fila] { Imprimir(fila); });
    });
    alPulsar(cxButton2, [this] { exportarFacturasPdf(); });
}

// Moves the dataset to the clicked row and reads the invoice from there, so the grid's rows and
// the dataset's records must be numbered alike. The print form is a local object destroyed on
// return, so nothing may go on using it after Preview().
void TfrmInformeA5::Imprimir(int fila)
{
    qInforme.setRecNo(fila);
    wexa::Tfrmfactura315 f(conexion().name());
    f.abrir(qInforme.field(QStringLiteral("FACTURA")).asString().trimmed(),
            qInforme.field(QStringLiteral("CVEPROVEEDOR")).asString().trimmed(), Edit1->text());
    f.Impresion().Preview();
}

void TfrmInformeA5::exportarFacturasPdf()
{
    // The dialog asks for a file, but only its folder is used; no file of this name is written
    // here.
    SaveDialog2->selectFile(QStringLiteral("guardar.txt"));
    if (SaveDialog2->exec() != QDialog::Accepted || SaveDialog2->selectedFiles().isEmpty())
        return;
    const QDir carpeta = QFileInfo(SaveDialog2->selectedFiles().first()).absoluteDir();
    // Checked before the grid is frozen, so the error leaves nothing to undo.
    if (!qInforme.isActive())
        throw wexa::Error(QStringLiteral("Primero ejecute la consulta que desea exportar."));
    NombresDeclaracion nombres;
    cxGrid1->setUpdatesEnabled(false);
    qInforme.disableControls();
    // The destructor switches the controls and the repainting back on however the method ends,
    // even when an export throws halfway.
    struct Restaurar {
        TfrmInformeA5 *f;
        ~Restaurar()
        {
            f->qInforme.enableControls();
            f->cxGrid1->setUpdatesEnabled(true);
        }
    } restaurar{this};
    for (qInforme.first(); !qInforme.eof(); qInforme.next()) {
        const QString factura = qInforme.field(QStringLiteral("FACTURA")).asString().trimmed();
        const QString proveedor = qInforme.field(QStringLiteral("CVEPROVEEDOR")).asString().trimmed();
        // A new form for each row, so nothing of the previous invoice carries over.
        wexa::Tfrmfactura315 f(conexion().name());
        f.abrir(factura, proveedor, Edit1->text());
        f.Impresion().Prepare();
        // nombres lives for one run, so the numbering of repeated names starts afresh with each
        // export.
        f.Impresion().ExportToPDF(carpeta.filePath(nombres.nombre(factura, proveedor)));
    }
    // Reached only when no row threw; with an empty result the loop is skipped and the message
    // still appears.
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}
