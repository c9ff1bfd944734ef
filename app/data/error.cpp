/*
 * Turns a database server's diagnostics into Spanish messages that name the field the user sees,
 * by recognising PostgreSQL's English wording for certain SQLSTATE codes. deSql takes a driver's
 * error text apart, deServidor has it translated, and the resulting Error keeps the diagnostic so
 * that conCampos can redo the translation once the statement's fields are known. In enEspanol an
 * empty result means "not recognised", and then the server's own text is shown.
 */
#include "app/data/error.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>

#include <functional>

namespace wexa {

namespace {

using Clase = CampoVisible::Clase;

// "." does not match a line break, so a text whose quoted value contains one is not recognised.
QRegularExpressionMatch coincide(const QString &texto, const char *patron)
{
    return QRegularExpression(QLatin1String(patron)).match(texto);
}

QString titulo(const CampoVisible &c)
{
    return c.titulo.isEmpty() ? c.nombre : c.titulo;
}

// The field of a column the server names: its caption when the statement's fields know it.
QString porColumna(const QString &columna, const QList<CampoVisible> &campos)
{
    // Names compare without case; a column that no field matches is shown by the server's name.
    for (const CampoVisible &c : campos)
        if (c.nombre.compare(columna, Qt::CaseInsensitive) == 0)
            return titulo(c);
    return columna;
}

// The one field of the statement that `cumple`: among those of the kind the error is about,
// else of unknown kind, else of any kind (a value a function converts arrives as text); empty
// when there is none, or more than one of them (no field is named on a guess).
QString elUnico(const QList<CampoVisible> &campos, Clase clase, const std::function<bool(const CampoVisible &)> &cumple)
{
    // Each pass runs only if the one before found nothing. If "abc" is refused as an integer and
    // no number field or field of unknown kind holds it, a single text field holding "abc" is
    // named. Two matches in a pass end the search at once, since a wider pass could not settle
    // which is meant.
    for (const std::optional<Clase> buscada : {std::optional<Clase>(clase), std::optional<Clase>(Clase::Otro), std::optional<Clase>()}) {
        const CampoVisible *hallado = nullptr;
        int cuantos = 0;
        for (const CampoVisible &c : campos)
            if ((!buscada || c.clase == *buscada) && cumple(c)) {
                hallado = &c;
                ++cuantos;
            }
        if (cuantos == 1)
            return titulo(*hallado);
        if (cuantos > 1)
            return {};
    }
    return {};
}

// The field whose value the server quotes.
QString porValor(const QString &valor, Clase clase, const QList<CampoVisible> &campos)
{
    // The comparison is exact, so a field is found only if valor holds the very text the server
    // quotes.
    return elUnico(campos, clase, [&](const CampoVisible &c) { return c.valor == valor; });
}

// The text field whose value passes the limit.
QString porLargo(int limite, const QList<CampoVisible> &campos)
{
    // Strictly greater: a value of exactly `limite` characters is accepted and can't be the cause.
    return elUnico(campos, Clase::Texto, [&](const CampoVisible &c) { return c.valor.size() > limite; });
}

// "El valor «v» de Campo <predicado>." or, without a field, "El valor «v» <predicado>."
QString valorDe(const QString &valor, const QString &campo, const QString &predicado)
{
    // Passing the values to a single arg call keeps a "%1" inside the user's text from being taken
    // for a placeholder.
    return campo.isEmpty() ? QStringLiteral("El valor «%1» %2.").arg(valor, predicado)
                           : QStringLiteral("El valor «%1» de %2 %3.").arg(valor, campo, predicado);
}

// The columns and values of a key the server writes as "Key (a, b)=(1, 2) ...".
QString columnasDeLlave(const QString &columnas, const QList<CampoVisible> &campos)
{
    QStringList nombres;
    for (const QString &c : columnas.split(QStringLiteral(", ")))
        nombres << porColumna(c.trimmed(), campos);
    return nombres.join(QStringLiteral(", "));
}

QString enEspanol(const DiagnosticoServidor &d, const QList<CampoVisible> &campos)
{
    const QString &m = d.mensaje;
    const QString &codigo = d.codigo;
    if (codigo == QLatin1String("22P02") || codigo == QLatin1String("22007") || codigo == QLatin1String("22008")) {
        // The optional group drops the time zone suffix: for type "timestamp with time zone" the
        // first capture is "timestamp", which the comparisons below expect.
        QRegularExpressionMatch x = coincide(m, R"re(^invalid input syntax for type ([a-z ]+?)(?: with(?:out)? time zone)?: "(.*)"$)re");
        if (!x.hasMatch())
            x = coincide(m, R"re(^(date/time|date|timestamp) (?:field value )?out of range: "(.*)"$)re");
        if (!x.hasMatch())
            return {};
        const QString tipo = x.captured(1), valor = x.captured(2);
        if (tipo == QLatin1String("integer") || tipo == QLatin1String("bigint") || tipo == QLatin1String("smallint"))
            return valorDe(valor, porValor(valor, Clase::Numero, campos), QStringLiteral("no es un número entero"));
        if (tipo == QLatin1String("numeric") || tipo == QLatin1String("real") || tipo == QLatin1String("double precision")
            || tipo == QLatin1String("money"))
            return valorDe(valor, porValor(valor, Clase::Numero, campos), QStringLiteral("no es un número"));
        if (tipo == QLatin1String("time"))
            return valorDe(valor, porValor(valor, Clase::Fecha, campos), QStringLiteral("no es una hora válida"));
        if (tipo == QLatin1String("date") || tipo == QLatin1String("timestamp") || tipo == QLatin1String("date/time"))
            return valorDe(valor, porValor(valor, Clase::Fecha, campos), QStringLiteral("no es una fecha válida"));
        return valorDe(valor, porValor(valor, Clase::Otro, campos), QStringLiteral("no es válido"));
    }
    if (codigo == QLatin1String("22003")) {
        if (const auto x = coincide(m, R"re(^value "(.*)" is out of range for type \w+$)re"); x.hasMatch())
            return valorDe(x.captured(1), porValor(x.captured(1), Clase::Numero, campos), QStringLiteral("es demasiado grande"));
        // This wording quotes no value, so there is nothing to find the field by.
        if (m == QLatin1String("numeric field overflow"))
            return QStringLiteral("Un número es demasiado grande para su campo.");
        return {};
    }
    if (codigo == QLatin1String("22001")) {
        const auto x = coincide(m, R"re(^value too long for type character(?: varying)?\((\d+)\)$)re");
        if (!x.hasMatch())
            return {};
        // The message gives the limit but neither column nor value, so the field is sought by
        // length: with a limit of 10, the one field holding more than 10 characters is named.
        const int limite = x.captured(1).toInt();
        const QString campo = porLargo(limite, campos);
        return campo.isEmpty() ? QStringLiteral("Un texto pasa de los %1 caracteres que admite su campo.").arg(limite)
                               : QStringLiteral("%1 admite a lo más %2 caracteres.").arg(campo).arg(limite);
    }
    if (codigo == QLatin1String("23505")) {
        if (!coincide(m, R"re(^duplicate key value violates unique constraint ".+"$)re").hasMatch())
            return {};
        // The key is in the detail, not in the message: "Key (clave)=(A1) already exists." gives
        // the columns "clave" and the values "A1". Without a usable detail the general sentence
        // below serves.
        if (const auto x = coincide(d.detalle, R"re(^Key \((.+)\)=\((.*)\) already exists\.$)re"); x.hasMatch())
            return QStringLiteral("Ya existe un registro con %1 «%2».").arg(columnasDeLlave(x.captured(1), campos), x.captured(2));
        return QStringLiteral("Ya existe un registro con esos datos.");
    }
    if (codigo == QLatin1String("23503")) {
        // One code covers both directions of a foreign key, and the message tells them apart: here
        // a written value is absent from the table it refers to, further down a row is still
        // referred to by another table.
        if (coincide(m, R"re(^insert or update on table ".+" violates foreign key constraint ".+"$)re").hasMatch()) {
            if (const auto x = coincide(d.detalle, R"re(^Key \((.+)\)=\((.*)\) is not present in table "(.+)"\.$)re"); x.hasMatch())
                return valorDe(x.captured(2), columnasDeLlave(x.captured(1), campos),
                               QStringLiteral("no existe en %1").arg(x.captured(3)));
            return QStringLiteral("Un valor no existe en el catálogo al que se refiere.");
        }
        if (coincide(m, R"re(^update or delete on table ".+" violates foreign key constraint ".+" on table "(.+)"$)re").hasMatch()) {
            if (const auto x = coincide(d.detalle, R"re(^Key \((.+)\)=\((.*)\) is still referenced from table "(.+)"\.$)re"); x.hasMatch())
                return QStringLiteral("No se puede borrar: %1 «%2» se usa en %3.")
                    .arg(columnasDeLlave(x.captured(1), campos), x.captured(2), x.captured(3));
            return QStringLiteral("No se puede borrar: el registro se usa en otra tabla.");
        }
        return {};
    }
    if (codigo == QLatin1String("23502")) {
        const auto x = coincide(m, R"re(^null value in column "(.+)" of relation ".+" violates not-null constraint$)re");
        if (!x.hasMatch())
            return {};
        // The diagnostic's own column is preferred; deSql fills in none, so there the name comes
        // from the message.
        return QStringLiteral("El campo %1 requiere un valor.").arg(porColumna(d.columna.isEmpty() ? x.captured(1) : d.columna, campos));
    }
    return {};
}

} // namespace

QString MensajeErrorServidor(const DiagnosticoServidor &error, const QList<CampoVisible> &campos)
{
    const QString texto = enEspanol(error, campos);
    if (texto.isEmpty())
        return {};
    QString servidor = error.mensaje;
    if (!error.detalle.isEmpty())
        servidor += QStringLiteral(" (%1)").arg(error.detalle);
    // The server's wording stays below the Spanish sentence, so no detail is lost in translation.
    return texto + QStringLiteral("\nTexto del servidor: ") + servidor;
}

Error::Error(const QString &mensaje, const QString &codigo)
    : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje), codigo_(codigo)
{
}

Error Error::deServidor(const DiagnosticoServidor &error, const QList<CampoVisible> &campos)
{
    const QString espanol = MensajeErrorServidor(error, campos);
    // The translation comes first, then the server's message as it is, and the fixed text only
    // when both are empty.
    Error e(!espanol.isEmpty()        ? espanol
            : error.mensaje.isEmpty() ? QStringLiteral("Error de base de datos")
                                      : error.mensaje,
            error.codigo);
    // Kept so that conCampos can start again from the server's words instead of from the finished
    // sentence.
    e.servidor_ = error;
    return e;
}

Error Error::deSql(const QSqlError &error)
{
    QString texto = error.databaseText().trimmed();
    if (texto.isEmpty())
        texto = error.driverText().trimmed();
    // libpq writes "ERROR:  " before the message and may add lines of detail, hint and context;
    // the driver appends the SQLSTATE in parentheses.
    DiagnosticoServidor d;
    d.codigo = error.nativeErrorCode();
    const QString sufijo = QStringLiteral("(%1)").arg(d.codigo);
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        QString l = lineas.at(i).trimmed();
        // With no code the suffix would be "()", which could cut a message's real ending, hence
        // the empty check.
        if (!d.codigo.isEmpty() && l.endsWith(sufijo))
            l = l.chopped(sufijo.size()).trimmed();
        // "ERROR:  duplicate key..." on the first line gives mensaje without its prefix, and a
        // later "DETAIL:  Key (clave)=(A1) already exists." gives detalle. Other lines, such as
        // hints and context, are passed over. The patterns in enEspanol are anchored at both ends,
        // so a prefix or code left in place would keep them from matching.
        if (i == 0)
            d.mensaje = l.startsWith(QLatin1String("ERROR:")) ? l.mid(6).trimmed() : l;
        else if (l.startsWith(QLatin1String("DETAIL:")))
            d.detalle = l.mid(7).trimmed();
    }
    return deServidor(d);
}

Error Error::conCampos(const QList<CampoVisible> &campos) const
{
    // An error that did not come from the server has no diagnostic and is returned as a plain
    // copy.
    return servidor_ ? deServidor(*servidor_, campos) : *this;
}

} // namespace wexa
