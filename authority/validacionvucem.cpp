#include "authority/validacionvucem.h"
#include "authority/paginas.h"

#include "app/data/connection.h"
#include "app/data/empresa.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/export/exportargrid.h"
#include "app/jobs/trabajo.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/widgets/dbnavigator.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

const wexa::TextosPantalla TFrmValidacionVucem::Sql{{
    .unidad = QStringLiteral("InformeValidacionVucem"),
    .clase = QStringLiteral("TFrmValidacionVucem"),
    .titulo = QStringLiteral("VALIDACION VUCEM"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qDatosGenerales"), wexa::companyRowSql(QStringLiteral("basevucem"))},
        // Each error with the key and payment date of its declaration's first line.
        {QStringLiteral("qErrores"),
         QStringLiteral("select v.validacionvukey, v.pedimento, o.feccpagoreal as fecha, o.cvedocto as \"CLAVE PEDIMENTO\","
                        " v.sec, v.error"
                        " from validacionvu v"
                        " left join lateral (select x.cvedocto, x.feccpagoreal from v_operaciones x"
                        " where x.pedimento = v.pedimento order by x.feccpagoreal limit 1) o on true"
                        " order by v.validacionvukey")},
        {QStringLiteral("Validar"), QStringLiteral("call dbo.validacionesvu(:desde, :hasta, '')")},
        {QStringLiteral("qEstatus"),
         QStringLiteral("select distinct x.pedimento, x.validadovu, x.fecha, x.clave"
                        " from (select btrim(i.numero_ped) as pedimento, i.validadovu, i.fecha, btrim(i.cve_pedimento) as clave"
                        " from importaciones i where i.fecha between :desde and :hasta"
                        " union all"
                        " select btrim(s.documento), s.validadovu, s.fecha, btrim(s.cve_pedimento)"
                        " from salidas s where s.fecha between :desde and :hasta) x"
                        " order by x.fecha, x.pedimento")},
        {QStringLiteral("qClaves"), QStringLiteral("select catclavesey, clave from clavearevisar order by catclavesey")},
        {QStringLiteral("qClaves.insert"),
         QStringLiteral("insert into clavearevisar (clave) values (:clave) returning catclavesey")},
        {QStringLiteral("qClaves.modify"),
         QStringLiteral("update clavearevisar set clave = :clave where catclavesey = :old_catclavesey")},
        {QStringLiteral("qClaves.delete"), QStringLiteral("delete from clavearevisar where catclavesey = :old_catclavesey")},
        wexa::TextoSql::dinamico(QStringLiteral("VUCEM"),
                                 QStringLiteral("la validación lee el esquema VUCEM de la empresa, citado como identificador"),
                                 {QStringLiteral("vucem.v_encabezado"), QStringLiteral("vucem.v_partidas"),
                                  QStringLiteral("vucem.encabezado"), QStringLiteral("dbo.fecha_vucem")}),
    }}};

namespace {

using wexa::paginas::boton;
using wexa::paginas::pagina;
using wexa::paginas::reabrir;

} // namespace

TFrmValidacionVucem::TFrmValidacionVucem(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qErrores(&conexion(), this), qEstatus(&conexion(), this), qClaves(&conexion(), this),
      dsErrores(&qErrores, this), dsEstatus(&qEstatus, this), dsClaves(&qClaves, this)
{
    setObjectName(QStringLiteral("FrmValidacionVucem"));
    setWindowTitle(QStringLiteral("VALIDACION VUCEM"));
    for (auto [ds, nombre] : {std::pair{&qErrores, "qErrores"}, {&qEstatus, "qEstatus"}, {&qClaves, "qClaves"}}) {
        ds->setObjectName(QString::fromLatin1(nombre));
        ds->setSql(Sql[QString::fromLatin1(nombre)]);
    }
    qClaves.setUpdateStatements({Sql[QStringLiteral("qClaves.insert")], Sql[QStringLiteral("qClaves.modify")],
                                 Sql[QStringLiteral("qClaves.delete")], {}});

    auto *marco = new QVBoxLayout(contenido());
    TitleLabel = new QLabel(QStringLiteral("VALIDACION VUCEM"), contenido());
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont negrita = TitleLabel->font();
    negrita.setBold(true);
    negrita.setPointSize(negrita.pointSize() + 4);
    TitleLabel->setFont(negrita);
    marco->addWidget(TitleLabel);
    declararTitulo(TitleLabel);

    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    QHBoxLayout *fila = nullptr;

    QWidget *p = pagina(cxPageControl1, QStringLiteral("Reporte de errores"), fila);
    btnActivarReporte = boton(p, fila, "btnActivarReporte", QStringLiteral("Activar reporte"));
    btnExportarErrores = boton(p, fila, "btnExportarErrores", QStringLiteral("Exportar"));
    fila->addStretch(1);
    gErrores = wexa::Rejilla(p, "gErrores", &dsErrores, {}, {.pie = true, .filtros = true});
    gErrores->setColumns({{QStringLiteral("pedimento"), QStringLiteral("PEDIMENTO")},
                          {QStringLiteral("fecha"), QStringLiteral("FECHA")},
                          {QStringLiteral("CLAVE PEDIMENTO"), QStringLiteral("CLAVE PEDIMENTO")},
                          {QStringLiteral("sec"), QStringLiteral("SEC")},
                          {QStringLiteral("error"), QStringLiteral("ERROR")}});
    p->layout()->addWidget(gErrores);

    p = pagina(cxPageControl1, QStringLiteral("Validar"), fila);
    cbFechas = new QComboBox(p);
    cbFechas->setObjectName(QStringLiteral("cbFechas"));
    cbFechas->addItems({QStringLiteral("HOY"), QStringLiteral("ESTE MES"), QStringLiteral("ESTE AÑO"),
                        QStringLiteral("EL AÑO PASADO")});
    cbFechas->setCurrentIndex(-1);
    fila->addWidget(cbFechas);
    for (auto [e, nombre, titulo] : {std::tuple{&desde, "desde", "Desde:"}, {&hasta, "hasta", "Hasta:"}}) {
        fila->addWidget(new QLabel(QString::fromUtf8(titulo), p));
        *e = new wexa::DBDateEdit(p);
        (*e)->setObjectName(QString::fromLatin1(nombre));
        (*e)->setFixedWidth(110);
        fila->addWidget(*e);
    }
    declararPeriodo(desde, hasta);
    btnValidar = boton(p, fila, "btnValidar", QStringLiteral("Validar"));
    btnExportarEstatus = boton(p, fila, "btnExportarEstatus", QStringLiteral("Exportar"));
    fila->addStretch(1);
    gEstatus = wexa::Rejilla(p, "gEstatus", &dsEstatus, {}, {.pie = true, .filtros = true});
    gEstatus->setColumns({{QStringLiteral("pedimento"), QStringLiteral("PEDIMENTO")},
                          {QStringLiteral("clave"), QStringLiteral("CLAVE")},
                          {QStringLiteral("fecha"), QStringLiteral("FECHA")},
                          {QStringLiteral("validadovu"), QStringLiteral("VALIDADOVU")}});
    p->layout()->addWidget(gEstatus);

    p = pagina(cxPageControl1, QStringLiteral("Claves a revisar"), fila);
    btnActivarClaves = boton(p, fila, "btnActivarClaves", QStringLiteral("Activar"));
    navClaves = new wexa::DBNavigator(p);
    navClaves->setObjectName(QStringLiteral("navClaves"));
    navClaves->setDataSource(&dsClaves);
    fila->addWidget(navClaves);
    fila->addStretch(1);
    gClaves = wexa::Rejilla(p, "gClaves", &dsClaves, {}, {.pie = true, .filtros = true, .editable = true});
    gClaves->setFooterVisible(false);
    gClaves->setColumns({{QStringLiteral("clave"), QStringLiteral("CLAVE")}});
    p->layout()->addWidget(gClaves);
    marco->addWidget(cxPageControl1, 1);

    connect(cbFechas, &QComboBox::currentTextChanged, this, [this] { aplicarPeriodo(); });
    alPulsar(btnActivarReporte, [this] { ActivarReporte(); });
    alPulsar(btnExportarErrores, [this] { wexa::ExportarGridConDialogo(gErrores, this); });
    alPulsar(btnValidar, [this] { Validar(); });
    alPulsar(btnExportarEstatus, [this] { wexa::ExportarGridConDialogo(gEstatus, this); });
    alPulsar(btnActivarClaves, [this] { ActivarClaves(); });

    wexa::Dataset empresa(&conexion());
    empresa.setSql(Sql[QStringLiteral("qDatosGenerales")]);
    empresa.open();
    baseVucem = !empresa.isEmpty() && !empresa.field(QStringLiteral("basevucem")).asString().trimmed().isEmpty();
}

void TFrmValidacionVucem::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    // Told once; the screen opens all the same.
    if (!baseVucem && !avisado_) {
        avisado_ = true;
        MostrarMensaje(kSinBaseVucem);
    }
}

void TFrmValidacionVucem::aplicarPeriodo()
{
    QDate a, b;
    if (!wexa::PeriodoPredefinido(cbFechas->currentText(), QDate::currentDate(), a, b))
        return;
    desde->setDate(a);
    hasta->setDate(b);
}

void TFrmValidacionVucem::ActivarReporte()
{
    reabrir(qErrores, gErrores);
}

void TFrmValidacionVucem::Validar()
{
    if (desde->isNull() || hasta->isNull())
        throw wexa::Error(QStringLiteral("Fechas Erroneas"));
    const QVariantHash periodo{{QStringLiteral("desde"), QDateTime(desde->date(), QTime(0, 0))},
                               {QStringLiteral("hasta"), QDateTime(hasta->date(), QTime(0, 0))}};
    // A period of many declarations takes a while: a job under the progress dialog.
    const QString sql = Sql[QStringLiteral("Validar")];
    wexa::Trabajo trabajo(
        conexion().params(),
        [sql, periodo](wexa::ContextoTrabajo &ctx) {
            wexa::execNamed(ctx.db(), sql, periodo);
            return QVariant();
        },
        wexa::Trabajo::Cancelacion::Permitida);
    if (!ejecutarTrabajo(trabajo, QStringLiteral("Validando contra VUCEM...")))
        return;
    qEstatus.close();
    qEstatus.setParam(QStringLiteral("desde"), periodo.value(QStringLiteral("desde")));
    qEstatus.setParam(QStringLiteral("hasta"), periodo.value(QStringLiteral("hasta")));
    qEstatus.open();
    gEstatus->tableView()->resizeColumnsToContents();
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}

void TFrmValidacionVucem::ActivarClaves()
{
    qClaves.close();
    qClaves.open();
    qClaves.field(QStringLiteral("clave")).setRequired(true);
}

// ---- "Compulsa VUCEM" ----

const wexa::TextosPantalla TfrmCompulsaRuvoVucem::Sql{{
    .unidad = QStringLiteral("UfrmCompulsaRuvoVucem"),
    .clase = QStringLiteral("TfrmCompulsaRuvoVucem"),
    .titulo = QStringLiteral("COMPULSA CANTIDADES"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        // An empty filter is null, which matches every value; a year or month that is no number
        // is refused by the database.
        {QStringLiteral("Compulsa"),
         QStringLiteral("call dbo.pr_compulsacantidades(nullif(btrim(:anio), '')::bigint, nullif(btrim(:mes), '')::bigint,"
                        " nullif(btrim(:pedimento), ''), :sesion)")},
        {QStringLiteral("qInforme"),
         QStringLiteral("select compulsakey, tipomovimiento, linea, pedimentoarmadoa24, fechaa24, clavepedimentoa24,"
                        " descargaa24, año, mes, secuenciaa24, cantidada24, cantidadfactorconversion, valorcomerciala24,"
                        " unidada24, unidadanexo22, cantidadvucem, unidadvucem, valorcomercialvucem, tieneerror,"
                        " observaciones, a24, vucem"
                        " from compulsacantidades where sesion = :sesion order by compulsakey")},
        wexa::TextoSql::dinamico(QStringLiteral("VUCEM"),
                                 QStringLiteral("la compulsa lee el esquema VUCEM de la empresa, citado como identificador"),
                                 {QStringLiteral("vucem.v_partidas"), QStringLiteral("dbo.fecha_vucem")}),
    }}};

wexa::DescripcionInforme TfrmCompulsaRuvoVucem::descripcion()
{
    wexa::DescripcionInforme d;
    d.titulo = QStringLiteral("COMPULSA CANTIDADES");
    d.filtros = {{QStringLiteral("edAnio"), QStringLiteral("Año:"), QStringLiteral("anio")},
                 {QStringLiteral("edMes"), QStringLiteral("Mes:"), QStringLiteral("mes")},
                 {QStringLiteral("edPedimento"), QStringLiteral("Pedimento:"), QStringLiteral("pedimento")}};
    d.boton = QStringLiteral("Generar");
    // A year of items takes a while: a job under the progress dialog, its rows this screen's.
    d.pasos = {Sql[QStringLiteral("Compulsa")]};
    d.trabajo = true;
    d.enBloques = true;
    d.textoTrabajo = QStringLiteral("Generando la compulsa...");
    d.consulta = Sql[QStringLiteral("qInforme")];
    d.columnas = wexa::ColumnasInforme({{"tipomovimiento", "TipoMovimiento"},
                                        {"linea", "Linea"},
                                        {"pedimentoarmadoa24", "PedimentoArmadoA24"},
                                        {"fechaa24", "FechaA24"},
                                        {"clavepedimentoa24", "ClavePedimentoA24"},
                                        {"descargaa24", "DescargaA24"},
                                        {"año", "Año"},
                                        {"mes", "mes"},
                                        {"secuenciaa24", "SecuenciaA24"},
                                        {"cantidada24", "cantidadA24"},
                                        {"cantidadfactorconversion", "CantidadFactorConversion"},
                                        {"valorcomerciala24", "valorcomercialA24"},
                                        {"unidada24", "unidadA24"},
                                        {"unidadanexo22", "unidadAnexo22"},
                                        {"cantidadvucem", "CantidadVucem"},
                                        {"unidadvucem", "UnidadVucem"},
                                        {"valorcomercialvucem", "ValorComercialVucem"},
                                        {"tieneerror", "TieneError"},
                                        {"observaciones", "Observaciones"},
                                        {"a24", "Existe A24"},
                                        {"vucem", "Existe VUCEM"}});
    return d;
}

TfrmCompulsaRuvoVucem::TfrmCompulsaRuvoVucem(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcion(), owner)
{
    setObjectName(QStringLiteral("frmCompulsaRuvoVucem"));
    qInforme.setObjectName(QStringLiteral("qInforme"));
}
