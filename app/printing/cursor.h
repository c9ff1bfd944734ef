#pragma once

// What the report run needs of a dataset: a cursor it can move and read fields from, and
// bookmarks so that it can put the cursor back where the caller had it.

#include <QString>
#include <QVariant>

namespace wexa {

enum class ReportFieldType { Text, Numeric, Date, Boolean, Memo, Blob, Other };

class ReportCursor {
public:
    virtual ~ReportCursor() = default;

    virtual bool isOpen() const = 0;
    virtual bool isForwardOnly() const { return false; }
    virtual bool isEmpty() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;

    virtual QVariant bookmark() const = 0;
    virtual bool bookmarkValid(const QVariant &bookmark) const = 0;
    virtual void gotoBookmark(const QVariant &bookmark) = 0;

    virtual bool hasField(const QString &field) const = 0;
    // Both fail with "Campo no encontrado: " + field for an unknown field.
    virtual QVariant fieldValue(const QString &field) const = 0;
    virtual QString displayText(const QString &field) const = 0;
    virtual ReportFieldType fieldKind(const QString &field) const = 0;

    // The dataset whose current record this one follows (master-detail), if any.
    virtual ReportCursor *master() const { return nullptr; }
};

} // namespace wexa
