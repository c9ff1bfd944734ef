/*
 * Keeps rows in memory and shows either all of them or, under a master, those whose link values
 * match its current record. The rows on show are a list of row indexes that sync() rebuilds on
 * demand; reading and moving call it first, so they follow the master without being notified.
 * Columns must come first, since rows are sized and links resolved against them. Field values read
 * as empty until open(), while moving works regardless.
 */
#include "app/printing/memorycursor.h"

#include "app/data/error.h"
#include "app/data/format.h"
#include "app/printing/numberformat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace wexa {

MemoryCursor::MemoryCursor(QList<Column> columns)
{
    for (const Column &c : columns)
        addColumn(c.name, c.kind, c.displayFormat);
}

void MemoryCursor::addColumn(const QString &name, ReportFieldType kind, const QString &displayFormat)
{
    // Names differing only in case, such as Total and TOTAL, share one lower-case entry, where the
    // last added wins; the exact index still tells them apart.
    byName_.insert(name.toLower(), static_cast<int>(columns_.size()));
    byExact_.insert(name, static_cast<int>(columns_.size()));
    columns_.append({name, kind, displayFormat});
}

void MemoryCursor::appendRow(QVector<QVariant> values)
{
    // A short row is padded with invalid values and a long one cut, so that each column known now
    // has its cell.
    values.resize(columns_.size());
    rows_.append(std::move(values));
    indexed_ = false;
    synced_ = false;
}

void MemoryCursor::clear()
{
    rows_.clear();
    indexed_ = false;
    synced_ = false;
}

void MemoryCursor::setMaster(ReportCursor *master, QList<QPair<QString, QString>> links)
{
    // The master is not owned and must stay alive while it is set; nullptr shows all rows again.
    master_ = master;
    links_ = std::move(links);
    linkColumns_.clear();
    // Own link fields are resolved here, so an unknown one throws at once; the master's are looked
    // up by name in masterKey().
    for (const auto &l : links_)
        linkColumns_.append(column(l.first));
    indexed_ = false;
    synced_ = false;
}

void MemoryCursor::open()
{
    open_ = true;
    synced_ = false;
    sync();
    pos_ = 0;
    eof_ = visible_.isEmpty();
}

void MemoryCursor::close()
{
    // Rows and position stay; open() goes back to the first row.
    open_ = false;
}

int MemoryCursor::column(const QString &field) const
{
    const auto exact = byExact_.constFind(field);
    if (exact != byExact_.constEnd())
        return *exact;
    const int c = byName_.value(field.toLower(), -1);
    if (c < 0)
        throw Error(QStringLiteral("Campo no encontrado: ") + field);
    return c;
}

// A separator ends each value, so "a", "bc" and "ab", "c" give different keys. Values compare as
// text: the number 5 matches "5". Without a current master record the key is one that rowKey()
// cannot yield, so no rows show.
QString MemoryCursor::masterKey() const
{
    QString key;
    if (master_->isOpen() && !master_->isEmpty() && !master_->eof())
        for (const auto &l : links_)
            key += master_->fieldValue(l.second).toString() + QChar(0x1f);
    else
        key = QStringLiteral("\x1e");
    return key;
}

QString MemoryCursor::rowKey(int row) const
{
    QString key;
    for (int c : linkColumns_)
        key += rows_[row].at(c).toString() + QChar(0x1f);
    return key;
}

void MemoryCursor::sync() const
{
    if (!master_) {
        if (!synced_) {
            visible_.resize(rows_.size());
            for (int i = 0; i < visible_.size(); ++i)
                visible_[i] = i;
            synced_ = true;
            pos_ = 0;
            eof_ = visible_.isEmpty();
        }
        return;
    }
    // The master's record decides the rows: nothing to do while it stays on the same one.
    const bool masterOpen = master_->isOpen();
    // A master of this same class syncs itself when asked for its bookmark, so a chain of details
    // is brought up to date from the top.
    const QVariant masterBookmark = masterOpen ? master_->bookmark() : QVariant();
    if (synced_ && masterOpen == shownMasterOpen_ && masterBookmark == shownMasterBookmark_)
        return;
    shownMasterOpen_ = masterOpen;
    shownMasterBookmark_ = masterBookmark;
    const QString key = masterKey();
    // A master that moved to a record with equal link values leaves rows, position and end state
    // as they are.
    if (synced_ && key == shownKey_)
        return;
    // The index is reused until rows or links change, so a master's move costs a lookup, not a
    // scan.
    if (!indexed_) {
        index_.clear();
        for (int i = 0; i < rows_.size(); ++i)
            index_.insert(rowKey(i), i);
        indexed_ = true;
    }
    visible_ = index_.values(key);
    // The hash does not return equal keys in row order; sorting restores the order of appending.
    std::sort(visible_.begin(), visible_.end());
    shownKey_ = key;
    synced_ = true;
    pos_ = 0;
    eof_ = visible_.isEmpty();
}

int MemoryCursor::position() const
{
    sync();
    return pos_;
}

void MemoryCursor::setPosition(int visibleIndex)
{
    sync();
    // With 3 visible rows, 7 lands on 2 and -1 on 0. With none, the inner max keeps the upper
    // bound at 0, since std::clamp needs low <= high.
    pos_ = std::clamp(visibleIndex, 0, std::max(0, static_cast<int>(visible_.size()) - 1));
    eof_ = visible_.isEmpty();
}

bool MemoryCursor::isEmpty() const
{
    sync();
    return visible_.isEmpty();
}

void MemoryCursor::first()
{
    sync();
    pos_ = 0;
    eof_ = visible_.isEmpty();
}

void MemoryCursor::next()
{
    sync();
    // With two rows the first call moves 0 to 1 and the second only sets eof_, so pos_ stays a
    // valid index.
    if (pos_ + 1 < visible_.size())
        ++pos_;
    else
        eof_ = true;
}

bool MemoryCursor::eof() const
{
    sync();
    return eof_ || visible_.isEmpty();
}

QVariant MemoryCursor::bookmark() const
{
    sync();
    // The bookmark is the index among all rows, not the visible position, so it still names the
    // same row when the master changes the selection.
    return visible_.isEmpty() ? QVariant(-1) : QVariant(visible_[pos_]);
}

bool MemoryCursor::bookmarkValid(const QVariant &bookmark) const
{
    sync();
    return visible_.contains(bookmark.toInt());
}

void MemoryCursor::gotoBookmark(const QVariant &bookmark)
{
    sync();
    const int i = static_cast<int>(visible_.indexOf(bookmark.toInt()));
    // A row not on show leaves position and end state untouched.
    if (i >= 0) {
        pos_ = i;
        eof_ = false;
    }
}

bool MemoryCursor::hasField(const QString &field) const
{
    return byName_.contains(field.toLower());
}

QVariant MemoryCursor::fieldValue(const QString &field) const
{
    // Looked up before the open test, so an unknown field throws even on a closed or empty cursor.
    const int c = column(field);
    sync();
    if (!open_ || visible_.isEmpty())
        return {};
    return rows_[visible_[pos_]].at(c);
}

QString MemoryCursor::displayText(const QString &field) const
{
    const int c = column(field);
    const QVariant v = fieldValue(field);
    if (v.isNull() || !v.isValid() || EsFechaCero(v))
        return {};
    const Column &col = columns_[c];
    switch (col.kind) {
    case ReportFieldType::Numeric:
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return FormatFloat(col.displayFormat, v.value<Decimal>());
        // Without a mask, 15 digits hide binary rounding: the double sum 0.1 + 0.2 shows as 0.3.
        return col.displayFormat.isEmpty() ? QString::number(v.toDouble(), 'g', 15) : FormatFloat(col.displayFormat, v.toDouble());
    case ReportFieldType::Date:
        if (v.typeId() == QMetaType::QDateTime)
            return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case ReportFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ReportFieldType::Blob:
        return {};
    default:
        return v.toString();
    }
}

ReportFieldType MemoryCursor::fieldKind(const QString &field) const
{
    return columns_[column(field)].kind;
}

} // namespace wexa
