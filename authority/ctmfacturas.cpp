#include "authority/ctmfacturas.h"
#include "authority/paginas.h"

#include "app/data/connection.h"
#include "app/data/pgexec.h"
#include "app/export/exportargrid.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "app/wizard/asistentecargadlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using wexa::paginas::boton;
using wexa::paginas::pagina;
using wexa::paginas::reabrir;

const QString Ventas = QStringLiteral(
    "select fvkey, billdoc, billingdate, item, material, description, customercode, customermaterialnumber,"
    " billedquantity, tc, su, netvalue, curr, saldo from facturasventa order by billdoc collate \"C\", fvkey");
const QString Certificados = QStringLiteral(
    "select ctmkey, folio, fecha, partida, clave, descripcion, cantidad, val_pesos, psalidakey, cliente"
    " from ctmfacturas order by ctmkey");

QList<wexa::GridColumn> columnasVentas()
{
    return {{QStringLiteral("billdoc"), QStringLiteral("Factura")},
            {QStringLiteral("billingdate"), QStringLiteral("Fecha de factura")},
            {QStringLiteral("item"), QStringLiteral("Item")},
            {QStringLiteral("material"), QStringLiteral("Material")},
            {QStringLiteral("description"), QStringLiteral("Descripcion")},
            {QStringLiteral("customercode"), QStringLiteral("CUSTOMERCODE")},
            {QStringLiteral("customermaterialnumber"), QStringLiteral("CustomerMaterialNumber")},
            {QStringLiteral("billedquantity"), QStringLiteral("Cantidad")},
            {QStringLiteral("tc"), QStringLiteral("TC")},
            {QStringLiteral("su"), QStringLiteral("SU")},
            {QStringLiteral("netvalue"), QStringLiteral("Valor")},
            {QStringLiteral("curr"), QStringLiteral("Moneda")},
            {QStringLiteral("saldo"), QStringLiteral("Saldo")}};
}

QList<wexa::GridColumn> columnasCertificados()
{
    return {{QStringLiteral("folio"), QStringLiteral("FOLIO")},
            {QStringLiteral("fecha"), QStringLiteral("FECHA")},
            {QStringLiteral("partida"), QStringLiteral("PARTIDA")},
            {QStringLiteral("clave"), QStringLiteral("CLAVE")},
            {QStringLiteral("descripcion"), QStringLiteral("DESCRIPCION")},
            {QStringLiteral("cantidad"), QStringLiteral("CANTIDAD")},
            {QStringLiteral("val_pesos"), QStringLiteral("VAL_PESOS")},
            {QStringLiteral("cliente"), QStringLiteral("CLIENTE")}};
}

wexa::DBDateEdit *fecha(QWidget *parent, QHBoxLayout *fila, const char *nombre, const QString &titulo)
{
    fila->addWidget(new QLabel(titulo, parent));
    auto *e = new wexa::DBDateEdit(parent);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setFixedWidth(110);
    fila->addWidget(e);
    return e;
}

void ejecutar(wexa::Connection &c, const QString &sql, const QVariantHash &valores = {})
{
    wexa::execNamed(c.db(), sql, valores);
}

// The sales invoices through the import wizard, their key filled by it.
void cargarVentas(QWidget *owner, wexa::Connection &c)
{
    TAsistenteCarga asistente(owner, c.db());
    asistente.TableItems1.TableName = QStringLiteral("dbo.FACTURASVENTA");
    asistente.NoObligatorios->clear();
    asistente.NoObligatorios->addItem(QStringLiteral("FVKEY"));
    asistente.tabla = QStringLiteral("FACTURASVENTA");
    asistente.campokey = QStringLiteral("FVKEY");
    MostrarModal(&asistente);
}

} // namespace

const wexa::TextosPantalla TFrmCTMFacturas::Sql{{
    .unidad = QStringLiteral("CTMFacturas"),
    .clase = QStringLiteral("TFrmCTMFacturas"),
    .titulo = QStringLiteral("CTM Factura"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qVentas"), Ventas},
        {QStringLiteral("qCTM"), Certificados},
        {QStringLiteral("Limpiar"), QStringLiteral("delete from facturasventa")},
        {QStringLiteral("CargaCTM"), QStringLiteral("call dbo.cargactmfacturas(:anio)")},
        {QStringLiteral("LIGACTMFACTURA"), QStringLiteral("call dbo.ligactmfactura()")},
        {QStringLiteral("LIGACTMA"), QStringLiteral("call dbo.ligactma()")},
        {QStringLiteral("LLENAHISTORIA"), QStringLiteral("call dbo.llenahistoriadescargosf4ctma()")},
        {QStringLiteral("DESCARGASCTMF"), QStringLiteral("call dbo.descargasctmf()")},
        {QStringLiteral("qInforme1"),
         QStringLiteral("select folio, fecha, fechactm, clave, clave_cliente, descripcion, anexo, cantidad, precio,"
                        " monto_total, factura, fecha_factura from facturasctm"
                        " where fechactm between :desde and :hasta order by fecha, folio collate \"C\", fechactm")},
        {QStringLiteral("qInforme2"),
         QStringLiteral("select ctm, fecha_ctm, anexo, producto, clave_cliente, descripcion_producto, material,"
                        " descripcion_material, descargado, importacion, fecha_importacion, cve_pedimento,"
                        " pedimentosexport, fechapedimentoexport, documentocr, fecha_pago_ctm from ctmdescarga"
                        " where fecha_ctm::date between :desde and :hasta"
                        " order by fecha_ctm, ctm collate \"C\", producto collate \"C\", material collate \"C\"")},
        {QStringLiteral("qAnalisis"),
         QStringLiteral("select c.folio, c.fecha, c.clave, t.pordescargar, t.descargo, t.falto"
                        " from trazoctm t join ctmfacturas c on c.ctmkey = t.ctmkey order by t.tcmtkey")},
    },
    .modulos = {QStringLiteral("AsistenteCarga")}}};

TFrmCTMFacturas::TFrmCTMFacturas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qVentas(&conexion(), this), qCTM(&conexion(), this), qInforme1(&conexion(), this),
      qInforme2(&conexion(), this), qAnalisis(&conexion(), this), dsVentas(&qVentas, this), dsCTM(&qCTM, this),
      dsInforme1(&qInforme1, this), dsInforme2(&qInforme2, this), dsAnalisis(&qAnalisis, this)
{
    setObjectName(QStringLiteral("FrmCTMFacturas"));
    setWindowTitle(QStringLiteral("CTM Factura"));
    for (auto [ds, nombre] : {std::pair{&qVentas, "qVentas"}, {&qCTM, "qCTM"}, {&qInforme1, "qInforme1"},
                              {&qInforme2, "qInforme2"}, {&qAnalisis, "qAnalisis"}}) {
        ds->setObjectName(QString::fromLatin1(nombre));
        ds->setSql(Sql[QString::fromLatin1(nombre)]);
    }

    auto *marco = new QVBoxLayout(contenido());
    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    QHBoxLayout *fila = nullptr;

    QWidget *p = pagina(cxPageControl1, QStringLiteral("Carga ventas"), fila);
    btnCargarArchivo = boton(p, fila, "btnCargarArchivo", QStringLiteral("Cargar Archivo"));
    btnActivarVentas = boton(p, fila, "btnActivarVentas", QStringLiteral("Activar"));
    btnLimpiar = boton(p, fila, "btnLimpiar", QStringLiteral("Limpiar"));
    btnExportarVentas = boton(p, fila, "btnExportarVentas", QStringLiteral("Exportar"));
    fila->addStretch(1);
    gVentas = wexa::Rejilla(p, "gVentas", &dsVentas, {}, {.pie = true});
    gVentas->setColumns(columnasVentas());
    p->layout()->addWidget(gVentas);

    p = pagina(cxPageControl1, QStringLiteral("Carga CTM"), fila);
    fila->addWidget(new QLabel(QStringLiteral("AÑO"), p));
    edAnio = new QLineEdit(p);
    edAnio->setObjectName(QStringLiteral("edAnio"));
    edAnio->setFixedWidth(70);
    fila->addWidget(edAnio);
    btnCargaCTM = boton(p, fila, "btnCargaCTM", QStringLiteral("Carga CTM WEXA"));
    btnActivarCTM = boton(p, fila, "btnActivarCTM", QStringLiteral("Activar"));
    fila->addStretch(1);
    gCTM = wexa::Rejilla(p, "gCTM", &dsCTM, {}, {.pie = true});
    gCTM->setColumns(columnasCertificados());
    p->layout()->addWidget(gCTM);

    p = pagina(cxPageControl1, QStringLiteral("Informe I"), fila);
    Desde1 = fecha(p, fila, "Desde1", QStringLiteral("Desde:"));
    Hasta1 = fecha(p, fila, "Hasta1", QStringLiteral("Hasta:"));
    btnGenerar1 = boton(p, fila, "btnGenerar1", QStringLiteral("Generar informe"));
    btnActivar1 = boton(p, fila, "btnActivar1", QStringLiteral("Activar"));
    btnExportar1 = boton(p, fila, "btnExportar1", QStringLiteral("Exportar"));
    fila->addStretch(1);
    gInforme1 = wexa::Rejilla(p, "gInforme1", &dsInforme1, {}, {.pie = true});
    gInforme1->setColumns({{QStringLiteral("folio"), QStringLiteral("FOLIO")},
                           {QStringLiteral("fechactm"), QStringLiteral("FECHACTM")},
                           {QStringLiteral("clave"), QStringLiteral("CLAVE")},
                           {QStringLiteral("clave_cliente"), QStringLiteral("CLAVE CLIENTE")},
                           {QStringLiteral("descripcion"), QStringLiteral("DESCRIPCION")},
                           {QStringLiteral("anexo"), QStringLiteral("ANEXO")},
                           {QStringLiteral("cantidad"), QStringLiteral("CANTIDAD")},
                           {QStringLiteral("precio"), QStringLiteral("PRECIO")},
                           {QStringLiteral("monto_total"), QStringLiteral("MONTO TOTAL")},
                           {QStringLiteral("factura"), QStringLiteral("FACTURA")},
                           {QStringLiteral("fecha_factura"), QStringLiteral("FECHA FACTURA")}});
    p->layout()->addWidget(gInforme1);

    p = pagina(cxPageControl1, QStringLiteral("Informe II"), fila);
    Desde2 = fecha(p, fila, "Desde2", QStringLiteral("Desde:"));
    Hasta2 = fecha(p, fila, "Hasta2", QStringLiteral("Hasta:"));
    btnGenerar2 = boton(p, fila, "btnGenerar2", QStringLiteral("Generar informe"));
    btnActivar2 = boton(p, fila, "btnActivar2", QStringLiteral("Activar"));
    btnExportar2 = boton(p, fila, "btnExportar2", QStringLiteral("Exportar"));
    fila->addStretch(1);
    gInforme2 = wexa::Rejilla(p, "gInforme2", &dsInforme2, {}, {.pie = true});
    gInforme2->setColumns({{QStringLiteral("ctm"), QStringLiteral("CTM")},
                           {QStringLiteral("fecha_ctm"), QStringLiteral("FECHA CTM")},
                           {QStringLiteral("anexo"), QStringLiteral("ANEXO")},
                           {QStringLiteral("producto"), QStringLiteral("PRODUCTO")},
                           {QStringLiteral("clave_cliente"), QStringLiteral("PRODUCTO CLIENTE")},
                           {QStringLiteral("descripcion_producto"), QStringLiteral("DESCRIPCION PRODUCTO")},
                           {QStringLiteral("material"), QStringLiteral("MATERIAL")},
                           {QStringLiteral("descripcion_material"), QStringLiteral("DESCRIPCION MATERIAL")},
                           {QStringLiteral("descargado"), QStringLiteral("DESCARGADO")},
                           {QStringLiteral("importacion"), QStringLiteral("IMPORTACION")},
                           {QStringLiteral("fecha_importacion"), QStringLiteral("FECHA IMPORTACION")},
                           {QStringLiteral("cve_pedimento"), QStringLiteral("CLAVE PEDIMENTO IMPORTACION")},
                           {QStringLiteral("pedimentosexport"), QStringLiteral("PEDIMENTOS DE EXPORTACION")},
                           {QStringLiteral("fechapedimentoexport"), QStringLiteral("FECHA PAGO DE PEDIMENTO EXPORTACION")},
                           {QStringLiteral("documentocr"), QStringLiteral("DOCUMENTOCR")}});
    p->layout()->addWidget(gInforme2);

    p = pagina(cxPageControl1, QStringLiteral("Analisis informe I"), fila);
    btnGenerarAnalisis = boton(p, fila, "btnGenerarAnalisis", QStringLiteral("Generar informe"));
    btnExportarAnalisis = boton(p, fila, "btnExportarAnalisis", QStringLiteral("Exportar"));
    fila->addStretch(1);
    gAnalisis = wexa::Rejilla(p, "gAnalisis", &dsAnalisis, {}, {.pie = true});
    gAnalisis->setColumns({{QStringLiteral("folio"), QStringLiteral("FOLIO")},
                           {QStringLiteral("fecha"), QStringLiteral("FECHA")},
                           {QStringLiteral("clave"), QStringLiteral("CLAVE")},
                           {QStringLiteral("pordescargar"), QStringLiteral("PORDESCARGAR")},
                           {QStringLiteral("descargo"), QStringLiteral("DESCARGO")},
                           {QStringLiteral("falto"), QStringLiteral("FALTO")}});
    p->layout()->addWidget(gAnalisis);
    marco->addWidget(cxPageControl1, 1);

    alPulsar(btnCargarArchivo, [this] { CargarArchivo(); });
    alPulsar(btnActivarVentas, [this] { reabrir(qVentas, gVentas); });
    alPulsar(btnLimpiar, [this] { Limpiar(); });
    alPulsar(btnExportarVentas, [this] { wexa::ExportarGridConDialogo(gVentas, this); });
    alPulsar(btnCargaCTM, [this] { CargaCTM(); });
    alPulsar(btnActivarCTM, [this] { reabrir(qCTM, gCTM); });
    alPulsar(btnGenerar1, [this] { InformeI(true); });
    alPulsar(btnActivar1, [this] { InformeI(false); });
    alPulsar(btnExportar1, [this] { wexa::ExportarGridConDialogo(gInforme1, this); });
    alPulsar(btnGenerar2, [this] { InformeII(true); });
    alPulsar(btnActivar2, [this] { InformeII(false); });
    alPulsar(btnExportar2, [this] { wexa::ExportarGridConDialogo(gInforme2, this); });
    alPulsar(btnGenerarAnalisis, [this] { Analisis(); });
    alPulsar(btnExportarAnalisis, [this] { wexa::ExportarGridConDialogo(gAnalisis, this); });
}

void TFrmCTMFacturas::CargarArchivo()
{
    cargarVentas(this, conexion());
    reabrir(qVentas, gVentas);
}

void TFrmCTMFacturas::Limpiar()
{
    ejecutar(conexion(), Sql[QStringLiteral("Limpiar")]);
    MostrarMensaje(QStringLiteral("Tabla Limpia"));
}

void TFrmCTMFacturas::CargaCTM()
{
    if (edAnio->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("INDIQUE EL AÑO"));
        return;
    }
    ejecutar(conexion(), Sql[QStringLiteral("CargaCTM")], {{QStringLiteral("anio"), edAnio->text()}});
    reabrir(qCTM, gCTM);
    MostrarMensaje(QStringLiteral("CTM Cargadas"));
}

void TFrmCTMFacturas::InformeI(bool ligar)
{
    if (ligar)
        ejecutar(conexion(), Sql[QStringLiteral("LIGACTMFACTURA")]);
    if (Desde1->isNull() || Hasta1->isNull()) {
        MostrarMensaje(QStringLiteral("Indique rango de fechas"));
        return;
    }
    qInforme1.close();
    qInforme1.setParam(QStringLiteral("desde"), Desde1->date());
    qInforme1.setParam(QStringLiteral("hasta"), Hasta1->date());
    qInforme1.open();
    gInforme1->tableView()->resizeColumnsToContents();
    Desde2->setDate(Desde1->date());
    Hasta2->setDate(Hasta1->date());
}

void TFrmCTMFacturas::InformeII(bool ligar)
{
    if (ligar)
        for (const char *paso : {"LIGACTMA", "LLENAHISTORIA", "DESCARGASCTMF"})
            ejecutar(conexion(), Sql[QString::fromLatin1(paso)]);
    if (Desde2->isNull() || Hasta2->isNull()) {
        MostrarMensaje(QStringLiteral("Indique rango de fechas"));
        return;
    }
    qInforme2.close();
    qInforme2.setParam(QStringLiteral("desde"), Desde2->date());
    qInforme2.setParam(QStringLiteral("hasta"), Hasta2->date());
    qInforme2.open();
    gInforme2->tableView()->resizeColumnsToContents();
}

void TFrmCTMFacturas::Analisis()
{
    reabrir(qAnalisis, gAnalisis);
}

// ---------------------------------------------------------------------------------------------

const wexa::TextosPantalla TfrmModAjusteAnual::Sql{{
    .unidad = QStringLiteral("ModAjusteAnual"),
    .clase = QStringLiteral("TfrmModAjusteAnual"),
    .titulo = QStringLiteral("Modulo de Ajuste Anual"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qVentas"), Ventas},
        {QStringLiteral("qCTM"), Certificados},
        {QStringLiteral("qInventario"),
         QStringLiteral("select inventfinkey, no_partecliente_inv, npinterno, nombrecli_inv, no_cliente, ncinterno, fecha,"
                        " descripcion_inv, cantidad_inv from inventariofinal order by inventfinkey")},
        {QStringLiteral("Limpiar"), QStringLiteral("call dbo.limpiaajusteanual()")},
        {QStringLiteral("CargaCTM"), QStringLiteral("call dbo.cargactmfacturas(:anio)")},
        {QStringLiteral("LIGACTMFACTURA"), QStringLiteral("call dbo.ligactmfactura()")},
        // What no certificate of the year covered.
        {QStringLiteral("qInforme"),
         QStringLiteral("select material, description as descripcion, saldo as ctm13 from facturasventa"
                        " where saldo > 0 order by material collate \"C\", billingdate, billdoc collate \"C\", fvkey")},
        {QStringLiteral("CARGAAJIUSTEANUAL"), QStringLiteral("call dbo.cargaajiusteanual(:periodo)")},
        {QStringLiteral("AgregarAlmacen"), QStringLiteral("call dbo.agregaalmacenventas()")},
        {QStringLiteral("qAlmacen"),
         QStringLiteral("select cargaventakey, planta, documento, factura, fechafact, no_partecli, no_partesap, descripcion,"
                        " cantidad, pu, no_cliente, nom_cliente, periodo, cantidadcalculada from almacen_ventasctm"
                        " where fechafact::date between :desde and :hasta order by fechafact, cargaventakey")},
    },
    .modulos = {QStringLiteral("AsistenteCarga")}}};

TfrmModAjusteAnual::TfrmModAjusteAnual(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : Pantalla(entorno, owner), qVentas(&conexion(), this), qCTM(&conexion(), this), qInventario(&conexion(), this),
      qInforme(&conexion(), this), qAlmacen(&conexion(), this), dsVentas(&qVentas, this), dsCTM(&qCTM, this),
      dsInventario(&qInventario, this), dsInforme(&qInforme, this), dsAlmacen(&qAlmacen, this)
{
    setObjectName(QStringLiteral("frmModAjusteAnual"));
    setWindowTitle(QStringLiteral("Modulo de Ajuste Anual"));
    for (auto [ds, nombre] : {std::pair{&qVentas, "qVentas"}, {&qCTM, "qCTM"}, {&qInventario, "qInventario"},
                              {&qInforme, "qInforme"}, {&qAlmacen, "qAlmacen"}}) {
        ds->setObjectName(QString::fromLatin1(nombre));
        ds->setSql(Sql[QString::fromLatin1(nombre)]);
    }

    auto *marco = new QVBoxLayout(contenido());
    auto *titulo = new QLabel(QStringLiteral("Modulo de Ajuste Anual"), contenido());
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 3);
    titulo->setFont(f);
    marco->addWidget(titulo);
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(new QLabel(QStringLiteral("Año: "), contenido()));
    edAnio = new QLineEdit(contenido());
    edAnio->setObjectName(QStringLiteral("edAnio"));
    edAnio->setFixedWidth(70);
    cabecera->addWidget(edAnio);
    btn1 = boton(contenido(), cabecera, "btnLimpiar", QStringLiteral("1. Limpiar"));
    btn2 = boton(contenido(), cabecera, "btnCargaVentas", QStringLiteral("2. Carga Ventas"));
    btn3 = boton(contenido(), cabecera, "btnCargaCTM", QStringLiteral("3. Carga CTM SISTEMA"));
    btn4 = boton(contenido(), cabecera, "btnCargaInventario", QStringLiteral("4. Carga Inventario"));
    btn5 = boton(contenido(), cabecera, "btnGenerarInforme", QStringLiteral("5. Generar Informe"));
    btn6 = boton(contenido(), cabecera, "btnEnviar", QStringLiteral("6. Enviar al sistema"));
    btnHoja = boton(contenido(), cabecera, "btnHoja", QStringLiteral("Enviar a hoja de calculo"));
    btnCargaCTMArchivo = boton(contenido(), cabecera, "btnCargaCTMArchivo", QStringLiteral("Carga CTM ARCHIVO"));
    btnCargaCTMArchivo->setVisible(false);
    cabecera->addStretch(1);
    marco->addLayout(cabecera);

    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    QHBoxLayout *fila = nullptr;
    QWidget *p = pagina(cxPageControl1, QStringLiteral("Carga ventas"), fila);
    btnActivarVentas = boton(p, fila, "btnActivarVentas", QStringLiteral("Activar"));
    btnExportarVentas = boton(p, fila, "btnExportarVentas", QStringLiteral("Exportar informe"));
    fila->addStretch(1);
    gVentas = wexa::Rejilla(p, "gVentas", &dsVentas, {}, {.pie = true});
    gVentas->setColumns(columnasVentas());
    p->layout()->addWidget(gVentas);

    p = pagina(cxPageControl1, QStringLiteral("Carga CTM"), fila);
    btnActivarCTM = boton(p, fila, "btnActivarCTM", QStringLiteral("Activar"));
    fila->addStretch(1);
    gCTM = wexa::Rejilla(p, "gCTM", &dsCTM, {}, {.pie = true});
    gCTM->setColumns(columnasCertificados());
    p->layout()->addWidget(gCTM);

    p = pagina(cxPageControl1, QStringLiteral("Carga inventario"), fila);
    btnActivarInventario = boton(p, fila, "btnActivarInventario", QStringLiteral("Activar"));
    fila->addStretch(1);
    gInventario = wexa::Rejilla(p, "gInventario", &dsInventario, {}, {.pie = true});
    gInventario->setColumns({{QStringLiteral("no_partecliente_inv"), QStringLiteral("No_PARTECLIENTE_INV")},
                             {QStringLiteral("npinterno"), QStringLiteral("NPINTERNO")},
                             {QStringLiteral("nombrecli_inv"), QStringLiteral("NOMBRECLI_INV")},
                             {QStringLiteral("no_cliente"), QStringLiteral("No_CLIENTE")},
                             {QStringLiteral("ncinterno"), QStringLiteral("NCINTERNO")},
                             {QStringLiteral("fecha"), QStringLiteral("FECHA")},
                             {QStringLiteral("descripcion_inv"), QStringLiteral("DESCRIPCION_INV")},
                             {QStringLiteral("cantidad_inv"), QStringLiteral("CANTIDAD_INV")}});
    p->layout()->addWidget(gInventario);

    p = pagina(cxPageControl1, QStringLiteral("Informe"), fila);
    btnActivarInforme = boton(p, fila, "btnActivarInforme", QStringLiteral("Activar"));
    fila->addStretch(1);
    gInforme = wexa::Rejilla(p, "gInforme", &dsInforme, {}, {.pie = true});
    gInforme->setColumns({{QStringLiteral("material"), QStringLiteral("MATERIAL")},
                          {QStringLiteral("descripcion"), QStringLiteral("DESCRIPCION")},
                          {QStringLiteral("ctm13"), QStringLiteral("CTM13")}});
    p->layout()->addWidget(gInforme);

    p = pagina(cxPageControl1, QStringLiteral("Almacen Ventas"), fila);
    Desde = fecha(p, fila, "Desde", QStringLiteral("Desde:"));
    Hasta = fecha(p, fila, "Hasta", QStringLiteral("Hasta:"));
    btnActivarAlmacen = boton(p, fila, "btnActivarAlmacen", QStringLiteral("Activar"));
    btnAgregarAlmacen = boton(p, fila, "btnAgregarAlmacen", QStringLiteral("Agregar a almacen de ventas"));
    btnAgregarAlmacen->setVisible(false);
    fila->addStretch(1);
    gAlmacen = wexa::Rejilla(p, "gAlmacen", &dsAlmacen, {}, {.pie = true});
    p->layout()->addWidget(gAlmacen);
    marco->addWidget(cxPageControl1, 1);
    cxPageControl1->setCurrentIndex(4);

    declararTitulo(titulo);
    alPulsar(btn1, [this] { Limpiar(); });
    alPulsar(btn2, [this] { CargaVentas(); });
    alPulsar(btn3, [this] { CargaCTM(); });
    alPulsar(btn4, [this] { CargaInventario(); });
    alPulsar(btn5, [this] { GenerarInforme(); });
    alPulsar(btn6, [this] { EnviarAlSistema(); });
    // The report grid the user sees.
    alPulsar(btnHoja, [this] { wexa::ExportarGridConDialogo(gInforme, this); });
    alPulsar(btnActivarVentas, [this] { reabrir(qVentas, gVentas); });
    alPulsar(btnExportarVentas, [this] { wexa::ExportarGridConDialogo(gVentas, this); });
    alPulsar(btnActivarCTM, [this] { reabrir(qCTM, gCTM); });
    alPulsar(btnActivarInventario, [this] { reabrir(qInventario, gInventario); });
    alPulsar(btnActivarInforme, [this] { reabrir(qInforme, gInforme); });
    alPulsar(btnActivarAlmacen, [this] { AlmacenVentas(); });
    alPulsar(btnCargaCTMArchivo, [this] { CargaCTMArchivo(); });
    alPulsar(btnAgregarAlmacen, [this] { AgregarAlmacenVentas(); });
}

void TfrmModAjusteAnual::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    if (abierta_)
        return;
    abierta_ = true;
    accion([this] {
        reabrir(qVentas, gVentas);
        reabrir(qCTM, gCTM);
        reabrir(qInventario, gInventario);
    });
}

void TfrmModAjusteAnual::Limpiar()
{
    ejecutar(conexion(), Sql[QStringLiteral("Limpiar")]);
    for (auto [ds, g] : {std::pair{&qVentas, gVentas}, {&qCTM, gCTM}, {&qInventario, gInventario}})
        if (ds->isActive())
            reabrir(*ds, g);
}

void TfrmModAjusteAnual::CargaVentas()
{
    cargarVentas(this, conexion());
    reabrir(qVentas, gVentas);
    cxPageControl1->setCurrentIndex(1);
}

void TfrmModAjusteAnual::CargaCTM()
{
    if (edAnio->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("INDIQUE EL AÑO"));
        return;
    }
    ejecutar(conexion(), Sql[QStringLiteral("CargaCTM")], {{QStringLiteral("anio"), edAnio->text()}});
    cxPageControl1->setCurrentIndex(1);
    reabrir(qCTM, gCTM);
}

void TfrmModAjusteAnual::CargaInventario()
{
    {
        TAsistenteCarga asistente(this, conexion().db());
        asistente.TableItems1.TableName = QStringLiteral("dbo.INVENTARIOFINAL");
        asistente.NoObligatorios->clear();
        asistente.NoObligatorios->addItem(QStringLiteral("INVENTFINKEY"));
        asistente.tabla = QStringLiteral("INVENTARIOFINAL");
        asistente.campokey = QStringLiteral("INVENTFINKEY");
        MostrarModal(&asistente);
    }
    cxPageControl1->setCurrentIndex(3);
    reabrir(qInventario, gInventario);
}

void TfrmModAjusteAnual::GenerarInforme()
{
    ejecutar(conexion(), Sql[QStringLiteral("LIGACTMFACTURA")]);
    if (edAnio->text().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("Indique año"));
        return;
    }
    reabrir(qInforme, gInforme);
    cxPageControl1->setCurrentIndex(3);
    MostrarMensaje(QStringLiteral("INFORME GENERADO"));
}

void TfrmModAjusteAnual::EnviarAlSistema()
{
    ejecutar(conexion(), Sql[QStringLiteral("CARGAAJIUSTEANUAL")], {{QStringLiteral("periodo"), edAnio->text()}});
    MostrarMensaje(QStringLiteral("Ajuste cargado"));
}

void TfrmModAjusteAnual::AlmacenVentas()
{
    if (Desde->isNull() || Hasta->isNull()) {
        MostrarMensaje(QStringLiteral("Fechas Erroneas"));
        return;
    }
    qAlmacen.close();
    qAlmacen.setParam(QStringLiteral("desde"), Desde->date());
    qAlmacen.setParam(QStringLiteral("hasta"), Hasta->date());
    qAlmacen.open();
    gAlmacen->tableView()->resizeColumnsToContents();
}

void TfrmModAjusteAnual::CargaCTMArchivo()
{
    {
        TAsistenteCarga asistente(this, conexion().db());
        asistente.TableItems1.TableName = QStringLiteral("dbo.CTM");
        asistente.NoObligatorios->clear();
        asistente.NoObligatorios->addItem(QStringLiteral("CTMKEY"));
        asistente.NoObligatorios->addItem(QStringLiteral("FRACCION"));
        asistente.tabla = QStringLiteral("CTM");
        asistente.campokey = QStringLiteral("CTMKEY");
        MostrarModal(&asistente);
    }
    cxPageControl1->setCurrentIndex(1);
    reabrir(qCTM, gCTM);
}

void TfrmModAjusteAnual::AgregarAlmacenVentas()
{
    ejecutar(conexion(), Sql[QStringLiteral("AgregarAlmacen")]);
    reabrir(qVentas, gVentas);
    // The page shown next lists the store: what it lists must hold the rows just added.
    if (qAlmacen.isActive())
        reabrir(qAlmacen, gAlmacen);
    MostrarMensaje(QStringLiteral("Proceso terminado"));
    cxPageControl1->setCurrentIndex(4);
}
