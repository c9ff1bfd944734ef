#pragma once

#include "app/data/decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace wexa {

// Display formats as screens give them: numbers with "#,##0.00" style masks (optional
// sections positive;negative;zero, quoted literals), dates and times with
// "dd/mm/yyyy hh:nn:ss" style masks. The separators are the Mexican ones: comma for
// thousands, point for decimals.
// An exact value is rounded on its own digits (half away from zero); a double first on its
// text of 15 significant digits, so 2.675 shows as 2.68 as the user typed it.
QString formatNumber(const Decimal &value, const QString &mask);
QString formatNumber(double value, const QString &mask);
// Exact values and integers exactly, anything else as a double; null gives an empty text.
QString formatNumber(const QVariant &value, const QString &mask);
QString formatDateTime(const QDateTime &value, const QString &mask);
QString formatDate(const QDate &value, const QString &mask);
// Reads a date as a clerk types it, day first, with or without separators: "15/11/2026",
// "1-6-2026", "15112026", "150626" (two-digit years are of this century). Answers false for a
// text that is no date, such as "31/02/2026"; an empty text is no date and answers true.
bool parseTypedDate(const QString &text, QDate *date);

// Default texts when a field has no format.
QString defaultNumberText(double value);
QString defaultNumberText(const Decimal &value);   // without trailing zero decimals: 1500.5
QString defaultDateText(const QDate &d);
QString defaultDateTimeText(const QDateTime &dt);

} // namespace wexa
