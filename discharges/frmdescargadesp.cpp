/*
 * Discharges waste for a hand-picked set of outgoing documents. The period fills the grid through
 * qDocumentos, its buttons copy numbers into Lista, and the two discharge commands walk that list,
 * turn each number into its key with clave() and call a procedure for it. The list holds only
 * numbers and survives a new search, so documents from several periods can be gathered before a
 * run. The period edits are read again when DescargarPeriodo() starts, whatever dates the search
 * used.
 */
#include "discharges/frmdescargadesp.h"

#include "app/forms/piezas.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/controles.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/comun.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>


// The upper limit takes in the whole last day: with 31 March as hasta, rows up to just before 1
// April at midnight qualify. An empty date arrives as null, which makes the comparison fail and
// lists nothing. A single line with bloqueado above 0 keeps its whole document out. The quoted
// aliases are the field names the grid columns and the work list look up, so they must change
// together.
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

TfrmDescargaDesp::TfrmDescargaDesp(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qDocumentos(&conexion()), dsDocumentos(&qDocumentos)
{
    setObjectName(QStringLiteral("TfrmDescargaDesp"));
    setWindowTitle(QStringLiteral("Descarga de desperdicio"));
    resize(900, 600);
    qDocumentos.setObjectName(QStringLiteral("qDocumentos"));
    qDocumentos.setSql(Sql[QStringLiteral("qDocumentos")]);

    using namespace wexa::formas;
    using wexa::piezas::Comando;
    // The two edit pointers go in by reference, to be filled in when the form is built. The search
    // button and the stretch are appended so that the whole row stays one list of pieces.
    Piezas periodo = PiezasPeriodo(Desde, Hasta);
    periodo.insert(periodo.end(), {Comando("Buscar", "Buscar", &Buscar, [this] { BuscarDocumentos(); }), Espacio{.estirar = 1}});
    // Created before the form is described, because the description below takes the pointer's
    // value at that moment. It has no parent yet and gets one on being placed in the form.
    Lista = new ListaDocumentos;
    Lista->setObjectName(QStringLiteral("Lista"));
    Forma(*this, {.boton = wexa::BotonSinDefecto}).construir(contenido(), Pila{.piezas = {
        Fila{.piezas = periodo},
        Fila{.piezas = {
            Pila{.piezas = {
                Boton{.texto = "Insertar todos", .nombre = "InsertarTodos", .guardar = &InsertarTodos,
                      .alPulsar = [this] { InsertarTodosDocumentos(); }, .alinear = Qt::AlignLeft},
                Paginas{.paginas = {{.titulo = "Pedimentos", .piezas = {
                    Rejilla{.nombre = "Grid", .guardar = &Grid, .fuente = &dsDocumentos,
                            .columnas = {{QStringLiteral("DOCUMENTO"), QStringLiteral("DOCUMENTO"), 150},
                                         {QStringLiteral("FECHA"), QStringLiteral("FECHA"), 90, QStringLiteral("dd/mm/yyyy")},
                                         {QStringLiteral("CLAVE PEDIMENTO"), QStringLiteral("CLAVE PEDIMENTO"), 145},
                                         ColumnaMover(QStringLiteral("Mover"), QStringLiteral("Mover"), 80)},
                            .soloLectura = true, .vacio = QStringLiteral("Sin registros para mostrar"),
                            .alPulsar = [this](int, int fila) { Mover(fila); }}}}},
                        .estirar = 1}},
                 .estirar = 1},
            Pila{.piezas = {
                Fila{.piezas = {Comando("Limpiar", "Limpiar", &Limpiar, [this] { Lista->clear(); }),
                                Comando("Descargar", "Descargar", &Descargar, [this] { DescargarPeriodo(); }),
                                Comando("Descarga facturas", "DescargaFacturas", &DescargaFacturas,
                                        [this] { DescargarFacturas(); })}},
                Propio{.widget = Lista, .estirar = 1}}}},
            .estirar = 1}}});
    // Comes after construir(), since the edits do not exist before it.
    declararPeriodo(Desde, Hasta);
}

void TfrmDescargaDesp::BuscarDocumentos()
{
    AbrirConPeriodo(qDocumentos, Desde, Hasta);
}

void TfrmDescargaDesp::Mover(int fila)
{
    // The row goes on unchecked; agregarFila ignores one that is out of range.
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

// Finds the key for a number from the list. When several documents share the number, the lowest
// key wins: 7 and 12 give 7. The coalesce around the subquery makes the statement return exactly
// one row, with 0 for an unknown number, so the value can be read without testing for an empty
// result.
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
    // `nombre` must be a key of Sql, and the names in `valores` must match that text's parameters.
    // Each call is a statement of its own.
    EjecutarTexto(&conexion(), Sql[nombre], valores);
}

void TfrmDescargaDesp::DescargarPeriodo()
{
    // Both limits are fixed before the loop, so each document is run with the same period. An
    // empty edit is sent as null.
    const QVariant desde = Desde->isNull() ? QVariant() : QVariant(Desde->date().startOfDay());
    const QVariant hasta = Hasta->isNull() ? QVariant() : QVariant(Hasta->date().startOfDay());
    // A number that stands twice in the list is processed twice. The message follows once, after
    // the last document.
    for (const QString &documento : documentos())
        llamar(QStringLiteral("spWastePeriodo"), {{QStringLiteral("desde"), desde},
                                                  {QStringLiteral("hasta"), hasta},
                                                  {QStringLiteral("salidakey"), clave(documento)}});
    MostrarMensaje(QStringLiteral("Descarga terminada"));
}

void TfrmDescargaDesp::DescargarFacturas()
{
    // The loop runs over a copy of the texts, so a change to Lista while a message is open does
    // not affect it. Here the message belongs to each document: three numbers give three messages,
    // an empty list none.
    for (const QString &documento : documentos()) {
        llamar(QStringLiteral("spDescargaFact"), {{QStringLiteral("skey"), clave(documento)}});
        MostrarMensaje(QStringLiteral("Descarga terminada"));
    }
}
