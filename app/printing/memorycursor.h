#pragma once

// A plain in-memory table as a report cursor, optionally the detail of another one: it then
// shows the rows whose link fields equal the master's current values and goes to its first
// row whenever the master moves, as a detail query reopened by its master would.

#include "app/printing/cursor.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>

namespace wexa {

class MemoryCursor : public ReportCursor {
public:
    struct Column {
        QString name;
        ReportFieldType kind = ReportFieldType::Text;
        QString displayFormat; // number mask for numeric columns
    };

    MemoryCursor() = default;
    explicit MemoryCursor(QList<Column> columns);

    void addColumn(const QString &name, ReportFieldType kind = ReportFieldType::Text, const QString &displayFormat = {});
    void appendRow(QVector<QVariant> values);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    void clear();

    // Detail of master: pairs of (own field, master field).
    void setMaster(ReportCursor *master, QList<QPair<QString, QString>> links);

    void open();
    void close();
    void setForwardOnly(bool on) { forwardOnly_ = on; }

    // Position within the visible rows (0-based); visible rows of a detail follow its master.
    // Past the last row eof() is true and the fields still read the last row.
    int position() const;
    void setPosition(int visibleIndex);

    bool isOpen() const override { return open_; }
    bool isForwardOnly() const override { return forwardOnly_; }
    bool isEmpty() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    QVariant bookmark() const override;
    bool bookmarkValid(const QVariant &bookmark) const override;
    void gotoBookmark(const QVariant &bookmark) override;
    bool hasField(const QString &field) const override;
    QVariant fieldValue(const QString &field) const override;
    QString displayText(const QString &field) const override;
    ReportFieldType fieldKind(const QString &field) const override;
    ReportCursor *master() const override { return master_; }

private:
    int column(const QString &field) const;
    void sync() const;
    QString masterKey() const;
    QString rowKey(int row) const;

    QList<Column> columns_;
    QHash<QString, int> byName_;  // lower-case names
    QHash<QString, int> byExact_; // names as declared
    QList<QVector<QVariant>> rows_;
    bool open_ = false;
    bool forwardOnly_ = false;

    ReportCursor *master_ = nullptr;
    QList<QPair<QString, QString>> links_;
    QList<int> linkColumns_;

    // Visible rows and the current one; recomputed lazily when the master moved.
    mutable QList<int> visible_;
    mutable int pos_ = 0;
    mutable bool eof_ = true;
    mutable QString shownKey_;
    mutable QVariant shownMasterBookmark_;
    mutable bool shownMasterOpen_ = false;
    mutable bool synced_ = false;
    mutable QMultiHash<QString, int> index_;
    mutable bool indexed_ = false;
};

} // namespace wexa
