/*
 * Parses an order list into sort keys and finds a parameter's value in a query description.
 */
#include "app/data/query.h"

#include "app/data/fieldlist.h"

namespace wexa {

QList<SortKey> parseSortKeys(const QString &fields)
{
    QList<SortKey> out;
    for (const QString &p : splitNames(fields)) {
        const bool desc = p.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive);
        // Five characters are cut for " desc", so "b desc" gives b, descending.
        out << SortKey{desc ? p.left(p.size() - 5).trimmed() : p, desc};
    }
    return out;
}

QVariant QueryDescription::value(const QString &name) const
{
    const auto it = conditionParams.constFind(name);
    return it != conditionParams.cend() ? *it : params.value(name);
}

} // namespace wexa
