/*
 * Builds the review screen: a page control with seven tabs and the SQL texts they run. Sql holds
 * the queries by name; the tabs take the screen as their first argument and work through it, so
 * the wording of a query stays here while its handling stays with the tab. The constructor creates
 * the tabs, adds them in display order and links the file tab to the browser tab, so that a load
 * refreshes the list of periods. Reading from the database waits until the screen is first shown,
 * when showEvent opens that list and selects the first tab.
 */
#include "authority/revisionpantalla.h"

#include "authority/pestanasa31.h"
#include "authority/revisiona31.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The VAT columns of an entry and its permitted months, shared by the entries report and the
// expiry report.
const char *const kColumnasEntrada =
    " v.descarga, v.tipooperacion, v.pedimentoarmado, v.fecha, v.fracccion, v.valocomercial, v.valor_a24,"
    " v.clavepedimento, v.ivafp21, v.ivafp22, v.saldo, v.saldo_iva_fp21, v.saldo_iva_fp22,"
    " v.valor_descarga_iva_fp21, v.valor_descarga_iva_fp22, v.pedimentooriginal, v.fechaoriginal, v.esaf,"
    " v.diferencia, v.partida";

// Joins up to three pieces at run time. It is needed because kColumnasEntrada is a pointer and not
// a literal, so the compiler cannot merge it with the texts beside it. Nothing is put between the
// pieces: the column list starts with a blank and ends without a comma, so the text before it has
// to end in a comma, and the one after it has to start with a comma or a blank.
QString Texto(const char *a, const char *b = "", const char *c = "")
{
    return QString::fromUtf8(a) + QString::fromUtf8(b) + QString::fromUtf8(c);
}

} // namespace

// The period, year and document key variants of a query return the same columns, so one grid can
// be read again with another of them; change their column lists together. The due date adds the
// permitted months to the entry's date, and PostgreSQL keeps it inside the month: 2024-01-31 plus
// one month is 2024-02-29. Without a row of permitted months the lookup gives 0, and the entry
// falls due on its own date. qVencimientos sorts by column position, so the due date must stay its
// first column.
const wexa::TextosPantalla TFrmRevisionA31::Sql{{
    .unidad = QStringLiteral("RevisionA31"),
    .clase = QStringLiteral("TFrmRevisionA31"),
    .titulo = QStringLiteral("Revision A31"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qEntradas"),
         Texto("select v.ena24_1, v.operacion,", kColumnasEntrada,
               ", t.meses, (v.fecha + make_interval(months => t.meses))::date as fechavencimiento"
               " from v_a31_entradas v cross join lateral (select coalesce((select m.meses from temporalidades_a31 m"
               " where m.clavepedimento = v.clavepedimento order by m.ta31key limit 1), 0) as meses) t"
               " where v.fecha between :desde and :hasta order by v.fecha, v.pedimentoarmado, v.entradaskey")},
        {QStringLiteral("qTotales"),
         QStringLiteral("select coalesce(sum(valocomercial), 0) as totalcomercial, coalesce(sum(saldo), 0) as totalsaldo,"
                        " coalesce(sum(ivafp21), 0) as totaliva, coalesce(sum(saldo_iva_fp21), 0) as totalsaldoiva"
                        " from v_a31_entradas where fecha between :desde and :hasta")},
        {QStringLiteral("qFraccion"),
         QStringLiteral("select descarga, fracccion, sum(valocomercial) as valor_comercial, sum(saldo) as saldo,"
                        " sum(ivafp21) as iva_fp21, sum(saldo_iva_fp21) as saldo_iva_fp21,"
                        " sum(ivafp22) as iva_fp22, sum(saldo_iva_fp22) as saldo_iva_fp22"
                        " from v_a31_entradas where fecha between :desde and :hasta"
                        " group by descarga, fracccion order by descarga, fracccion")},
        {QStringLiteral("qTipo"),
         QStringLiteral("select tipooperacion, sum(valocomercial) as valor_comercial, sum(saldo) as saldo,"
                        " sum(ivafp21) as iva_fp21, sum(saldo_iva_fp21) as saldo_iva_fp21,"
                        " sum(ivafp22) as iva_fp22, sum(saldo_iva_fp22) as saldo_iva_fp22"
                        " from v_a31_entradas where fecha between :desde and :hasta"
                        " group by tipooperacion order by tipooperacion")},
        {QStringLiteral("qPeriodos"),
         QStringLiteral("select distinct p.ejercicio, pe.descripcion, p.periodo from a31_pedimentoss p"
                        " left join periodo pe on pe.clave = p.periodo order by p.ejercicio, p.periodo")},
        {QStringLiteral("qPedimentos"),
         QStringLiteral("select tipo, clavepedimento, ejercicio, periodo, aduan, patente, pedimento, archivo"
                        " from a31_pedimentoss where ejercicio = :ejercicio and periodo = :periodo"
                        " order by a31_pedimentokey")},
        {QStringLiteral("qFracciones"),
         QStringLiteral("select tipo, clavepedimento, ejercicio, periodo, fraccion, valor, af, archivo"
                        " from a31_descargasf where ejercicio = :ejercicio and periodo = :periodo"
                        " order by a31_fraccionkey")},
        {QStringLiteral("qFaltantes"),
         QStringLiteral("select c.pedimentoarmado, c.fecha, c.clave_pedimento, c.pedimento_original, c.en_a24, c.en_a31,"
                        " c.archivo from compulsavucema24a31 c cross join fechasperiodo(:ejercicio, :periodo) f"
                        " where c.fecha between f.desde and f.hasta order by c.fecha, c.pedimentoarmado")},
        {QStringLiteral("qClaves"),
         QStringLiteral("select distinct p.clavepedimento as cp from a31_pedimentoss p"
                        " where p.ejercicio = :ejercicio and p.periodo = :periodo order by 1")},
        {QStringLiteral("qPedimentosAnio"),
         QStringLiteral("select tipo, clavepedimento, ejercicio, periodo, aduan, patente, pedimento, archivo"
                        " from a31_pedimentoss where ejercicio = :ejercicio order by periodo, a31_pedimentokey")},
        {QStringLiteral("qFraccionesAnio"),
         QStringLiteral("select tipo, clavepedimento, ejercicio, periodo, fraccion, valor, af, archivo"
                        " from a31_descargasf where ejercicio = :ejercicio order by a31_fraccionkey")},
        {QStringLiteral("qFaltantesAnio"),
         QStringLiteral("select c.pedimentoarmado, c.fecha, c.clave_pedimento, c.pedimento_original, c.en_a24, c.en_a31,"
                        " c.archivo from compulsavucema24a31 c where to_char(c.fecha, 'YYYY') = :ejercicio"
                        " order by c.fecha, c.pedimentoarmado")},
        {QStringLiteral("qPedimentosClave"),
         QStringLiteral("select tipo, clavepedimento, ejercicio, periodo, aduan, patente, pedimento, archivo"
                        " from a31_pedimentoss where ejercicio = :ejercicio and periodo = :periodo"
                        " and clavepedimento = :clave order by a31_pedimentokey")},
        {QStringLiteral("qFraccionesClave"),
         QStringLiteral("select tipo, clavepedimento, ejercicio, periodo, fraccion, valor, af, archivo"
                        " from a31_descargasf where ejercicio = :ejercicio and periodo = :periodo"
                        " and clavepedimento = :clave order by a31_fraccionkey")},
        {QStringLiteral("qFaltantesClave"),
         QStringLiteral("select c.pedimentoarmado, c.fecha, c.clave_pedimento, c.pedimento_original, c.en_a24, c.en_a31,"
                        " c.archivo from compulsavucema24a31 c cross join fechasperiodo(:ejercicio, :periodo) f"
                        " where c.fecha between f.desde and f.hasta and c.clave_pedimento = :clave"
                        " order by c.fecha, c.pedimentoarmado")},
        {QStringLiteral("qHistoria"),
         QStringLiteral("select h.origen, h.pedimentoarmado,"
                        " (select e.clavepedimento from a31_entradas e where e.pedimentoarmado = h.pedimentoarmado"
                        " order by e.entradaskey limit 1) as clave_pedimento,"
                        " h.fecha, h.fracccion, h.valocomercial, h.valord, h.valorsaldo, h.periodo, h.ejercicio,"
                        " h.clavepedimento from a31_historiadescargas h order by h.a31hdkey")},
        {QStringLiteral("qAnalisis"),
         QStringLiteral("select t.fraccion, t.valorcomercial, t.descargo, round(t.falto, 2) as falto, d.periodo, d.ejercicio"
                        " from a31_trazo t left join a31_descargasf d on d.a31_fraccionkey = t.a31_fraccionkey"
                        " order by t.a31_trazokey")},
        {QStringLiteral("COMPARATIVADESCARGA31"), QStringLiteral("call comparativadescarga31()")},
        {QStringLiteral("qDiferencias"),
         QStringLiteral("select fracciona31, valora31, periodoa31, ejercicioa31, fracciona24, valora24, periodoa24,"
                        " ejercicioa24, diferencias from diferenciasa31"
                        " order by ejercicioa31, ejercicioa24, periodoa31, periodoa24, fracciona31, fracciona24")},
        {QStringLiteral("COMPARATIVADESCARGA31_DETALLE"),
         QStringLiteral("call comparativadescarga31_detalle(:periodo, :anio)")},
        {QStringLiteral("qDetalle"),
         QStringLiteral("select fracciona31, valora31, periodoa31, ejercicioa31, clavepedimentoa31, fracciona24, valora24,"
                        " periodoa24, ejercicioa24, clavepedimentoa24, diferencias from diferenciasa31_detalle"
                        " order by ejercicioa31, ejercicioa24, periodoa31, periodoa24, fracciona31, fracciona24")},
        {QStringLiteral("qVencimientos"),
         Texto("select (v.fecha + make_interval(months => t.meses))::date as fechavencimiento,"
               " (v.fecha + make_interval(months => t.meses))::date - current_date as dias_restantes, t.meses,",
               kColumnasEntrada,
               " from v_a31_entradas v cross join lateral (select coalesce((select m.meses from temporalidades_a31 m"
               " where m.pedimentoarmado = v.pedimentoarmado order by m.ta31key limit 1), 0) as meses) t"
               " where v.descarga = 'SI' and v.saldo > 0.1 order by 1, v.pedimentoarmado, v.entradaskey")},
    },
    .modulos = {QStringLiteral("CargasRevisionA31")}}};

// Creates widgets and connects them, and runs no query itself. The steps depend on each other: the
// page control must exist before the tabs, which take it as parent, and the tabs must exist before
// they are added and linked.
TFrmRevisionA31::TFrmRevisionA31(const wexa::EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("FrmRevisionA31"));
    setWindowTitle(QStringLiteral("Revision A31"));
    // Giving the layout its widget in the constructor installs it there, so no setLayout call is
    // needed.
    auto *marco = new QVBoxLayout(contenido());
    marco->setContentsMargins(4, 4, 4, 4);
    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // Seven tabs whose captions stay whole beside the side bar at 1366 pixels.
    cxPageControl1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
    // The font is copied, changed and set back, because the tab bar hands out a read-only
    // reference to its own. Scaling by 0.9 follows the user's font size: 9 points become 8.1.
    QFont letra = cxPageControl1->tabBar()->font();
    letra.setPointSizeF(letra.pointSizeF() * 0.9);
    cxPageControl1->tabBar()->setFont(letra);
    using namespace wexa::a31;
    // The first argument ties the tab to this screen, the second makes the page control its Qt
    // parent, which deletes it in the end. Being a child does not make it a page yet; addTab does
    // that.
    entradas = new PestanaEntradas(this, cxPageControl1);
    inventario = new PestanaInventario(this, cxPageControl1);
    archivos = new PestanaArchivos(this, cxPageControl1);
    navegador = new PestanaNavegador(this, cxPageControl1);
    saldos = new PestanaSaldos(this, cxPageControl1);
    comparativa = new PestanaComparativa(this, cxPageControl1);
    vencimientos = new PestanaVencimientos(this, cxPageControl1);
    // The order of these calls, not that of the creation above, decides the position of the tabs.
    // The entries tab has to stay first, because showEvent selects index 0 as the opening page.
    // The captions are given here, so a tab does not know its own.
    cxPageControl1->addTab(entradas, QStringLiteral("Entradas Anexo 31"));
    cxPageControl1->addTab(inventario, QStringLiteral("Carga de Inventario Inicial"));
    cxPageControl1->addTab(archivos, QStringLiteral("Archivos de descargas Entregadas al SAT"));
    cxPageControl1->addTab(navegador, QStringLiteral("Descargas Anexo31"));
    cxPageControl1->addTab(saldos, QStringLiteral("Descargas y saldos"));
    cxPageControl1->addTab(comparativa, QStringLiteral("Comparativa descargos"));
    cxPageControl1->addTab(vencimientos, QStringLiteral("Vencimientos"));
    marco->addWidget(cxPageControl1, 1);
    // The file tab knows nothing of the browser tab; this callback is the link between them,
    // called after a load so that a new period appears in the list. navegador is looked up when
    // the callback runs, through the captured screen. Until this line the function is empty, and
    // calling an empty std::function throws.
    archivos->alCargar = [this] { navegador->AbrirPeriodos(); };
}

void TFrmRevisionA31::showEvent(QShowEvent *event)
{
    // The base class handles the event first, so its own work for showing the screen is done
    // before the list is read.
    Pantalla::showEvent(event);
    // Qt sends a show event each time the screen becomes visible again, for instance after being
    // hidden, but the opening steps must run once. The mark is a dynamic property: before it is
    // set, property() returns an invalid value, which converts to false.
    if (!property("mostrada").toBool()) {
        // Set before the read, so a first read that fails is not repeated by the next show event,
        // nor started twice if another arrives while it runs.
        setProperty("mostrada", true);
        accion([this] { navegador->AbrirPeriodos(); });
        // Done on the first show alone, so a user who comes back to the screen finds the tab they
        // left.
        cxPageControl1->setCurrentIndex(0);
    }
}
