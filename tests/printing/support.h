/*
 * Builds report layouts as JSON, fills in-memory data sets and turns the laid-out pages into plain
 * lists of text that a test can compare. A Layout is chained from node calls and installed under
 * its class name, after which a ReportForm of that class reads it. numbers then adds data to the
 * form, and once Prepare has run the reading helpers pull the texts out of the report's document.
 * Installed layouts sit in one map shared by the whole program, so install the layout before
 * creating its form.
 */
#pragma once

// Small layouts written in the tests, and reading what a run laid out.

#include "app/printing/engine.h"
#include "app/printing/memorycursor.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>
#include <utility>

#include <ostream>

#include "tests/support/printers.h"


namespace wexa::test {

using Props = std::vector<std::pair<const char *, QString>>;

// Nodes stay in the order they were added, which lets a test list controls or bands in a different
// order from the one in which they should print.
class Layout {
public:
    Layout(QString className, QString root) : class_(std::move(className)), root_(std::move(root)) {}

    // Property values are raw layout text, so a caption brings its own single quotes, as in
    // "'uno'". A property given twice keeps the last value.
    Layout &node(const QString &name, const QString &cls, const QString &parent, Props props = {})
    {
        QJsonObject p;
        for (const auto &kv : props)
            p.insert(QLatin1String(kv.first), kv.second);
        nodes_.append(QJsonObject{{"name", name}, {"class", cls}, {"parent", parent}, {"props", p}});
        return *this;
    }

    QByteArray json() const
    {
        QJsonObject entry{{"root", root_}, {"nodes", nodes_}, {"unit", "x"}, {"base", "TQuickRep"}};
        return QJsonDocument(QJsonObject{{class_, entry}}).toJson();
    }

    // Makes the layout the one that forms of its class read.
    const Layout &install() const
    {
        // Replaces any earlier layout of the same class, and stores the finished JSON so that a
        // temporary Layout may die right after this call.
        docs().insert(class_, json());
        // The source captures nothing and looks in docs() when asked, so layouts installed before
        // or after this one are found as well.
        SetLayoutSource([](const QString &n) -> std::optional<QByteArray> {
            const auto it = docs().constFind(n);
            if (it == docs().constEnd())
                return std::nullopt;
            return *it;
        });
        return *this;
    }

    static QHash<QString, QByteArray> &docs()
    {
        static QHash<QString, QByteArray> d;
        return d;
    }

private:
    QString class_, root_;
    QJsonArray nodes_;
};

// The texts of a page's text cells in paint order, one per cell, lines joined by "|".
inline QStringList pageTexts(const ReportPage &page)
{
    QStringList out;
    for (const ReportCell &c : page.cells)
        if (c.kind == ReportCell::Kind::Text)
            out << c.lines.join(QLatin1Char('|'));
    return out;
}

inline QList<QStringList> allTexts(const TWexaExpressReport &r)
{
    QList<QStringList> pages;
    for (const ReportPage &p : r.document().pages)
        pages << pageTexts(p);
    return pages;
}

inline QStringList flatTexts(const TWexaExpressReport &r)
{
    QStringList all;
    for (const QStringList &p : allTexts(r))
        all << p;
    return all;
}

// The first text cell showing text, or nullptr.
inline const ReportCell *findText(const TWexaExpressReport &r, const QString &text, int *page = nullptr)
{
    const auto &pages = r.document().pages;
    for (int i = 0; i < pages.size(); ++i)
        for (const ReportCell &c : pages[i].cells)
            if (c.kind == ReportCell::Kind::Text && c.lines.join(QLatin1Char('|')) == text) {
                // The caller's page stays untouched when nothing matches.
                if (page)
                    *page = i;
                return &c;
            }
    return nullptr;
}

// Makes an open data set with the value in N and the same value as "r" text in T, so 3.5 reads as
// r3.5 in the output.
inline MemoryCursor *numbers(ReportForm &form, const QString &name, QList<QVariant> values)
{
    auto *d = form.addDataSet<MemoryCursor>(name);
    d->addColumn(QStringLiteral("N"), ReportFieldType::Numeric);
    d->addColumn(QStringLiteral("T"), ReportFieldType::Text);
    for (const QVariant &v : values)
        d->appendRow({v, QStringLiteral("r") + v.toString()});
    d->open();
    return d;
}

} // namespace wexa::test
