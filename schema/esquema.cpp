/*
 * Compares an installed PostgreSQL database with the catalogue of objects built into the program,
 * lists the differences as change rows, and applies the rows that are selected. A review reads the
 * schema assigned to each role, turns catalogue objects into rows with their SQL, and ends by
 * storing a hash of what it saw. Applying requires that hash: it repeats the review, backs up the
 * schemas to be touched, and runs the SQL in one transaction that an Error rolls back. Rows and
 * installed objects are rebuilt by a review, so pointers to them do not outlast the next one.
 * Schemas and screen are configured first, because setting either discards the hash.
 */
#include "schema/esquema.h"

#include "app/data/archivoseguro.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/sqltext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace wexa::esquema {

namespace {

// The fixed order in which roles are checked, read and written into the hash; a role without a
// schema is skipped when checking and reading.
const QStringList kRoles{kPrincipal, kKvx, kDatos};

QString citar(const QString &nombre)
{
    return quoteIdentifier(nombre);
}

// Runs one query and turns a failure into an Error, so callers need no checks of their own.
// Without values the text goes to the server unprepared; with values they are bound by position to
// the question marks.
QSqlQuery correr(const QSqlDatabase &db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok;
    if (valores.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (int i = 0; ok && i < valores.size(); ++i)
            q.bindValue(i, valores.at(i));
        ok = ok && q.exec();
    }
    if (!ok)
        throw Error::deSql(q.lastError());
    return q;
}

// Gives the first column of the first row as text. No row and NULL both come back as an empty
// string, so callers compare with a definite value such as "1" or "true", and anything else counts
// as a no.
QString escalar(const QSqlDatabase &db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q = correr(db, sql, valores);
    return q.next() && !q.value(0).isNull() ? q.value(0).toString() : QString();
}

QString sha256(const QString &texto)
{
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Local time down to the millisecond, used in folder and file names: names made at different
// moments differ, and they sort by time.
QString momento()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz"));
}

// Tells whether an installed object can stand for a catalogue entry of the given letter. "U"
// accepts whatever was found under the name; a letter not tested here is treated like "F" and
// needs a scalar or table function (FN or TF).
bool kindEncaja(const QString &catalogo, const ObjetoInstalado &i)
{
    if (catalogo == QLatin1String("U"))
        return true;
    if (catalogo == QLatin1String("T"))
        return i.esTablaDeUsuario();
    if (catalogo == QLatin1String("V"))
        return i.esVista();
    if (catalogo == QLatin1String("P"))
        return i.tipo == QLatin1String("P");
    return i.tipo == QLatin1String("FN") || i.tipo == QLatin1String("TF");
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString NormalizarTipoColumna(const QString &tipo)
{
    // Blanks, brackets and quotes are dropped before anything is compared, so the patterns and
    // names below are written without blanks: "double precision" has become "doubleprecision" by
    // then.
    static const QRegularExpression blancos(QStringLiteral("[\\s\\[\\]\"]"));
    QString t = tipo;
    t.remove(blancos);
    t = t.toLower();
    t.replace(QStringLiteral("decimal"), QStringLiteral("numeric"));
    static const QRegularExpression flotante(QStringLiteral("^float(?:\\((\\d+)\\))?$"));
    const auto m = flotante.match(t);
    // A bare "float" counts as precision 53 and gives "doubleprecision", while "float(24)" gives
    // "real". This has to return before the later steps, which know nothing of float with a
    // precision.
    if (m.hasMatch()) {
        // float(1) to float(24) is stored in four bytes, the rest in eight.
        const int p = m.captured(1).isEmpty() ? 53 : m.captured(1).toInt();
        return p <= 24 ? QStringLiteral("real") : QStringLiteral("doubleprecision");
    }
    // Whole names without a length. A bare "char" means one character, hence "character(1)", which
    // is what the same column gives when its length is written out.
    static const QHash<QString, QString> sinonimos{
        {QStringLiteral("float4"), QStringLiteral("real")},
        {QStringLiteral("float8"), QStringLiteral("doubleprecision")},
        {QStringLiteral("int"), QStringLiteral("integer")},
        {QStringLiteral("int4"), QStringLiteral("integer")},
        {QStringLiteral("int8"), QStringLiteral("bigint")},
        {QStringLiteral("int2"), QStringLiteral("smallint")},
        {QStringLiteral("bool"), QStringLiteral("boolean")},
        {QStringLiteral("timestamp"), QStringLiteral("timestampwithouttimezone")},
        {QStringLiteral("timestamptz"), QStringLiteral("timestampwithtimezone")},
        {QStringLiteral("char"), QStringLiteral("character(1)")},
        {QStringLiteral("varchar"), QStringLiteral("charactervarying")},
    };
    if (sinonimos.contains(t))
        return sinonimos.value(t);
    // Types with a length or precision. "varchar(20)" becomes "charactervarying(20)" and
    // "timestamptz(3)" becomes "timestamp(3)withtimezone". What matches here but has no branch
    // below, such as "numeric(18,2)" or "character(5)", is already in its final form and falls
    // through to the return.
    static const QRegularExpression conLargo(QStringLiteral("^(varchar|char|bpchar|character|timestamp|timestamptz|numeric)\\((.*)\\)(.*)$"));
    const auto l = conLargo.match(t);
    if (l.hasMatch()) {
        const QString base = l.captured(1);
        const QString resto = l.captured(3);
        if (base == QLatin1String("varchar"))
            return QStringLiteral("charactervarying(") + l.captured(2) + QLatin1Char(')');
        if (base == QLatin1String("char") || base == QLatin1String("bpchar"))
            return QStringLiteral("character(") + l.captured(2) + QLatin1Char(')');
        // With an empty remainder the zone was not written, so it is spelled out.
        // "timestamp(3)withtimezone" has a remainder and must pass unchanged, or it would turn
        // into the type without a zone.
        if (base == QLatin1String("timestamp") && resto.isEmpty())
            return QStringLiteral("timestamp(") + l.captured(2) + QStringLiteral(")withouttimezone");
        if (base == QLatin1String("timestamptz"))
            return QStringLiteral("timestamp(") + l.captured(2) + QStringLiteral(")withtimezone");
    }
    return t;
}

// Brings two definitions of a module to one form before they are compared. Carriage returns, outer
// blanks and the way the opening statement is written are levelled; the body is left alone, so a
// different blank or letter case inside it still counts as a difference.
QString NormalizarModulo(const QString &texto)
{
    QString t = texto;
    t.remove(QLatin1Char('\r'));
    t = t.trimmed();
    // Only the head of the text can match, because the pattern is anchored. "CREATE OR REPLACE
    // VIEW x" and "ALTER VIEW x" both become "CREATE VIEW x".
    static const QRegularExpression inicio(
        QStringLiteral("^\\s*(?:CREATE(?:\\s+OR\\s+(?:ALTER|REPLACE))?|ALTER)\\s+(PROC(?:EDURE)?|VIEW|FUNCTION)\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    t.replace(inicio, QStringLiteral("CREATE \\1 "));
    // The first replacement keeps the keyword as it was written, so the short form is widened
    // here: "ALTER PROC x" became "CREATE PROC x" and now becomes "CREATE PROCEDURE x". A text
    // that already says PROCEDURE does not match, since a blank must follow PROC.
    static const QRegularExpression corto(QStringLiteral("^CREATE PROC\\s+"), QRegularExpression::CaseInsensitiveOption);
    t.replace(corto, QStringLiteral("CREATE PROCEDURE "));
    return t;
}

// Takes a snapshot of the connection: its parameters, from which the work connection is opened
// later, and whether a transaction was open at this moment. Later changes in the connection are
// not seen until a new snapshot is handed to ActualizarEmpresa.
EstadoEmpresa EstadoEmpresa::de(const Connection &conexion)
{
    EstadoEmpresa e;
    e.params = conexion.params();
    e.conectada = conexion.isOpen();
    if (e.conectada) {
        const QSqlDatabase db = conexion.db();
        e.base = db.databaseName();
        e.transaccionAbierta = inTransaction(db);
        // The server's own answer replaces the configured name, which may be empty when the
        // database came from the environment or from a default. If the query fails, the configured
        // name stays.
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select current_database()")) && q.next())
            e.base = q.value(0).toString();
    }
    // Falls back to the PostgreSQL environment variables and then to the usual defaults, so that
    // with nothing set the text is "localhost:5432". It goes into the hash, which ties a review to
    // one server.
    e.servidor = (e.params.host.isEmpty() ? qEnvironmentVariable("PGHOST", QStringLiteral("localhost")) : e.params.host)
                 + QLatin1Char(':')
                 + (e.params.port > 0 ? QString::number(e.params.port) : qEnvironmentVariable("PGPORT", QStringLiteral("5432")));
    return e;
}

// Separates the two kinds of apply: views, procedures and functions on one side, everything else
// on the other. Field rows ("C" and "R") and objects of type "U" are therefore not modules.
bool TWexaCambio::EsModulo() const
{
    return Tipo == QLatin1String("V") || Tipo == QLatin1String("P") || Tipo == QLatin1String("F");
}

// A field's origin wins over its object's, because a column may have been defined somewhere other
// than the table that holds it.
QString TWexaCambio::Origen() const
{
    if (campo)
        return campo->origen;
    return objeto ? objeto->origen : QString();
}

// Identifies a row across reviews. Aplicar stores these keys before the review rebuilds the rows
// and finds the selected ones again by them; the row of the object itself has an empty last part.
QString TWexaCambio::clave() const
{
    return Rol + QLatin1Char('|') + Nombre + QLatin1Char('|') + Columna;
}

// Leaves the column out and lowers the name, so an object's row and the rows of its fields give
// the same value.
QString TWexaCambio::idObjeto() const
{
    return Rol + QLatin1Char('|') + Nombre.toLower();
}

// The work connection: one per review or apply, on the thread that runs it.
class TWexaEsquemaActualizacion::Trabajo {
public:
    // A unique connection name keeps this session apart from others in the same process, so the
    // search path and time limit set on it do not reach the screens' connection. The false in
    // set_config makes the limit last for the session rather than for one transaction.
    explicit Trabajo(const EstadoEmpresa &empresa, int limiteSegundos)
        : nombre_(QStringLiteral("wexa-esquema-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        ConnectionParams p = empresa.params;
        p.applicationName = QStringLiteral("wexa-esquema");
        db_ = openDatabase(nombre_, p);
        correr(db_, QStringLiteral("select set_config('statement_timeout', ?, false)"),
               {QString::number(limiteSegundos) + QStringLiteral("s")});
    }
    ~Trabajo()
    {
        // Qt wants no QSqlDatabase copy alive when a connection is removed by name, so the member
        // is emptied before removeDatabase. Copies taken from db() must be gone by then too.
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
    }
    const QSqlDatabase &db() const { return db_; }

private:
    QString nombre_;
    QSqlDatabase db_;
};

// Loads the built-in catalogue and keeps the hash of its bytes, which later reviews and applies
// compare with a fresh one. It starts with the main role assigned and the other two left empty.
TWexaEsquemaActualizacion::TWexaEsquemaActualizacion(const EstadoEmpresa &empresa)
    : empresa_(empresa)
{
    const QByteArray bytes = CatalogoIncorporado();
    catalogo_ = Catalogo::desdeJson(bytes);
    huellaCatalogo_ = Catalogo::huella(bytes);
    ConfigurarBases(QString(), QString());
}

TWexaEsquemaActualizacion::~TWexaEsquemaActualizacion() = default;

// Replaces the snapshot but leaves basePrincipal_ as it was. If the new one is for another
// database, validarBases refuses to review until ConfigurarBases is called again.
void TWexaEsquemaActualizacion::ActualizarEmpresa(const EstadoEmpresa &empresa)
{
    empresa_ = empresa;
}

// The roles are schemas of one database: the main one is fixed to "dbo", and an empty name leaves
// a role unassigned. Clearing the hash forces a new review before anything is applied to the new
// assignment.
void TWexaEsquemaActualizacion::ConfigurarBases(const QString &kvx, const QString &datos)
{
    basePrincipal_ = empresa_.base;
    bases_.clear();
    bases_.insert(kPrincipal, QStringLiteral("dbo"));
    bases_.insert(kKvx, kvx.trimmed());
    bases_.insert(kDatos, datos.trimmed());
    huella_.clear();
}

// Answers an empty string both for an unknown role and for one without a schema; callers treat the
// two alike.
QString TWexaEsquemaActualizacion::BaseDeRol(const QString &rol) const
{
    for (auto it = bases_.cbegin(); it != bases_.cend(); ++it)
        if (it.key().compare(rol, Qt::CaseInsensitive) == 0)
            return *it;
    return {};
}

// Limits the review to what one screen uses; a blank unit means the whole catalogue. Rows are
// dropped at once because they belong to the earlier choice.
void TWexaEsquemaActualizacion::ConfigurarPantalla(const QString &unidad)
{
    huella_.clear();
    cambios_.clear();
    pantalla_ = nullptr;
    unidad_ = unidad.trimmed();
    if (unidad_.isEmpty())
        return;
    // For an unknown unit unidad_ stays set while pantalla_ is null. That pair is what revisarCon
    // refuses, so a caller who swallows this error does not end up reviewing the whole catalogue.
    pantalla_ = catalogo_.pantalla(unidad_);
    if (!pantalla_)
        throw Error(QStringLiteral("La pantalla no tiene un inventario aprobado: ") + unidad_);
}

// Hands out plain pointers to rows that cambios_ owns. They become invalid at the next review, at
// ConfigurarPantalla, and during Aplicar, which reviews again.
QList<TWexaCambio *> TWexaEsquemaActualizacion::Cambios() const
{
    QList<TWexaCambio *> r;
    for (const auto &c : cambios_)
        r << c.get();
    return r;
}

void TWexaEsquemaActualizacion::autorizar(const QSqlDatabase &db)
{
    // Fail closed: without a check nothing is reviewed or applied, in either mode.
    if (!OnAutorizar)
        throw Error(QStringLiteral("Falta validar el perfil Administrador de esta pantalla."));
    // No result is looked at, so a refusal has to arrive as an exception to stop the caller.
    OnAutorizar(db);
}

bool TWexaEsquemaActualizacion::objetoEnPantalla(const QString &id) const
{
    return !pantalla_ || pantalla_->usaObjeto(id);
}

bool TWexaEsquemaActualizacion::campoEnPantalla(const QString &id, const QString &campo) const
{
    return !pantalla_ || pantalla_->leeCampo(id, campo);
}

// Points the session at one schema, so names written without a schema in a definition resolve
// there first and then in dbo and public. An empty schema is refused rather than left to whatever
// path was set before.
void TWexaEsquemaActualizacion::usarBase(const QSqlDatabase &db, const QString &esquema) const
{
    if (esquema.isEmpty())
        throw Error(QStringLiteral("No se asignó una base para esta dependencia."));
    // For a schema "abc" the path is abc, dbo, public; for "dbo" itself it is dbo, public, so the
    // name is not listed twice.
    const QString ruta = esquema == QLatin1String("dbo") ? citar(esquema) + QStringLiteral(", public")
                                                         : citar(esquema) + QStringLiteral(", dbo, public");
    correr(db, QStringLiteral("select set_config('search_path', ?, false)"), {ruta});
    // PostgreSQL accepts a path that names a missing or unusable schema and passes over it.
    // Without this check the statements that follow could then land in dbo or public.
    if (escalar(db, QStringLiteral("select current_schema()")).compare(esquema, Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("No se pudo verificar la base de destino."));
}

void TWexaEsquemaActualizacion::validarBases()
{
    if (!empresa_.conectada)
        throw Error(QStringLiteral("Conéctese a una empresa antes de revisar."));
    // The assignments were made for the database connected at that time. Another company may use
    // the same schema names, so the names alone would not reveal the switch.
    if (basePrincipal_.compare(empresa_.base, Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("Cambió la empresa conectada. Vuelva a abrir la revisión."));
    // Two roles on one schema would have the same objects reviewed twice under different rules.
    // The main role takes part as "dbo", so naming another role "DBO" is refused as well;
    // unassigned roles do not count as equal.
    QStringList vistos;
    for (const QString &rol : kRoles) {
        const QString b = bases_.value(rol);
        if (b.isEmpty())
            continue;
        if (vistos.contains(b, Qt::CaseInsensitive))
            throw Error(QStringLiteral("Asigne bases diferentes a Principal, VUCEM y Data Stage."));
        vistos << b;
    }
}

// Reads the installed objects of each assigned role afresh. An unassigned role gets no entry, and
// instalado answers null for it. Pointers obtained from instalado before this call are invalid
// after it.
void TWexaEsquemaActualizacion::leerInstalados(const QSqlDatabase &db)
{
    actuales_.clear();
    for (const QString &rol : kRoles) {
        const QString esquema = bases_.value(rol);
        if (esquema.isEmpty())
            continue;
        if (escalar(db, QStringLiteral("select count(*) from pg_namespace where nspname = ?"), {esquema}) != QLatin1String("1"))
            throw Error(QStringLiteral("La base asignada no está disponible en este servidor: ") + esquema);
        usarBase(db, esquema);
        if (escalar(db, QStringLiteral("select has_schema_privilege(?, 'USAGE')"), {esquema}) != QLatin1String("true"))
            throw Error(QStringLiteral("Se necesita permiso de ver definiciones para revisar ") + esquema + QLatin1Char('.'));
        actuales_.insert(rol, leerEsquema(db, esquema));
    }
}

// Relations and routines are kept in separate maps, because PostgreSQL lets a table and a function
// share a name. Keys are in lower case, so the name is lowered before the search. The pointer
// lasts until actuales_ is filled again.
const ObjetoInstalado *TWexaEsquemaActualizacion::instalado(const QString &rol, const QString &nombre, bool rutina) const
{
    const auto it = actuales_.constFind(rol);
    if (it == actuales_.cend())
        return nullptr;
    const auto &mapa = rutina ? it->rutinas : it->relaciones;
    const auto o = mapa.constFind(nombre.toLower());
    return o == mapa.cend() ? nullptr : &*o;
}

const ObjetoInstalado *TWexaEsquemaActualizacion::instaladoDe(const TWexaCambio &c) const
{
    if (!c.objeto)
        return nullptr;
    const QString &k = c.objeto->tipo;
    const bool rutina = k == QLatin1String("P") || k == QLatin1String("F");
    const ObjetoInstalado *i = instalado(c.Rol, c.objeto->nombre, rutina);
    // "U" does not say what kind of object the name stands for, so it is sought among relations
    // first and then among routines.
    if (!i && k == QLatin1String("U"))
        i = instalado(c.Rol, c.objeto->nombre, true);
    return i;
}

// Uses the schema assigned now, which may differ from the one the catalogue was designed with.
QString TWexaEsquemaActualizacion::nombreVivo(const TWexaCambio &c) const
{
    return citar(c.Base) + QLatin1Char('.') + citar(c.objeto->nombre);
}

// Builds the SQL of a row from its action, object and field. An empty result means there is
// nothing to run: the object is protected, the action is empty or unknown, or the field lacks a
// definition. Aplicar does not select such rows.
QString TWexaEsquemaActualizacion::sqlDelCambio(const TWexaCambio &c) const
{
    if (!c.objeto || catalogo_.esProtegido(*c.objeto))
        return {};
    if (c.Accion == QLatin1String("CREAR"))
        return c.objeto->ddl;
    if (c.Accion == QLatin1String("AGREGAR")) {
        if (!c.campo || c.campo->sql.isEmpty() || c.Base.isEmpty())
            return {};
        const QString tabla = QStringLiteral("alter table ") + nombreVivo(c);
        const QString sufijo = QStringLiteral(" default ") + c.campo->predeterminado;
        // With field text "saldo numeric(18,2) default 0" the suffix " default 0" is cut off,
        // giving "add column saldo numeric(18,2)" and then "set default 0". In a single statement
        // PostgreSQL would give existing rows the default. A field that does not allow NULL takes
        // the single statement, since its existing rows need that value.
        if (c.campo->conDefault && c.campo->nullable && c.campo->sql.endsWith(sufijo)) {
            // The default applies to new rows only: rows already there keep NULL.
            return tabla + QStringLiteral(" add column ") + c.campo->sql.chopped(sufijo.size()) + QStringLiteral(";\n")
                   + tabla + QStringLiteral(" alter column ") + citar(c.campo->nombre) + QStringLiteral(" set default ")
                   + c.campo->predeterminado + QLatin1Char(';');
        }
        return tabla + QStringLiteral(" add column ") + c.campo->sql + QLatin1Char(';');
    }
    if (c.Accion == QLatin1String("ACTUALIZAR")) {
        // "CREATE VIEW x" becomes "create or replace VIEW x", which keeps the installed object and
        // what depends on it. The pattern matches at the start of the text only, so later
        // statements in the same definition, such as a trigger, keep their own CREATE.
        static const QRegularExpression crea(QStringLiteral("^\\s*CREATE\\s+(?!OR\\s+REPLACE\\s)"),
                                             QRegularExpression::CaseInsensitiveOption);
        QString t = c.objeto->ddl;
        t.replace(crea, QStringLiteral("create or replace "));
        return t;
    }
    return {};
}

// The one place where rows are made. The row keeps pointers to the catalogue's object and field,
// so the catalogue must not change while rows exist. The reference returned stays good as the list
// grows, because the list holds owning pointers and not the rows themselves.
TWexaCambio &TWexaEsquemaActualizacion::nuevoCambio(const ObjetoCatalogo &o, const CampoCatalogo *campo,
                                                    const QString &tipo, const QString &estado,
                                                    const QString &detalle, const QString &accion, bool seguro)
{
    auto c = std::make_unique<TWexaCambio>();
    c->Base = BaseDeRol(o.rol);
    c->Rol = o.rol;
    c->Nombre = o.nombreCalificado();
    c->Columna = campo ? campo->nombre : QString();
    c->Tipo = tipo;
    c->Estado = estado;
    c->Detalle = detalle;
    c->Accion = accion;
    c->objeto = &o;
    c->campo = campo;
    // Protection overrides the caller's judgement here, so no branch of the review can offer a
    // protected object. What can be updated starts out selected.
    c->Actualizable = seguro && !catalogo_.esProtegido(o);
    c->Seleccionado = c->Actualizable;
    // Must come after the assignments above: sqlDelCambio reads the action, schema, object and
    // field from the row.
    c->SQL = sqlDelCambio(*c);
    cambios_.push_back(std::move(c));
    return *cambios_.back();
}

// Classifies one catalogue object, the first matching case deciding: no schema, protected, another
// kind under the same name, missing, module, and finally table or "U". An object with fields
// yields several rows, its own and one for each field in scope. The session may be left on another
// search path.
void TWexaEsquemaActualizacion::revisarObjeto(const QSqlDatabase &db, const ObjetoCatalogo &o)
{
    const QString &k = o.tipo;
    const QString base = BaseDeRol(o.rol);
    if (base.isEmpty()) {
        nuevoCambio(o, nullptr, k, QStringLiteral("Sin base asignada"),
                    QStringLiteral("Asigne la base relacionada o revise la conexión externa."), {}, false);
        return;
    }
    if (catalogo_.esProtegido(o)) {
        nuevoCambio(o, nullptr, k, QStringLiteral("PROTEGIDO"),
                    QStringLiteral("No se crea ni se modifica: descargos o dependencia del motor."), {}, false);
        return;
    }
    const bool rutina = k == QLatin1String("P") || k == QLatin1String("F");
    const ObjetoInstalado *i = instalado(o.rol, o.nombre, rutina);
    if (!i && k == QLatin1String("U"))
        i = instalado(o.rol, o.nombre, true);
    // Neither creating nor replacing is offered here, since either would collide with an object of
    // a different kind that may be in use.
    if (i && !kindEncaja(k, *i)) {
        nuevoCambio(o, nullptr, k, QStringLiteral("Revisión manual"),
                    QStringLiteral("El nombre existe con otro tipo de objeto. Se conserva la instalación actual."), {}, false);
        return;
    }
    if (!i) {
        if (!o.ddl.isEmpty())
            nuevoCambio(o, nullptr, k, QStringLiteral("Falta objeto"),
                        QStringLiteral("Crear únicamente con la definición original; no recupera datos."),
                        QStringLiteral("CREAR"), true);
        else
            nuevoCambio(o, nullptr, k, QStringLiteral("Falta objeto"),
                        QStringLiteral("No se localizó una definición original aprobada."), {}, false);
        // Fields that the create statement already brings need no row. The others get theirs after
        // the table's row, and aplicarEnOrden walks rows in this order, so the table exists when
        // its columns are added.
        if (k == QLatin1String("T") && !o.ddl.isEmpty()) {
            for (const CampoCatalogo &f : o.campos) {
                if (!campoEnPantalla(o.id, f.nombre) || o.columnasEnCreate.contains(f.nombre, Qt::CaseInsensitive))
                    continue;
                const bool conSql = !f.sql.isEmpty();
                nuevoCambio(o, &f, QStringLiteral("C"), QStringLiteral("Falta campo"),
                            QStringLiteral("Se agregará después de crear la tabla con la definición original."),
                            conSql ? QStringLiteral("AGREGAR") : QString(), conSql);
            }
        }
        return;
    }
    if (k == QLatin1String("V") || k == QLatin1String("P") || k == QLatin1String("F")) {
        for (const CampoCatalogo &f : o.campos) {
            if (!campoEnPantalla(o.id, f.nombre))
                continue;
            // A procedure's result columns are not recorded among its installed columns in a
            // comparable way, so its fields are listed for information and not looked up.
            if (k == QLatin1String("P")) {
                nuevoCambio(o, &f, QStringLiteral("R"), QStringLiteral("Salida de proceso"),
                            QStringLiteral("Campo de resultado requerido por la pantalla; no es una columna modificable."), {}, false);
                continue;
            }
            const auto col = i->columnas.constFind(f.nombre.toLower());
            // Field rows of a module carry no action: a missing output field can be mended only by
            // replacing the whole definition, which is the object's own row below.
            if (col == i->columnas.cend())
                nuevoCambio(o, &f, QStringLiteral("R"), QStringLiteral("Revisar definición"),
                            QStringLiteral("La vista o función no devuelve el campo requerido por la pantalla."), {}, false);
            else if (col->tipo.compare(QLatin1String("uuid"), Qt::CaseInsensitive) == 0 && f.esperaEntero())
                nuevoCambio(o, &f, QStringLiteral("R"), QStringLiteral("Revisar enlace de pantalla"),
                            QStringLiteral("La base devuelve un identificador GUID y la pantalla espera un entero. Se conserva el dato original."),
                            {}, false);
            else
                nuevoCambio(o, &f, QStringLiteral("R"), QStringLiteral("Correcto"), col->tipo, {}, false);
        }
        // The order matters: without a catalogue statement there is nothing to propose, and
        // without an installed definition there is nothing to compare. Only when both exist are
        // the normalised texts compared and a replacement offered.
        if (o.ddl.isEmpty())
            nuevoCambio(o, nullptr, k, QStringLiteral("Sin definición actualizable"), o.problema, {}, false);
        else if (i->definicion.isEmpty())
            nuevoCambio(o, nullptr, k, QStringLiteral("Revisión manual"),
                        QStringLiteral("Módulo firmado, cifrado o sin definición visible."), {}, false);
        else if (NormalizarModulo(i->definicion) != NormalizarModulo(o.definicion))
            nuevoCambio(o, nullptr, k, QStringLiteral("Definición diferente"),
                        QStringLiteral("Revisar SQL propuesto antes de actualizar."), QStringLiteral("ACTUALIZAR"), true);
        else
            nuevoCambio(o, nullptr, k, QStringLiteral("Correcto"), QStringLiteral("Definición instalada idéntica al catálogo."),
                        {}, false);
        return;
    }
    nuevoCambio(o, nullptr, k, QStringLiteral("Existe"), QStringLiteral("Objeto existente."), {}, false);
    for (const CampoCatalogo &f : o.campos) {
        if (!campoEnPantalla(o.id, f.nombre))
            continue;
        const auto col = i->columnas.constFind(f.nombre.toLower());
        if (col != i->columnas.cend()) {
            QString detalle;
            // The type is compared only when the catalogue knows it. "decimal(18, 2)" against an
            // installed "numeric(18,2)" gives no remark, because both normalise to the same text.
            if (!f.tipoSql.isEmpty() && NormalizarTipoColumna(f.tipoSql) != NormalizarTipoColumna(col->tipo))
                detalle = QStringLiteral("Actual: ") + col->tipo + QStringLiteral("; esperado: ") + f.tipoSql
                          + QStringLiteral(". No se convierten datos automáticamente.");
            if (f.nullable != col->nullable)
                detalle += QStringLiteral(" Nulabilidad diferente; requiere revisión.");
            if (f.identidad != col->identidad)
                detalle += QStringLiteral(" Identidad diferente; requiere revisión.");
            if (f.calculado != col->calculada)
                detalle += QStringLiteral(" Cálculo diferente; requiere revisión.");
            // A column that differs is reported without an action. Changing its type or
            // nullability could fail on, or alter, data already stored.
            if (!detalle.isEmpty())
                nuevoCambio(o, &f, QStringLiteral("C"), QStringLiteral("Revisión manual"), detalle, {}, false);
            else
                nuevoCambio(o, &f, QStringLiteral("C"), QStringLiteral("Correcto"), col->tipo, {}, false);
            continue;
        }
        // A column can be added only to a user table and only with SQL for it. An entry of type
        // "U" may turn out to be a view, which fails the first condition.
        bool sePuede = i->esTablaDeUsuario() && !f.sql.isEmpty();
        QString detalle = QStringLiteral("Agregar campo según ") + f.origen;
        // PostgreSQL rejects a new NOT NULL column when existing rows would have no value for it.
        // Identity, calculated and default columns supply one themselves, so only the remaining
        // case needs a look at the table.
        if (sePuede && !f.nullable && !f.identidad && !f.calculado && !f.conDefault) {
            usarBase(db, base);
            // One row is enough to decide, so the table is not counted. If it is empty the answer
            // is an empty string and the column is still offered.
            const QString hay = escalar(db, QStringLiteral("select 1 from ") + citar(base) + QLatin1Char('.') + citar(o.nombre)
                                                + QStringLiteral(" limit 1"));
            if (hay == QLatin1String("1")) {
                sePuede = false;
                detalle = QStringLiteral("Campo obligatorio sin valor predeterminado: requiere migración de datos.");
            }
        }
        if (!sePuede && f.sql.isEmpty())
            detalle = QStringLiteral("Campo requerido por la pantalla, sin definición SQL original disponible.");
        nuevoCambio(o, &f, QStringLiteral("C"), QStringLiteral("Falta campo"), detalle,
                    sePuede ? QStringLiteral("AGREGAR") : QString(), sePuede);
    }
}

// Sums up what was reviewed: screen, server, schemas, rows with their SQL, and the installed state
// of the objects behind them. The selection is left out on purpose, so ticking or unticking rows
// does not make a review stale.
QString TWexaEsquemaActualizacion::calcularHuella() const
{
    QStringList lineas;
    lineas << QStringLiteral("PANTALLA=") + unidad_;
    lineas << QStringLiteral("SERVIDOR=") + empresa_.servidor + QLatin1Char('/') + empresa_.base;
    for (const QString &rol : kRoles)
        lineas << rol + QLatin1Char('=') + bases_.value(rol);
    for (const auto &c : cambios_) {
        QString l = QStringList{c->Rol, c->Nombre, c->Columna, c->Estado, c->Accion, c->SQL}.join(QLatin1Char('|'));
        // Read from actuales_ at the time of the call. After leerInstalados alone, with the rows
        // unchanged, the hash already differs if one of these objects was altered.
        if (const ObjetoInstalado *i = instaladoDe(*c))
            l += i->comoJson();
        lineas << l;
    }
    // Sorting makes the hash independent of row order. Lines equal but for letter case are settled
    // by an exact comparison, so the order does not depend on how they came in.
    std::sort(lineas.begin(), lineas.end(), [](const QString &a, const QString &b) {
        const int r = a.compare(b, Qt::CaseInsensitive);
        return r != 0 ? r < 0 : a < b;
    });
    return sha256(lineas.join(QStringLiteral("\r\n")));
}

// The review proper, on a connection the caller provides, so Aplicar can repeat it on its own. The
// permission check comes before anything is read.
void TWexaEsquemaActualizacion::revisarCon(const QSqlDatabase &db)
{
    autorizar(db);
    if (Catalogo::huella(CatalogoIncorporado()) != huellaCatalogo_)
        throw Error(QStringLiteral("El catálogo interno fue modificado. Reinicie la pantalla."));
    if (!unidad_.isEmpty() && !pantalla_)
        throw Error(QStringLiteral("La pantalla no tiene un inventario aprobado."));
    // The hash is emptied first and set as the last step, so an exception halfway leaves it empty
    // and Aplicar refuses to work from a partial list.
    huella_.clear();
    cambios_.clear();
    validarBases();
    leerInstalados(db);
    for (const ObjetoCatalogo &o : catalogo_.objetos())
        if (objetoEnPantalla(o.id))
            revisarObjeto(db, o);
    huella_ = calcularHuella();
}

void TWexaEsquemaActualizacion::Revisar()
{
    huella_.clear();
    if (!empresa_.conectada)
        throw Error(QStringLiteral("Conéctese a una empresa antes de revisar."));
    // The connection lives for this call only; the rows are plain data and remain after it closes.
    Trabajo t(empresa_, opciones.limiteSentenciaSegundos);
    revisarCon(t.db());
}

// Maps each protected object found installed to a hash of its definition and its stamp (sello).
// Aplicar takes this map before and after its changes and compares the two. User tables are passed
// over. It reads actuales_, so leerInstalados must run first.
QHash<QString, QString> TWexaEsquemaActualizacion::huellasProtegidos() const
{
    QHash<QString, QString> r;
    for (auto rol = actuales_.cbegin(); rol != actuales_.cend(); ++rol) {
        // The protected list names objects by the schema of the design.
        QString esquemaDiseno = rol.key() == kPrincipal ? QStringLiteral("dbo") : QString();
        // The first catalogue object of the role supplies the design's schema name. The assigned
        // schema may be called otherwise, and looking up the protected list with that name would
        // find nothing.
        for (const ObjetoCatalogo &o : catalogo_.objetos())
            if (o.rol == rol.key()) {
                esquemaDiseno = o.esquema;
                break;
            }
        auto cubrir = [&](const QHash<QString, ObjetoInstalado> &mapa, const QString &clase) {
            for (auto it = mapa.cbegin(); it != mapa.cend(); ++it) {
                if (it->esTablaDeUsuario())
                    continue;
                const QString id = rol.key() + QLatin1Char('|') + esquemaDiseno + QLatin1Char('.') + it.key();
                const ObjetoCatalogo *o = catalogo_.objeto(id);
                // Three separate ways to be protected: by the name rule, which does not apply to
                // views, by the explicit list, or by a mark on the catalogue entry.
                const bool protegido = (!it->esVista() && Catalogo::NombreProtegido(it.key()))
                                       || catalogo_.enListaProtegida(esquemaDiseno + QLatin1Char('.') + it.key())
                                       || (o && o->protegido);
                if (protegido)
                    r.insert(rol.key() + QLatin1Char('|') + clase + it.key(), sha256(it->definicion + QLatin1Char('|') + it->sello));
            }
        };
        // The prefixes keep a relation and a routine of the same name from overwriting each
        // other's entry.
        cubrir(rol->relaciones, QStringLiteral("r:"));
        cubrir(rol->rutinas, QStringLiteral("f:"));
    }
    return r;
}

// Throws at the first object or field a module needs and the database lacks. It queries the server
// and not actuales_, so objects created earlier in the same transaction are found.
void TWexaEsquemaActualizacion::verificarDependencias(const QSqlDatabase &db, const TWexaCambio &c) const
{
    // Counts relations and routines together, since a dependency's text does not tell which kind
    // it is.
    auto existe = [&](const QString &esquema, const QString &nombre) {
        return escalar(db, QStringLiteral("select (select count(*) from pg_class k join pg_namespace n on n.oid = k.relnamespace"
                                          "         where n.nspname = ? and k.relname = ?)"
                                          "     + (select count(*) from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
                                          "         where n.nspname = ? and p.proname = ?)"),
                       {esquema, nombre, esquema, nombre})
                   .toInt() > 0;
    };
    // Splits "rol|dbo.pedidos" into the role "rol" and the qualified name "dbo.pedidos", and
    // returns "pedidos". The design's schema is dropped because the search uses the schema
    // assigned to the role.
    auto partir = [](const QString &id, QString &rol, QString &nombre) {
        const qsizetype barra = id.indexOf(QLatin1Char('|'));
        rol = id.left(barra);
        nombre = id.mid(barra + 1);
        const qsizetype punto = nombre.indexOf(QLatin1Char('.'));
        return punto < 0 ? nombre : nombre.mid(punto + 1);
    };
    for (const QString &dep : c.objeto->deps) {
        QString rol, calificado;
        const QString nombre = partir(dep, rol, calificado);
        const QString esquema = BaseDeRol(rol);
        if (esquema.isEmpty())
            throw Error(QStringLiteral("Falta asignar la dependencia ") + dep);
        if (!existe(esquema, nombre))
            throw Error(QStringLiteral("Falta dependencia ") + dep
                        + QStringLiteral(". Actualice primero su estructura o instalación original."));
    }
    for (const QString &req : c.objeto->camposRequeridos) {
        // The column follows the last bar: "rol|dbo.pedidos|fecha" gives "fecha", and what stands
        // before it has the form that partir expects.
        const qsizetype barra = req.lastIndexOf(QLatin1Char('|'));
        const QString columna = req.mid(barra + 1);
        QString rol, calificado;
        const QString nombre = partir(req.left(barra), rol, calificado);
        const QString esquema = BaseDeRol(rol);
        if (esquema.isEmpty())
            throw Error(QStringLiteral("Falta asignar la base de ") + calificado + QLatin1Char('.') + columna);
        // The catalogue names required fields in lower case, as an unquoted name folds; a
        // column quoted in mixed case ("Pedimento de Importacion") is the same field.
        const QString hay = escalar(db, QStringLiteral("select count(*) from pg_attribute a join pg_class k on k.oid = a.attrelid"
                                                       "  join pg_namespace n on n.oid = k.relnamespace"
                                                       " where n.nspname = ? and k.relname = ? and lower(a.attname) = lower(?)"
                                                       "   and a.attnum > 0 and not a.attisdropped"),
                                    {esquema, nombre, columna});
        if (hay.toInt() == 0)
            throw Error(QStringLiteral("Falta el campo requerido ") + calificado + QLatin1Char('.') + columna + QLatin1Char('.'));
    }
    usarBase(db, c.Base);
}

void TWexaEsquemaActualizacion::agregarBitacora(const QString &texto)
{
    registro_ << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QLatin1Char(' ') + texto;
    // No folder is set until an apply opens one, so events before that stay in memory.
    if (!carpeta_.isEmpty()) {
        // Rewritten whole after every event, so it is complete up to the last one.
        QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF");
        for (const QString &l : registro_)
            bytes += l.toUtf8() + QByteArrayLiteral("\r\n");
        try {
            ArchivoSeguro::Escribir(carpeta_ + QStringLiteral("/resultado.txt"), bytes, 0600);
        } catch (const Error &) {
            // The log on screen is the record; its copy on disk is written again at the next event.
        }
    }
    if (OnProgreso)
        OnProgreso(texto);
}

namespace {

// The configured program comes first, then the one in the version 15 folder, then whatever the
// search path offers. The result may be empty, which ClientePg::correr reports as a missing
// program.
QString programaPg(const QString &elegido, const QString &nombre)
{
    if (!elegido.isEmpty())
        return elegido;
    const QString propio = QStringLiteral("/usr/lib/postgresql/15/bin/") + nombre;
    if (QFileInfo(propio).isExecutable())
        return propio;
    return QStandardPaths::findExecutable(nombre);
}

// Runs a PostgreSQL client with the connection in its environment and the password in a private
// password file: never on its command line.
struct ClientePg {
    QProcessEnvironment env;
    std::unique_ptr<QTemporaryFile> claves;

    explicit ClientePg(const ConnectionParams &p)
        : env(QProcessEnvironment::systemEnvironment())
    {
        // The client library prefers this variable to a password file, so an inherited value would
        // override the password written below.
        env.remove(QStringLiteral("PGPASSWORD"));
        // Parameters that are empty are not set, leaving the inherited variable or the client's
        // default in force.
        if (!p.host.isEmpty())
            env.insert(QStringLiteral("PGHOST"), p.host);
        if (p.port > 0)
            env.insert(QStringLiteral("PGPORT"), QString::number(p.port));
        if (!p.user.isEmpty())
            env.insert(QStringLiteral("PGUSER"), p.user);
        if (!p.database.isEmpty())
            env.insert(QStringLiteral("PGDATABASE"), p.database);
        env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("wexa-respaldo"));
        if (!p.password.isEmpty()) {
            claves = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/wexa-pgpass-XXXXXX"));
            if (!claves->open())
                throw Error(QStringLiteral("No se pudo preparar la conexión del respaldo."));
            // The client library ignores a password file that group or others can read.
            claves->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QString c = p.password;
            // Backslash and colon have a meaning in the password file. Backslashes must be doubled
            // first, or the one added before a colon would be doubled too: a:b\c has to become
            // a\:b\\c.
            c.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            c.replace(QLatin1Char(':'), QStringLiteral("\\:"));
            // The four stars match whatever host, port, database and user the client ends up with,
            // so the line holds even when those come from the environment.
            claves->write((QStringLiteral("*:*:*:*:") + c + QLatin1Char('\n')).toUtf8());
            // The client opens the file by name while it is still open here, so the buffered text
            // must reach it first. The temporary file disappears with this object, which therefore
            // has to outlive the programs it runs.
            claves->flush();
            env.insert(QStringLiteral("PGPASSFILE"), claves->fileName());
        }
    }

    // Returns the standard output; throws with the program's own error text.
    QByteArray correr(const QString &programa, const QStringList &args, int limiteSegundos, const QString &que) const
    {
        if (programa.isEmpty())
            throw Error(QStringLiteral("No se encontró el programa de respaldo de PostgreSQL (") + que + QLatin1Char(')'));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(programa, args);
        if (!p.waitForStarted(30000))
            throw Error(QStringLiteral("No se pudo iniciar ") + programa);
        QByteArray salida;
        QDeadlineTimer plazo(qint64(limiteSegundos) * 1000);
        // Waits in slices of 200 ms so the deadline can be checked, and collects output as it
        // comes. The limit applies to a single run, so a backup with its two checks may take up to
        // three times as long.
        while (p.state() != QProcess::NotRunning) {
            if (plazo.hasExpired()) {
                p.kill();
                p.waitForFinished(5000);
                throw Error(QStringLiteral("El respaldo no terminó en %1 segundos: %2").arg(limiteSegundos).arg(que));
            }
            p.waitForFinished(200);
            salida += p.readAllStandardOutput();
        }
        // Picks up what arrived between the last slice and the end of the program.
        salida += p.readAllStandardOutput();
        // Both conditions count: a program ended by a signal may leave no meaningful exit code.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw Error(que + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError()).trimmed());
        return salida;
    }
};

} // namespace

// Dumps one schema to a new private file and reads it back before reporting success. Any failure
// throws, and as Aplicar calls this before opening its transaction, the database is still
// unchanged then.
void TWexaEsquemaActualizacion::respaldarBase(const QString &esquema)
{
    const QString carpeta = opciones.carpetaRespaldos.trimmed();
    if (carpeta.isEmpty())
        throw Error(QStringLiteral("La instalación no informa un directorio de respaldos. Configure su directorio antes de actualizar."));
    if (!QDir().mkpath(carpeta))
        throw Error(QStringLiteral("No se pudo crear el directorio de respaldos ") + carpeta);
    const auto privada = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(carpeta, privada);
    // The permissions are read back because setting them may have no effect, for instance in a
    // folder of another owner. Qt also reports the current user's rights as separate flags, so
    // those are masked out together with the owner's.
    if ((QFileInfo(carpeta).permissions() & ~(privada | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) != 0)
        throw Error(QStringLiteral("El directorio de respaldos debe ser privado del usuario: ") + carpeta);

    static const QRegularExpression ajenos(QStringLiteral("[^a-zA-Z0-9_]"));
    QString nombre = empresa_.base + QLatin1Char('_') + esquema;
    // Keeps letters, digits and underscores: database "emp-1" with schema "abc" gives "emp_1_abc".
    nombre.replace(ajenos, QStringLiteral("_"));
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("WEXA_ESCRITORIO_") + nombre + QLatin1Char('_') + momento()
                                                   + QStringLiteral(".dump"));
    // The file exists, private, before the dump writes into it.
    const int fd = ::open(QFile::encodeName(archivo).constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    // With O_EXCL the call fails if the name already exists, so an earlier backup is not
    // overwritten.
    if (fd < 0)
        throw Error(QStringLiteral("No se pudo crear el respaldo ") + archivo);
    ::close(fd);
    agregarBitacora(QStringLiteral("Respaldando ") + esquema + QStringLiteral(" en ") + archivo);

    // Uses the database name the server reported, so the dump comes from the database that was
    // reviewed even if the parameters left it blank.
    ConnectionParams p = empresa_.params;
    p.database = empresa_.base;
    const ClientePg cliente(p);
    const int limite = opciones.limiteRespaldoSegundos;
    // The custom format is what pg_restore can list and read. With --no-password a missing
    // password ends in an error instead of a prompt nobody can answer.
    cliente.correr(programaPg(opciones.pgDump, QStringLiteral("pg_dump")),
                   {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--schema=") + esquema,
                    QStringLiteral("--file=") + archivo},
                   limite, QStringLiteral("pg_dump ") + esquema);
    const QString restore = programaPg(opciones.pgRestore, QStringLiteral("pg_restore"));
    const QByteArray lista = cliente.correr(restore, {QStringLiteral("--list"), archivo}, limite,
                                            QStringLiteral("pg_restore --list ") + archivo);
    // A dump can finish normally without holding the schema that was asked for, so its table of
    // contents is checked.
    if (!QString::fromUtf8(lista).contains(QStringLiteral(" SCHEMA - ") + esquema))
        throw Error(QStringLiteral("El respaldo no contiene el esquema ") + esquema + QStringLiteral(": ") + archivo);
    // Reading the whole archive proves every block of data can be restored.
    cliente.correr(restore, {QStringLiteral("--file=/dev/null"), archivo}, limite,
                   QStringLiteral("pg_restore ") + archivo);
    agregarBitacora(QStringLiteral("Respaldo verificado: ") + archivo);
}

// The folder of this apply's log, private to the user, and its first line.
void TWexaEsquemaActualizacion::abrirBitacora(std::size_t cambios)
{
    // Without a configured folder the log goes to the application's local data. A subfolder named
    // by the moment keeps one apply's log from replacing another's.
    carpeta_ = opciones.carpetaBitacoras.isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/ActualizacionesEscritorio")
                   : opciones.carpetaBitacoras;
    carpeta_ += QLatin1Char('/') + momento();
    QDir().mkpath(carpeta_);
    QFile::setPermissions(carpeta_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folder is already set and the earlier lines are gone, so the first entry opens a new
    // file on disk.
    registro_.clear();
    agregarBitacora(QStringLiteral("Catálogo ") + catalogo_.version() + QStringLiteral(" · servidor ") + empresa_.servidor
                    + QStringLiteral(" · ") + QString::number(cambios) + QStringLiteral(" cambios seleccionados."));
}

// One change's statements; a view must keep every field the catalogue requires of it.
void TWexaEsquemaActualizacion::ejecutarCambio(const QSqlDatabase &db, const TWexaCambio &c)
{
    // Definitions may name objects without a schema, and the previous change may have left the
    // session on another one.
    usarBase(db, c.Base);
    agregarBitacora(QStringLiteral("Preparando ") + c.Accion + QLatin1Char(' ') + c.Base + QLatin1Char('.')
                    + c.objeto->nombre + (c.Columna.isEmpty() ? QString() : QLatin1Char('.') + c.Columna));
    // One statement at a time: a script's later statements may fail unseen otherwise
    // (a view's trigger after the view).
    for (const QString &sentencia : splitStatements(sqlDelCambio(c))) {
        QSqlQuery q(db);
        if (!q.exec(sentencia))
            throw Error::deSql(q.lastError());
        q.finish();
    }
    // Checked against all the fields in the catalogue, not just those of the chosen screen,
    // because other screens read the same view. The exception makes Aplicar roll back the whole
    // set.
    if (c.Tipo == QLatin1String("V")) {
        for (const CampoCatalogo &f : c.objeto->campos) {
            const QString hay = escalar(db, QStringLiteral("select count(*) from pg_attribute a join pg_class k on k.oid = a.attrelid"
                                                           "  join pg_namespace n on n.oid = k.relnamespace"
                                                           " where n.nspname = ? and k.relname = ? and a.attname = ?"
                                                           "   and a.attnum > 0 and not a.attisdropped"),
                                        {c.Base, c.objeto->nombre, f.nombre});
            if (hay.toInt() == 0)
                throw Error(QStringLiteral("La definición propuesta de ") + c.Nombre
                            + QStringLiteral(" no conserva el campo requerido ") + f.nombre + QLatin1Char('.'));
        }
    }
}

// Every change, a module only once the objects it depends on are there; answers how many.
int TWexaEsquemaActualizacion::aplicarEnOrden(const QSqlDatabase &db, const std::vector<TWexaCambio *> &lista)
{
    int aplicados = 0;
    std::vector<bool> hecho(lista.size(), false);
    size_t pendientes = lista.size();
    while (pendientes > 0) {
        int enEstaPasada = 0;
        for (size_t n = 0; n < lista.size(); ++n) {
            if (hecho[n])
                continue;
            TWexaCambio &c = *lista[n];
            if (catalogo_.esProtegido(*c.objeto) || !c.Actualizable)
                throw Error(QStringLiteral("Selección protegida rechazada: ") + c.Nombre);
            if (c.EsModulo()) {
                try {
                    verificarDependencias(db, c);
                } catch (const Error &e) {
                    agregarBitacora(QStringLiteral("Dependencia pendiente de ") + c.Nombre + QStringLiteral(": ") + e.mensaje());
                    if (pendientes > 1)
                        continue;
                    throw;
                }
            }
            ejecutarCambio(db, c);
            hecho[n] = true;
            --pendientes;
            ++aplicados;
            ++enEstaPasada;
        }
        if (enEstaPasada == 0 && pendientes > 0)
            throw Error(QStringLiteral("Hay dependencias faltantes o circulares. No se aplicará ningún cambio."));
    }
    return aplicados;
}

int TWexaEsquemaActualizacion::Aplicar(bool modulos)
{
    avisoPosterior_.clear();
    if (!empresa_.conectada)
        throw Error(QStringLiteral("Conéctese a una empresa antes de revisar."));
    Trabajo trabajo(empresa_, opciones.limiteSentenciaSegundos);
    const QSqlDatabase &db = trabajo.db();
    autorizar(db);
    int aplicados = 0;
    if (Catalogo::huella(CatalogoIncorporado()) != huellaCatalogo_)
        throw Error(QStringLiteral("Catálogo modificado: actualización rechazada."));
    if (huella_.isEmpty())
        throw Error(QStringLiteral("Revise la base antes de actualizar."));
    if (empresa_.transaccionAbierta)
        throw Error(QStringLiteral("Termine la operación abierta en WEXA antes de actualizar."));

    const QString revisada = huella_;
    QStringList claves;
    for (const auto &c : cambios_)
        if (c->Seleccionado && c->Actualizable && c->EsModulo() == modulos && !catalogo_.esProtegido(*c->objeto)
            && !sqlDelCambio(*c).isEmpty())
            claves << c->clave();

    revisarCon(db);
    if (huella_ != revisada) {
        huella_.clear();
        throw Error(QStringLiteral("La base o el catálogo cambió desde la revisión. Revise nuevamente los cambios."));
    }
    std::vector<TWexaCambio *> lista;
    QStringList bases;
    for (const auto &c : cambios_) {
        c->Seleccionado = claves.contains(c->clave()) && c->Actualizable && c->EsModulo() == modulos
                          && !catalogo_.esProtegido(*c->objeto);
        if (!c->Seleccionado)
            continue;
        lista.push_back(c.get());
        if (!bases.contains(c->Base))
            bases << c->Base;
    }
    if (lista.empty())
        return 0;

    abrirBitacora(lista.size());

    for (const QString &b : bases)
        respaldarBase(b);
    autorizar(db);

    QSqlDatabase tx = db;
    try {
        if (!tx.transaction())
            throw Error::deSql(tx.lastError());
        correr(db, QStringLiteral("select set_config('lock_timeout', ?, true)"),
               {QString::number(opciones.esperaCandadosSegundos) + QStringLiteral("s")});
        // One database holds every schema, so one lock keeps every other apply out.
        if (escalar(db, QStringLiteral("select pg_try_advisory_xact_lock(?)"), {kCandadoActualizacion}) != QLatin1String("true"))
            throw Error(QStringLiteral("Otra actualización está en curso."));
        leerInstalados(db);
        if (calcularHuella() != revisada)
            throw Error(QStringLiteral("La base cambió durante el respaldo. Revise nuevamente antes de actualizar."));
        const QHash<QString, QString> antes = huellasProtegidos();

        aplicados = aplicarEnOrden(db, lista);

        leerInstalados(db);
        const QHash<QString, QString> despues = huellasProtegidos();
        if (antes.size() != despues.size())
            throw Error(QStringLiteral("Cambió el conjunto de procesos protegidos. Se cancela la actualización."));
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            if (despues.value(it.key()) != *it)
                throw Error(QStringLiteral("Verificación de descargos fallida. Se cancela la actualización."));
        autorizar(db);
        if (!tx.commit())
            throw Error::deSql(tx.lastError());
        agregarBitacora(QStringLiteral("CONFIRMADO: ") + QString::number(aplicados)
                        + QStringLiteral(" cambios. Procesos de descargos sin modificación."));
    } catch (const Error &e) {
        if (tx.isOpen() && inTransaction(tx))
            tx.rollback();
        agregarBitacora(QStringLiteral("REVERTIDO: ") + e.mensaje());
        huella_.clear();
        throw;
    }

    // The changes are committed whatever the new review finds; a failure here only leaves the
    // list to be reviewed again.
    try {
        revisarCon(db);
    } catch (const Error &e) {
        huella_.clear();
        avisoPosterior_ = e.mensaje();
        agregarBitacora(QStringLiteral("La revisión posterior no se completó: ") + e.mensaje());
    }
    return aplicados;
}

QString TWexaEsquemaActualizacion::ExportarInventario(const QString &carpeta) const
{
    if (!QDir().mkpath(carpeta))
        throw Error(QStringLiteral("No se pudo crear la carpeta ") + carpeta);
    for (const char *formato : {"HTML", "JSON", "CSV"}) {
        const QString f = QString::fromLatin1(formato);
        ArchivoSeguro::Escribir(QDir(carpeta).filePath(QStringLiteral("Inventario_WEXA_escritorio.") + f.toLower()),
                                InventarioIncorporado(f));
    }
    return QDir(carpeta).filePath(QStringLiteral("Inventario_WEXA_escritorio.html"));
}

} // namespace wexa::esquema
