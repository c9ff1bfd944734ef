/*
 * Lists the declarations held in i_pedimento for a period and brings new ones in from two other
 * schemas. The report itself is run by the base screen from the description built here; this class
 * adds a row with a start date and two import buttons. An import reads the name of its source
 * schema from settings and passes it to a stored procedure. The imports do not rerun the report.
 */
#include "authority/importara24.h"

#include "app/data/connection.h"
#include "app/data/pgexec.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/dbcontrols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using wexa::ColumnasInforme;
using wexa::DescripcionInforme;

// Casting fecha to a date makes the last day count whole: a row stamped 18:00 on the day of :hasta
// is included. Item numbers are text, so they are ordered as integers, "9" before "10". The
// pattern admits one to nine digits, and 999999999 still fits an integer, so the cast cannot
// overflow. Other values give null, which PostgreSQL puts last, and i_pedimentokey settles the
// ties.
const wexa::TextosPantalla TfrmInformeA24DACArchivosImportar::Sql{{
    .unidad = QStringLiteral("InformeA24DACArchivosImportar"),
    .clase = QStringLiteral("TfrmInformeA24DACArchivosImportar"),
    .titulo = QStringLiteral("PEDIMENTOS LISTOS PARA USO EN A24"),
    .base = QStringLiteral("InformeA24DAC"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("QInforme"),
         QStringLiteral("select documento, partida, aduana, patente, fecha, tc, iva, dta, prev, igie, tipo_operacion,"
                        " tipo_pedimento, fletes, seguros, otros, embalajes, clave_pedimento, fraccion, descripcion,"
                        " cantidad, unidad, cantidad_t, unidad_t, pais_cv, pais_od, valor_dolares, valor_comercial,"
                        " valor_aduana, valor_me, pigie, pfpigie, piva, pfpiva, pcc, pfpcc from i_pedimento"
                        " where fecha::date between :desde and :hasta"
                        " order by fecha, documento collate \"C\","
                        " case when btrim(partida) collate \"C\" ~ '^[0-9]{1,9}$' then btrim(partida)::integer end, i_pedimentokey")},
        {QStringLiteral("qSetting"), QStringLiteral("select value from settings where settings = :nombre")},
        // The schema is passed as a value; the procedures quote it as an identifier.
        {QStringLiteral("ArchivosM"), QStringLiteral("call dbo.importa_archivos_m(:esquema, :desde)")},
        {QStringLiteral("DataStage"), QStringLiteral("call dbo.importa_datastage(:esquema)")},
    }}};

// Called while the base is being constructed, so it must use only static data such as Sql and no
// widget or other member of the screen.
DescripcionInforme TfrmInformeA24DACArchivosImportar::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("PEDIMENTOS LISTOS PARA USO EN A24");
    d.periodo = true;
    d.consulta = Sql[QStringLiteral("QInforme")];
    // Thousands separators and four fixed decimals: 1234.5 shows as 1,234.5000.
    const char *const N = "#,##0.0000";
    // The first name of each entry must be a column of QInforme's select list; the second is its
    // heading and the third, where given, its format.
    d.columnas = ColumnasInforme(
        {{"documento", "DOCUMENTO"}, {"partida", "PARTIDA"}, {"aduana", "ADUANA"}, {"patente", "PATENTE"},
         {"fecha", "FECHA", "dd/mm/yyyy"}, {"tc", "TC", N}, {"iva", "IVA", N}, {"dta", "DTA", N}, {"prev", "PREV"},
         {"igie", "IGIE", N}, {"tipo_operacion", "TIPO DE OPERACION"}, {"tipo_pedimento", "TIPO DE PEDIMENTO"},
         {"fletes", "FLETES", N}, {"seguros", "SEGUROS", N}, {"otros", "OTROS", N}, {"embalajes", "EMBALAJES", N},
         {"clave_pedimento", "CLAVE DE PEDIMENTO"}, {"fraccion", "FRACCION"}, {"descripcion", "DESCRIPCION"},
         {"cantidad", "CANTIDAD", N}, {"unidad", "UNIDAD"}, {"cantidad_t", "CANTIDAD TARIFA", N},
         {"unidad_t", "UNIDAD TARIFA"}, {"pais_cv", "PAIS CV"}, {"pais_od", "PAIS OD"},
         {"valor_dolares", "VALOR DOLARES", N}, {"valor_comercial", "VALOR COMERCIAL", N},
         {"valor_aduana", "VALOR ADUANA", N}, {"valor_me", "VALOR ME", N}, {"pigie", "PARTIDA IGIE", N},
         {"pfpigie", "PARTIDA FP IGIE"}, {"piva", "PARTIDA IVA", N}, {"pfpiva", "PARTIDA FP IVA"},
         {"pcc", "PARTIDA CC", N}, {"pfpcc", "PARTIDA FP CC"}});
    return d;
}

TfrmInformeA24DACArchivosImportar::TfrmInformeA24DACArchivosImportar(const wexa::EntornoPantalla &entorno,
                                                                     QWidget *owner)
    : TfrmInformeA24DAC(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmInformeA24DACArchivosImportar"));
    // The grid is for looking only; the rows are brought in by the procedures.
    cxGrid1->setReadOnly(true);
    auto *fila = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("Importar documentos desde:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // This date is separate from the report's period: it limits what is brought from the M files
    // and does not filter the grid.
    FechaInicio = new wexa::DBDateEdit(Panel1);
    FechaInicio->setObjectName(QStringLiteral("FechaInicio"));
    FechaInicio->setFixedWidth(110);
    btnArchivosM = new QPushButton(QStringLiteral("Traer pedimentos de archivos M"), Panel1);
    btnArchivosM->setObjectName(QStringLiteral("btnArchivosM"));
    btnDataStage = new QPushButton(QStringLiteral("Traer pedimentos de Data Stage"), Panel1);
    btnDataStage->setObjectName(QStringLiteral("btnDataStage"));
    fila->addWidget(Label2);
    fila->addWidget(FechaInicio);
    fila->addWidget(btnArchivosM);
    fila->addWidget(btnDataStage);
    fila->addStretch(1);
    // The new row joins the panel the base has already built, so this needs the base constructor
    // to have finished.
    panelArriba_->addLayout(fila);
    alPulsar(btnArchivosM, [this] { TraerArchivosM(); });
    alPulsar(btnDataStage, [this] { TraerDataStage(); });
}

void TfrmInformeA24DACArchivosImportar::showEvent(QShowEvent *event)
{
    TfrmInformeA24DAC::showEvent(event);
    // The base's filter box is narrower than a date edit: the period's dates show whole.
    AdvToolPanel2->setFixedWidth(200);
}

namespace {

// Reads one setting, with its name passed as a bound value. Both callers take a null result to
// mean that the source is not configured.
QVariant ajuste(wexa::Connection &c, const QString &sql, const QString &nombre)
{
    return wexa::execNamed(c.db(), sql, {{QStringLiteral("nombre"), nombre}}).scalar();
}

} // namespace

void TfrmInformeA24DACArchivosImportar::TraerArchivosM()
{
    // Checked before any query, because the procedure needs a start date for :desde.
    if (FechaInicio->isNull()) {
        MostrarMensaje(QStringLiteral("Indique la fecha de inicio"));
        return;
    }
    const QVariant esquema = ajuste(conexion(), Sql[QStringLiteral("qSetting")], QStringLiteral("M_DATABASE"));
    // Tested before the conversion below, since toString turns a null into an empty text, which
    // would then go to the procedure as the schema's name.
    if (esquema.isNull()) {
        MostrarMensaje(QStringLiteral("no existe conexion con la base de datos M"));
        return;
    }
    // The keys must match the placeholders :esquema and :desde of the ArchivosM statement.
    wexa::execNamed(conexion().db(), Sql[QStringLiteral("ArchivosM")],
                    {{QStringLiteral("esquema"), esquema.toString()}, {QStringLiteral("desde"), FechaInicio->date()}});
    // Only announces the end of the import; the grid keeps its rows until the report is run again.
    MostrarMensaje(QStringLiteral("carga completa"));
}

void TfrmInformeA24DACArchivosImportar::TraerDataStage()
{
    const QVariant esquema = ajuste(conexion(), Sql[QStringLiteral("qSetting")], QStringLiteral("M_DATASTAGE"));
    // Without a configured schema the method ends with no message, unlike TraerArchivosM.
    if (esquema.isNull())
        return;
    // This procedure takes the schema alone, so the date in FechaInicio has no effect here and may
    // be empty.
    wexa::execNamed(conexion().db(), Sql[QStringLiteral("DataStage")], {{QStringLiteral("esquema"), esquema.toString()}});
    MostrarMensaje(QStringLiteral("carga completa"));
}
