/*
 * Edits, for one material, its dated dismantling periods and the materials listed under each of
 * them. Three datasets form a chain: qMaster reads the material by MKEY, qPeriodos follows its
 * current row and qListado follows the current period. The constructor sets up the queries and
 * their events, then builds the navigators and grids on the same data sources; the rows load on
 * the first show. The events keep the chain consistent: they fill in the linking keys of new rows,
 * refuse incomplete ones and hold back new list rows while a period is being edited.
 */
#include "catalogs/desensamble.h"

#include "app/data/error.h"
#include "app/forms/consultas.h"
#include "app/forms/eventos.h"
#include "app/forms/forma.h"
#include "app/forms/formacatalogo.h"

#include <QDate>

using namespace wexa::catalogos;

// The parameters are named after columns of the dataset above: :materialkey in qPeriodos comes
// from qMaster, :desensamblekey in qListado from qPeriodos. The count is computed for each period,
// so one with two list rows shows 2 under MATERIALES.
const wexa::TextosPantalla TFrmDesemsambleestructuras::Sql{Declaracion(
    "Desemsambleestructuras", "TFrmDesemsambleestructuras", "Estructuras desensamble", "", __FILE__,
    {Texto("qMaster", "select * from material where materialkey = :mkey"),
     Texto("qPeriodos", "select e.*, (select count(m.clave) from materialdesensamble m"
                        "              where m.desensamblelink = e.desensamblekey)::integer as materiales"
                        "  from estdesensamble e where e.materialkey = :materialkey order by e.vigencia"),
     Texto("qListado", "select * from materialdesensamble where desensamblelink = :desensamblekey order by clave"),
     Texto("qBorraListado", "delete from materialdesensamble where desensamblelink = :desensamblekey")})};

TFrmDesemsambleestructuras::TFrmDesemsambleestructuras(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qMaster(&conexion()), qPeriodos(&conexion()), qListado(&conexion())
{
    setObjectName(QStringLiteral("FrmDesemsambleestructuras"));
    setWindowTitle(QStringLiteral("Estructuras desensamble"));
    resize(560, 560);

    qMaster.setSql(Sql["qMaster"]);
    qMaster.setReadOnly(true);
    dsMaster.setDataset(&qMaster);
    prepararPeriodos();
    prepararListado();

    using namespace wexa::formas;
    const QString vacio = QStringLiteral("Sin registros para mostrar");
    // The guardar addresses receive the created controls, so the four member pointers stay null
    // until this call has run.
    Forma(*this).construir(contenido(), Pila{.piezas = {
        Etiqueta{.texto = "Periodos: "},
        Navegador{.nombre = "NavPeriodos", .guardar = &NavPeriodos, .fuente = &dsPeriodos, .alinear = Qt::AlignLeft},
        Rejilla{.nombre = "GridPeriodos", .guardar = &GridPeriodos, .fuente = &dsPeriodos,
                .columnas = {{.field = QStringLiteral("vigencia"), .caption = QStringLiteral("VIGENCIA"), .width = 160,
                              .displayFormat = QStringLiteral("dd/MM/yyyy")},
                             {.field = QStringLiteral("materiales"), .caption = QStringLiteral("MATERIALES"),
                              .readOnly = true}},
                .vacio = vacio, .estirar = 1},
        Etiqueta{.texto = "Listado de materiales"},
        Navegador{.nombre = "NavListado", .guardar = &NavListado, .fuente = &dsListado, .alinear = Qt::AlignLeft},
        Rejilla{.nombre = "GridListado", .guardar = &GridListado, .fuente = &dsListado,
                .columnas = {{.field = QStringLiteral("clave"), .caption = QStringLiteral("CLAVE"), .width = 260},
                             {.field = QStringLiteral("cantidad"), .caption = QStringLiteral("CANTIDAD")}},
                .vacio = vacio, .estirar = 2}}});
}

// The periods of the material: a new one starts today; one without a date is refused, and one
// deleted takes its list with it.
void TFrmDesemsambleestructuras::prepararPeriodos()
{
    qPeriodos.setSql(Sql["qPeriodos"]);
    qPeriodos.setUpdateTable(QStringLiteral("estdesensamble"), QStringLiteral("desensamblekey"));
    qPeriodos.setMasterSource(&dsMaster);
    dsPeriodos.setDataset(&qPeriodos);
    // The select filters on materialkey, so a period without it would not come back on the next
    // read.
    alEvento(qPeriodos.onNewRecord, [this](wexa::Dataset &ds) {
        ds.field(QStringLiteral("vigencia")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        ds.field(QStringLiteral("materialkey")).setValue(qMaster.field(QStringLiteral("materialkey")).value());
    });
    alEvento(qPeriodos.beforePost, [](wexa::Dataset &ds) {
        if (ds.field(QStringLiteral("vigencia")).isNull())
            throw wexa::Error(QStringLiteral("La fecha es invalida"));
    });
    // A period goes with its list, in the delete's own transaction.
    alEvento(qPeriodos.beforeApply, [](wexa::Dataset &ds, wexa::UpdateKind tipo) {
        // The statement takes :desensamblekey from the period being deleted; its list rows would
        // otherwise still point to it.
        if (tipo == wexa::UpdateKind::Delete)
            EjecutarConRegistro(ds, Sql["qBorraListado"]);
    });
}

// The list of the current period: rows wait for the period's dates to be saved, and each needs a
// material's code and a quantity.
void TFrmDesemsambleestructuras::prepararListado()
{
    qListado.setSql(Sql["qListado"]);
    qListado.setUpdateTable(QStringLiteral("materialdesensamble"), QStringLiteral("mdkey"));
    qListado.setMasterSource(&dsPeriodos);
    dsListado.setDataset(&qListado);
    alEvento(qListado.beforeInsert, [this](wexa::Dataset &) {
        // A new list row copies its keys from the current period, so that period has to be saved
        // first.
        if (qPeriodos.isEditing())
            throw wexa::Error(QStringLiteral("Primero guarde los cambios de las fechas"));
    });
    alEvento(qListado.onNewRecord, [this](wexa::Dataset &ds) {
        // This is the dismantled material, copied from the period; the listed one is identified by
        // clave.
        ds.field(QStringLiteral("materialkey")).setValue(qPeriodos.field(QStringLiteral("materialkey")).value());
        ds.field(QStringLiteral("desensamblelink")).setValue(qPeriodos.field(QStringLiteral("desensamblekey")).value());
        // Zero is only a starting value: the Cero rule in beforePost refuses it until a quantity
        // is entered.
        ds.field(QStringLiteral("cantidad")).setValue(0);
    });
    alEvento(qListado.beforePost, [](wexa::Dataset &ds) {
        const QString errores = Revisar(ds, {.encabezado = QStringLiteral("Errores en los campos: "),
                                             .reglas = {{Vacio(QStringLiteral("clave")), QStringLiteral(" , Clave de Material ")},
                                                        {Cero(QStringLiteral("cantidad")), QStringLiteral(" , cantidad ")}}});
        if (!errores.isEmpty())
            throw wexa::Error(errores);
    });
}

void TFrmDesemsambleestructuras::abrir()
{
    accion([this] {
        // Closing first makes the query run again with the current MKEY. Each detail opens after
        // its master because it takes its parameter from the master's current row.
        qMaster.close();
        qMaster.setParam(QStringLiteral("mkey"), MKEY);
        qMaster.open();
        qPeriodos.open();
        qListado.open();
        // Set last, so that a failed opening leaves it false and the next show tries again.
        abierto_ = true;
    });
}

void TFrmDesemsambleestructuras::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    if (!abierto_)
        abrir();
}
