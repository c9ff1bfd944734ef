#pragma once

#include "app/data/decimal.h"

#include <QDateTime>
#include <QList>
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
// The date-time value 0 (30 December 1899 at midnight) is how the company's rows say "no date
// yet": it is kept as it is stored, and every date shown (grids, boxes, reports, workbooks)
// shows it as an empty text.
bool EsFechaCero(const QDate &d, const QTime &hora = QTime(0, 0));
bool EsFechaCero(const QDateTime &dt);
bool EsFechaCero(const QVariant &v);
QString formatDateTime(const QDateTime &value, const QString &mask);
QString formatDate(const QDate &value, const QString &mask);
// Reads a date as a clerk types it, day first, with or without separators: "15/11/2026",
// "1-6-2026", "15112026", "150626" (two-digit years are of this century). Answers false for a
// text that is no date, such as "31/02/2026"; an empty text is no date and answers true.
bool parseTypedDate(const QString &text, QDate *date);

// A number mask read into its sections (positive; negative; zero), and a date mask into its
// parts, for the programs that take the same masks in a syntax of their own (the
// spreadsheet's number formats).
struct NumberMaskSection {
    QString prefix, suffix;   // the literals before and after the number
    int minInt = 0;           // integer digits always shown
    int minDec = 0;           // decimals always shown
    int maxDec = 0;           // decimals shown when significant
    bool thousands = false;
    bool percent = false;     // the value shows times 100 ('%' in a literal)
    bool digits = false;      // false: the section shows its literals alone
    bool empty = false;       // nothing was written for it (the first section then stands in)
};
QList<NumberMaskSection> parseNumberMask(const QString &mask);

struct DateMaskPart {
    enum class Kind { Literal, Day, Month, Year, Hour, Minute, Second, Millisecond, AmPm };
    Kind kind = Kind::Literal;
    int count = 1;   // how many letters: "dd" 2, "yyyy" 4, "mmm" a month's short name
    QString text;    // a literal's text
};
QList<DateMaskPart> parseDateMask(const QString &mask);

// The decimals a numeric field without a display format shows at most, unless its column
// declares more (the quantities of a bill of materials have seven): the amounts and quantities
// of the database have four, exchange rates six; what a division leaves beyond them is noise.
constexpr int DefaultNumericDecimals = 6;

// The text without its trailing blanks: char(n) values as they are shown.
QString trimTrailingBlanks(const QString &text);

// Default texts when a field has no format.
QString defaultNumberText(double value);
QString defaultNumberText(const Decimal &value);   // without trailing zero decimals: 1500.5
QString defaultDateText(const QDate &d);
QString defaultDateTimeText(const QDateTime &dt);

} // namespace wexa
