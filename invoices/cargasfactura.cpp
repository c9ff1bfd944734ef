#include "invoices/cargasfactura.h"

#include "app/data/connection.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wexa::facturas {

namespace {

using Columnas = QList<QPair<QString, QString>>;

Columnas columnas(std::initializer_list<const char *> campos)
{
    Columnas c;
    for (const char *f : campos)
        c.append({QString::fromLatin1(f).toLower(), QString::fromLatin1(f)});
    return c;
}

// The texts of one load: its grids, check, blocking findings, merge and clearing.
QList<TextoSql> textos(const QString &tabla, const QString &clave, const QString &errores, const QString &claveError,
                       const QString &revisar, const QString &bloqueos, const QString &fusion)
{
    QList<TextoSql> t = PantallaCargaFactura::TextosComunes(tabla);
    t << TextoSql{QStringLiteral("qCarga"), QStringLiteral("select * from %1 order by %2").arg(tabla, clave)}
      << TextoSql{QStringLiteral("qErrores"),
                  QStringLiteral("select key_carga, mensaje from %1 order by %2").arg(errores, claveError)}
      << TextoSql{QStringLiteral("revisar"), revisar}
      << TextoSql{QStringLiteral("bloqueos"), bloqueos}
      << TextoSql{QStringLiteral("fusion"), fusion};
    return t;
}

} // namespace

QList<TextoSql> PantallaCargaFactura::TextosComunes(const QString &tabla)
{
    return {
        {QStringLiteral("renglones"), QStringLiteral("select count(*) from %1").arg(tabla)},
        {QStringLiteral("limpiar"), QStringLiteral("delete from %1").arg(tabla)},
    };
}

PantallaCargaFactura::PantallaCargaFactura(const EntornoPantalla &entorno, QWidget *owner, const TextosPantalla &sql,
                                           const DescripcionCargaFactura &d)
    : PantallaCarga(entorno, d.titulo, owner, Comandos::JuntoAlTitulo), sql_(sql), d_(d)
{
    setObjectName(QString::fromLatin1(d.nombre));
    resize(1000, 600);
    carga_.tablaAsistente = QStringLiteral("dbo.") + d.tabla;
    carga_.tabla = d.tabla;
    carga_.campokey = d.numerarClave ? d.clave : QString();
    carga_.noObligatorios = QStringList{d.clave} + d.noObligatorios;

    btnNuevaCarga = boton(QStringLiteral("Nueva Carga"), "btnNuevaCarga", [this] { nuevaCarga(); });
    btnLimpiar = boton(QStringLiteral("Limpiar"), "btnLimpiar", [this] { limpiar(); });
    btnInsertar = boton(d.textoFusion, "btnInsertar", [this] { insertar(); });

    qCarga = consulta(sql_[QStringLiteral("qCarga")], "qCarga");
    qErrores = consulta(sql_[QStringLiteral("qErrores")], "qErrores");

    cxPageControl1 = paginas({d.pestanaCarga, QStringLiteral("Errores")});
    GridCarga = rejilla(new DataSource(qCarga, this), cxPageControl1->widget(0), "GridCarga", d.columnas);
    pagina(0)->addWidget(GridCarga);

    QWidget *paginaErrores = cxPageControl1->widget(1);
    auto *fila = new QHBoxLayout;
    btnActualizar = new QPushButton(QStringLiteral("Actualizar"), paginaErrores);
    btnActualizar->setObjectName(QStringLiteral("btnActualizar"));
    btnActualizar->setAutoDefault(false);
    btnExportarErrores = new QPushButton(QStringLiteral("Exportar Errores"), paginaErrores);
    btnExportarErrores->setObjectName(QStringLiteral("btnExportarErrores"));
    btnExportarErrores->setAutoDefault(false);
    fila->addWidget(btnActualizar);
    fila->addWidget(btnExportarErrores);
    fila->addStretch(1);
    pagina(1)->addLayout(fila);
    GridErrores = rejilla(new DataSource(qErrores, this), paginaErrores, "GridErrores",
                          {{QStringLiteral("key_carga"), QStringLiteral("Key_Carga")},
                           {QStringLiteral("mensaje"), QStringLiteral("MENSAJE")}});
    GridErrores->tableView()->horizontalHeader()->setStretchLastSection(true);   // a finding is read whole
    pagina(1)->addWidget(GridErrores, 1);
    alPulsar(btnActualizar, [this] { actualizarErrores(); });
    alPulsar(btnExportarErrores, [this] { exportarErrores(); });
}

void PantallaCargaFactura::showEvent(QShowEvent *event)
{
    PantallaCarga::showEvent(event);
    if (!event->spontaneous())
        accion([this] { reabrir(*qCarga, GridCarga); });
}

qint64 PantallaCargaFactura::revisar()
{
    {
        QSqlDatabase db = conexion().db();
        Transaction tx(db);
        execNamed(db, sql_[QStringLiteral("revisar")]);
        tx.commit();
    }
    reabrir(*qCarga, GridCarga);
    reabrir(*qErrores, GridErrores);
    return qErrores->recordCount();
}

void PantallaCargaFactura::nuevaCarga()
{
    // A load the wizard refuses leaves the staging table as it was; the check runs all the same.
    PantallaCarga::nuevaCarga(carga_);
    if (d_.pideFolio) {
        TfrmFolio folio(entorno(), this);
        MostrarModal(&folio);
    }
    if (revisar() > 0) {
        MostrarMensaje(QStringLiteral("Existen errores"));
        cxPageControl1->setCurrentIndex(1);
    }
}

void PantallaCargaFactura::insertar()
{
    reserva().tomar(d_.tabla);
    QSqlDatabase db = conexion().db();
    // Nothing staged is nothing merged: no success is claimed for it.
    if (execNamed(db, sql_[QStringLiteral("renglones")]).scalar().toLongLong() == 0) {
        reserva().soltar(d_.tabla);
        MostrarMensaje(QStringLiteral("No hay renglones en el archivo temporal"));
        return;
    }
    qint64 bloqueos = 0;
    {
        Transaction tx(db);
        execNamed(db, sql_[QStringLiteral("revisar")]);
        bloqueos = execNamed(db, sql_[QStringLiteral("bloqueos")]).scalar().toLongLong();
        tx.commit();
    }
    if (bloqueos > 0) {
        reabrir(*qErrores, GridErrores);
        MostrarMensaje(QStringLiteral("Existen errores"));
        if (d_.erroresAlFrente)
            cxPageControl1->setCurrentIndex(1);
        return;
    }
    // The merge checks again under the load lock, so rows staged meanwhile cannot slip through.
    fusionar(d_.tabla, sql_[QStringLiteral("fusion")]);
    reabrir(*qCarga, GridCarga);
    reabrir(*qErrores, GridErrores);
    if (!d_.terminado.isEmpty())
        MostrarMensaje(d_.terminado);
}

void PantallaCargaFactura::limpiar()
{
    vaciar(d_.tabla, {sql_[QStringLiteral("limpiar")]});
    MostrarMensaje(QStringLiteral("Archivo eliminado"));
    reabrir(*qCarga, GridCarga);
    reabrir(*qErrores, GridErrores);
}

void PantallaCargaFactura::actualizarErrores()
{
    reabrir(*qErrores, GridErrores);
}

void PantallaCargaFactura::exportarErrores()
{
    reabrir(*qErrores, GridErrores);
    exportar(GridErrores, true);
}

} // namespace wexa::facturas

using wexa::TextoSql;
using wexa::TextosPantalla;
using wexa::facturas::DescripcionCargaFactura;
using wexa::facturas::PantallaCargaFactura;

// ---------------------------------------------------------------------------------------------
// Daily import

const TextosPantalla TfrmCargaImportDiario::Sql{{
    .unidad = QStringLiteral("UfrmCargaImportDiario"),
    .clase = QStringLiteral("TfrmCargaImportDiario"),
    .titulo = QStringLiteral("Archivo Importación Diario"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = wexa::facturas::textos(
        QStringLiteral("carga_importdiario"), QStringLiteral("carga_import_diariokey"), QStringLiteral("errores_importdiario"),
        QStringLiteral("error_importdiario_key"), QStringLiteral("call dbo.sp_errores_importdiario()"),
        QStringLiteral("select count(*) from errores_importdiario"
                       " where strpos(mensaje collate \"C\", 'es un producto terminado') = 0"),
        QStringLiteral("call dbo.sp_cargaimportdiario()")),
    .modulos = {QStringLiteral("AsistenteCarga")},
}};

const DescripcionCargaFactura &TfrmCargaImportDiario::Descripcion()
{
    static const DescripcionCargaFactura d{
        .nombre = "frmCargaImportDiario",
        .titulo = QStringLiteral("Archivo Importación Diario"),
        .tabla = QStringLiteral("Carga_ImportDiario"),
        .clave = QStringLiteral("Carga_Import_DiarioKey"),
        .numerarClave = false,
        .noObligatorios = {QStringLiteral("FOLIO")},
        .textoFusion = QStringLiteral("Insertar Importación"),
        .pestanaCarga = QStringLiteral("Archivo Temporal"),
        .columnas = wexa::facturas::columnas({"CLIENT", "OPERATION", "MATERIAL", "REGIMEN", "HARMONIZED", "ITEM", "ORIGIN",
                                              "QTY", "UMC", "WEIGHT", "VALUE", "SERIAL", "MAKE", "MODEL", "PART", "FOLIO"}),
        .pideFolio = true,
        .terminado = QStringLiteral("Archivo Insertado"),
        .erroresAlFrente = true,
    };
    return d;
}

TfrmCargaImportDiario::TfrmCargaImportDiario(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCargaFactura(entorno, owner, Sql, Descripcion())
{
}

// ---------------------------------------------------------------------------------------------
// Finished-product prices

const TextosPantalla TfrmCargaPreciosPT::Sql{{
    .unidad = QStringLiteral("UfrmCargaPreciosPT"),
    .clase = QStringLiteral("TfrmCargaPreciosPT"),
    .titulo = QStringLiteral("Carga Precios Productos Terminados"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = wexa::facturas::textos(
        QStringLiteral("carga_preciospt"), QStringLiteral("carga_pt_key"), QStringLiteral("errores_preciospt"),
        QStringLiteral("error_precios_key"), QStringLiteral("call dbo.sp_errores_preciospt()"),
        QStringLiteral("select count(*) from errores_preciospt where strpos(mensaje collate \"C\", 'y se va modificar') = 0"),
        QStringLiteral("call dbo.sp_cargapreciospt()")),
    .modulos = {QStringLiteral("AsistenteCarga")},
}};

const DescripcionCargaFactura &TfrmCargaPreciosPT::Descripcion()
{
    static const DescripcionCargaFactura d{
        .nombre = "frmCargaPreciosPT",
        .titulo = QStringLiteral("Carga Precios Productos Terminados"),
        .tabla = QStringLiteral("Carga_PreciosPT"),
        .clave = QStringLiteral("Carga_PT_Key"),
        .numerarClave = true,
        .noObligatorios = {},
        .textoFusion = QStringLiteral("Insertar Productos"),
        .pestanaCarga = QStringLiteral("Archivo temporal"),
        .columnas = wexa::facturas::columnas({"ClavePT", "description", "UnidadUS", "PesoUnitarioKG", "valorMP", "valorAMO",
                                              "ValorAGD", "ValorAGI", "valorAUBP", "valorTotalPT", "FraccionUS",
                                              "FraccionMX", "descripcion"}),
        .pideFolio = false,
        .terminado = QStringLiteral("Precios cargados"),
        .erroresAlFrente = false,
    };
    return d;
}

TfrmCargaPreciosPT::TfrmCargaPreciosPT(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCargaFactura(entorno, owner, Sql, Descripcion())
{
}

// ---------------------------------------------------------------------------------------------
// Border crossings

const TextosPantalla TfrmCargaBorderCrossing::Sql{{
    .unidad = QStringLiteral("UfrmCargaBorderCrossing"),
    .clase = QStringLiteral("TfrmCargaBorderCrossing"),
    .titulo = QStringLiteral("Carga Border Crossing"),
    .base = QStringLiteral("CargaGen"),
    .archivo = QStringLiteral(__FILE__),
    .textos = wexa::facturas::textos(
        QStringLiteral("carga_bordercrossing"), QStringLiteral("carga_border_key"), QStringLiteral("errores_bordercrossing"),
        QStringLiteral("error_border_key"), QStringLiteral("call dbo.sp_erroresborder()"),
        QStringLiteral("select count(*) from errores_bordercrossing"), QStringLiteral("call dbo.sp_cargaborder()")),
    .modulos = {QStringLiteral("AsistenteCarga")},
}};

const DescripcionCargaFactura &TfrmCargaBorderCrossing::Descripcion()
{
    static const DescripcionCargaFactura d{
        .nombre = "frmCargaBorderCrossing",
        .titulo = QStringLiteral("Carga Border Crossing"),
        .tabla = QStringLiteral("Carga_BorderCrossing"),
        .clave = QStringLiteral("Carga_Border_Key"),
        .numerarClave = true,
        .noObligatorios = {},
        .textoFusion = QStringLiteral("Insertar Border crossing"),
        .pestanaCarga = QStringLiteral("Archivo temporal"),
        .columnas = wexa::facturas::columnas({"SummaryBorderCrossNbr", "CrossingSortKey", "SummaryIndexNbr",
                                              "SummaryCostCode", "PartNbrEmpresa", "PartCspec1", "PartCspec2",
                                              "CountryOfOriginKey", "SummaryQty"}),
        .pideFolio = false,
        .terminado = {},
        .erroresAlFrente = true,
    };
    return d;
}

TfrmCargaBorderCrossing::TfrmCargaBorderCrossing(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : PantallaCargaFactura(entorno, owner, Sql, Descripcion())
{
}

// ---------------------------------------------------------------------------------------------
// Folio of the daily import

const TextosPantalla TfrmFolio::Sql{{
    .unidad = QStringLiteral("UfrmFolio"),
    .clase = QStringLiteral("TfrmFolio"),
    .titulo = QStringLiteral("Folio"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("candado"), QStringLiteral("select dbo.carga_candado(:tabla)")},
        {QStringLiteral("asignar"), QStringLiteral("update carga_importdiario set folio = :folio")},
    }}};

TfrmFolio::TfrmFolio(const wexa::EntornoPantalla &entorno, QWidget *owner) : Pantalla(entorno, owner)
{
    setObjectName(QStringLiteral("frmFolio"));
    setWindowTitle(QStringLiteral("Folio"));
    auto *v = new QVBoxLayout(contenido());
    auto *fila = new QHBoxLayout;
    auto *etiqueta = new QLabel(QStringLiteral("FOLIO :"), contenido());
    etiqueta->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(contenido());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);   // the staged folio's width
    Edit1->setMinimumWidth(200);
    etiqueta->setBuddy(Edit1);
    fila->addWidget(etiqueta);
    fila->addWidget(Edit1, 1);
    v->addLayout(fila);
    auto *pie = new QHBoxLayout;
    btnAceptar = new QPushButton(QStringLiteral("Aceptar"), contenido());
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setDefault(true);
    pie->addStretch(1);
    pie->addWidget(btnAceptar);
    v->addLayout(pie);
    // The dialog closes whatever became of the folio.
    connect(btnAceptar, &QPushButton::clicked, this, [this] {
        accion([this] { aceptar(); });
        accept();
    });
}

void TfrmFolio::aceptar()
{
    const QString folio = Edit1->text();
    if (folio.isEmpty())
        return;
    QSqlDatabase db = conexion().db();
    wexa::Transaction tx(db);
    wexa::execNamed(db, Sql[QStringLiteral("candado")], {{QStringLiteral("tabla"), QStringLiteral("Carga_ImportDiario")}});
    wexa::execNamed(db, Sql[QStringLiteral("asignar")], {{QStringLiteral("folio"), folio}});
    tx.commit();
    MostrarMensaje(QStringLiteral("Folio Asignado."));
}
