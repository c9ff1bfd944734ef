/*
 * Turns the text of a user's query file into pieces, plain SQL and marks, and runs it on
 * PostgreSQL in a read-only transaction with limits on time, rows and size. The pieces are put
 * together twice: first with numbered parameters, so that the server can describe the types and
 * columns, then with casts on an array of texts, for the database function that returns the rows.
 * Those rows are copied into a memory table before the transaction is rolled back, so the result
 * outlives it.
 */
#include "reports/consultausuario.h"

#include "app/data/codificacion.h"
#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/memtable.h"
#include "app/data/pgexec.h"
#include "app/shell/instalacion.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QtDebug>

#include <algorithm>

namespace wexa::consultas {

namespace {

[[noreturn]] void invalida()
{
    throw Error(kConsultaInvalida);
}

// The dollar counts because PostgreSQL allows it inside names: in "a$b$" no dollar quote opens.
bool esDeIdentificador(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Past the closing quote of the quoted text or identifier that opens at i; with `barra`,
// a backslash escapes the next character (E'...' texts).
qsizetype finEntreComillas(const QString &s, qsizetype i, bool barra)
{
    const QChar comilla = s.at(i);
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (barra && s.at(j) == u'\\') {
            ++j;
            continue;
        }
        if (s.at(j) == comilla) {
            // A doubled quote is one quote inside the text: in 'a''b' the pair at 2 and 3 is
            // skipped and the result is 6, just past the closing one.
            if (j + 1 < s.size() && s.at(j + 1) == comilla) {
                ++j;
                continue;
            }
            return j + 1;
        }
    }
    invalida();
}

qsizetype finComentario(const QString &s, qsizetype i)
{
    if (s.at(i) == u'-') {
        const qsizetype fin = s.indexOf(u'\n', i);
        return fin < 0 ? s.size() : fin + 1;
    }
    int nivel = 0;
    for (qsizetype j = i; j + 1 < s.size(); ++j) {
        if (s.at(j) == u'/' && s.at(j + 1) == u'*') {
            ++nivel;
            ++j;
        } else if (s.at(j) == u'*' && s.at(j + 1) == u'/') {
            ++j;
            if (--nivel == 0)
                return j + 1;
        }
    }
    invalida();
}

bool empiezaComentario(const QString &s, qsizetype i)
{
    return i + 1 < s.size()
           && ((s.at(i) == u'-' && s.at(i + 1) == u'-') || (s.at(i) == u'/' && s.at(i + 1) == u'*'));
}

// The tag of a dollar quote opening at i ("$$" or "$tag$"), empty when none opens there.
QString etiquetaDolar(const QString &s, qsizetype i)
{
    // A tag cannot begin with a digit, so "$1$" opens nothing, while "$fn$" comes back whole,
    // ready to be searched for as the closing one.
    qsizetype j = i + 1;
    if (j < s.size() && (s.at(j).isLetter() || s.at(j) == u'_')) {
        while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == u'_'))
            ++j;
    }
    if (j < s.size() && s.at(j) == u'$')
        return s.mid(i, j - i + 1);
    return {};
}

// The name of a quoted text that holds nothing but one mark; empty otherwise.
QString marcaEntreComillas(const QString &literal)
{
    QString contenido = literal.mid(1, literal.size() - 2);
    contenido.replace(QStringLiteral("''"), QStringLiteral("'"));
    if (contenido.size() < 4 || !contenido.startsWith(QStringLiteral("(#")) || !contenido.endsWith(QStringLiteral("#)")))
        return {};
    // The first closing sign must also be the last: '(#desde#)' gives "desde", but '(#a#) y (#b#)'
    // stays an ordinary text.
    if (contenido.indexOf(QStringLiteral("#)"), 2) != contenido.size() - 2)
        return {};
    return contenido.mid(2, contenido.size() - 4);
}

// Reads the text once, left to right. Plain SQL gathers in actual_ until a mark or the end closes
// it as a piece; a mark's piece carries an index into r_.nombres instead of text. The state is not
// reset, so an object serves for one call.
class Analizador {
public:
    explicit Analizador(const QString &texto) : s_(texto) {}

    // For "a = '(#x#)' and b = (#X#)" the pieces are "a = ", mark 0, " and b = ", mark 0, with the
    // single name "x". Quotes and comments are tried before bare marks and the semicolon, because
    // those signs mean nothing inside them.
    ConsultaUsuario analizar()
    {
        qsizetype i = 0;
        const qsizetype n = s_.size();
        while (i < n) {
            const QChar c = s_.at(i);
            const QChar previo = i > 0 ? s_.at(i - 1) : QChar();
            if (c == u'\'') {
                // A prefix (E'', B'', X'', U&'') makes it another kind of text.
                const bool prefijado = esDeIdentificador(previo)
                                       || (previo == u'&' && i > 1 && (s_.at(i - 2) == u'U' || s_.at(i - 2) == u'u'));
                const bool escape = previo == u'E' || previo == u'e';
                const qsizetype fin = finEntreComillas(s_, i, escape && prefijado);
                const QString literal = s_.mid(i, fin - i);
                const QString nombre = prefijado ? QString() : marcaEntreComillas(literal);
                if (nombre.isEmpty())
                    texto(literal);
                else
                    marca(nombre);
                i = fin;
            } else if (c == u'"') {
                const qsizetype fin = finEntreComillas(s_, i, false);
                texto(s_.mid(i, fin - i));
                i = fin;
            } else if (empiezaComentario(s_, i)) {
                const qsizetype fin = finComentario(s_, i);
                texto(s_.mid(i, fin - i));
                i = fin;
            } else if (c == u'$' && !esDeIdentificador(previo)) {
                // Marks are later numbered $1, $2 and so on, so a number already in the file would
                // clash with them.
                if (i + 1 < n && s_.at(i + 1).isDigit())
                    invalida();   // the file's own positional parameter
                const QString etiqueta = etiquetaDolar(s_, i);
                if (etiqueta.isEmpty()) {
                    texto(c);
                    ++i;
                    continue;
                }
                const qsizetype cierre = s_.indexOf(etiqueta, i + etiqueta.size());
                if (cierre < 0)
                    invalida();
                const qsizetype fin = cierre + etiqueta.size();
                texto(s_.mid(i, fin - i));
                i = fin;
            } else if (c == u'(' && i + 1 < n && s_.at(i + 1) == u'#') {
                // The parentheses belong to the mark: "(#abc#)" at i closes at i + 5, gives "abc"
                // and the reading goes on at i + 7.
                const qsizetype cierre = s_.indexOf(QStringLiteral("#)"), i + 2);
                if (cierre < 0)
                    invalida();
                marca(s_.mid(i + 2, cierre - i - 2));
                i = cierre + 2;
            } else if (c == u';') {
                resto(i + 1);
                break;
            } else {
                if (!c.isSpace())
                    conCodigo_ = true;
                texto(c);
                ++i;
            }
        }
        if (!conCodigo_)
            invalida();
        if (!actual_.isEmpty())
            r_.tramos << ConsultaUsuario::Tramo{actual_, -1};
        return r_;
    }

private:
    // A minus or slash used as an operator arrives through the QChar overload, so here a leading
    // one means a whole comment.
    void texto(const QString &t)
    {
        // Comments and blanks alone are no statement.
        if (!t.isEmpty() && t.at(0) != u'-' && t.at(0) != u'/')
            conCodigo_ = true;
        actual_ += t;
    }
    void texto(QChar c) { actual_ += c; }

    // Names are compared without case, so (#Desde#) and (#DESDE#) share one parameter, asked for
    // once under the first spelling. claves_ and r_.nombres grow together, which keeps their
    // indices equal.
    void marca(const QString &nombre)
    {
        conCodigo_ = true;
        const QString clave = nombre.toCaseFolded();
        int indice = int(claves_.indexOf(clave));
        if (indice < 0) {
            claves_ << clave;
            r_.nombres << nombre;
            indice = int(r_.nombres.size()) - 1;
        }
        if (!actual_.isEmpty())
            r_.tramos << ConsultaUsuario::Tramo{actual_, -1};
        actual_.clear();
        r_.tramos << ConsultaUsuario::Tramo{{}, indice};
    }

    // After the statement's semicolon only blanks, comments and further semicolons may follow.
    void resto(qsizetype i)
    {
        // "select 1; -- fin" passes, while "select 1; select 2" is invalid at the second "select".
        while (i < s_.size()) {
            if (s_.at(i).isSpace() || s_.at(i) == u';')
                ++i;
            else if (empiezaComentario(s_, i))
                i = finComentario(s_, i);
            else
                invalida();
        }
    }

    const QString &s_;
    ConsultaUsuario r_;
    QStringList claves_;
    QString actual_;
    bool conCodigo_ = false;
};

void exec(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
}

// An array of integers as the server reads it from text.
QString arregloEnteros(const QList<qint64> &valores)
{
    QStringList partes;
    for (const qint64 v : valores)
        partes << QString::number(v);
    return QLatin1Char('{') + partes.join(QLatin1Char(',')) + QLatin1Char('}');
}

// PostgreSQL's type numbers for unknown and text. Where the server reports unknown, text takes its
// place in the casts and the column list.
constexpr quint32 kTipoDesconocido = 705;
constexpr quint32 kTipoTexto = 25;

} // namespace

// The caller chooses how a mark is written: EjecutarConsulta gets "$1" for mark 0 in one pass and,
// if the server found a date, "($1[1])::date" in the other.
QString ConsultaUsuario::armar(const std::function<QString(int)> &marcador) const
{
    QString out;
    for (const Tramo &t : tramos)
        out += t.parametro < 0 ? t.texto : marcador(t.parametro);
    return out;
}

ConsultaUsuario AnalizarConsulta(const QString &texto)
{
    return Analizador(texto).analizar();
}

QString LeerArchivoConsulta(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        invalida();
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        invalida();
    // Bytes that are not valid UTF-8 are read as Windows-1252 instead, such as 0xF3 for "ó" before
    // a plain letter. hasError() tells something only after the decoding.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString texto = utf8(bytes);
    return utf8.hasError() ? DeWindows1252(bytes) : texto;
}

QString CarpetaConsultas()
{
    return Instalacion::Valor(QStringLiteral("consultas/carpeta"), QDir::home().filePath(QStringLiteral("consultas")));
}

LimitesConsulta LimitesConsultas()
{
    LimitesConsulta l;
    // A setting that is missing, not a number, zero or negative gives the default.
    const auto entero = [](const char *clave, qint64 porDefecto) {
        bool ok = false;
        const qint64 v = Instalacion::ValorDelSistema(QLatin1String("consultas/") + QLatin1String(clave)).toLongLong(&ok);
        return ok && v > 0 ? v : porDefecto;
    };
    l.segundos = int(std::min<qint64>(entero("limite_segundos", l.segundos), 3600));
    l.filas = entero("limite_filas", l.filas);
    // The setting is in megabytes: 256 becomes 268435456 bytes. The cap of 2^20 is applied before
    // the shift, so the result is at most 2^40 and cannot overflow.
    l.bytes = std::min<qint64>(entero("limite_megabytes", l.bytes >> 20), qint64(1) << 20) << 20;
    const QString temporales = Instalacion::ValorDelSistema(QStringLiteral("consultas/limite_temporales")).trimmed();
    if (!temporales.isEmpty())
        l.temporales = temporales;
    return l;
}

// `filas` is the count really shown, which can be under the row limit when the size limit stopped
// the reading first.
QString MensajeRecorte(const LimitesConsulta &limites, qint64 filas)
{
    const QLocale mx(QLocale::Spanish, QLocale::Mexico);
    return QStringLiteral("El resultado se cortó: la consulta devuelve más renglones de los que se pueden mostrar "
                          "(límite de %1 renglones o %2 MB). Se muestran solo los primeros %3 renglones.")
        .arg(mx.toString(limites.filas), mx.toString(limites.bytes >> 20), mx.toString(filas));
}

// `valores` follows the order of consulta.nombres. The transaction ends in a rollback whether the
// query works or fails, since there is nothing to keep but the copied rows.
ResultadoConsulta EjecutarConsulta(const QSqlDatabase &db, const ConsultaUsuario &consulta, const QStringList &valores,
                                   const LimitesConsulta &limites)
{
    QSqlDatabase base = db;
    if (!base.transaction())
        throw Error(kConsultaInvalida);
    // Declared before the transaction's guard, so that they let go of their statements only after
    // the rollback.
    QSqlQuery q(base);
    Dataset ds;
    try {
        exec(q, QStringLiteral("set transaction read only"));
        // The temporary files too: a sort or a count over a huge generated set would fill the
        // server's disk within the time limit.
        q.prepare(QStringLiteral("select set_config('statement_timeout', :limite, true),"
                                 " set_config('temp_file_limit', :temporales, true)"));
        // PostgreSQL reads a bare number here as milliseconds, so 60 seconds go as "60000". The
        // `true` in the statement ties both settings to this transaction, so they end with it.
        q.bindValue(QStringLiteral(":limite"), QString::number(qint64(limites.segundos) * 1000));
        q.bindValue(QStringLiteral(":temporales"), limites.temporales);
        if (!q.exec())
            throw Error::deSql(q.lastError());
        q.finish();

        // The server says, without running it, what each mark stands for and what comes back.
        const PgDescription d = describeStatement(base, consulta.armar([](int k) {
            return QLatin1Char('$') + QString::number(k + 1);
        }));
        // A statement such as a plain update has no columns to show. The count of types must match
        // the names, because the code below indexes types by mark.
        if (d.columns.isEmpty() || d.paramTypes.size() != consulta.nombres.size())
            throw Error(QStringLiteral("la consulta no devuelve filas"));
        // One list for both: first the marks' types, then the columns'. With 2 marks and 3
        // columns, column 0 is at position 2. A modifier of -1 means none; a column's own keeps,
        // say, the precision of numeric(10,2).
        QList<qint64> tipos, modificadores;
        for (const quint32 t : d.paramTypes) {
            tipos << (t == kTipoDesconocido ? kTipoTexto : t);
            modificadores << -1;
        }
        for (const PgDescription::Column &c : d.columns) {
            tipos << (c.type == kTipoDesconocido ? kTipoTexto : c.type);
            modificadores << c.modifier;
        }
        // Ordering by the ordinality returns the names in the order asked, which the positions
        // used in `tipo` rely on.
        const PgResult nombresTipos = execParams(base, QStringLiteral(
            "select format_type(t.o, t.m) from unnest($1::text::oid[], $2::text::int4[]) with ordinality t(o, m, n)"
            " order by t.n"), {arregloEnteros(tipos), arregloEnteros(modificadores)});
        QStringList tipo;
        for (const QVector<QVariant> &fila : nombresTipos.rows)
            tipo << fila.at(0).toString();

        // Inside the function the values are the texts of $1; each one goes to its mark's type.
        const QString interna = consulta.armar([&](int k) {
            return QStringLiteral("($1[%1])::%2").arg(k + 1).arg(tipo.at(k));
        });
        QStringList columnas;
        QSet<QString> usados;
        for (qsizetype c = 0; c < d.columns.size(); ++c) {
            QString nombre = d.columns.at(c).name;
            // Three columns named "id" become id, id_2 and id_3; "ID" beside "id" counts as a
            // repeat too.
            for (int k = 2; usados.contains(nombre.toCaseFolded()); ++k)
                nombre = d.columns.at(c).name + QLatin1Char('_') + QString::number(k);
            usados.insert(nombre.toCaseFolded());
            columnas << quoteIdentifier(nombre) + QLatin1Char(' ') + tipo.at(d.paramTypes.size() + c);
        }
        QJsonArray json;
        // Missing values go as empty texts, so the array has one entry per mark.
        for (qsizetype k = 0; k < consulta.nombres.size(); ++k)
            json.append(k < valores.size() ? valores.at(k) : QString());

        ds.setDatabase(base);
        ds.setForwardOnly(true);
        // A function that returns records needs its columns spelled out after `as`, so the
        // described names and types go there. The query and the values travel as parameters and
        // are not joined into this statement.
        ds.setSql(QStringLiteral("select * from dbo.consulta_usuario(:consulta, cast(:valores as json), :filas) as t(")
                  + columnas.join(QStringLiteral(", ")) + QLatin1Char(')'));
        ds.setParam(QStringLiteral("consulta"), interna);
        ds.setParam(QStringLiteral("valores"), QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        ds.setParam(QStringLiteral("filas"), limites.filas);
        ds.open();
        ResultadoConsulta r;
        r.filas = std::make_unique<MemTable>();
        r.recortado = !r.filas->copyFrom(ds, limites.filas, limites.bytes);
        ds.close();
        base.rollback();
        return r;
    } catch (const Error &e) {
        // The detail goes to the log and the user gets the general message, with the error's code
        // kept for the caller.
        base.rollback();
        qWarning().noquote() << "consulta del usuario:" << e.mensaje();
        throw Error(kConsultaInvalida, e.codigo());
    } catch (...) {
        base.rollback();
        throw Error(kConsultaInvalida);
    }
}

} // namespace wexa::consultas
