/*
 * Shows a report that compares two sets of declaration data through the PostgreSQL function
 * dbo.pr_compulsadsa24, and installs or replaces that function on request. The free functions read
 * the installed body, compare it with the catalogue script in a normalised form, check its
 * signature and, for an update, save a backup and replace it in one transaction. The screen turns
 * their result into FProcesoCorrecto, which governs the generate button and is checked again
 * before a run. A run that fails sets FErrorEjecucion, which lets the next update go ahead even
 * when the installed text already matches.
 */
#include "authority/informecompulsa.h"

#include "app/data/connection.h"
#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/export/exportargrid.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/dbcontrols.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVBoxLayout>

// The catalogue queries answer with nulls or no rows, not errors, when an object is absent. In
// qFirma, proargmodes is null for a function with plain input arguments alone, hence the coalesce,
// which gives 0 columns. qEsquemasVista goes from the view's rewrite rule through pg_depend to the
// relations it reads: three tables of one schema give one row, tables of two schemas give two.
const wexa::TextosPantalla TfrmInformeCompulsaDetallada2::Sql{{
    .unidad = QStringLiteral("InformeCompulsaDetallada2"),
    .clase = QStringLiteral("TfrmInformeCompulsaDetallada2"),
    .titulo = QStringLiteral("INFORME COMPULSA DETALLADA"),
    .base = QStringLiteral("InformeA24"),
    .archivo = QStringLiteral(__FILE__),
    .textos = {
        {QStringLiteral("Compulsa"),
         QStringLiteral("select * from dbo.pr_compulsadsa24(:desde, :hasta, '', '')")},
        {QStringLiteral("qDefinicion"),
         QStringLiteral("select p.prosrc, pg_get_functiondef(p.oid) as definicion from pg_proc p"
                        " join pg_namespace n on n.oid = p.pronamespace"
                        " where n.nspname = 'dbo' and p.proname = 'pr_compulsadsa24' order by p.oid limit 1")},
        {QStringLiteral("qFirma"),
         QStringLiteral("select p.pronargs, p.proretset,"
                        " (select count(*) from unnest(coalesce(p.proargmodes, '{}'::\"char\"[])) m where m = 't') as columnas"
                        " from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
                        " where n.nspname = 'dbo' and p.proname = 'pr_compulsadsa24' order by p.oid limit 1")},
        {QStringLiteral("qFirmas"),
         QStringLiteral("select p.oid::regprocedure::text as firma from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
                        " where n.nspname = 'dbo' and p.proname = 'pr_compulsadsa24'")},
        {QStringLiteral("qDependencias"),
         QStringLiteral("select (to_regprocedure('dbo.fechaoriginal(varchar)') is not null) as fecha,"
                        " (to_regclass('dbo.conribuciones_generales_ds') is not null) as generales,"
                        " (to_regclass('dbo.conribuciones_partida_ds') is not null) as partida")},
        {QStringLiteral("qBaseConfigurada"),
         QStringLiteral("select btrim(s.value) as value from dbo.settings s where s.settings = 'M_DATASTAGE'"
                        " and btrim(coalesce(s.value, '')) <> '' limit 1")},
        {QStringLiteral("qEsquemas"),
         QStringLiteral("select n.nspname::text as esquema from pg_namespace n where lower(n.nspname) = lower(:nombre)")},
        {QStringLiteral("qEsquemasVista"),
         QStringLiteral("select distinct n.nspname::text as esquema from pg_rewrite r"
                        " join pg_depend d on d.classid = 'pg_rewrite'::regclass and d.objid = r.oid"
                        " and d.refclassid = 'pg_class'::regclass"
                        " join pg_class c on c.oid = d.refobjid join pg_namespace n on n.oid = c.relnamespace"
                        " where r.ev_class = to_regclass('dbo.v_partidas') and c.oid <> r.ev_class")},
        wexa::TextoSql::dinamico(QStringLiteral("Instalar"),
                                 QStringLiteral("los textos de las funciones nombran el esquema de Data Stage, citado como identificador"),
                                 {QStringLiteral("dbo.pr_compulsadsa24"), QStringLiteral("dbo.fechaoriginal"),
                                  QStringLiteral("dbo.conribuciones_generales_ds"),
                                  QStringLiteral("dbo.conribuciones_partida_ds")}),
    }}};

namespace {

const QString kOk = QStringLiteral("Proceso actualizado y validado.");

QString texto(const char *nombre) { return TfrmInformeCompulsaDetallada2::Sql[QString::fromLatin1(nombre)]; }

wexa::PgResult consulta(const QSqlDatabase &db, const char *nombre, const QVariantHash &valores = {})
{
    return wexa::execNamed(db, texto(nombre), valores);
}

// For statements without parameters. A failure becomes an exception, which is what makes the
// update roll back; the server's own text is preferred, and the driver's is used when that is
// empty.
void ejecutar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
}

// Quotes a schema name as an SQL identifier, doubling inner quotes: da"ta becomes "da""ta".
// Quoting also keeps capitals, so the name must be spelled as the database has it.
QString identificador(const QString &nombre)
{
    QString t = nombre;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The body between the function's dollar quotes.
QString cuerpoScript(const QString &script)
{
    // The server stores the body without its header and tags, so the script has to be cut the same
    // way before the two can be compared. A single tag gives b equal to a, and the whole script is
    // returned, as it is when there is no tag.
    const QString marca = QStringLiteral("$compulsa$");
    const qsizetype a = script.indexOf(marca);
    const qsizetype b = script.lastIndexOf(marca);
    if (a < 0 || b <= a)
        return script;
    return script.mid(a + marca.size(), b - a - marca.size());
}

} // namespace

// Builds the function that gives a declaration's original date. It looks in t701 for the original
// of p_pedimento and, through the coalesce, falls back to p_pedimento itself when there is none.
// Ordering by key before "limit 1" makes the choice repeatable when several rows match.
QString ScriptFechaOriginal(const QString &esquema)
{
    const QString base = identificador(esquema);
    const QString cuerpo = QStringLiteral(
        "\n"
        "    select dbo.texto_fecha(h.fechapagoreal)::date\n"
        "      from %1.t501 h\n"
        "     where h.pedimentoarmado = coalesce((select r.pedimentoarmadooriginal from %1.t701 r\n"
        "                                          where r.pedimentoarmado = p_pedimento\n"
        "                                          order by r.t701key limit 1), p_pedimento)\n"
        "     order by h.t501key\n"
        "     limit 1\n").arg(base);
    // A dollar tag of its own, which no schema name inside the body can close.
    QString etiqueta = QStringLiteral("$fecha$");
    // Tries $fecha$, then $fecha1$, $fecha2$ and so on, until the body holds no such tag.
    for (int i = 1; cuerpo.contains(etiqueta); ++i)
        etiqueta = QStringLiteral("$fecha%1$").arg(i);
    // The body is joined with + and not passed through arg, so a %1 inside a schema name stays
    // plain text.
    return QStringLiteral(
               "create or replace function dbo.fechaoriginal(p_pedimento varchar(20)) returns date\n"
               "language sql stable\n"
               "set search_path = dbo, public, pg_temp\n"
               "as ")
           + etiqueta + cuerpo + etiqueta;
}

// Reduces a definition to a form in which case, spacing, square brackets and the create or alter
// wording do not count. "CREATE OR REPLACE FUNCTION [dbo].[F] (a ,b)" becomes "CREATE FUNCTION
// DBO.F(A,B)". The result serves for comparing and not for running, since literals are put in
// capitals too.
QString NormalizarDefinicion(const QString &texto)
{
    using RE = QRegularExpression;
    const auto ci = RE::CaseInsensitiveOption;
    QString t = texto;
    t.replace(RE(QStringLiteral("CREATE\\s+OR\\s+(ALTER|REPLACE)"), ci), QStringLiteral("CREATE"));
    t.replace(RE(QStringLiteral("\\bALTER\\s+(PROCEDURE|PROC|FUNCTION)\\b"), ci), QStringLiteral("CREATE \\1"));
    // Drops whatever stands before the first header. A bare body has no header and is kept whole,
    // so both sides of a comparison should be given in the same shape.
    const QRegularExpressionMatch m = RE(QStringLiteral("\\bCREATE\\s+(PROCEDURE|PROC|FUNCTION)\\b"), ci).match(t);
    if (m.hasMatch())
        t = t.mid(m.capturedStart());
    t.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // Runs of white space must become one space first, because the next step removes at most one
    // space on either side of a punctuation mark.
    t.replace(RE(QStringLiteral("\\s+")), QStringLiteral(" "));
    t.replace(RE(QStringLiteral(" ?([(),.;]) ?")), QStringLiteral("\\1"));
    return t.trimmed().toUpper();
}

// Reads two texts: the body, which is compared with the catalogue, and the full create statement,
// which goes into the backup. An absent function is not an error and returns before existe is set;
// an empty definition is one, so an update cannot go on to save an empty backup.
DefinicionProceso LeerDefinicionProceso(const QSqlDatabase &db)
{
    const wexa::PgResult r = consulta(db, "qDefinicion");
    DefinicionProceso d;
    if (r.rows.isEmpty())
        return d;
    d.existe = true;
    d.cuerpo = r.rows.first().value(0).toString();
    d.definicion = r.rows.first().value(1).toString();
    if (d.definicion.trimmed().isEmpty())
        throw wexa::Error(QStringLiteral("No hay permiso para consultar la definicion del proceso."));
    return d;
}

// The function must return a set with named table columns and take four arguments, as the report's
// query passes two dates and two texts. pronargs counts input arguments, so the table columns do
// not add to the 4.
void ValidarFirmaProceso(const QSqlDatabase &db)
{
    const wexa::PgResult r = consulta(db, "qFirma");
    if (r.rows.isEmpty() || !r.rows.first().value(1).toBool() || r.rows.first().value(2).toInt() == 0)
        throw wexa::Error(QStringLiteral("El proceso no devuelve las columnas del reporte."));
    if (r.rows.first().value(0).toInt() != 4)
        throw wexa::Error(QStringLiteral("La firma del proceso no corresponde a los cuatro parametros del reporte."));
}

// The M_DATASTAGE setting takes precedence; the schemas read by dbo.v_partidas are used when it is
// missing or blank. A setting that matches no schema is an error and does not fall back to the
// view. Case is ignored in the search, so with schemas "ds" and "DS" a setting of "ds" finds two
// and is refused. The name returned is the database's own spelling, fit for quoting.
QString BaseDataStage(const QSqlDatabase &db)
{
    const QString sinBase = QStringLiteral("No se pudo identificar una unica base Data Stage desde dbo.v_partidas.");
    const wexa::PgResult configurada = consulta(db, "qBaseConfigurada");
    const wexa::PgResult r = configurada.rows.isEmpty()
        ? consulta(db, "qEsquemasVista")
        : consulta(db, "qEsquemas", {{QStringLiteral("nombre"), configurada.scalar()}});
    if (r.rows.size() != 1)
        throw wexa::Error(sinBase);
    return r.scalar().toString();
}

// Creates whichever of the three objects is absent and leaves existing ones untouched, even if
// they read another schema. The schema is looked up after the early return, so a complete database
// does not need one that can be named. It opens no transaction: the caller's is what undoes a
// half-done installation.
void InstalarDependenciasCompulsa(const QSqlDatabase &db)
{
    const wexa::PgResult r = consulta(db, "qDependencias");
    const bool fecha = r.rows.first().value(0).toBool();
    const bool generales = r.rows.first().value(1).toBool();
    const bool partida = r.rows.first().value(2).toBool();
    if (fecha && generales && partida)
        return;
    const QString esquema = BaseDataStage(db);
    const QString base = identificador(esquema);
    if (!fecha)
        ejecutar(db, ScriptFechaOriginal(esquema));
    if (!generales)
        ejecutar(db, QStringLiteral("create view dbo.conribuciones_generales_ds as select * from %1.v_contribuciones_generales").arg(base));
    if (!partida)
        ejecutar(db, QStringLiteral("create view dbo.conribuciones_partida_ds as select * from %1.v_t557").arg(base));
}

// Returns 0 for a valid function, 1 for a different body, 2 for none installed and 3 when the
// check itself failed. The body is compared before the signature, so a function wrong in both
// gives 1. Standard exceptions become state 3, so the screen can show the reason as a message.
EstadoProceso EstadoProcesoCompulsa(const QSqlDatabase &db)
{
    try {
        const DefinicionProceso d = LeerDefinicionProceso(db);
        if (!d.existe)
            return {2, QStringLiteral("Proceso no instalado. Pulse Actualizar proceso.")};
        if (NormalizarDefinicion(d.cuerpo) != NormalizarDefinicion(cuerpoScript(ScriptProcesoCompulsa())))
            return {1, QStringLiteral("Proceso diferente al catalogo. Pulse Actualizar proceso.")};
        ValidarFirmaProceso(db);
        return {0, kOk};
    } catch (const std::exception &e) {
        return {3, QStringLiteral("No se pudo validar el proceso: ") + QString::fromUtf8(e.what())};
    }
}

QString CarpetaRespaldosProcesos()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/RespaldosProcesos");
}

// Returns the path of the backup, or an empty text when nothing was done or there was no function
// to save. State 0 stops here unless forzar is set; the other states, including a failed check, go
// on to the update.
QString ActualizarProcesoCompulsa(const QSqlDatabase &db, bool forzar, const QString &carpeta)
{
    // The update opens its own transaction and rolls it back on failure, which must not take a
    // caller's pending work with it.
    if (wexa::inTransaction(db))
        throw wexa::Error(QStringLiteral("Hay una operacion en curso. Termine la operacion antes de actualizar el proceso."));
    // Read directly, and before the state, so that a failure here reaches the caller instead of
    // being turned into state 3.
    const DefinicionProceso d = LeerDefinicionProceso(db);
    if (EstadoProcesoCompulsa(db).estado == 0 && !forzar)
        return {};
    // A Data Stage that cannot be named stops the update before anything is written.
    {
        // The name found is discarded here: the call matters for its exception. When all three
        // objects exist, no schema is needed.
        const wexa::PgResult r = consulta(db, "qDependencias");
        if (!(r.rows.first().value(0).toBool() && r.rows.first().value(1).toBool() && r.rows.first().value(2).toBool()))
            BaseDataStage(db);
    }
    QString respaldo;
    if (d.existe) {
        QString origen = db.hostName() + QLatin1Char('_') + db.databaseName();
        // Makes the server and database names fit for a file name: host "db 1" with database "a24"
        // gives "db_1_a24". The milliseconds in the time keep two backups of the same second
        // apart.
        origen.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
        if (!QDir().mkpath(carpeta))
            throw wexa::Error(QStringLiteral("No se pudo crear la carpeta ") + carpeta);
        respaldo = carpeta + QLatin1Char('/') + origen + QStringLiteral("_PR_CompulsaDSA24_")
                   + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmsszzz")) + QStringLiteral(".sql");
        // Written before the transaction begins, so the backup remains even if the update is
        // rolled back. The text is UTF-8 with a byte order mark, and mode 0600 is read and write
        // for the owner alone.
        wexa::ArchivoSeguro::Escribir(respaldo, QByteArray("\xEF\xBB\xBF") + d.definicion.toUtf8(), 0600);
    }
    // The copy refers to the same connection; it is needed because db is const and transaction()
    // is not a const method.
    QSqlDatabase c = db;
    if (!c.transaction())
        throw wexa::Error(c.lastError().text());
    try {
        // PostgreSQL also rolls back creates and drops, so a failure in any later step brings back
        // the old function and removes the views made here. The drops that follow take their text
        // from qFirmas, which includes the argument types, so overloads are removed one by one.
        InstalarDependenciasCompulsa(c);
        // Other result columns cannot be replaced in place: the old function goes first.
        for (const auto &fila : consulta(c, "qFirmas").rows)
            ejecutar(c, QStringLiteral("drop function ") + fila.value(0).toString());
        ejecutar(c, ScriptProcesoCompulsa());
        // Run before the full check so that a wrong signature gives its own message, not one
        // wrapped as state 3. The full check then compares what the server stored with the
        // catalogue, and a mismatch prevents the commit.
        ValidarFirmaProceso(c);
        const EstadoProceso e = EstadoProcesoCompulsa(c);
        if (e.estado != 0)
            throw wexa::Error(e.mensaje);
        if (!c.commit())
            throw wexa::Error(c.lastError().text());
    } catch (...) {
        // A failed commit comes through here too. The exception is passed on, so the caller does
        // not take the update as done.
        c.rollback();
        throw;
    }
    return respaldo;
}

// ---- the screen ----

wexa::DescripcionInforme TfrmInformeCompulsaDetallada2::descripcion()
{
    wexa::DescripcionInforme d;
    d.titulo = QStringLiteral("INFORME COMPULSA DETALLADA");
    d.periodo = true;
    d.mensajeFechas = QStringLiteral("Indique un rango de fechas valido.");
    d.consulta = Sql[QStringLiteral("Compulsa")];
    d.enBloques = true;
    // The order here is the order of the grid columns, and the names must match those the function
    // returns, including the ones with "FP21/22".
    static const char *const campos[] = {
        "compulsa_dsa24_key", "pedimentoarmado", "fecha", "ds_fecha_original", "a24_fecha", "status_fecha",
        "clavedocumento", "a24_clave_pedimento", "status_clave_pedimento", "ds_tipopedimento", "secuencia", "ds", "a24",
        "ds_fraccion", "a24_fraccion", "status_fraccion", "ds_valordolares", "a24_valordolares", "status_valordolares",
        "ds_valorcomercial", "a24_valorcomercial", "status_valorcomercial", "ds_valoraduana", "a24_valoraduana",
        "status_valoraduana", "ds_cantidad", "a24_factor_unidad", "a24_cantidad_convertida", "a24_cantidad",
        "status_cantidad", "ds_unidad", "a24_unidad", "a24_unidad_factor_conv", "status_unidad", "ds_cantidadt",
        "a24_cantidadt", "status_cantidadt", "ds_unidadt", "a24_unidadt", "status_unidadt", "ds_dta", "a24_dta",
        "status_dta", "ds_cnt", "a24_cnt", "status_cnt", "ds_prev", "a24_prev", "status_prev", "ds_iva", "a24_iva",
        "status_iva", "DS_IVA_FP21/22", "A24_IVA_FP21/22", "STATUS_IVA_FP21/22", "ds_igie", "a24_igie", "status_igie",
        "a24_paisod", "ds_paisod", "status_paisod", "a24_paiscv", "ds_paiscv", "status_paiscv"};
    for (const char *c : campos) {
        const QString campo = QString::fromLatin1(c);
        // Titles come from the field name in capitals. Three have a fixed title, those with
        // "FP21/22" keep their underscores, and in the others underscores become spaces:
        // ds_valordolares gives "DS VALORDOLARES".
        QString titulo = campo.toUpper();
        if (titulo == QLatin1String("DS_FECHA_ORIGINAL"))
            titulo = QStringLiteral("FECHA ORIGINAL");
        else if (titulo == QLatin1String("DS_TIPOPEDIMENTO"))
            titulo = QStringLiteral("TIPOPEDIMENTO");
        else if (titulo == QLatin1String("CLAVEDOCUMENTO"))
            titulo = QStringLiteral("CLAVE DOCUMENTO");
        else if (!titulo.contains(QLatin1String("FP21/22")))
            titulo.replace(QLatin1Char('_'), QLatin1Char(' '));
        d.columnas.append({campo, titulo});
    }
    return d;
}

TfrmInformeCompulsaDetallada2::TfrmInformeCompulsaDetallada2(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmInformeA24(entorno, descripcion(), owner), carpetaRespaldos(CarpetaRespaldosProcesos())
{
    setObjectName(QStringLiteral("frmInformeCompulsaDetallada2"));
    qInforme.setObjectName(QStringLiteral("Compulsa"));
    // These base buttons are not offered on this screen. The image may not exist, so it is tested
    // before being hidden.
    cxButton1->hide();
    cxButton4->hide();
    if (cxImage1)
        cxImage1->hide();
    btnExportarExcel = agregarBoton("btnExportarExcel", QStringLiteral("Exportar a Excel"), 0);
    btnActualizarProceso = new QPushButton(QStringLiteral("Actualizar proceso"), AdvToolPanel2);
    btnActualizarProceso->setObjectName(QStringLiteral("btnActualizarProceso"));
    btnActualizarProceso->setFont(botonGenerar->font());
    lblEstadoProceso = new QLabel(QStringLiteral("Proceso pendiente de validar."), AdvToolPanel2);
    lblEstadoProceso->setObjectName(QStringLiteral("lblEstadoProceso"));
    lblEstadoProceso->setWordWrap(true);
    // Leaves room for long database errors, which are wrapped in this label.
    lblEstadoProceso->setMinimumHeight(100);
    lblEstadoProceso->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    agregarEnFiltros(btnActualizarProceso);
    agregarEnFiltros(lblEstadoProceso);
    // Stays off until showEvent has checked the function for the first time.
    botonGenerar->setEnabled(false);

    // Runs before the query, and an exception here stops the run. The function is checked again
    // because it may have changed since the screen was shown. corriendo_ is set last, so
    // GenerarInforme can tell a refused run from one that failed in the database.
    setAntesDeEjecutar([this] {
        if (desde->isNull() || hasta->isNull() || desde->date() > hasta->date())
            throw wexa::Error(QStringLiteral("Indique un rango de fechas valido."));
        ActualizarEstadoProceso();
        if (!FProcesoCorrecto)
            throw wexa::Error(lblEstadoProceso->text());
        corriendo_ = true;
    });
    alPulsar(btnActualizarProceso, [this] { actualizarProceso(); });
    alPulsar(btnExportarExcel, [this] { ExportarExcel(); });
}

void TfrmInformeCompulsaDetallada2::mostrarEstado(const QString &texto, bool correcto)
{
    lblEstadoProceso->setText(texto);
    lblEstadoProceso->setStyleSheet(correcto ? QStringLiteral("color: green;") : QStringLiteral("color: maroon;"));
}

// Sets the label and both buttons from a fresh check. The update button is also enabled when the
// function is valid but the last run failed, since a forced update is then possible.
void TfrmInformeCompulsaDetallada2::ActualizarEstadoProceso()
{
    const EstadoProceso e = EstadoProcesoCompulsa(conexion().db());
    FProcesoCorrecto = e.estado == 0;
    mostrarEstado(e.mensaje, FProcesoCorrecto);
    btnActualizarProceso->setEnabled(!FProcesoCorrecto || FErrorEjecucion);
    botonGenerar->setEnabled(FProcesoCorrecto);
}

// The check is repeated on later shows as well, so returning to the screen replaces an old message
// with the current state.
void TfrmInformeCompulsaDetallada2::showEvent(QShowEvent *event)
{
    TfrmInformeA24::showEvent(event);
    ActualizarEstadoProceso();
}

void TfrmInformeCompulsaDetallada2::alTerminar()
{
    TfrmInformeA24::alTerminar();
}

void TfrmInformeCompulsaDetallada2::GenerarInforme()
{
    // Cleared first so that a value left by an earlier run cannot make a refused check look like a
    // failed query.
    corriendo_ = false;
    botonGenerar->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        Generar();
        FErrorEjecucion = false;
    } catch (const std::exception &e) {
        // The cursor is restored before the exception is passed on or a message is shown, because
        // both leave this method's normal path.
        QGuiApplication::restoreOverrideCursor();
        botonGenerar->setEnabled(FProcesoCorrecto);
        if (!corriendo_)
            throw;   // a check before the run: its message as it stands
        // Closing the query leaves ExportarExcel nothing to send. The flag then makes the next
        // update a forced one.
        qInforme.close();
        FErrorEjecucion = true;
        mostrarEstado(QStringLiteral("Error al generar: ") + QString::fromUtf8(e.what()), false);
        btnActualizarProceso->setEnabled(true);
        MostrarMensaje(lblEstadoProceso->text());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    botonGenerar->setEnabled(FProcesoCorrecto);
}

void TfrmInformeCompulsaDetallada2::actualizarProceso()
{
    btnActualizarProceso->setEnabled(false);
    botonGenerar->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The open result belongs to the function about to be dropped, so it is closed first and must
    // be generated again.
    qInforme.close();
    try {
        // After a failed run FErrorEjecucion is true and acts as forzar, so the function is
        // reinstalled even if its text matches. It is cleared before the state is refreshed,
        // because the refresh uses it to decide whether the update button stays enabled.
        ActualizarProcesoCompulsa(conexion().db(), FErrorEjecucion, carpetaRespaldos);
        FErrorEjecucion = false;
        ActualizarEstadoProceso();
        QGuiApplication::restoreOverrideCursor();
        if (FProcesoCorrecto)
            MostrarMensaje(QStringLiteral("Proceso actualizado y validado. Ya puede generar el informe."));
    } catch (const std::exception &e) {
        // The refresh comes first because it rewrites the label and both buttons; the error text
        // and button states below must be the last ones set. Generating stays off even if the old
        // function is still valid, until another check enables it.
        ActualizarEstadoProceso();
        mostrarEstado(QStringLiteral("Error al actualizar: ") + QString::fromUtf8(e.what()), false);
        btnActualizarProceso->setEnabled(true);
        botonGenerar->setEnabled(false);
        QGuiApplication::restoreOverrideCursor();
        MostrarMensaje(lblEstadoProceso->text());
    }
}

void TfrmInformeCompulsaDetallada2::ExportarExcel()
{
    // The query is inactive before the first run, after a failed one and after an update, so an
    // export needs a completed report.
    if (!qInforme.isActive()) {
        MostrarMensaje(QStringLiteral("Genere el informe antes de exportar."));
        return;
    }
    enviarGrid(SaveDialog1, cxGrid1);
}
