#include "authority/frmglosa.h"

#include "app/data/connection.h"
#include "app/data/pgexec.h"
#include "app/export/exportargrid.h"
#include "app/look/presentation.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/rejillas.h"
#include "authority/frmcargaglosa.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using wexa::catalogos::CargaCatalogo;
using wexa::GridColumn;

const CargaCatalogo &TfrmGlosa::CargaPartidas()
{
    // The declaration key is cut to two characters; F4 and F5 are exports.
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("delete from partidasglosa"),
        .tablaAsistente = QStringLiteral("dbo.partidasglosa"),
        .tabla = QStringLiteral("partidasglosa"),
        .campokey = QStringLiteral("partidasglosakey"),
        .noObligatorios = {QStringLiteral("partidasglosakey")},
        .fusion = QStringLiteral("call dbo.glosa_partidas_ajustar()"),
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

const CargaCatalogo &TfrmGlosa::CargaContribuciones()
{
    static const CargaCatalogo c{
        .vaciar = QStringLiteral("delete from contribuciones"),
        .tablaAsistente = QStringLiteral("dbo.contribuciones"),
        .tabla = QStringLiteral("contribuciones"),
        .campokey = QStringLiteral("contribucionkey"),
        .noObligatorios = {QStringLiteral("contribucionkey")},
        .fusion = {},
        .cuando = CargaCatalogo::Fusion::TrasCargar,
        .despues = {},
        .errores = {},
        .columnasErrores = {},
    };
    return c;
}

namespace {

// The texts of a load under names of their own, so that the two loads can be declared together.
QList<wexa::TextoSql> conPrefijo(const QString &prefijo, QList<wexa::TextoSql> textos)
{
    for (wexa::TextoSql &t : textos)
        t.nombre = prefijo + t.nombre;
    return textos;
}

QPushButton *boton(const QString &texto, const char *nombre, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

} // namespace

const wexa::TextosPantalla TfrmGlosa::Sql{
    {.unidad = QStringLiteral("Glosa"),
     .clase = QStringLiteral("TfrmGlosa"),
     .titulo = QStringLiteral("Glosa"),
     .archivo = QStringLiteral(__FILE__),
     .textos = QList<wexa::TextoSql>{
                   {QStringLiteral("qPartidas"), QStringLiteral("select * from v_glosa_p order by partidasglosakey")},
                   {QStringLiteral("qContribuciones"),
                    QStringLiteral("select * from contribuciones order by contribucionkey")},
                   {QStringLiteral("qGlosa"), QStringLiteral("select * from glosa order by glosakey")},
                   {QStringLiteral("qErrores"),
                    QStringLiteral("select g.pedimentoarmado, g.fec_pago_real, g.fraccion, g.sec, e.error, g.tipo_ped,"
                                   " g.t_oper, e.va24, e.vglosa, e.diferencia, g.cve_docto"
                                   " from errorglosa e join glosa g on g.glosakey = e.glosakey"
                                   " order by g.fec_pago_real, g.pedimentoarmado, g.sec, e.errorglosakey")},
                   {QStringLiteral("spAgregar"), QStringLiteral("call dbo.glosa_agregar_nuevos()")},
                   {QStringLiteral("spCompulsa"), QStringLiteral("call dbo.compulsaglosafinal()")},
               }
               + conPrefijo(QStringLiteral("partidas."), wexa::catalogos::TextosDeCarga(CargaPartidas()))
               + conPrefijo(QStringLiteral("contribuciones."), wexa::catalogos::TextosDeCarga(CargaContribuciones())),
     .modulos = {QStringLiteral("AsistenteCarga")}}};

TfrmGlosa::TfrmGlosa(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qPartidas(&conexion()), qContribuciones(&conexion()), qGlosa(&conexion()),
      qErrores(&conexion()), dsPartidas(&qPartidas), dsContribuciones(&qContribuciones), dsGlosa(&qGlosa),
      dsErrores(&qErrores)
{
    setObjectName(QStringLiteral("TfrmGlosa"));
    setWindowTitle(QStringLiteral("Glosa"));
    resize(1200, 720);
    for (const auto &[ds, nombre] : QList<std::pair<wexa::Dataset *, const char *>>{
             {&qPartidas, "qPartidas"}, {&qContribuciones, "qContribuciones"}, {&qGlosa, "qGlosa"},
             {&qErrores, "qErrores"}}) {
        ds->setObjectName(QString::fromLatin1(nombre));
        ds->setSql(Sql[QString::fromLatin1(nombre)]);
    }

    auto *raiz = new QVBoxLayout(contenido());
    auto *arriba = new QHBoxLayout;
    btnPartidas = boton(QStringLiteral("Nueva Carga (Partidas)"), "btnPartidas", contenido());
    btnContribuciones = boton(QStringLiteral("Nueva Carga (Contribuciones)"), "btnContribuciones", contenido());
    btnAgregar = boton(QStringLiteral("Agregar pedimentos nuevos a la glosa unida"), "btnAgregar", contenido());
    btnAsc = boton(QStringLiteral("Carga archivo ASC"), "btnAsc", contenido());
    for (QPushButton *b : {btnPartidas, btnContribuciones, btnAgregar, btnAsc})
        arriba->addWidget(b);
    arriba->addStretch(1);
    raiz->addLayout(arriba);

    Paginas = new QTabWidget(contenido());
    Paginas->setObjectName(QStringLiteral("Paginas"));
    raiz->addWidget(Paginas, 1);

    tabPartidas = new QWidget(Paginas);
    auto *vPartidas = new QVBoxLayout(tabPartidas);
    GridPartidas = wexa::Rejilla(tabPartidas, "GridPartidas", &dsPartidas);
    vPartidas->addWidget(GridPartidas);
    Paginas->addTab(tabPartidas, QStringLiteral("Partidas"));
    // The footer sums the quantity and the two values of every staged item.
    qPartidas.afterOpen.add([this](wexa::Dataset &ds) {
        QList<GridColumn> cs;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            GridColumn c;
            c.field = ds.field(i).name();
            c.caption = c.field;
            if (QStringList{QStringLiteral("cantidadenumt"), QStringLiteral("valorcomercial"),
                            QStringLiteral("valorenaduana")}
                    .contains(c.field, Qt::CaseInsensitive))
                c.footer = GridColumn::Footer::Sum;
            cs << c;
        }
        if (GridPartidas->columns().size() != cs.size())
            GridPartidas->setColumns(cs);
        GridPartidas->refreshFooter();
    });
    GridPartidas->setFooterVisible(true);

    tabContribuciones = new QWidget(Paginas);
    auto *vContribuciones = new QVBoxLayout(tabContribuciones);
    GridContribuciones = wexa::Rejilla(tabContribuciones, "GridContribuciones", &dsContribuciones);
    vContribuciones->addWidget(GridContribuciones);
    Paginas->addTab(tabContribuciones, QStringLiteral("Contribuciones"));

    tabGlosa = new QWidget(Paginas);
    auto *vGlosa = new QVBoxLayout(tabGlosa);
    auto *filaGlosa = new QHBoxLayout;
    btnHoja = boton(QStringLiteral("Enviar a hoja de calculo"), "btnHoja", tabGlosa);
    filaGlosa->addWidget(btnHoja);
    filaGlosa->addStretch(1);
    vGlosa->addLayout(filaGlosa);
    GridGlosa = wexa::Rejilla(tabGlosa, "GridGlosa", &dsGlosa);
    vGlosa->addWidget(GridGlosa, 1);
    Paginas->addTab(tabGlosa, QStringLiteral("Glosa Unida"));

    // The reconciliation errors: a page the screen keeps hidden.
    tabErrores = new QWidget(Paginas);
    auto *vErrores = new QVBoxLayout(tabErrores);
    auto *filaErrores = new QHBoxLayout;
    btnVerErrores = boton(QStringLiteral("Ver errores"), "btnVerErrores", tabErrores);
    btnCompulsa = boton(QStringLiteral("Correr proceso de compulsa"), "btnCompulsa", tabErrores);
    btnExportarErrores = boton(QStringLiteral("Exportar errores"), "btnExportarErrores", tabErrores);
    for (QPushButton *b : {btnVerErrores, btnCompulsa, btnExportarErrores})
        filaErrores->addWidget(b);
    filaErrores->addStretch(1);
    vErrores->addLayout(filaErrores);
    GridErrores = wexa::Rejilla(tabErrores, "GridErrores", &dsErrores);
    GridErrores->setColumns({{QStringLiteral("pedimentoarmado"), QStringLiteral("PedimentoArmado"), 140},
                             {QStringLiteral("fec_pago_real"), QStringLiteral("Fec_Pago_Real"), 90,
                              QStringLiteral("dd/mm/yyyy")},
                             {QStringLiteral("fraccion"), QStringLiteral("Fraccion"), 90},
                             {QStringLiteral("sec"), QStringLiteral("Sec"), 50},
                             {QStringLiteral("error"), QStringLiteral("error"), 320},
                             {QStringLiteral("tipo_ped"), QStringLiteral("Tipo_Ped"), 60},
                             {QStringLiteral("t_oper"), QStringLiteral("T_Oper"), 60},
                             {QStringLiteral("va24"), QStringLiteral("VA24"), 100},
                             {QStringLiteral("vglosa"), QStringLiteral("VGlosa"), 100},
                             {QStringLiteral("diferencia"), QStringLiteral("Diferencia"), 90},
                             {QStringLiteral("cve_docto"), QStringLiteral("cve_docto"), 70}});
    vErrores->addWidget(GridErrores, 1);
    const int iErrores = Paginas->addTab(tabErrores, QStringLiteral("Errores de compulsa"));
    Paginas->setTabVisible(iErrores, false);

    alPulsar(btnPartidas, [this] { NuevaCargaPartidas(); });
    alPulsar(btnContribuciones, [this] { NuevaCargaContribuciones(); });
    alPulsar(btnAgregar, [this] { AgregarNuevos(); });
    alPulsar(btnAsc, [this] { CargaArchivoAsc(); });
    alPulsar(btnHoja, [this] { wexa::ExportarGridConDialogo(GridGlosa, this); });
    alPulsar(btnVerErrores, [this] { reabrir(qErrores); });
    alPulsar(btnCompulsa, [this] { CorrerCompulsa(); });
    alPulsar(btnExportarErrores, [this] { wexa::ExportarGridConDialogo(GridErrores, this); });

    qPartidas.open();
}

void TfrmGlosa::showEvent(QShowEvent *event)
{
    wexa::Pantalla::showEvent(event);
    if (mostrado_)
        return;
    mostrado_ = true;
    accion([this] {
        reabrir(qPartidas);
        reabrir(qContribuciones);
        reabrir(qGlosa);
    });
}

void TfrmGlosa::reabrir(wexa::Dataset &ds)
{
    ds.close();
    ds.open();
}

// The staged items are replaced only by a load that goes through: the emptying, the rows and
// the cut of the declaration keys are one transaction (the wizard left without a load empties
// the table, as a new load always has).
void TfrmGlosa::NuevaCargaPartidas()
{
    wexa::catalogos::ImportarCatalogo(*this, CargaPartidas());
    reabrir(qPartidas);
    Paginas->setCurrentWidget(tabContribuciones);
}

void TfrmGlosa::NuevaCargaContribuciones()
{
    wexa::catalogos::ImportarCatalogo(*this, CargaContribuciones());
    reabrir(qContribuciones);
    Paginas->setCurrentWidget(tabContribuciones);
}

// New items, their composed numbers and the contribution amounts, in one call (one transaction).
void TfrmGlosa::AgregarNuevos()
{
    wexa::execNamed(conexion().db(), Sql[QStringLiteral("spAgregar")]);
    reabrir(qGlosa);
}

void TfrmGlosa::CargaArchivoAsc()
{
    TfrmCargaGlosa dialogo(entorno(), this);
    MostrarModal(&dialogo);
    reabrir(qPartidas);
    reabrir(qContribuciones);
}

void TfrmGlosa::CorrerCompulsa()
{
    wexa::execNamed(conexion().db(), Sql[QStringLiteral("spCompulsa")]);
    MostrarMensaje(QStringLiteral("proceso terminado"));
    reabrir(qErrores);
}
