#include "discharges/frmdescargadesp.h"

#include "app/look/wexadialogs.h"
#include "app/widgets/controles.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/comun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using wexa::GridColumn;

const wexa::TextosPantalla TfrmDescargaDesp::Sql{
    {.unidad = QStringLiteral("DescargaDesp"),
     .clase = QStringLiteral("TfrmDescargaDesp"),
     .titulo = QStringLiteral("Descarga de desperdicio"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qDocumentos"),
          QStringLiteral("select s.salidakey as \"SALIDAKEY\", rtrim(s.documento) as \"DOCUMENTO\", s.fecha as \"FECHA\","
                         "       rtrim(s.cve_pedimento) as \"CLAVE PEDIMENTO\""
                         "  from salidas s"
                         " where s.descarga = 'SI'"
                         "   and s.fecha >= :desde and s.fecha < :hasta::timestamp + interval '1 day'"
                         "   and not exists (select 1 from psalidas ps"
                         "                    where ps.salidalink = s.salidakey and ps.bloqueado > 0)"
                         " order by s.fecha, s.salidakey")},
         {QStringLiteral("qClave"),
          QStringLiteral("select coalesce((select s.salidakey from salidas s where s.documento = :documento"
                         "                  order by s.salidakey limit 1), 0) as salidakey")},
         {QStringLiteral("spWastePeriodo"), QStringLiteral("call wasteperiodo(:desde, :hasta, :salidakey)")},
         {QStringLiteral("spDescargaFact"), QStringLiteral("call descargafact(:skey)")},
     }}};

namespace {


} // namespace

TfrmDescargaDesp::TfrmDescargaDesp(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qDocumentos(&conexion()), dsDocumentos(&qDocumentos)
{
    setObjectName(QStringLiteral("TfrmDescargaDesp"));
    setWindowTitle(QStringLiteral("Descarga de desperdicio"));
    resize(900, 600);
    qDocumentos.setObjectName(QStringLiteral("qDocumentos"));
    qDocumentos.setSql(Sql[QStringLiteral("qDocumentos")]);

    auto *raiz = new QVBoxLayout(contenido());
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Desde:"), contenido()));
    Desde = new wexa::DBDateEdit(contenido());
    Desde->setObjectName(QStringLiteral("desde"));
    Desde->setMinimumWidth(130);
    arriba->addWidget(Desde);
    arriba->addWidget(new QLabel(QStringLiteral("Hasta:"), contenido()));
    Hasta = new wexa::DBDateEdit(contenido());
    Hasta->setObjectName(QStringLiteral("hasta"));
    Hasta->setMinimumWidth(130);
    arriba->addWidget(Hasta);
    Buscar = wexa::BotonSinDefecto(QStringLiteral("Buscar"), "Buscar", contenido());
    arriba->addWidget(Buscar);
    arriba->addStretch(1);
    raiz->addLayout(arriba);
    declararPeriodo(Desde, Hasta);

    auto *cuerpo = new QHBoxLayout;
    auto *izquierda = new QVBoxLayout;
    InsertarTodos = wexa::BotonSinDefecto(QStringLiteral("Insertar todos"), "InsertarTodos", contenido());
    izquierda->addWidget(InsertarTodos, 0, Qt::AlignLeft);
    auto *paginas = new QTabWidget(contenido());
    Grid = new wexa::DataGrid(paginas);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&dsDocumentos);
    GridColumn mover{QStringLiteral("DOCUMENTO"), QStringLiteral("Mover"), 80};
    mover.kind = GridColumn::Kind::Button;
    mover.buttonText = QStringLiteral("Mover");
    Grid->setColumns({{QStringLiteral("DOCUMENTO"), QStringLiteral("DOCUMENTO"), 150},
                      {QStringLiteral("FECHA"), QStringLiteral("FECHA"), 90, QStringLiteral("dd/mm/yyyy")},
                      {QStringLiteral("CLAVE PEDIMENTO"), QStringLiteral("CLAVE PEDIMENTO"), 145}, mover});
    Grid->setReadOnly(true);
    paginas->addTab(Grid, QStringLiteral("Pedimentos"));
    izquierda->addWidget(paginas, 1);
    cuerpo->addLayout(izquierda, 1);

    auto *derecha = new QVBoxLayout;
    auto *comandos = new QHBoxLayout;
    Limpiar = wexa::BotonSinDefecto(QStringLiteral("Limpiar"), "Limpiar", contenido());
    Descargar = wexa::BotonSinDefecto(QStringLiteral("Descargar"), "Descargar", contenido());
    DescargaFacturas = wexa::BotonSinDefecto(QStringLiteral("Descarga facturas"), "DescargaFacturas", contenido());
    for (QPushButton *b : {Limpiar, Descargar, DescargaFacturas})
        comandos->addWidget(b);
    derecha->addLayout(comandos);
    Lista = new ListaDocumentos(contenido());
    Lista->setObjectName(QStringLiteral("Lista"));
    derecha->addWidget(Lista, 1);
    cuerpo->addLayout(derecha);
    raiz->addLayout(cuerpo, 1);

    alPulsar(Buscar, [this] { BuscarDocumentos(); });
    alPulsar(InsertarTodos, [this] { InsertarTodosDocumentos(); });
    alPulsar(Limpiar, [this] { Lista->clear(); });
    alPulsar(Descargar, [this] { DescargarPeriodo(); });
    alPulsar(DescargaFacturas, [this] { DescargarFacturas(); });
    connect(Grid, &wexa::DataGrid::buttonClicked, this, [this](int, int fila) { accion([this, fila] { Mover(fila); }); });
}

void TfrmDescargaDesp::BuscarDocumentos()
{
    AbrirConPeriodo(qDocumentos, Desde, Hasta);
}

void TfrmDescargaDesp::Mover(int fila)
{
    Lista->agregarFila(qDocumentos, QStringLiteral("DOCUMENTO"), fila);
}

void TfrmDescargaDesp::InsertarTodosDocumentos()
{
    Lista->agregarTodos(qDocumentos, QStringLiteral("DOCUMENTO"));
}

QStringList TfrmDescargaDesp::documentos() const
{
    return Lista->documentos();
}

qint64 TfrmDescargaDesp::clave(const QString &documento)
{
    wexa::Dataset q(&conexion());
    q.setSql(Sql[QStringLiteral("qClave")]);
    q.setParam(QStringLiteral("documento"), documento);
    q.open();
    return q.field(QStringLiteral("salidakey")).value().toLongLong();
}

void TfrmDescargaDesp::llamar(const QString &nombre, const QList<std::pair<QString, QVariant>> &valores)
{
    EjecutarTexto(&conexion(), Sql[nombre], valores);
}

void TfrmDescargaDesp::DescargarPeriodo()
{
    const QVariant desde = Desde->isNull() ? QVariant() : QVariant(Desde->date().startOfDay());
    const QVariant hasta = Hasta->isNull() ? QVariant() : QVariant(Hasta->date().startOfDay());
    for (const QString &documento : documentos())
        llamar(QStringLiteral("spWastePeriodo"), {{QStringLiteral("desde"), desde},
                                                  {QStringLiteral("hasta"), hasta},
                                                  {QStringLiteral("salidakey"), clave(documento)}});
    MostrarMensaje(QStringLiteral("Descarga terminada"));
}

void TfrmDescargaDesp::DescargarFacturas()
{
    for (const QString &documento : documentos()) {
        llamar(QStringLiteral("spDescargaFact"), {{QStringLiteral("skey"), clave(documento)}});
        MostrarMensaje(QStringLiteral("Descarga terminada"));
    }
}
