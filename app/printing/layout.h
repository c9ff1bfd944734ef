#pragma once

// The report layouts: one JSON document per report form class, naming which controls of the
// form are bands, what each band iterates and how the page is set up. Values are form-stream
// texts ('quoted', identifiers, integers, [sets], (lists)).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace wexa {

struct LayoutNode {
    QString name;
    QString className;
    QString parent;
    QHash<QString, QString> props;

    // The value text under a property path, or def when the node has no such property.
    QString prop(const QString &path, const QString &def = {}) const { return props.value(path, def); }
    bool has(const QString &path) const { return props.contains(path); }
};

struct LayoutEntry {
    QString root;
    QList<LayoutNode> nodes;
    QString unit;
    QString base;

    // First node of that name, without regard to case.
    const LayoutNode *findNode(const QString &name) const;
    int indexOf(const QString &name) const;
    const LayoutNode *rootNode() const { return findNode(root); }

    QHash<QString, int> byName; // lower-case name -> first index
};

// The unquoting rule: 'it''s' -> it's; anything not wholly quoted stays as written.
QString UnquoteValue(const QString &text);

// "True" in any case.
bool IsTrueValue(const QString &text);

// Integer value text; nullopt when the text is no integer.
std::optional<int> IntValue(const QString &text);

// The items of a list value "(\n1\n2\n)"; the items of a set value "[a, b]".
QStringList ListItems(const QString &text);
QStringList SetItems(const QString &text);

// Band classes, without regard to case.
bool IsBandClass(const QString &className);

// Reads a layout document and takes its member named name. Fails with
// "Formato de impresion no encontrado: " + name when there is none.
std::shared_ptr<const LayoutEntry> ReadLayoutEntry(const QByteArray &document, const QString &name);

// Where layout documents come from: by default the resource ":/formatos/<name>.json".
// Tools, tests and fuzzers may put a source of their own in front of it (nullopt: not there).
using LayoutSource = std::function<std::optional<QByteArray>(const QString &name)>;
void SetLayoutSource(LayoutSource source);

// The entry of one report form class, read afresh from the source.
std::shared_ptr<const LayoutEntry> LoadLayoutEntry(const QString &name);

} // namespace wexa
