#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace wexa {

// Display formats as screens give them: numbers with "#,##0.00" style masks (optional
// sections positive;negative;zero, quoted literals), dates and times with
// "dd/mm/yyyy hh:nn:ss" style masks. The separators are the Mexican ones: comma for
// thousands, point for decimals.
QString formatNumber(double value, const QString &mask);
QString formatDateTime(const QDateTime &value, const QString &mask);
QString formatDate(const QDate &value, const QString &mask);

// Default texts when a field has no format.
QString defaultNumberText(double value);
QString defaultDateText(const QDate &d);
QString defaultDateTimeText(const QDateTime &dt);

} // namespace wexa
