/*
 * Holds the rules every outgoing document editor builds on: a blocked document can't be changed,
 * deletes clear dependent rows in a fixed order, and new headers and lines start with set values.
 * The block is tested at several points, when a header is saved, before a delete, before its lines
 * are touched and again while a line is applied, always by asking the database. Opciones decides
 * the per-screen differences: document type, user stamp, duplicate text and how a missing exchange
 * rate is treated.
 */
#include "outgoing/editorsalidas.h"

#include "app/data/connection.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"
#include "app/look/presentation.h"
#include "app/forms/catalogos.h"
#include "app/forms/textossql.h"

#include <QDateTime>
#include <QLineEdit>

namespace wexa {

namespace {

// Starts from the standard outgoing family and replaces the duplicate-number text only when the
// screen gives one. It is a free function because its result is needed for the base constructor,
// before any member of the editor exists.
FamiliaDocumento familiaSalidas(const EditorSalidas::Opciones &opciones)
{
    FamiliaDocumento f = FamiliaDocumento::salidas();
    if (!opciones.textoDuplicado.isEmpty())
        f.textoDuplicado = opciones.textoDuplicado;
    return f;
}

} // namespace

const QString EditorSalidas::TextoBloqueado = QStringLiteral(" El pedimento esta bloqueado ");

// The delete texts depend on their order: the procedures that take the document or line key run
// while psalidas still holds the lines, and only then are the rows removed.
const TextosPantalla EditorSalidas::SqlBase{{
    .unidad = QStringLiteral("EditorSalidas"),
    .clase = QStringLiteral("EditorSalidas"),
    .titulo = QStringLiteral("Documentos de salida"),
    .base = {},
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("qBloqueado"), QStringLiteral("select dbo.salida_bloqueada(:SalidaKey) as bloqueado")},
        // A document's delete, in order, in the transaction that removes its row.
        {QStringLiteral("SP_SalidasBorradas"), QStringLiteral("select dbo.sp_salidasborradas(:usuario, :SalidaKey)")},
        {QStringLiteral("ScriptDelDescargaPed"), QStringLiteral("select dbo.scriptdeldescargaped(:SalidaKey)")},
        {QStringLiteral("QDelpartidas"), QStringLiteral("delete from psalidas where salidalink = :SalidaKey")},
        {QStringLiteral("DELEXTRAS"), QStringLiteral("delete from extras_salidas where skey = :SalidaKey")},
        // A line's delete.
        {QStringLiteral("SP_PsalidasBorradas"), QStringLiteral("select dbo.sp_psalidasborradas(:usuario, :Psalidakey)")},
        {QStringLiteral("ScriptDelDescarga"), QStringLiteral("select dbo.scriptdeldescarga(:Psalidakey)")},
    }}};

EditorSalidas::EditorSalidas(const EntornoPantalla &entorno, const TextosPantalla &sql, const Opciones &opciones,
                             QWidget *owner)
    : EditorDocumento(entorno, familiaSalidas(opciones), sql, owner), opciones_(opciones)
{
    usarTextosBase(SqlBase);
    // Every outgoing document takes its complements with it: none is left without its document.
    declararBorrado(Table1, {QStringLiteral("SP_SalidasBorradas"), QStringLiteral("ScriptDelDescargaPed"),
                             QStringLiteral("QDelpartidas"), QStringLiteral("DELEXTRAS")});
    // Deleting one line runs only the two procedures keyed by Psalidakey, leaving the rest of the
    // document as it is.
    declararBorrado(lineas, {QStringLiteral("SP_PsalidasBorradas"), QStringLiteral("ScriptDelDescarga")});
}

// The constructor does not call this; a screen that wants this list calls it itself, and one with
// other needs declares its own.
void EditorSalidas::verificacionesComunes()
{
    verificarTexto(QStringLiteral("Tipo_operacion"), QStringLiteral(" Falta Tipo de Operacion "));
    verificarTexto(QStringLiteral("Aduana"), QStringLiteral(" Falta Aduana "));
    verificarTexto(QStringLiteral("Agente"), QStringLiteral(" Falta Agente Aduanal "));
    verificarTexto(QStringLiteral("Documento"), QStringLiteral(" Falta Pedimento "));
    verificarFecha(QStringLiteral("Fecha"), QStringLiteral(" Falta Fecha de Pedimento"));
    verificarTexto(QStringLiteral("Cve_cliente"), QStringLiteral(" Falta Clave de Cliente "));
    verificarTexto(QStringLiteral("Cve_pedimento"), QStringLiteral(" Falta Clave de Pedimento "));
    verificarTexto(QStringLiteral("Pais"), QStringLiteral(" Falta Pais Destino "));
    // This check can also write. With tipoCambioUno, a null or 0 rate is set to 1 and the check
    // passes, so its empty message is never needed; without it the row is left alone and the
    // missing rate is reported.
    verificar(opciones_.tipoCambioUno ? QString() : QStringLiteral(" Falta Tipo de Cambio"), [this](Dataset &ds) {
        Field &f = ds.field(QStringLiteral("tc"));
        const bool falta = f.isNull() || f.asDecimal().isZero();
        if (falta && opciones_.tipoCambioUno)
            f.setValue(1);
        return falta && !opciones_.tipoCambioUno;
    });
    verificarAlFinal(TextoBloqueado, [this](Dataset &ds) { return bloqueado(ds.field(QStringLiteral("SalidaKey")).value()); });
}

// A null key means the document has not been saved, so it can't be blocked and no query is run. No
// row, or a null answer, also counts as not blocked.
bool EditorSalidas::bloqueado(const QVariant &salidakey) const
{
    if (salidakey.isNull())
        return false;
    const PgResult r = execParams(conexion().db(), parseSql(SqlBase[QStringLiteral("qBloqueado")]).dollarText,
                                  {salidakey});
    return !r.rows.isEmpty() && r.rows.first().value(0).toBool();
}

// The throwing form, for steps that have to be stopped outright; the save checks use bloqueado and
// report the same text.
void EditorSalidas::exigirDesbloqueado(const QVariant &salidakey) const
{
    if (bloqueado(salidakey))
        throw Error(TextoBloqueado);
}

// A factor of 1 leaves amounts unchanged when multiplied, and Tipo_operacion stays unset when the
// screen names no type for new documents.
void EditorSalidas::valoresEncabezado(Dataset &ds)
{
    ds.field(QStringLiteral("Almacenkey")).setValue(0);
    ds.field(QStringLiteral("FactorME")).setValue(1);
    ds.field(QStringLiteral("bloqueado")).setValue(0);
    if (!opciones_.tipoNuevo.isEmpty())
        ds.field(QStringLiteral("Tipo_operacion")).setValue(opciones_.tipoNuevo);
}

// The warehouse is copied once, when the line is created; changing it in the header afterwards
// does not alter existing lines here.
void EditorSalidas::valoresPartida(Dataset &l)
{
    l.field(QStringLiteral("ValorMOU")).setValue(0);
    l.field(QStringLiteral("Almacenkey")).setValue(Table1->field(QStringLiteral("Almacenkey")).value());
}

void EditorSalidas::antesDeGuardarEncabezado(Dataset &ds)
{
    // Screens without estampa leave both columns untouched, so any earlier user and time remain in
    // the row.
    if (!opciones_.estampa)
        return;
    ds.field(QStringLiteral("USUARIO")).setValue(usuario());
    ds.field(QStringLiteral("fechaModificacion")).setValue(QDateTime::currentDateTime());
}

void EditorSalidas::antesDeGuardarPartida(Dataset &l)
{
    if (!opciones_.estampa)
        return;
    l.field(QStringLiteral("USUARIO")).setValue(usuario());
    l.field(QStringLiteral("fechaModificacion")).setValue(QDateTime::currentDateTime());
}

void EditorSalidas::alAplicarPartida(Dataset &l, UpdateKind)
{
    // Inside the line's own transaction: a document blocked meanwhile refuses the change.
    exigirDesbloqueado(l.field(QStringLiteral("Salidalink")).value());
}

// Serves both datasets and tells them apart by address: a line names its document in Salidalink, a
// header in its own SalidaKey. The exception stops the delete before any of the declared texts
// run.
void EditorSalidas::antesDeBorrar(Dataset &ds)
{
    // A header, or a line of one.
    const QString documento = &ds == lineas ? QStringLiteral("Salidalink") : QStringLiteral("SalidaKey");
    exigirDesbloqueado(ds.field(documento).value());
}

void EditorSalidas::antesDeCambiarPartidas()
{
    // With no document, or one still being inserted, there is nothing in the database that could
    // be blocked. A header under edit is tested like a saved one.
    if (!Table1->isEmpty() && Table1->state() != DatasetState::Insert)
        exigirDesbloqueado(Table1->field(QStringLiteral("SalidaKey")).value());
}

void EditorSalidas::informeDescarga()
{
    DialogoCatalogo r(QStringLiteral("TfrmInformeDescargos1"), entorno(), this);
    // Passes on the current document's number without surrounding spaces, or an empty text when no
    // document is listed.
    r.ponerTexto(QStringLiteral("Edit1"),
                 Table1->isEmpty() ? QString() : Table1->field(QStringLiteral("Documento")).asString().trimmed());
    r.mostrar();
}

} // namespace wexa
