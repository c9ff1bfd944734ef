/*
 * Lists the outgoing documents of a period and runs three commands over the document numbers
 * gathered from it in a work list. The grid only feeds that list: one row or the opened rows are
 * copied over, and each command then reads the list through documentos() and calls a procedure
 * once per document. Blocking holds one folio for its whole run, while unblocking and converting
 * take none. The commands do not reread the grid, so "Activar" has to be pressed again to see the
 * new states.
 */
#include "discharges/frmdescargasbloqueadas.h"

#include "app/data/error.h"
#include "app/export/exportargrid.h"
#include "app/forms/piezas.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/controles.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"
#include "discharges/comun.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>


// The period includes its whole last day: with Hasta 31 March, rows before 1 April 00:00 are
// taken, whatever their hour. BLOQUEADO compares the lowest and highest flag of the document's
// lines: flags 0 and 1 give PARCIAL, 1 and 1 give SI, 0 and 0 give NO. A document without lines
// has both as null; the comparison is then not true and coalesce leads to NO. The column aliases
// are the field names the grid asks for.
const wexa::TextosPantalla TfrmDescargasBloqueadas::Sql{
    {.unidad = QStringLiteral("DescargasBloqueadas"),
     .clase = QStringLiteral("TfrmDescargasBloqueadas"),
     .titulo = QStringLiteral("Bloquear descargos"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qDocumentos"),
          QStringLiteral("select rtrim(s.documento) as \"DOCUMENTO\", s.fecha as \"FECHA\", rtrim(s.cve_pedimento) as \"CLAVE\","
                         "       case when exists (select 1 from descarga d where d.salidalink = s.salidakey)"
                         "            then 'SI' else 'NO' end as \"TIENE DESCARGA\","
                         "       case when b.menor <> b.mayor then 'PARCIAL'"
                         "            when coalesce(b.mayor, 0) = 0 then 'NO' else 'SI' end as \"BLOQUEADO\","
                         "       case when exists (select 1 from dirigido d where d.salidakey = s.salidakey)"
                         "            then 'SI' else 'NO' end as \"DIRIGIDO\","
                         "       s.salidakey"
                         "  from salidas s"
                         "  left join lateral (select min(coalesce(ps.bloqueado, 0)) as menor,"
                         "                            max(coalesce(ps.bloqueado, 0)) as mayor"
                         "                       from psalidas ps where ps.salidalink = s.salidakey) b on true"
                         " where s.fecha >= :desde and s.fecha < :hasta::timestamp + interval '1 day'"
                         " order by s.fecha desc, s.salidakey desc")},
         {QStringLiteral("spIniciaBloqueo"), QStringLiteral("select bloqueo_inicia() as folio")},
         {QStringLiteral("spTerminaBloqueo"), QStringLiteral("select bloqueo_termina()")},
         {QStringLiteral("spBloqueaDocumento"), QStringLiteral("call bloquea_documento(:pedimento, :bloqueado, :folio)")},
         {QStringLiteral("spConvierteDirigidoPed"), QStringLiteral("call conviertedirigidoped(:documento)")},
     }}};

namespace {


// The blocking run's hold on the folio, given back however the run ends.
class FolioBloqueo {
public:
    // Starts the run and reads its folio. If a statement here throws, the object was never built,
    // so its destructor does not run and no ending statement is sent.
    FolioBloqueo(wexa::Connection *conexion, const QString &inicia, const QString &termina)
        : conexion_(conexion), termina_(termina)
    {
        wexa::Dataset q(conexion_);
        q.setSql(inicia);
        q.open();
        folio_ = q.field(QStringLiteral("folio")).asInt();
    }
    // Runs on normal exit and when an exception leaves the blocking loop. An error must not leave
    // a destructor, since that would end the program, so it is caught here. The ending statement
    // is a select and is therefore opened like a query.
    ~FolioBloqueo()
    {
        try {
            wexa::Dataset q(conexion_);
            q.setSql(termina_);
            q.open();
        } catch (const wexa::Error &) {
            // A lost connection took the lock with it.
        }
    }
    // A copy would send the ending statement a second time for the same hold.
    FolioBloqueo(const FolioBloqueo &) = delete;
    FolioBloqueo &operator=(const FolioBloqueo &) = delete;
    int folio() const { return folio_; }

private:
    // Borrowed, not owned: the connection must outlive this object because the destructor still
    // uses it.
    wexa::Connection *conexion_;
    QString termina_;
    int folio_ = 0;
};

} // namespace

// Builds the data objects first and then the form. The button and grid members are filled through
// the addresses given in the description, so they are null until construir has run.
TfrmDescargasBloqueadas::TfrmDescargasBloqueadas(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : wexa::Pantalla(entorno, owner), qDocumentos(&conexion()), dsDocumentos(&qDocumentos)
{
    setObjectName(QStringLiteral("TfrmDescargasBloqueadas"));
    setWindowTitle(QStringLiteral("Bloquear descargos"));
    resize(1100, 680);
    qDocumentos.setObjectName(QStringLiteral("qDocumentos"));
    qDocumentos.setSql(Sql[QStringLiteral("qDocumentos")]);

    using namespace wexa::formas;
    using wexa::piezas::Comando;
    Piezas periodo = PiezasPeriodo(Desde, Hasta);
    periodo.insert(periodo.end(), {Comando("Activar", "Activar", &Activar, [this] { ActivarDocumentos(); }),
                                   Comando("Enviar a hoja de calculo", "EnviarHoja", &EnviarHoja, [this] { EnviarAHoja(); }),
                                   Espacio{.estirar = 1}});
    // Created before the layout is described, because the description takes the pointer's value at
    // that moment.
    Lista = new ListaDocumentos;
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setMaximumWidth(260);
    // The commands are lambdas that read Lista when pressed. The grid's field names have to equal
    // the aliases in qDocumentos, blanks included, as in "TIENE DESCARGA".
    Forma(*this, {.boton = wexa::BotonSinDefecto}).construir(contenido(), Pila{.piezas = {
        Fila{.piezas = periodo},
        Fila{.piezas = {
            Pila{.piezas = {
                Fila{.piezas = {Comando("Limpiar", "Limpiar", &Limpiar, [this] { Lista->clear(); }),
                                Comando("Insertar Todos", "InsertarTodos", &InsertarTodos,
                                        [this] { InsertarTodosDocumentos(); })}},
                Propio{.widget = Lista, .estirar = 1},
                Comando("Convertir en Dirigidos", "ConvertirDirigidos", &ConvertirDirigidos,
                        [this] { ConvertirEnDirigidos(); }),
                Comando("Convertir Bloqueados", "ConvertirBloqueados", &ConvertirBloqueados, [this] { Bloquear(); }),
                Comando("DesBloquear", "DesBloquear", &DesBloquear, [this] { Desbloquear(); })}},
            Rejilla{.nombre = "Grid", .guardar = &Grid, .fuente = &dsDocumentos,
                    .columnas = {ColumnaMover(QStringLiteral("Agregar a Lista"), QStringLiteral("<- Mover"), 100),
                                 {QStringLiteral("DOCUMENTO"), QStringLiteral("DOCUMENTO"), 150},
                                 {QStringLiteral("FECHA"), QStringLiteral("FECHA"), 90, QStringLiteral("dd/mm/yyyy")},
                                 {QStringLiteral("CLAVE"), QStringLiteral("CLAVE"), 60},
                                 {QStringLiteral("TIENE DESCARGA"), QStringLiteral("TIENE DESCARGA"), 110},
                                 {QStringLiteral("BLOQUEADO"), QStringLiteral("BLOQUEADO"), 90},
                                 {QStringLiteral("DIRIGIDO"), QStringLiteral("DIRIGIDO"), 80}},
                    .soloLectura = true, .vacio = QStringLiteral("Sin registros para mostrar"),
                    .alPulsar = [this](int, int fila) { Mover(fila); }, .estirar = 1}},
            .estirar = 1}}});
    declararPeriodo(Desde, Hasta);
}

// The query needs both :desde and :hasta, which come from the two date edits.
void TfrmDescargasBloqueadas::ActivarDocumentos()
{
    AbrirConPeriodo(qDocumentos, Desde, Hasta);
}

// The grid's handler passes on the row number and drops the column; the number refers to the rows
// qDocumentos holds at that moment.
void TfrmDescargasBloqueadas::Mover(int fila)
{
    Lista->agregarFila(qDocumentos, QStringLiteral("DOCUMENTO"), fila);
}

// Works from the rows already opened, so a changed date has no effect here until "Activar" has
// read again.
void TfrmDescargasBloqueadas::InsertarTodosDocumentos()
{
    Lista->agregarTodos(qDocumentos, QStringLiteral("DOCUMENTO"));
}

// The single source of the three commands, which see what is in the list and not what is selected
// in the grid.
QStringList TfrmDescargasBloqueadas::documentos() const
{
    return Lista->documentos();
}

// The name is a key of Sql, and the value names must match the parameters written in that text. An
// error thrown here also ends the caller's loop, so later documents are not reached.
void TfrmDescargasBloqueadas::llamar(const QString &nombre, const QList<std::pair<QString, QVariant>> &valores)
{
    EjecutarTexto(&conexion(), Sql[nombre], valores);
}

// Every document of the list gets the same folio. An empty list still starts and ends a run, and
// its folio is reported.
void TfrmDescargasBloqueadas::Bloquear()
{
    int folio = 0;
    {
        // No other run may read the folio until this one has stored it with its snapshots.
        FolioBloqueo bloqueo(&conexion(), Sql[QStringLiteral("spIniciaBloqueo")], Sql[QStringLiteral("spTerminaBloqueo")]);
        // Copied out because the holder is gone by the time the message needs the number.
        folio = bloqueo.folio();
        for (const QString &documento : documentos())
            llamar(QStringLiteral("spBloqueaDocumento"), {{QStringLiteral("pedimento"), documento},
                                                          {QStringLiteral("bloqueado"), 1},
                                                          {QStringLiteral("folio"), folio}});
    }
    // Shown after the inner block has closed, so the folio is not held while the message waits for
    // the user.
    MostrarMensaje(QStringLiteral("Proceso Terminado con el folio ") + QString::number(folio));
}

// Only an explicit yes goes on; any other answer leaves the documents as they are.
void TfrmDescargasBloqueadas::Desbloquear()
{
    if (MensajeDlgPos(QStringLiteral("Esta seguro de que quiere desbloquear pedimentos"), mtConfirmation,
                      {mbYes, mbNo}, 0, 20, 100)
        != mrYes)
        return;
    // Uses the blocking procedure with flag 0. The folio is a null that still carries the int
    // type, so the call keeps its three arguments without naming a run.
    for (const QString &documento : documentos())
        llamar(QStringLiteral("spBloqueaDocumento"), {{QStringLiteral("pedimento"), documento},
                                                      {QStringLiteral("bloqueado"), 0},
                                                      {QStringLiteral("folio"), QVariant(QMetaType::fromType<int>())}});
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}

// Goes by document number, asks no confirmation and takes no folio.
void TfrmDescargasBloqueadas::ConvertirEnDirigidos()
{
    for (const QString &documento : documentos())
        llamar(QStringLiteral("spConvierteDirigidoPed"), {{QStringLiteral("documento"), documento}});
    MostrarMensaje(QStringLiteral("Proceso Terminado"));
}

void TfrmDescargasBloqueadas::EnviarAHoja()
{
    wexa::ExportarGridConDialogo(Grid, this);
}
