#include "invoices/cargasfactura.h"

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/pgexec.h"
#include "app/data/transaction.h"
#include "app/export/exportargrid.h"
#include "app/export/libroexcel.h"
#include "app/forms/formacatalogo.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"

#include <QFileDialog>
#include <QFrame>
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

DataGrid *rejilla(Dataset *ds, QObject *duenio, QWidget *parent, const char *nombre, const Columnas &cols)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(QString::fromLatin1(nombre));
    g->setDataSource(new DataSource(ds, duenio));
    g->setReadOnly(true);
    QList<GridColumn> lista;
    for (const auto &[campo, titulo] : cols) {
        GridColumn c;
        c.field = campo;
        c.caption = titulo;
        lista << c;
    }
    g->setColumns(lista);
    // Captions whole also before the first reading.
    catalogos::AjustarColumnas(g);
    return g;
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
    return QList<TextoSql>{
               {QStringLiteral("candado"), QStringLiteral("select dbo.carga_candado(:tabla)")},
               {QStringLiteral("renglones"), QStringLiteral("select count(*) from %1").arg(tabla)},
               {QStringLiteral("limpiar"), QStringLiteral("delete from %1").arg(tabla)},
           }
           + catalogos::TextosReserva();
}

PantallaCargaFactura::PantallaCargaFactura(const EntornoPantalla &entorno, QWidget *owner, const TextosPantalla &sql,
                                           const DescripcionCargaFactura &d)
    : Pantalla(entorno, owner), sql_(sql), d_(d),
      reserva_(*this, sql[QStringLiteral("reservar")], sql[QStringLiteral("liberar")])
{
    setObjectName(QString::fromLatin1(d.nombre));
    setWindowTitle(d.titulo);
    resize(1000, 600);
    carga_.tablaAsistente = QStringLiteral("dbo.") + d.tabla;
    carga_.tabla = d.tabla;
    carga_.campokey = d.numerarClave ? d.clave : QString();
    carga_.noObligatorios = QStringList{d.clave} + d.noObligatorios;

    auto *v = new QVBoxLayout(contenido());
    auto *arriba = new QFrame(contenido());
    arriba->setObjectName(QStringLiteral("panelSuperior"));
    auto *fila = new QHBoxLayout(arriba);
    lblTitulo = new QLabel(d.titulo, arriba);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lblTitulo->setFont(f);
    fila->addWidget(lblTitulo);
    fila->addStretch(1);
    auto boton = [&](const QString &texto, const char *nombre, std::function<void()> hacer) {
        auto *b = new QPushButton(texto, arriba);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoDefault(false);
        fila->addWidget(b);
        alPulsar(b, std::move(hacer));
        return b;
    };
    btnNuevaCarga = boton(QStringLiteral("Nueva Carga"), "btnNuevaCarga", [this] { nuevaCarga(); });
    btnLimpiar = boton(QStringLiteral("Limpiar"), "btnLimpiar", [this] { limpiar(); });
    btnInsertar = boton(d.textoFusion, "btnInsertar", [this] { insertar(); });
    v->addWidget(arriba);
    declararTitulo(lblTitulo);

    qCarga = new Dataset(&conexion(), this);
    qCarga->setObjectName(QStringLiteral("qCarga"));
    qCarga->setSql(sql_[QStringLiteral("qCarga")]);
    qCarga->setReadOnly(true);
    qErrores = new Dataset(&conexion(), this);
    qErrores->setObjectName(QStringLiteral("qErrores"));
    qErrores->setSql(sql_[QStringLiteral("qErrores")]);
    qErrores->setReadOnly(true);

    cxPageControl1 = new QTabWidget(contenido());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    auto *paginaCarga = new QWidget(cxPageControl1);
    auto *vc = new QVBoxLayout(paginaCarga);
    GridCarga = rejilla(qCarga, this, paginaCarga, "GridCarga", d.columnas);
    vc->addWidget(GridCarga);
    cxPageControl1->addTab(paginaCarga, d.pestanaCarga);

    auto *paginaErrores = new QWidget(cxPageControl1);
    auto *ve = new QVBoxLayout(paginaErrores);
    auto *comandos = new QHBoxLayout;
    btnActualizar = new QPushButton(QStringLiteral("Actualizar"), paginaErrores);
    btnActualizar->setObjectName(QStringLiteral("btnActualizar"));
    btnActualizar->setAutoDefault(false);
    btnExportarErrores = new QPushButton(QStringLiteral("Exportar Errores"), paginaErrores);
    btnExportarErrores->setObjectName(QStringLiteral("btnExportarErrores"));
    btnExportarErrores->setAutoDefault(false);
    comandos->addWidget(btnActualizar);
    comandos->addWidget(btnExportarErrores);
    comandos->addStretch(1);
    ve->addLayout(comandos);
    GridErrores = rejilla(qErrores, this, paginaErrores, "GridErrores",
                          {{QStringLiteral("key_carga"), QStringLiteral("Key_Carga")},
                           {QStringLiteral("mensaje"), QStringLiteral("MENSAJE")}});
    GridErrores->tableView()->horizontalHeader()->setStretchLastSection(true);   // a finding is read whole
    ve->addWidget(GridErrores, 1);
    cxPageControl1->addTab(paginaErrores, QStringLiteral("Errores"));
    v->addWidget(cxPageControl1, 1);
    alPulsar(btnActualizar, [this] { actualizarErrores(); });
    alPulsar(btnExportarErrores, [this] { exportarErrores(); });

    SaveDialog1 = new QFileDialog(this, QStringLiteral("Save Report as..."));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilter(QStringLiteral("Libro de Excel (*.xlsx)"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
}

void PantallaCargaFactura::showEvent(QShowEvent *event)
{
    Pantalla::showEvent(event);
    if (!event->spontaneous())
        accion([this] { abrir(qCarga, GridCarga); });
}

void PantallaCargaFactura::abrir(Dataset *ds, DataGrid *grid)
{
    ds->close();
    ds->open();
    catalogos::AjustarColumnas(grid);
}

qint64 PantallaCargaFactura::revisar()
{
    {
        QSqlDatabase db = conexion().db();
        Transaction tx(db);
        execNamed(db, sql_[QStringLiteral("revisar")]);
        tx.commit();
    }
    abrir(qCarga, GridCarga);
    abrir(qErrores, GridErrores);
    return qErrores->recordCount();
}

void PantallaCargaFactura::nuevaCarga()
{
    reserva_.tomar(d_.tabla);
    // A load the wizard refuses leaves the staging table as it was; the check runs all the same.
    catalogos::ImportarCatalogo(*this, carga_);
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
    reserva_.tomar(d_.tabla);
    QSqlDatabase db = conexion().db();
    // Nothing staged is nothing merged: no success is claimed for it.
    if (execNamed(db, sql_[QStringLiteral("renglones")]).scalar().toLongLong() == 0) {
        reserva_.soltar(d_.tabla);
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
        abrir(qErrores, GridErrores);
        MostrarMensaje(QStringLiteral("Existen errores"));
        if (d_.erroresAlFrente)
            cxPageControl1->setCurrentIndex(1);
        return;
    }
    // The merge checks again under the load lock, so rows staged meanwhile cannot slip through.
    catalogos::CargaCatalogo fusion;
    fusion.tabla = d_.tabla;
    fusion.fusion = sql_[QStringLiteral("fusion")];
    catalogos::CargarConProgreso(*this, fusion, nullptr);
    reserva_.soltar(d_.tabla);
    abrir(qCarga, GridCarga);
    abrir(qErrores, GridErrores);
    if (!d_.terminado.isEmpty())
        MostrarMensaje(d_.terminado);
}

void PantallaCargaFactura::limpiar()
{
    reserva_.tomar(d_.tabla);
    {
        QSqlDatabase db = conexion().db();
        Transaction tx(db);
        execNamed(db, sql_[QStringLiteral("candado")], {{QStringLiteral("tabla"), d_.tabla}});
        execNamed(db, sql_[QStringLiteral("limpiar")]);
        tx.commit();
    }
    reserva_.soltar(d_.tabla);
    MostrarMensaje(QStringLiteral("Archivo eliminado"));
    abrir(qCarga, GridCarga);
    abrir(qErrores, GridErrores);
}

void PantallaCargaFactura::actualizarErrores()
{
    abrir(qErrores, GridErrores);
}

void PantallaCargaFactura::exportarErrores()
{
    abrir(qErrores, GridErrores);
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return;
    const QString archivo = TWexaLibroExcel::ConExtensionXlsx(SaveDialog1->selectedFiles().constFirst());
    AbrirConShell(ExportarGridExcel(archivo, GridErrores, true, true, true, QStringLiteral("xlsx")));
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
    .base = {},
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
    .base = {},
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
    .base = {},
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
