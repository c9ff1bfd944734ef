#include "reports/consultasdescarga.h"

#include "app/widgets/dbcontrols.h"
#include "app/widgets/messages.h"

#include <QTabWidget>

using wexa::DescripcionInforme;
using wexa::FechasVacias;

const wexa::TextosPantalla TfrmConsultasAlmacenDesperdicio::Sql{{
    .unidad = QStringLiteral("ConsultasAlmacenDesperdicio"),
    .clase = QStringLiteral("TfrmConsultasAlmacenDesperdicio"),
    .titulo = QStringLiteral("Informe almacen de desperdicio"),
    .base = QStringLiteral("ConsultasG"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {{QStringLiteral("DS"),
                QStringLiteral(
                    "select distinct i.numero_ped as \"Importacion\", i.fecha as \"Fecha\","
                    " i.cve_pedimento as \"Cve_pedimento\", p.clave as \"CodigoMateriaPrima\","
                    " p.descripcion as \"Descripcion\", d.desperdicio as \"Desperdicio\", p.unidad as \"Unidad\","
                    " s.documento as \"DocumentoSalida\", s.fecha as \"FechaGeneracionDesperdicio\","
                    " s.cve_pedimento as \"ClaveDocumentoSalida\", d.descargakey as \"codigoInterno\""
                    " from descarga d"
                    " join importaciones i on i.ipedimentokey = d.entradalink"
                    " join partidas p on p.partidakey = d.pentradalink"
                    " join salidas s on s.salidakey = d.salidalink"
                    " where d.desperdicio > 0 and s.fecha::date between :desde and :hasta"
                    " order by i.fecha, i.numero_ped, d.descargakey")}},
}};

DescripcionInforme TfrmConsultasAlmacenDesperdicio::descripcionInforme()
{
    DescripcionInforme d;
    d.titulo = QStringLiteral("Informe almacen de desperdicio");
    d.periodo = true;
    d.fechasVacias = FechasVacias::Ejecutar;
    d.consulta = Sql[QStringLiteral("DS")];
    d.columnas = {{QStringLiteral("Importacion"), QStringLiteral("Importacion")},
                  {QStringLiteral("Fecha"), QStringLiteral("Fecha")},
                  {QStringLiteral("Cve_pedimento"), QStringLiteral("Cve_pedimento")},
                  {QStringLiteral("CodigoMateriaPrima"), QStringLiteral("CodigoMateriaPrima")},
                  {QStringLiteral("Descripcion"), QStringLiteral("Descripcion")},
                  {QStringLiteral("Desperdicio"), QStringLiteral("Desperdicio"), QStringLiteral("#,##0.0000"),
                   wexa::GridColumn::Footer::Sum},
                  {QStringLiteral("Unidad"), QStringLiteral("Unidad")},
                  {QStringLiteral("DocumentoSalida"), QStringLiteral("DocumentoSalida")},
                  {QStringLiteral("FechaGeneracionDesperdicio"), QStringLiteral("FechaGeneracionDesperdicio")},
                  {QStringLiteral("ClaveDocumentoSalida"), QStringLiteral("ClaveDocumentoSalida")},
                  {QStringLiteral("codigoInterno"), QStringLiteral("codigoInterno")}};
    return d;
}

TfrmConsultasAlmacenDesperdicio::TfrmConsultasAlmacenDesperdicio(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmConsultasG(entorno, descripcionInforme(), owner)
{
    setObjectName(QStringLiteral("frmConsultasAlmacenDesperdicio"));
    PageControl1->setTabText(0, QStringLiteral("Fecha de generacion del desperdicio"));
    setAntesDeEjecutar([this] { completarFechas(); });
}

void TfrmConsultasAlmacenDesperdicio::completarFechas()
{
    if (hasta->isNull())
        hasta->setDate(QDate::currentDate());
    if (desde->isNull()) {
        wexa::showErrorMessage(QStringLiteral("Falta la fecha de inicio"));
        desde->setDate(QDate::currentDate());
    }
}
