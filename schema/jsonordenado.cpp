/*
 * Turns a JSON value into text by recursive descent, with the member order of each object supplied
 * by the caller's function. escribirJson starts the descent, escribir handles one value and calls
 * itself for elements and members, and textoCompleto writes both strings and member names. All of
 * them append to one shared buffer, so the order of the calls is the order of the output.
 */
#include "schema/jsonordenado.h"

#include <QJsonArray>
#include <QJsonObject>

namespace wexa::esquema {

namespace {

void textoCompleto(QByteArray &out, const QString &s)
{
    // Plain runs go through toUtf8 in one piece, so surrogate pairs stay together.
    out += '"';
    // Start of the plain run not yet written; volcar appends from here up to, but not including,
    // the given position.
    qsizetype desde = 0;
    auto volcar = [&](qsizetype hasta) { out += QStringView(s).mid(desde, hasta - desde).toUtf8(); };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        QByteArray esc;
        switch (u) {
        case u'"': esc = "\\\""; break;
        case u'\\': esc = "\\\\"; break;
        case u'\b': esc = "\\b"; break;
        case u'\f': esc = "\\f"; break;
        case u'\n': esc = "\\n"; break;
        case u'\r': esc = "\\r"; break;
        case u'\t': esc = "\\t"; break;
        default:
            if (u < 0x20)
                esc = QByteArrayLiteral("\\u00") + QByteArray::number(int(u), 16).rightJustified(2, '0');
        }
        if (esc.isEmpty())
            continue;
        // The pending run must go out before the escape, and the next run starts after the escaped
        // character. For a"b the output is a, then \", then b from the last flush.
        volcar(i);
        out += esc;
        desde = i + 1;
    }
    volcar(s.size());
    out += '"';
}

// The caller has already written the margin before the value; nivel is the depth at which its
// closing bracket lines up.
void escribir(QByteArray &out, const QJsonValue &v, const QString &contenedor, const OrdenMiembros &orden,
              bool sangrado, int nivel)
{
    const QByteArray salto = sangrado ? QByteArrayLiteral("\r\n") : QByteArray();
    auto margen = [&](int n) { return sangrado ? QByteArray(2 * n, ' ') : QByteArray(); };
    switch (v.type()) {
    case QJsonValue::Null:
    // JSON has no undefined value, so it is written as null.
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers are written without point or exponent, so 3.0 gives 3. Others get 17
        // significant digits, enough to read back the same double; 0.1 gives 0.10000000000000001.
        if (d == double(qint64(d)))
            out += QByteArray::number(qint64(d));
        else
            out += QByteArray::number(d, 'g', 17);
        break;
    }
    case QJsonValue::String:
        textoCompleto(out, v.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray a = v.toArray();
        if (a.isEmpty()) {
            out += "[]";
            break;
        }
        out += '[';
        out += salto;
        for (qsizetype i = 0; i < a.size(); ++i) {
            out += margen(nivel + 1);
            // Elements inherit the container name of the array, so objects inside "screens" are
            // ordered as members of "screens".
            escribir(out, a.at(i), contenedor, orden, sangrado, nivel + 1);
            if (i + 1 < a.size())
                out += ',';
            out += salto;
        }
        out += margen(nivel);
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        if (o.isEmpty()) {
            out += "{}";
            break;
        }
        QStringList claves;
        // Listed names come first, skipping absent and repeated ones, then the rest in name order.
        // With version, screens listed and members a, screens, version, the result is version,
        // screens, a. An empty function leaves pure name order.
        for (const QString &k : orden ? orden(contenedor) : QStringList())
            if (o.contains(k) && !claves.contains(k))
                claves << k;
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!claves.contains(it.key()))
                claves << it.key();
        out += '{';
        out += salto;
        for (qsizetype i = 0; i < claves.size(); ++i) {
            out += margen(nivel + 1);
            textoCompleto(out, claves.at(i));
            out += sangrado ? ": " : ":";
            escribir(out, o.value(claves.at(i)), claves.at(i), orden, sangrado, nivel + 1);
            if (i + 1 < claves.size())
                out += ',';
            out += salto;
        }
        out += margen(nivel);
        out += '}';
        break;
    }
    }
}

} // namespace

// The result has no line end after the last bracket, even when indented.
QByteArray escribirJson(const QJsonValue &valor, const OrdenMiembros &orden, bool sangrado)
{
    QByteArray out;
    escribir(out, valor, QString(), orden, sangrado, 0);
    return out;
}

} // namespace wexa::esquema
