/*
 * Turns JSON layout documents into entries whose property values are all text, and offers small
 * readers for those texts. LoadLayoutEntry asks the installed source for the bytes, falls back to
 * the built-in resource, and hands them to ReadLayoutEntry, which parses them and builds the name
 * index that the entry's lookups depend on. Nothing is cached, so each load parses again. A
 * document that cannot be found or parsed ends in an Error carrying the requested name.
 */
#include "app/printing/layout.h"

#include "app/data/error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace wexa {

namespace {

// The static is built on first use and stays an empty function until SetLayoutSource assigns
// through this reference; LoadLayoutEntry tests for that.
LayoutSource &source()
{
    static LayoutSource s;
    return s;
}

Error notFound(const QString &name)
{
    return Error(QStringLiteral("Formato de impresion no encontrado: ") + name);
}

// Brings JSON scalars to the forms the value readers take: true becomes "True" for IsTrueValue, 12
// becomes "12" for IntValue. Seventeen significant digits keep a double exact, so 0.1 reads
// 0.10000000000000001. Null, arrays and objects give a null string.
QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return {};
    }
}

} // namespace

// The pointer leads into nodes, so it holds only while the entry lives and its node list is
// unchanged.
const LayoutNode *LayoutEntry::findNode(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &nodes[i];
}

int LayoutEntry::indexOf(const QString &name) const
{
    // The keys of byName are lower-case, hence the folding here; -1 means no such node.
    return byName.value(name.toLower(), -1);
}

QString UnquoteValue(const QString &text)
{
    // The length test keeps a lone quote, which both starts and ends with one, from passing as a
    // quoted text.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        QString s = text.mid(1, text.size() - 2);
        s.replace(QStringLiteral("''"), QStringLiteral("'"));
        return s;
    }
    return text;
}

bool IsTrueValue(const QString &text)
{
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

std::optional<int> IntValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QStringList ListItems(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    // Trimming the whole first drops the line breaks next to the parentheses: "(\n1\n2\n)" gives 1
    // and 2. A blank line between items stays as an empty item.
    t = t.trimmed();
    if (t.isEmpty())
        return {};
    QStringList items = t.split(QLatin1Char('\n'));
    for (QString &s : items)
        s = s.trimmed();
    return items;
}

QStringList SetItems(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('[')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char(']')))
        t.chop(1);
    QStringList items;
    // Unlike ListItems, this drops empty items: "[a, ,b]" gives a and b.
    for (const QString &s : t.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = s.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

bool IsBandClass(const QString &c)
{
    for (const char *band : {"TQRBand", "TQRPBand", "TQRSubDetail", "TQRChildBand"})
        if (c.compare(QLatin1String(band), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::shared_ptr<const LayoutEntry> ReadLayoutEntry(const QByteArray &document, const QString &name)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(document, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw Error(QStringLiteral("Formato de impresion no valido: ") + name);
    const QJsonObject all = doc.object();
    // The entry's name must match exactly, case included, unlike the names of its nodes.
    const auto it = all.constFind(name);
    if (it == all.constEnd())
        throw notFound(name);
    if (!it->isObject())
        throw Error(QStringLiteral("Formato de impresion no valido: ") + name);
    const QJsonObject e = it->toObject();

    auto entry = std::make_shared<LayoutEntry>();
    entry->root = e.value(QLatin1String("root")).toString();
    entry->unit = e.value(QLatin1String("unit")).toString();
    entry->base = e.value(QLatin1String("base")).toString();
    const QJsonArray nodes = e.value(QLatin1String("nodes")).toArray();
    entry->nodes.reserve(nodes.size());
    for (const QJsonValue &v : nodes) {
        // An element that is no object, or lacks a member, still becomes a node with empty texts,
        // so node indexes equal those of the JSON array.
        const QJsonObject o = v.toObject();
        LayoutNode n;
        n.name = o.value(QLatin1String("name")).toString();
        n.className = o.value(QLatin1String("class")).toString();
        n.parent = o.value(QLatin1String("parent")).toString();
        const QJsonObject props = o.value(QLatin1String("props")).toObject();
        for (auto p = props.begin(); p != props.end(); ++p)
            n.props.insert(p.key(), valueText(p.value()));
        entry->nodes.append(std::move(n));
    }
    // First match wins: insert in reverse so earlier nodes overwrite later ones.
    for (int i = static_cast<int>(entry->nodes.size()) - 1; i >= 0; --i)
        entry->byName.insert(entry->nodes[i].name.toLower(), i);
    return entry;
}

void SetLayoutSource(LayoutSource s)
{
    source() = std::move(s);
}

std::shared_ptr<const LayoutEntry> LoadLayoutEntry(const QString &name)
{
    std::optional<QByteArray> bytes;
    if (source())
        bytes = source()(name);
    // Only nullopt leads on to the resource; an empty byte array counts as found and then fails as
    // not valid.
    if (!bytes) {
        // The name picks a resource file: only name characters, so it cannot leave the folder.
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
        if (valid.match(name).hasMatch()) {
            QFile f(QStringLiteral(":/formatos/") + name + QStringLiteral(".json"));
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
        }
    }
    if (!bytes)
        throw notFound(name);
    return ReadLayoutEntry(*bytes, name);
}

} // namespace wexa
