/*
 * Builds the schema catalogue from a scratch database. It runs the design files statement by
 * statement, notes which objects each one brings into being, and reads their columns, definitions
 * and dependencies back from the server's system tables. Then it traces the SQL texts declared by
 * screens and modules to the objects and fields they use. That order matters, because texts are
 * resolved against the objects already recorded. Broken rules collect in fallas_ and are thrown
 * together near the end, while a failing design statement stops the run at once.
 */
#include "schema/catalogogen.h"

#include "app/data/error.h"
#include "app/data/sqltext.h"
#include "schema/catalogo.h"
#include "schema/installer.h"
#include "schema/instalados.h"
#include "schema/jsonordenado.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace wexa::esquema {

namespace {

const QString kVersion = QStringLiteral("2026.12.07.2");
const QString kProblemaProtegido = QStringLiteral("Protegido: proceso de descargos o dependencia del motor");
const QString kProblemaSinDefinicion = QStringLiteral("Definición no compatible o con referencia externa; revisar");
const QString kMotivoDinamico = QStringLiteral("SQL dinámico o cargado desde una variable; requiere revisión");

// Schemas of the design and the role each stands for.
QString rolDeEsquema(const QString &esquema)
{
    if (esquema == QLatin1String("dbo"))
        return kPrincipal;
    if (esquema == QLatin1String("vucem"))
        return kKvx;
    if (esquema == QLatin1String("datastage"))
        return kDatos;
    // Empty marks a schema outside the catalogue. leerObjetos leaves its objects out and
    // idPorNombre does not find them.
    return {};
}

// Schemas that may hold objects without a role and without complaint; leerObjetos reports any
// other schema that has none.
bool esquemaDelSistema(const QString &esquema)
{
    return esquema.startsWith(QLatin1String("pg_")) || esquema == QLatin1String("information_schema")
           || esquema == QLatin1String("public");
}

// Gives back the open query standing before its first row, so callers need next() before reading a
// value; any failure is thrown. Values bind by position to the "?" marks. Without values the text
// is executed directly and not prepared, which statements such as SET and SAVEPOINT need because
// the server does not prepare them.
QSqlQuery consulta(const QSqlDatabase &db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (valores.isEmpty()) {
        if (!q.exec(sql))
            throw Error::deSql(q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        throw Error::deSql(q.lastError());
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (!q.exec())
        throw Error::deSql(q.lastError());
    return q;
}

void ejecutar(const QSqlDatabase &db, const QString &sql)
{
    consulta(db, sql);
}

// The statement without the comment lines and blank lines that precede it.
QString sinComentarioInicial(const QString &sentencia)
{
    // The patterns tried later, such as ^create and ^alter, need the first word of the statement
    // at the very start, and a "--" line above it would hide it. Comments further down stay in the
    // text.
    QStringList lineas = sentencia.split(QLatin1Char('\n'));
    while (!lineas.isEmpty()) {
        const QString l = lineas.first().trimmed();
        if (!l.isEmpty() && !l.startsWith(QLatin1String("--")))
            break;
        lineas.removeFirst();
    }
    return lineas.join(QLatin1Char('\n')).trimmed();
}

// Where an object was created: the file, the line on which the statement proper begins, and its
// text without leading comments.
struct Creacion {
    QString archivo;         // db/... path
    int linea = 0;
    QString sentencia;
};

// An object of the design: its catalogue oid and how it came to be.
struct ObjetoDiseno {
    QString clase;           // "r" relation or "f" routine
    qint64 oid = 0;
    QString esquema;
    QString nombre;
    QString relkind;         // relkind or prokind
    Creacion creacion;
    QStringList extras;      // index and trigger statements of its file that follow it
    // The columns a table had right after the statement that created it. Columns added by later
    // statements are not here; origenColumna_ knows their file.
    QStringList columnasIniciales;
};

// Oids are unique only within one system table, so a relation and a routine may share a number.
// The prefix keeps them apart: r16400 and f16400.
QString claveOid(const QString &clase, qint64 oid)
{
    return clase + QString::number(oid);
}

// Everything the design has created so far: relations, routines, columns and triggers.
struct Foto {
    QHash<QString, ObjetoDiseno> objetos;                  // claveOid -> object
    QHash<qint64, qint64> indices;                         // index oid -> table oid
    QHash<QString, qint64> disparadores;                   // "oid|name" -> table oid
    QHash<qint64, QStringList> columnas;                   // table oid -> columns in order
};

// Reads the present state in four queries. instalarDiseno compares two of these snapshots to learn
// what a statement made, so whatever is filtered out here never becomes a catalogue object.
Foto tomarFoto(const QSqlDatabase &db)
{
    Foto f;
    // A tail for queries that already have a WHERE clause and name the namespace n; %1 takes the
    // oid to test. It drops what belongs to an extension (deptype 'e') and the system schemas. The
    // escaped underscore is literal, so a schema named pgx is not dropped by that pattern.
    const QString ajeno = QStringLiteral(
        " and not exists (select 1 from pg_depend d where d.objid = %1 and d.deptype = 'e')"
        " and n.nspname not like 'pg\\_%' and n.nspname not in ('information_schema', 'public')");
    {
        QSqlQuery q = consulta(db, QStringLiteral("select c.oid, n.nspname, c.relname, c.relkind::text, coalesce(i.indrelid, 0)"
                                                  "  from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                                                  "  left join pg_index i on i.indexrelid = c.oid"
                                                  " where c.relkind in ('r', 'p', 'v', 'm', 'i')")
                                       + ajeno.arg(QStringLiteral("c.oid")));
        while (q.next()) {
            // An index is not an object of the catalogue. Only its table is noted, so that the
            // statement creating it can be attached to that table.
            if (q.value(3).toString() == QLatin1String("i")) {
                f.indices.insert(q.value(0).toLongLong(), q.value(4).toLongLong());
                continue;
            }
            ObjetoDiseno o;
            o.clase = QStringLiteral("r");
            o.oid = q.value(0).toLongLong();
            o.esquema = q.value(1).toString();
            o.nombre = q.value(2).toString();
            o.relkind = q.value(3).toString();
            f.objetos.insert(claveOid(o.clase, o.oid), o);
        }
    }
    {
        // The trimming trigger functions are written by the installer from each table's own
        // columns (db/base/functions/010_recorte.sql); they belong to their tables, not to the catalogue.
        QSqlQuery q = consulta(db, QStringLiteral("select p.oid, n.nspname, p.proname, p.prokind::text"
                                                  "  from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
                                                  " where not (n.nspname = 'dbo' and p.proname like 'recorte\\_%'"
                                                  "            and p.prorettype = 'trigger'::regtype and p.pronargs = 0)")
                                       + ajeno.arg(QStringLiteral("p.oid")));
        while (q.next()) {
            ObjetoDiseno o;
            o.clase = QStringLiteral("f");
            o.oid = q.value(0).toLongLong();
            o.esquema = q.value(1).toString();
            o.nombre = q.value(2).toString();
            o.relkind = q.value(3).toString();
            f.objetos.insert(claveOid(o.clase, o.oid), o);
        }
    }
    {
        // Only tables have their columns recorded; views have no entry here and fall back to the
        // file that created them. attnum > 0 skips the system columns, and the order by attnum is
        // the order of declaration.
        QSqlQuery q = consulta(db, QStringLiteral("select a.attrelid, a.attname from pg_attribute a"
                                                  "  join pg_class c on c.oid = a.attrelid"
                                                  "  join pg_namespace n on n.oid = c.relnamespace"
                                                  " where c.relkind in ('r', 'p') and a.attnum > 0 and not a.attisdropped")
                                       + ajeno.arg(QStringLiteral("c.oid"))
                                       + QStringLiteral(" order by a.attrelid, a.attnum"));
        while (q.next())
            f.columnas[q.value(0).toLongLong()] << q.value(1).toString();
    }
    {
        // Internal triggers are those the server makes itself, such as the ones behind foreign
        // keys. There is no schema filter: a trigger on a table outside the design is dropped
        // later, when its table is not found in disenio_.
        QSqlQuery q = consulta(db, QStringLiteral("select t.oid, t.tgname, t.tgrelid from pg_trigger t where not t.tgisinternal"));
        while (q.next())
            f.disparadores.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString(), q.value(2).toLongLong());
    }
    return f;
}

// Names come from format_type with their length or precision, as in "character varying(20)" or
// "timestamp without time zone", which is why some tests look only at the beginning. Whatever is
// not listed, numeric(18,2) for one, ends as TFloatField. The bigint case matters to readers,
// since esperaEntero() looks for TLargeintField.
QString claseDeCampo(const QString &tipo)
{
    if (tipo == QLatin1String("bigint"))
        return QStringLiteral("TLargeintField");
    if (tipo == QLatin1String("integer"))
        return QStringLiteral("TIntegerField");
    if (tipo == QLatin1String("smallint"))
        return QStringLiteral("TSmallintField");
    if (tipo == QLatin1String("boolean"))
        return QStringLiteral("TBooleanField");
    if (tipo == QLatin1String("date"))
        return QStringLiteral("TDateField");
    if (tipo.startsWith(QLatin1String("timestamp")))
        return QStringLiteral("TDateTimeField");
    if (tipo == QLatin1String("uuid"))
        return QStringLiteral("TGuidField");
    if (tipo == QLatin1String("bytea"))
        return QStringLiteral("TBlobField");
    if (tipo == QLatin1String("text"))
        return QStringLiteral("TMemoField");
    if (tipo.startsWith(QLatin1String("character")))
        return QStringLiteral("TStringField");
    return QStringLiteral("TFloatField");
}

QJsonArray arreglo(const QStringList &l)
{
    QJsonArray a;
    for (const QString &s : l)
        a.append(s);
    return a;
}

// Names that differ only in case are decided by a second comparison with case, so "Abc" goes
// before "abc". Without it their order would be open, because std::sort does not keep the order of
// equal elements.
void ordenarSinCaso(QStringList &l)
{
    std::sort(l.begin(), l.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

void sinDuplicados(QStringList &l)
{
    l.removeDuplicates();
}

// The state of one run, filled in the order in which generar calls its steps. generarCatalogo
// makes a new one for each catalogue.
class Generador {
public:
    Generador(const QSqlDatabase &db, const QString &raiz)
        : db_(db), raiz_(raiz)
    {
    }

    ResultadoGenerador generar(const QList<const TextosPantalla *> &pantallas, const QList<const TextosModulo *> &modulos);

private:
    void instalarDiseno();
    void leerObjetos();
    QJsonObject objetoJson(const ObjetoDiseno &o);
    QStringList depsDeRutina(const ObjetoDiseno &o, QStringList &requeridos, QString &fuente);
    void depsDePgDepend(const QString &clase, qint64 oid, const QString &condicion, QStringList &deps,
                        QStringList &requeridos, QHash<QString, QStringList> *campos = nullptr);
    // What the texts of one declaration reach: the objects they name, the fields they read and
    // their dynamic texts for review.
    struct Traza {
        QStringList directos;
        QHash<QString, QStringList> campos;
        QJsonArray sinResolver;
    };
    QJsonObject pantallaJson(const TextosPantalla &p);
    Traza trazar(const QString &unidad, const QString &archivo, const QList<TextoSql> &textos);
    const Traza &trazaDeModulo(const TextosModulo &m);
    void trazarTexto(const QString &donde, const TextoSql &t, QStringList &directos, QHash<QString, QStringList> &campos);
    // The objects with what their own definitions use, all the way down; sorted, once each.
    QStringList conDependencias(QStringList objetos) const;
    // The identity of an object across the whole catalogue. A table Clientes in dbo becomes
    // "PRINCIPAL|dbo.clientes"; arguments of a routine take no part, so overloads share one id.
    QString idDe(const ObjetoDiseno &o) const
    {
        return rolDeEsquema(o.esquema) + QLatin1Char('|') + o.esquema + QLatin1Char('.') + o.nombre.toLower();
    }
    // The object that "schema.name" names (names compare as unquoted ones); empty when none.
    QString idPorNombre(const QString &calificado) const
    {
        for (auto it = disenio_.cbegin(); it != disenio_.cend(); ++it)
            if (!rolDeEsquema(it->esquema).isEmpty()
                && (it->esquema + QLatin1Char('.') + it->nombre).compare(calificado, Qt::CaseInsensitive) == 0)
                return idDe(*it);
        return {};
    }
    // Empty when the oid is not one the design created, which includes 0. Callers use that to tell
    // design objects from those of the server.
    QString idDeOid(const QString &clase, qint64 oid) const
    {
        const auto it = disenio_.constFind(claveOid(clase, oid));
        return it == disenio_.cend() ? QString() : idDe(*it);
    }
    // With the root /src/wexa, the path /src/wexa/forms/a.cpp becomes forms/a.cpp: the root goes
    // first and the slash left over goes after. With an empty root only leading slashes are
    // removed.
    QString archivoRelativo(const QString &archivo) const
    {
        QString a = archivo;
        // A compiler cache may hand the compiler source paths relative to the build folder, where
        // the compiler and this program both run: the name is the same either way.
        if (!raiz_.isEmpty() && QDir::isRelativePath(a))
            a = QDir::cleanPath(QDir::current().absoluteFilePath(a));
        if (!raiz_.isEmpty() && a.startsWith(raiz_))
            a = a.mid(raiz_.size());
        while (a.startsWith(QLatin1Char('/')))
            a.remove(0, 1);
        return a;
    }

    QSqlDatabase db_;
    QString raiz_;
    // Every object the design files created, by claveOid. Entries are added and never removed.
    QHash<QString, ObjetoDiseno> disenio_;
    QHash<QString, QString> origenColumna_;                // "oid|col" -> file
    QHash<QString, QJsonObject> objetosJson_;              // id -> entry
    // Direct dependencies only, filled by objetoJson; conDependencias follows them further down.
    QHash<QString, QStringList> depsPorId_;
    // Broken rules. They do not stop the work, so one run shows them together, but generar throws
    // if there is any.
    QStringList fallas_;
    // Remarks that go out with the result and do not prevent a catalogue.
    QStringList avisos_;
    // Declared screens, and below them the modules, by lower-cased unit name.
    QHash<QString, const TextosPantalla *> porUnidad_;
    QHash<QString, const TextosModulo *> porModulo_;
    QHash<QString, Traza> modulosTrazados_;
    // Finished screen entries. A base form is reached from each screen that inherits from it and
    // is traced only once thanks to this.
    QHash<QString, QJsonObject> pantallasJson_;
    // Units whose entry is being built at this moment. Meeting one again on the way through the
    // base forms means that the inheritance runs in a circle.
    QSet<QString> enCurso_;
    // Canonical definitions by schema, read once at the first view or routine that needs them.
    QHash<QString, ObjetosDeEsquema> instalados_;
};

// Runs the design files on the scratch database and credits each new object to the statement that
// made it, by comparing a snapshot taken before with one taken after. What the database held
// before the first file is in the first snapshot and is therefore never recorded.
void Generador::instalarDiseno()
{
    // Lets a routine whose body is plain text be created before the objects it names; otherwise
    // the order of the files would have to satisfy each body.
    ejecutar(db_, QStringLiteral("set check_function_bodies = off"));
    ejecutar(db_, QStringLiteral("set client_min_messages = warning"));
    ejecutar(db_, QStringLiteral("set search_path = dbo, public"));
    Foto antes = tomarFoto(db_);
    for (const QString &recurso : wexa::schema::designFiles()) {
        QFile f(recurso);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("No se pudo leer ") + recurso);
        const QString texto = QString::fromUtf8(f.readAll());
        // Drops the ":/" of the resource path, leaving a path such as
        // db/base/functions/010_recorte.sql. objetoJson compares its beginning, so the form
        // matters.
        const QString archivo = recurso.mid(2);
        qsizetype desde = 0;
        for (const QString &sentencia : splitStatements(texto)) {
            // The search starts where the previous statement ended, so two identical statements
            // get their own positions. If a statement is not found in the text, the mark stays
            // where it was and the line below comes out as 1.
            const qsizetype pos = texto.indexOf(sentencia, desde);
            if (pos >= 0)
                desde = pos + sentencia.size();
            const int linea = int(texto.left(std::max<qsizetype>(pos, 0)).count(QLatin1Char('\n'))) + 1;
            QSqlQuery q(db_);
            if (!q.exec(sentencia))
                throw Error(archivo + QStringLiteral(":") + QString::number(linea) + QStringLiteral(": ")
                            + Error::deSql(q.lastError()).mensaje());
            // Releases the result before the snapshot queries use the same connection.
            q.finish();
            const Foto despues = tomarFoto(db_);
            const QString limpio = sinComentarioInicial(sentencia);
            // A new key means a new object. CREATE OR REPLACE keeps the oid, so the first
            // statement stays as the origin. Dropping an object and creating it again gives a
            // second oid while the first entry remains, and leerObjetos then reports it as defined
            // twice.
            for (auto it = despues.objetos.cbegin(); it != despues.objetos.cend(); ++it) {
                if (antes.objetos.contains(it.key()))
                    continue;
                ObjetoDiseno o = *it;
                o.creacion = Creacion{archivo, linea + int(sentencia.left(sentencia.indexOf(limpio)).count(QLatin1Char('\n'))), limpio};
                o.columnasIniciales = despues.columnas.value(o.oid);
                disenio_.insert(it.key(), o);
            }
            // Columns added later are known by the file that added them.
            for (auto it = despues.columnas.cbegin(); it != despues.columnas.cend(); ++it)
                for (const QString &c : *it) {
                    // The first file seen with a column stays as its source. For columns made with
                    // the table that is the file of the table itself.
                    const QString k = QString::number(it.key()) + QLatin1Char('|') + c;
                    if (!origenColumna_.contains(k))
                        origenColumna_.insert(k, archivo);
                }
            // Indexes and triggers of a table travel with its definition when its own file makes them.
            QSet<qint64> tablas;
            for (auto it = despues.indices.cbegin(); it != despues.indices.cend(); ++it)
                if (!antes.indices.contains(it.key()))
                    tablas.insert(it.value());
            for (auto it = despues.disparadores.cbegin(); it != despues.disparadores.cend(); ++it)
                if (!antes.disparadores.contains(it.key()))
                    tablas.insert(it.value());
            for (const qint64 t : tablas) {
                auto d = disenio_.find(claveOid(QStringLiteral("r"), t));
                // A table with a primary key gets its index from the same statement that creates
                // it. Comparing the texts keeps that statement from being added to its own extras;
                // an index made in another file is not attached at all.
                if (d != disenio_.end() && d->creacion.archivo == archivo && d->creacion.sentencia != limpio)
                    d->extras << limpio;
            }
            // So do a routine's owner and rights when its own file sets them: a routine created
            // again without them would run with the rights of whoever applied it.
            static const QRegularExpression derechos(
                QStringLiteral("^(?:alter\\s+(?:function|procedure)\\s+|(?:grant|revoke)\\s+.+?\\s+on\\s+(?:function|procedure)\\s+)"
                               "(?:([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*)?([A-Za-z_][A-Za-z0-9_]*)\\s*\\("),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
            const auto m = derechos.match(limpio);
            if (m.hasMatch()) {
                // A name without a schema is taken as dbo, the first schema of the search path set
                // above.
                const QString esquema = m.captured(1).isEmpty() ? QStringLiteral("dbo") : m.captured(1).toLower();
                for (auto d = disenio_.begin(); d != disenio_.end(); ++d)
                    if (d->clase == QLatin1String("f") && d->creacion.archivo == archivo && d->esquema == esquema
                        && d->nombre.compare(m.captured(2), Qt::CaseInsensitive) == 0)
                        d->extras << limpio;
            }
            // The next statement is compared with this state, so each object is credited once.
            antes = despues;
        }
        // Schema files create dbo itself, so the search path is set again after every file.
        ejecutar(db_, QStringLiteral("set search_path = dbo, public"));
    }
}

// Gives every name in the text in lower case, keywords and variables too; the caller keeps those
// that match an object. A qualified name counts as one: "select x from dbo.T1 -- T2" gives select,
// x, from and dbo.t1. Repeated names stay repeated.
QStringList nombresCandidatos(const QString &cuerpo)
{
    // The body without comments and quoted text; what remains names what the routine uses.
    QString limpio;
    const qsizetype n = cuerpo.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = cuerpo.at(i);
        if (c == u'-' && i + 1 < n && cuerpo.at(i + 1) == u'-') {
            while (i < n && cuerpo.at(i) != u'\n')
                ++i;
            limpio += QLatin1Char(' ');
            continue;
        }
        if (c == u'/' && i + 1 < n && cuerpo.at(i + 1) == u'*') {
            const qsizetype fin = cuerpo.indexOf(QStringLiteral("*/"), i + 2);
            // A block comment that is not closed reaches to the end of the body.
            i = fin < 0 ? n : fin + 2;
            limpio += QLatin1Char(' ');
            continue;
        }
        if (c == u'\'') {
            ++i;
            while (i < n) {
                // Two quotes in a row are a quote inside the text and do not end it, so 'it''s' is
                // skipped as a whole. A single one ends it, and the increment after the loop steps
                // over it.
                if (cuerpo.at(i) == u'\'') {
                    if (i + 1 < n && cuerpo.at(i + 1) == u'\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            limpio += QLatin1Char(' ');
            continue;
        }
        limpio += c;
        ++i;
    }
    static const QRegularExpression nombre(QStringLiteral("([A-Za-z_][A-Za-z0-9_$]*)(?:\\s*\\.\\s*([A-Za-z_][A-Za-z0-9_$]*))?"));
    QStringList r;
    auto it = nombre.globalMatch(limpio);
    while (it.hasNext()) {
        const auto m = it.next();
        r << (m.captured(2).isEmpty() ? m.captured(1) : m.captured(1) + QLatin1Char('.') + m.captured(2)).toLower();
    }
    return r;
}

// Reads from pg_depend what an object uses and adds to the lists it is given, repeats included;
// callers remove them. condicion completes the WHERE clause and must hold exactly one "?", which
// receives oid. clase and oid also name the object itself, so that it is not listed as its own
// dependency.
void Generador::depsDePgDepend(const QString &clase, qint64 oid, const QString &condicion, QStringList &deps,
                               QStringList &requeridos, QHash<QString, QStringList> *campos)
{
    // refobjsubid is the number of the column used, or 0 when the dependency is on the object as a
    // whole; the column name is then empty.
    QSqlQuery q = consulta(db_, QStringLiteral("select d.refclassid = 'pg_class'::regclass, d.refobjid, d.refobjsubid,"
                                               "       coalesce(a.attname, '')"
                                               "  from pg_depend d"
                                               "  left join pg_attribute a on d.refclassid = 'pg_class'::regclass"
                                               "       and a.attrelid = d.refobjid and a.attnum = d.refobjsubid"
                                               " where d.refclassid in ('pg_class'::regclass, 'pg_proc'::regclass)"
                                               "   and ")
                                    + condicion,
                           {oid});
    const QString propio = idDeOid(clase, oid);
    while (q.next()) {
        const QString refClase = q.value(0).toBool() ? QStringLiteral("r") : QStringLiteral("f");
        const QString id = idDeOid(refClase, q.value(1).toLongLong());
        // An empty id is something outside the design, such as an object of the server. The object
        // itself turns up too, since the rule of a view also refers to its view.
        if (id.isEmpty() || id == propio)
            continue;
        deps << id;
        const QString col = q.value(3).toString();
        if (q.value(2).toInt() > 0 && !col.isEmpty()) {
            // A required column is written as the id, a bar and the lower-cased name:
            // "PRINCIPAL|dbo.t1|c1".
            requeridos << id + QLatin1Char('|') + col.toLower();
            if (campos)
                (*campos)[id] << col.toLower();
        }
    }
}

// Combines what the server knows with what the body says. Dependencies recorded by the server
// count for every routine; the names in the text are searched only when the body is not bound. The
// text of the body is left in fuente.
QStringList Generador::depsDeRutina(const ObjetoDiseno &o, QStringList &requeridos, QString &fuente)
{
    QStringList deps;
    // A body in standard SQL is bound when created, so the server knows what it uses.
    depsDePgDepend(QStringLiteral("f"), o.oid,
                   QStringLiteral("d.classid = 'pg_proc'::regclass and d.objid = ? and d.deptype = 'n'"), deps,
                   requeridos);
    QSqlQuery q = consulta(db_, QStringLiteral("select prosrc, prosqlbody is not null from pg_proc where oid = ?"), {o.oid});
    q.next();
    fuente = q.value(0).toString();
    // prosqlbody is filled only for bodies in standard SQL, whose dependencies the query above has
    // already given in full.
    if (q.value(1).toBool())
        return deps;
    // Any other body is only text: the names in it that are objects of the design.
    QHash<QString, QString> porNombre;
    for (auto it = disenio_.cbegin(); it != disenio_.cend(); ++it) {
        porNombre.insert(it->esquema + QLatin1Char('.') + it->nombre.toLower(), idDe(*it));
    }
    for (const QString &n : nombresCandidatos(fuente)) {
        // A qualified name is searched as written. A bare one is tried in the routine's own schema
        // and then in dbo: t1 inside a vucem routine means vucem.t1 if that exists, and otherwise
        // dbo.t1. Keywords, aliases and other words find nothing and drop out.
        QString id = porNombre.value(n.contains(QLatin1Char('.')) ? n : o.esquema + QLatin1Char('.') + n);
        if (id.isEmpty() && !n.contains(QLatin1Char('.')))
            id = porNombre.value(QStringLiteral("dbo.") + n);
        if (!id.isEmpty() && id != idDe(o))
            deps << id;
    }
    return deps;
}

// Builds one entry and, as a side effect, stores its direct dependencies in depsPorId_, which the
// tracing of screens needs later. Tables get no dependencies; views and routines do.
QJsonObject Generador::objetoJson(const ObjetoDiseno &o)
{
    const QString id = idDe(o);
    QString tipo;
    // relkind "m" is a materialized view and counts as V; "r" and "p", a partitioned table, count
    // as T. For a routine "p" means a procedure instead, and anything else counts as F.
    if (o.clase == QLatin1String("r"))
        tipo = (o.relkind == QLatin1String("v") || o.relkind == QLatin1String("m")) ? QStringLiteral("V") : QStringLiteral("T");
    else
        tipo = o.relkind == QLatin1String("p") ? QStringLiteral("P") : QStringLiteral("F");

    const QString calificado = o.esquema + QLatin1Char('.') + o.nombre.toLower();
    // The discharge engine's own routines, and what the list or the name rule names.
    const bool rutina = tipo == QLatin1String("P") || tipo == QLatin1String("F");
    // A table is never protected here, not even when listed. A view is protected only through the
    // list, and a routine by its folder, the list or its name.
    const bool protegido = (rutina && o.creacion.archivo.startsWith(QLatin1String("db/discharges/")))
                           || (tipo != QLatin1String("T") && nombresProtegidos().contains(calificado))
                           || (rutina && Catalogo::NombreProtegido(o.nombre));

    QJsonObject e;
    e.insert(QStringLiteral("id"), id);
    e.insert(QStringLiteral("role"), rolDeEsquema(o.esquema));
    e.insert(QStringLiteral("schema"), o.esquema);
    e.insert(QStringLiteral("name"), o.nombre);
    e.insert(QStringLiteral("kind"), tipo);
    e.insert(QStringLiteral("source"), o.creacion.archivo);
    e.insert(QStringLiteral("protected"), protegido);
    e.insert(QStringLiteral("evidence"), QJsonArray{o.creacion.archivo + QLatin1Char(':') + QString::number(o.creacion.linea)});

    static const QRegularExpression crea(QStringLiteral("^create\\s"), QRegularExpression::CaseInsensitiveOption);
    QString ddl;
    // The definition stays empty for a protected object and for one made by a statement that does
    // not begin with CREATE, such as a DO block. The issue text below tells the two cases apart.
    if (!protegido && crea.match(o.creacion.sentencia).hasMatch()) {
        QStringList partes{o.creacion.sentencia};
        partes << o.extras;
        // The creating statement comes first because the indexes, triggers and rights after it
        // need the object to exist. Each part ends in a semicolon, the last one included.
        ddl = partes.join(QStringLiteral(";\n")) + QLatin1Char(';');
    }
    e.insert(QStringLiteral("ddl"), ddl);
    e.insert(QStringLiteral("issue"), protegido ? kProblemaProtegido : ddl.isEmpty() ? kProblemaSinDefinicion : QString());

    QString definicion;
    QStringList deps;
    QStringList requeridos;
    QJsonArray campos;
    if (tipo == QLatin1String("T") || tipo == QLatin1String("V")) {
        // pg_attrdef holds both defaults and the expressions of generated columns, so attgenerated
        // has to be read to tell them apart. The collation is filled only when it differs from the
        // usual one of the type.
        QSqlQuery q = consulta(db_, QStringLiteral(
            "select a.attname, quote_ident(a.attname), format_type(a.atttypid, a.atttypmod), not a.attnotnull,"
            "       a.attidentity, a.attgenerated, coalesce(pg_get_expr(ad.adbin, ad.adrelid), ''),"
            "       case when a.attcollation <> 0 and a.attcollation <> t.typcollation"
            "            then (select quote_ident(cn.nspname) || '.' || quote_ident(co.collname)"
            "                    from pg_collation co join pg_namespace cn on cn.oid = co.collnamespace"
            "                   where co.oid = a.attcollation) else '' end"
            "  from pg_attribute a join pg_type t on t.oid = a.atttypid"
            "  left join pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum"
            " where a.attrelid = ? and a.attnum > 0 and not a.attisdropped"),
                               {o.oid});
        QList<QJsonObject> lista;
        while (q.next()) {
            const QString nombre = q.value(0).toString();
            const QString tipoSql = q.value(2).toString();
            const bool nullable = q.value(3).toBool();
            const QString identidad = q.value(4).toString();
            const QString generado = q.value(5).toString();
            const QString expr = q.value(6).toString();
            const QString colacion = q.value(7).toString();
            QString sql;
            // Only a table column gets SQL text, since ALTER TABLE cannot add one to a view. The
            // pieces follow the order of a column definition, for example "c1 numeric(10,2) not
            // null default 0".
            if (tipo == QLatin1String("T")) {
                sql = q.value(1).toString() + QLatin1Char(' ') + tipoSql;
                if (!colacion.isEmpty())
                    sql += QStringLiteral(" collate ") + colacion;
                if (!generado.isEmpty())
                    sql += QStringLiteral(" generated always as (") + expr + QStringLiteral(") stored");
                else if (identidad == QLatin1String("a"))
                    sql += QStringLiteral(" generated always as identity");
                else if (identidad == QLatin1String("d"))
                    sql += QStringLiteral(" generated by default as identity");
                if (!nullable)
                    sql += QStringLiteral(" not null");
                // For a generated column expr is already in the GENERATED clause, so it must not
                // appear again as a default. The has_default and default members below follow the
                // same rule.
                if (generado.isEmpty() && !expr.isEmpty())
                    sql += QStringLiteral(" default ") + expr;
            }
            QJsonObject c;
            c.insert(QStringLiteral("name"), nombre);
            c.insert(QStringLiteral("sql"), sql);
            c.insert(QStringLiteral("type_sql"), tipo == QLatin1String("T") ? tipoSql : QString());
            c.insert(QStringLiteral("nullable"), nullable);
            c.insert(QStringLiteral("identity"), !identidad.isEmpty());
            c.insert(QStringLiteral("computed"), !generado.isEmpty());
            c.insert(QStringLiteral("has_default"), generado.isEmpty() && !expr.isEmpty());
            c.insert(QStringLiteral("default"), generado.isEmpty() ? expr : QString());
            // Views have no entry in origenColumna_, so their columns take the file that created
            // the view.
            const QString origen = origenColumna_.value(QString::number(o.oid) + QLatin1Char('|') + nombre, o.creacion.archivo);
            c.insert(QStringLiteral("source"), origen);
            c.insert(QStringLiteral("evidence"), QJsonArray{origen});
            c.insert(QStringLiteral("classes"), QJsonArray{QStringLiteral("SQL"), claseDeCampo(tipoSql)});
            lista << c;
            // Keys and links are bigint throughout the design.
            const QString bajo = nombre.toLower();
            // Gives a remark, not a failure: the catalogue is still produced.
            if (tipo == QLatin1String("T") && (bajo.endsWith(QLatin1String("key")) || bajo.endsWith(QLatin1String("link")))
                && tipoSql != QLatin1String("bigint"))
                avisos_ << QStringLiteral("%1.%2 es clave o enlace y es %3, no bigint").arg(calificado, nombre, tipoSql);
        }
        // Sorting by name makes the entry independent of the order in which the server returns the
        // rows.
        std::sort(lista.begin(), lista.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("name")).toString().compare(b.value(QStringLiteral("name")).toString(),
                                                                      Qt::CaseInsensitive) < 0;
        });
        for (const QJsonObject &c : lista)
            campos.append(c);
        if (tipo == QLatin1String("V")) {
            // The server records what a view uses on its rewrite rule and not on the view, so the
            // rule's oids are the ones to ask for.
            depsDePgDepend(QStringLiteral("r"), o.oid,
                           QStringLiteral("d.classid = 'pg_rewrite'::regclass and d.objid in"
                                          " (select r.oid from pg_rewrite r where r.ev_class = ?)"),
                           deps, requeridos);
            // Its definition creates its triggers too, so it needs the functions they call.
            depsDePgDepend(QStringLiteral("r"), o.oid,
                           QStringLiteral("d.classid = 'pg_trigger'::regclass and d.objid in"
                                          " (select t.oid from pg_trigger t where t.tgrelid = ? and not t.tgisinternal)"),
                           deps, requeridos);
        }
    } else {
        QString fuente;
        deps = depsDeRutina(o, requeridos, fuente);
    }
    if (tipo != QLatin1String("T")) {
        // Reading a schema gives all its definitions at once, so it is done once per schema. The
        // search path is set again afterwards because the texts traced later are resolved with dbo
        // first.
        if (!instalados_.contains(o.esquema)) {
            instalados_.insert(o.esquema, leerEsquema(db_, o.esquema));
            ejecutar(db_, QStringLiteral("set search_path = dbo, public"));
        }
        const ObjetosDeEsquema &inst = instalados_[o.esquema];
        const auto &mapa = tipo == QLatin1String("V") ? inst.relaciones : inst.rutinas;
        definicion = mapa.value(o.nombre.toLower()).definicion;
    }
    sinDuplicados(deps);
    // Sorted and without repeats, so the same design gives the same document.
    std::sort(deps.begin(), deps.end());
    sinDuplicados(requeridos);
    std::sort(requeridos.begin(), requeridos.end());
    depsPorId_.insert(id, deps);
    // A protected entry carries neither an installable nor a canonical definition; its fields and
    // dependencies are still listed.
    e.insert(QStringLiteral("definition"), protegido ? QString() : definicion);
    e.insert(QStringLiteral("fields"), campos);
    e.insert(QStringLiteral("deps"), arreglo(deps));
    e.insert(QStringLiteral("required_fields"), arreglo(requeridos));
    if (tipo == QLatin1String("T")) {
        // Lets a reader tell the columns that come with the CREATE statement from those that later
        // statements added.
        QStringList iniciales;
        for (const QString &c : o.columnasIniciales)
            iniciales << c.toLower();
        e.insert(QStringLiteral("columns_in_create"), arreglo(iniciales));
    }
    return e;
}

// Works in two passes. The first checks that each object has a role and an id of its own; the
// second builds the entries, one per id. A problem found in the first is only noted, so the rest
// of the design is still read.
void Generador::leerObjetos()
{
    QHash<QString, QString> vistos;
    for (auto it = disenio_.cbegin(); it != disenio_.cend(); ++it) {
        if (rolDeEsquema(it->esquema).isEmpty()) {
            if (!esquemaDelSistema(it->esquema))
                fallas_ << QStringLiteral("%1.%2: el esquema %1 no corresponde a ninguna base del catálogo (dbo, vucem, datastage)")
                               .arg(it->esquema, it->nombre);
            continue;
        }
        const QString id = idDe(*it);
        // Overloads of a routine land here as well, because the id leaves out the arguments.
        if (vistos.contains(id)) {
            fallas_ << QStringLiteral("%1 está definido dos veces (%2 y %3): el catálogo identifica los objetos por su nombre")
                           .arg(id, vistos.value(id), it->creacion.archivo);
            continue;
        }
        vistos.insert(id, it->creacion.archivo);
    }
    for (auto it = disenio_.cbegin(); it != disenio_.cend(); ++it) {
        if (rolDeEsquema(it->esquema).isEmpty())
            continue;
        objetosJson_.insert(idDe(*it), objetoJson(*it));
    }
}

// Finds what one text uses by letting the server bind it: the text becomes the body of a temporary
// function, and the dependencies recorded for that function are read. CALL and TRUNCATE are looked
// up by name instead, and COPY is turned into an insert first. It relies on savepoints, so a
// transaction must be open; generar opens it. A text that fails is noted in fallas_ and the next
// one can follow.
void Generador::trazarTexto(const QString &donde, const TextoSql &t, QStringList &directos,
                            QHash<QString, QStringList> &campos)
{
    QString sql = parseSql(t.sql).dollarText.trimmed();
    static const QRegularExpression marcador(QStringLiteral("\\$\\d+\\b"));
    // The temporary function takes no parameters, so every marker becomes NULL: "c1 = $1" is bound
    // as "c1 = NULL". Only the names matter here, since the text is never run.
    sql.replace(marcador, QStringLiteral("NULL"));
    // Final semicolons go because the wrapping below adds its own.
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    if (splitStatements(sql).size() != 1) {
        fallas_ << donde + QStringLiteral(": debe ser una sola sentencia");
        return;
    }
    static const QRegularExpression llamada(QStringLiteral("^call\\s+(?:([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*)?([A-Za-z_][A-Za-z0-9_]*)\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = llamada.match(sql);
    if (m.hasMatch()) {
        // A body in standard SQL takes no CALL: the procedure is looked up by name.
        const QString esquema = m.captured(1).isEmpty() ? QStringLiteral("dbo") : m.captured(1).toLower();
        QSqlQuery q = consulta(db_, QStringLiteral("select p.oid from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
                                                   " where n.nspname = ? and p.proname = ? and p.prokind = 'p'"),
                               {esquema, m.captured(2).toLower()});
        // An id comes back only if the procedure exists and was created by the design; either
        // failure gives the same message.
        const QString id = q.next() ? idDeOid(QStringLiteral("f"), q.value(0).toLongLong()) : QString();
        if (id.isEmpty())
            fallas_ << donde + QStringLiteral(": no existe el procedimiento ") + esquema + QLatin1Char('.') + m.captured(2);
        else
            directos << id;
        return;
    }
    static const QString kNombre = QStringLiteral("(?:[A-Za-z_][A-Za-z0-9_]*\\s*\\.\\s*)?[A-Za-z_][A-Za-z0-9_]*");
    static const QRegularExpression vaciado(
        QStringLiteral("^truncate\\s+(?:table\\s+)?(?:only\\s+)?(%1(?:\\s*,\\s*%1)*)"
                       "(?:\\s+(?:restart|continue)\\s+identity)?(?:\\s+(?:cascade|restrict))?\\s*$")
            .arg(kNombre),
        QRegularExpression::CaseInsensitiveOption);
    const auto v = vaciado.match(sql);
    if (v.hasMatch()) {
        // A utility statement does not prepare: each table is looked up by name, as the screen's
        // connection finds it.
        for (const QString &tabla : v.captured(1).split(QLatin1Char(','))) {
            // to_regclass gives null for an unknown name instead of an error, so the transaction
            // stays usable. The null becomes 0, for which idDeOid finds nothing.
            QSqlQuery q = consulta(db_, QStringLiteral("select coalesce(to_regclass(?)::oid, 0)"), {tabla.trimmed()});
            const QString id = q.next() ? idDeOid(QStringLiteral("r"), q.value(0).toLongLong()) : QString();
            if (id.isEmpty())
                fallas_ << donde + QStringLiteral(": no existe la tabla ") + tabla.trimmed();
            else
                directos << id;
        }
        return;
    }
    static const QRegularExpression copia(
        QStringLiteral("^copy\\s+(%1)\\s*\\(([^()]*)\\)\\s+from\\s+stdin\\s*$").arg(kNombre),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto c = copia.match(sql); c.hasMatch()) {
        // COPY does not prepare either: the insert of the same columns does, and names them.
        const QStringList columnas = c.captured(2).split(QLatin1Char(','));
        // One NULL per column: "copy t1 (a, b) from stdin" becomes "insert into t1 (a, b) values
        // (NULL, NULL)".
        QStringList nulos;
        for (qsizetype i = 0; i < columnas.size(); ++i)
            nulos << QStringLiteral("NULL");
        sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(c.captured(1), c.captured(2), nulos.join(QStringLiteral(", ")));
    }
    // A failed statement would leave the whole transaction refusing further work; going back to
    // the savepoint makes it usable again. It also removes the temporary function, so the next
    // text can use the same name.
    ejecutar(db_, QStringLiteral("savepoint texto"));
    // Undone with the savepoint, on either way out.
    if (t.enVucem)
        ejecutar(db_, QStringLiteral("set search_path = vucem, dbo, public"));
    QSqlQuery q(db_);
    // A body in BEGIN ATOMIC form is bound when the function is created, even with
    // check_function_bodies off. That yields both the error for a wrong name and the dependencies
    // read below.
    if (!q.exec(QStringLiteral("create function pg_temp.wexa_texto_pantalla() returns void language sql begin atomic ")
                + sql + QStringLiteral("; end"))) {
        const QString error = Error::deSql(q.lastError()).mensaje();
        q.finish();
        ejecutar(db_, QStringLiteral("rollback to savepoint texto"));
        fallas_ << donde + QStringLiteral(": ") + error;
        return;
    }
    q.finish();
    QStringList requeridos;
    QSqlQuery oid = consulta(db_, QStringLiteral("select 'pg_temp.wexa_texto_pantalla'::regproc::oid"));
    oid.next();
    // The objects go straight to the text's own list and the columns to campos, grouped by object.
    // requeridos is filled only because the call asks for it, and is dropped here.
    depsDePgDepend(QStringLiteral("f"), oid.value(0).toLongLong(),
                   QStringLiteral("d.classid = 'pg_proc'::regclass and d.objid = ?"), directos, requeridos, &campos);
    ejecutar(db_, QStringLiteral("rollback to savepoint texto"));
}

// Ordinary texts go to trazarTexto. A dynamic one cannot be bound, so it is listed for review and
// the objects it declares are taken by name; each of those must exist in the design. Its fields
// are not known and none are recorded.
Generador::Traza Generador::trazar(const QString &unidad, const QString &archivo, const QList<TextoSql> &textos)
{
    Traza r;
    for (const TextoSql &t : textos) {
        if (t.esDinamico) {
            r.sinResolver.append(QJsonObject{{QStringLiteral("source"), archivoRelativo(archivo) + QStringLiteral(": ") + t.motivo},
                                             {QStringLiteral("reason"), kMotivoDinamico},
                                             {QStringLiteral("dataset"), t.nombre}});
            for (const QString &nombre : t.objetos) {
                const QString id = idPorNombre(nombre);
                if (id.isEmpty())
                    fallas_ << QStringLiteral("%1 (%2), texto %3: nombra %4, que no está en el diseño")
                                   .arg(unidad, archivoRelativo(archivo), t.nombre, nombre);
                else
                    r.directos << id;
            }
            continue;
        }
        trazarTexto(QStringLiteral("%1 (%2), texto %3").arg(unidad, archivoRelativo(archivo), t.nombre), t, r.directos,
                    r.campos);
    }
    return r;
}

// Traces a module at its first use and keeps the result, since several screens may call the same
// one. The reference points into modulosTrazados_ and may stop being valid when another module is
// added, so take what is needed from it before the next call.
const Generador::Traza &Generador::trazaDeModulo(const TextosModulo &m)
{
    const QString clave = m.datos().unidad.toLower();
    auto it = modulosTrazados_.constFind(clave);
    if (it == modulosTrazados_.cend())
        it = modulosTrazados_.insert(clave, trazar(m.datos().unidad, m.datos().archivo, m.datos().textos));
    return *it;
}

QStringList Generador::conDependencias(QStringList objetos) const
{
    // The list grows while it is walked, so dependencies of dependencies are reached too. Adding
    // only what is not yet there ends the walk even when objects use each other: starting from a,
    // with a using b and b using a, it stops at a and b.
    for (qsizetype i = 0; i < objetos.size(); ++i)
        for (const QString &dep : depsPorId_.value(objetos.at(i)))
            if (!objetos.contains(dep))
                objetos << dep;
    sinDuplicados(objetos);
    std::sort(objetos.begin(), objetos.end());
    return objetos;
}

// Gathers a screen's own texts, then those of its modules, then what its base form uses. The base
// is built by a recursive call to this method, and finished entries come from pantallasJson_.
QJsonObject Generador::pantallaJson(const TextosPantalla &p)
{
    const auto &d = p.datos();
    const QString clave = d.unidad.toLower();
    if (pantallasJson_.contains(clave))
        return pantallasJson_.value(clave);
    // Reached only when the chain of base forms comes back to a unit still in progress. The empty
    // entry ends the recursion, and the failure noted here makes generar throw.
    if (enCurso_.contains(clave)) {
        fallas_ << d.unidad + QStringLiteral(": su forma base la hereda a ella misma");
        return {};
    }
    enCurso_.insert(clave);
    Traza propia = trazar(d.unidad, d.archivo, d.textos);
    QStringList &directos = propia.directos;
    QHash<QString, QStringList> &campos = propia.campos;
    QJsonArray &sinResolver = propia.sinResolver;
    // What the modules it calls run on its behalf is its own.
    for (const QString &nombre : d.modulos) {
        const TextosModulo *m = porModulo_.value(nombre.toLower());
        if (!m) {
            fallas_ << d.unidad + QStringLiteral(": su módulo ") + nombre + QStringLiteral(" no declara sus textos SQL");
            continue;
        }
        const Traza &t = trazaDeModulo(*m);
        // Lists are only appended at this stage; repeats between texts and modules are removed
        // further down.
        directos << t.directos;
        for (auto it = t.campos.cbegin(); it != t.campos.cend(); ++it)
            campos[it.key()] << *it;
        for (const QJsonValue &v : t.sinResolver)
            sinResolver.append(v);
    }
    sinDuplicados(directos);
    std::sort(directos.begin(), directos.end());

    // The direct list is complete at this point. What the base form and the dependencies add goes
    // only to the full list, which is how the two members of the entry differ.
    QStringList objetos = directos;
    QStringList ancestros;
    if (!d.base.isEmpty()) {
        const TextosPantalla *base = porUnidad_.value(d.base.toLower());
        if (!base) {
            fallas_ << d.unidad + QStringLiteral(": su forma base ") + d.base + QStringLiteral(" no declara sus textos SQL");
        } else {
            // Only the immediate base is listed. What forms further up use still arrives, because
            // the base's own entry already includes it.
            ancestros << d.base.toLower();
            const QJsonObject b = pantallaJson(*base);
            for (const QJsonValue &v : b.value(QStringLiteral("objects")).toArray())
                objetos << v.toString();
            const QJsonObject bc = b.value(QStringLiteral("fields")).toObject();
            for (auto it = bc.begin(); it != bc.end(); ++it)
                for (const QJsonValue &v : it.value().toArray())
                    campos[it.key()] << v.toString();
            for (const QJsonValue &v : b.value(QStringLiteral("unresolved")).toArray())
                sinResolver.append(v);
        }
    }
    // Done after the base has been added, so one walk covers the screen, its modules and its base.
    objetos = conDependencias(objetos);

    QJsonObject c;
    QStringList claves = campos.keys();
    std::sort(claves.begin(), claves.end());
    for (const QString &k : claves) {
        // The same field may come from several texts, from a module and from the base, so each
        // merged list is cleaned here.
        QStringList l = campos.value(k);
        sinDuplicados(l);
        ordenarSinCaso(l);
        c.insert(k, arreglo(l));
    }
    QJsonObject e{{QStringLiteral("unit"), d.unidad},
                  {QStringLiteral("class"), d.clase},
                  {QStringLiteral("file"), archivoRelativo(d.archivo)},
                  {QStringLiteral("title"), d.titulo},
                  {QStringLiteral("ancestors"), arreglo(ancestros)},
                  {QStringLiteral("objects"), arreglo(objetos)},
                  {QStringLiteral("direct_objects"), arreglo(directos)},
                  {QStringLiteral("fields"), c},
                  {QStringLiteral("unresolved"), sinResolver}};
    enCurso_.remove(clave);
    pantallasJson_.insert(clave, e);
    return e;
}

// Runs the whole generation in its fixed order: design, objects, declarations, texts, checks,
// document. Everything that breaks a rule is noted along the way, and no catalogue is returned if
// there is any such note. Objects nobody uses are returned apart and do not stop it.
ResultadoGenerador Generador::generar(const QList<const TextosPantalla *> &pantallas, const QList<const TextosModulo *> &modulos)
{
    instalarDiseno();
    leerObjetos();

    for (const TextosPantalla *p : pantallas) {
        const QString clave = p->datos().unidad.toLower();
        // A faulty declaration is noted and left out, so the others are still checked. When a unit
        // is declared twice the first one stays.
        if (p->datos().unidad.trimmed().isEmpty() || p->datos().titulo.trimmed().isEmpty())
            fallas_ << archivoRelativo(p->datos().archivo) + QStringLiteral(": una pantalla declara sus textos sin unidad o sin título");
        else if (porUnidad_.contains(clave))
            fallas_ << p->datos().unidad + QStringLiteral(": la unidad se declara dos veces");
        else
            porUnidad_.insert(clave, p);
    }
    for (const TextosModulo *m : modulos) {
        const QString clave = m->datos().unidad.toLower();
        if (m->datos().unidad.trimmed().isEmpty())
            fallas_ << archivoRelativo(m->datos().archivo) + QStringLiteral(": un módulo declara sus textos sin unidad");
        else if (porModulo_.contains(clave))
            fallas_ << m->datos().unidad + QStringLiteral(": el módulo se declara dos veces");
        else
            porModulo_.insert(clave, m);
    }
    // The savepoints of trazarTexto need an open transaction. The rollback after the tracing
    // leaves no trace of it; the design itself was installed before and stays.
    ejecutar(db_, QStringLiteral("begin"));
    for (const TextosPantalla *p : porUnidad_)
        pantallaJson(*p);
    // A module no screen names (the installer's) is checked all the same, and what it reaches is used.
    QStringList usadosPorModulos;
    for (const TextosModulo *m : porModulo_)
        usadosPorModulos << trazaDeModulo(*m).directos;
    ejecutar(db_, QStringLiteral("rollback"));

    // The hashes give their keys in no fixed order, so ids and units are sorted before they are
    // written.
    QStringList ids = objetosJson_.keys();
    std::sort(ids.begin(), ids.end());
    QJsonArray objetos;
    for (const QString &id : ids)
        objetos.append(objetosJson_.value(id));
    QStringList unidades = pantallasJson_.keys();
    std::sort(unidades.begin(), unidades.end(), [&](const QString &a, const QString &b) {
        return pantallasJson_.value(a).value(QStringLiteral("unit")).toString().compare(
                   pantallasJson_.value(b).value(QStringLiteral("unit")).toString(), Qt::CaseInsensitive) < 0;
    });
    QJsonArray lista;
    QSet<QString> clases;
    QSet<QString> usados;
    // A module's direct objects are not enough: the views and routines they rest on must also
    // count as used, or they would be reported as unused below.
    for (const QString &id : conDependencias(usadosPorModulos))
        usados.insert(id);
    for (const QString &u : unidades) {
        const QJsonObject s = pantallasJson_.value(u);
        lista.append(s);
        const QString clase = s.value(QStringLiteral("class")).toString();
        // A screen may leave its class empty, and any number of them may do so.
        if (!clase.isEmpty() && clases.contains(clase))
            fallas_ << clase + QStringLiteral(": dos pantallas declaran la misma clase");
        clases.insert(clase);
        for (const char *m : {"objects", "direct_objects"})
            for (const QJsonValue &v : s.value(QLatin1String(m)).toArray()) {
                if (!objetosJson_.contains(v.toString()))
                    fallas_ << s.value(QStringLiteral("unit")).toString() + QStringLiteral(": usa ") + v.toString()
                                   + QStringLiteral(", que no está en el catálogo");
                usados.insert(v.toString());
            }
        const QJsonObject campos = s.value(QStringLiteral("fields")).toObject();
        const QJsonArray objs = s.value(QStringLiteral("objects")).toArray();
        // Whoever reads a field must also list the object it belongs to; a key found only among
        // the fields means that the two members disagree.
        for (auto it = campos.begin(); it != campos.end(); ++it)
            if (!objs.contains(it.key()))
                fallas_ << s.value(QStringLiteral("unit")).toString() + QStringLiteral(": lee campos de ") + it.key()
                               + QStringLiteral(" sin listarlo entre sus objetos");
    }
    QStringList sinPantalla;
    QStringList usoInterno;
    const QStringList internos = nombresInternos();
    QSet<QString> calificados;
    for (const QString &id : ids) {
        const QJsonObject o = objetosJson_.value(id);
        const QString esperado = o.value(QStringLiteral("role")).toString() + QLatin1Char('|')
                                 + o.value(QStringLiteral("schema")).toString() + QLatin1Char('.')
                                 + o.value(QStringLiteral("name")).toString().toLower();
        // The id is built again from the written members, so that a reader of the document can
        // rely on the two agreeing.
        if (esperado != id)
            fallas_ << id + QStringLiteral(": su identificador no corresponde a su rol, esquema y nombre");
        for (const QJsonValue &dep : o.value(QStringLiteral("deps")).toArray())
            if (!objetosJson_.contains(dep.toString()))
                fallas_ << id + QStringLiteral(": depende de ") + dep.toString() + QStringLiteral(", que no está en el catálogo");
        if (o.value(QStringLiteral("protected")).toBool() && !o.value(QStringLiteral("ddl")).toString().isEmpty())
            fallas_ << id + QStringLiteral(": un objeto protegido no lleva definición instalable");
        const QString calificado = o.value(QStringLiteral("schema")).toString() + QLatin1Char('.')
                                   + o.value(QStringLiteral("name")).toString().toLower();
        calificados.insert(calificado);
        // An object should be either used or listed as internal. Neither one puts it in
        // sinPantalla, and both at once give a note that the listing is no longer needed; the two
        // remaining cases need nothing.
        if (!usados.contains(id) && !internos.contains(calificado))
            sinPantalla << id;
        else if (usados.contains(id) && internos.contains(calificado))
            usoInterno << id + QStringLiteral(": ya lo usa una pantalla; quítelo de schema/internos.txt");
    }
    // A listed name that the design does not have is a failure, unlike the findings on use, which
    // only travel in the result.
    for (const QString &n : internos)
        if (!calificados.contains(n))
            fallas_ << n + QStringLiteral(": está en schema/internos.txt y no en el diseño");
    QStringList faltasDeUso = usoInterno;
    if (!sinPantalla.isEmpty())
        faltasDeUso << QStringLiteral("Objetos del diseño que ninguna pantalla usa (declare sus textos con la pantalla o el "
                                      "módulo que los corre, o anótelos en schema/internos.txt si solo los usan otros "
                                      "objetos): ")
                           + sinPantalla.join(QStringLiteral(", "));

    // Thrown only after the checks, so the message carries all the failures, one per line.
    if (!fallas_.isEmpty())
        throw Error(QStringLiteral("El catálogo no cumple sus reglas:\n") + fallas_.join(QLatin1Char('\n')));

    // Starts from the list as it is, so names on it stay in the document even when the design has
    // no such object. The objects found protected by folder or name rule are added to it.
    QStringList protegidos = nombresProtegidos();
    for (const QString &id : ids) {
        const QJsonObject o = objetosJson_.value(id);
        if (o.value(QStringLiteral("protected")).toBool())
            protegidos << o.value(QStringLiteral("schema")).toString() + QLatin1Char('.')
                              + o.value(QStringLiteral("name")).toString().toLower();
    }
    sinDuplicados(protegidos);
    std::sort(protegidos.begin(), protegidos.end());

    QJsonObject cat;
    cat.insert(QStringLiteral("version"), kVersion);
    cat.insert(QStringLiteral("scope"), QStringLiteral("WEXA escritorio: el diseño de la base (db/) y las pantallas que se "
                                                       "enlazan en el programa."));
    cat.insert(QStringLiteral("objects"), objetos);
    cat.insert(QStringLiteral("screens"), lista);
    cat.insert(QStringLiteral("protected"), arreglo(protegidos));
    cat.insert(QStringLiteral("limitations"),
               QJsonArray{QStringLiteral("SQL dinámico e identificadores construidos se señalan para revisión."),
                          QStringLiteral("Un objeto sin definición original no se instala con estructuras inventadas."),
                          QStringLiteral("Las diferencias de tipos existentes no se convierten automáticamente.")});
    return {cat, avisos_, sinPantalla, faltasDeUso};
}

} // namespace

// The file is read at the first call and kept. If that fails the error is thrown and the next call
// tries again, as for any static whose initialiser throws. Names are kept as spelled and
// objetoJson compares them with lower-cased ones, so the list must be written in lower case.
QStringList nombresProtegidos()
{
    static const QStringList nombres = [] {
        QFile f(QStringLiteral(":/esquema/protegidos.txt"));
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Falta la lista de objetos protegidos"));
        return QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }();
    return nombres;
}

QStringList nombresInternos()
{
    static const QStringList nombres = [] {
        QFile f(QStringLiteral(":/esquema/internos.txt"));
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Falta la lista de objetos internos"));
        QStringList r;
        for (const QString &linea : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString l = linea.trimmed();
            // Only the first word of a line is the name, so "dbo.t1 nota" gives dbo.t1 and the
            // rest may be a remark. Blank lines and those starting with # are skipped.
            if (!l.isEmpty() && !l.startsWith(QLatin1Char('#')))
                r << l.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toLower();
        }
        return r;
    }();
    return nombres;
}

// borrador must not yet contain the design, because its files are run on it and objects already
// there are not recorded. The connection keeps the installed design and the changed session
// settings afterwards.
ResultadoGenerador generarCatalogo(const QSqlDatabase &borrador, const QList<const TextosPantalla *> &pantallas,
                                   const QString &raizFuentes, const QList<const TextosModulo *> &modulos)
{
    Generador g(borrador, raizFuentes);
    return g.generar(pantallas, modulos);
}

// The order of members comes from ordenMiembrosCatalogo, so a member added to the entries above
// should be given its place there too.
QByteArray escribirCatalogo(const QJsonObject &catalogo)
{
    return escribirJson(catalogo, ordenMiembrosCatalogo, false);
}

} // namespace wexa::esquema
