#pragma once

#include "app/data/event.h"
#include "app/data/field.h"
#include "app/data/fieldlist.h"
#include "app/data/query.h"
#include "app/data/rowreader.h"
#include "app/data/rowstore.h"
#include "app/data/sqltext.h"
#include "app/data/statements.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace wexa {

class Connection;
class DataSource;
struct PgResult;

enum class DatasetState { Inactive, Browse, Insert, Edit };
enum class UpdateKind { Insert, Modify, Delete };

// Thrown by a "before" event to abandon the operation without a message
// (a refused post keeps the record in insert or edit).
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "abort"; }
};

// Statements that write one record. `:name` is the field's new value, `:old_name` the value
// read from the database; other names are the dataset's own parameters.
struct UpdateStatements {
    QString insertSql;
    QString modifySql;
    QString deleteSql;
    QString refreshSql;   // optional: rereads the record after insert or modify
};

// A position that survives inserts, deletes, filters and sorts of other records.
struct Bookmark {
    qint64 id = -1;
    bool isNull() const { return id < 0; }
    bool operator==(const Bookmark &) const = default;
};

// A query with `:name` parameters, always bound, and the record buffer that forms, grids,
// reports and exports work on. What it shows is its query description (statement, parameters,
// the grid's condition, order, fields); how it reads is one of the RowReader ways: every row
// at open (the default), in blocks (setFetchBlock(n), on a session of its own with
// setOwnSession(true)) or forward only (setForwardOnly(true)).
// The record being edited sits in an edit buffer with the values read before the change.
class Dataset : public QObject {
    Q_OBJECT
public:
    using Filter = std::function<bool(Dataset &)>;

    explicit Dataset(QObject *parent = nullptr);
    explicit Dataset(Connection *connection, QObject *parent = nullptr);
    ~Dataset() override;

    // Where the dataset reads and writes.
    void setConnection(Connection *connection);
    void setConnectionName(const QString &name);
    void setDatabase(const QSqlDatabase &db) { setConnectionName(db.connectionName()); }
    QString connectionName() const { return query_.connectionName; }
    QSqlDatabase database() const;

    // The statement and its parameters (names without regard to case, unset ones are null).
    void setSql(const QString &sql);
    const QString &sql() const { return query_.sql; }
    QStringList paramNames() const { return parsed_.names; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    bool hasParam(const QString &name) const;
    void clearParams() { query_.params.clear(); }

    // How the rows are read; set while closed.
    void setForwardOnly(bool on);
    bool isForwardOnly() const { return forwardOnly_; }
    void setFetchBlock(int rows);   // 0: every row at open
    int fetchBlock() const { return fetchBlock_; }
    // Blocks read on a session of its own (see RowReader): the first block comes as soon as
    // the server has it, not after the whole result. For statements that read nothing of this
    // connection's session alone (bind the session as a parameter, not pg_backend_pid()).
    void setOwnSession(bool on);
    bool ownSession() const { return ownSession_; }

    void open();
    void close();
    void setActive(bool on) { on ? open() : close(); }
    bool isActive() const { return state_ != DatasetState::Inactive; }
    // Reads the rows again with the same parameters and comes back to the same record.
    void refresh();
    // Runs a statement that returns no rows (parameters bound); answers the rows it touched.
    int execSql();

    // What this dataset shows, to read the same records elsewhere.
    QueryDescription description() const;
    // A closed forward-only dataset over a description: the same statement, parameters, grid
    // condition and order, fields with their settings, calculated and lookup fields; the
    // screen's filter skips the records it refuses. Exports and reports stream all the records
    // through it without walking (or holding) the grid's own.
    static std::unique_ptr<Dataset> stream(const QueryDescription &query);
    std::unique_ptr<Dataset> streamCopy() const { return stream(description()); }

    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Insert || state_ == DatasetState::Edit; }

    // The cursor.
    void first();
    void next();
    void prior();
    void last();
    int moveBy(int distance);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const;
    int recNo() const { return cur_; }        // 0-based; -1 on an empty dataset
    void setRecNo(int row);
    // Records held (in block mode: read so far; forward only: read so far).
    int recordCount() const;
    bool isAllFetched() const { return allFetched_; }
    bool fetchMore();                         // block mode: reads the next block
    void fetchAll();

    // Fields, in result order followed by calculated and lookup fields.
    int fieldCount() const { return fields_.count(); }
    Field &field(int index) const { return fields_.at(index); }
    Field &field(const QString &name) const { return fields_.get(name); }   // throws wexa::Error when missing
    Field *findField(const QString &name) const { return fields_.find(name); }
    Field &operator[](const QString &name) const { return field(name); }
    QList<Field *> fields() const { return fields_.all(); }
    // Settings for a result column given before the first open.
    Field &defineField(const QString &name);
    Field &addCalculatedField(const QString &name, FieldType type, int size = 0);
    Field &addLookupField(const QString &name, FieldType type, const QString &keyFields,
                          Dataset *lookupDataset, const QString &lookupKeyFields,
                          const QString &resultField);
    // Memory tables: a data field of a dataset without a statement.
    Field &addDataField(const QString &name, FieldType type, int size = 0, int scale = 0);

    // Any record's value without moving the cursor (grids and models).
    QVariant valueAt(int row, int fieldIndex) const;
    // A forward-only stream's current value of a data field as the server's text, when its
    // reader sees it (exports write it as it came); false for other fields and datasets.
    bool serverText(int fieldIndex, ServerText &text) const;
    // Every data field of the current record so, at once (data fields come first); false where
    // serverText would be.
    bool serverRow(std::vector<ServerText> &texts) const;
    bool isCurrentRow(int row) const { return row == cur_; }

    // Editing. Without update statements or an update table the dataset is read-only,
    // unless local edits are allowed (memory tables, marks kept only on screen).
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    void checkBrowseMode();   // posts a pending edit
    bool isModified() const { return buffer_.isModified(); }
    bool canModify() const;
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }
    void setLocalEdits(bool on) { localEdits_ = on; }
    void setUpdateStatements(const UpdateStatements &s) { update_ = s; }
    const UpdateStatements &updateStatements() const { return update_; }
    // Derives the statements from a table and its key fields (names separated by ';').
    void setUpdateTable(const QString &table, const QString &keyFields = {});
    const QString &updateTable() const { return table_.name(); }
    QStringList keyFields() const;

    // Bookmarks, search, filter, order.
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark &b) const;
    bool gotoBookmark(const Bookmark &b);
    enum LocateOption { NoOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)
    bool locate(const QString &fields, const QVariantList &values, LocateOptions options = NoOptions);
    bool locate(const QString &field, const QVariant &value, LocateOptions options = NoOptions)
    {
        return locate(field, QVariantList{value}, options);
    }
    QVariant lookup(const QString &fields, const QVariantList &values, const QString &resultField);
    void setFilter(Filter filter);
    void setFiltered(bool on);
    bool isFiltered() const { return filtered_ && bool(filter_); }
    // Orders the records held; field names separated by ';', a name ending in " desc" descends.
    void sortBy(const QString &fields);
    const QString &sortFields() const { return sortFields_; }

    // A condition over the result's columns with its own parameters (the grid's filter row);
    // the server applies it around the dataset's statement, which stays as the screen gave it.
    void setFilterCondition(const QString &condition, const QHash<QString, QVariant> &params = {});
    const QString &filterCondition() const { return query_.condition; }

    // A footer's figure over every record of the result, also those not read yet
    // (those the server figures with the same parameters and condition). Amounts, quantities
    // and integers add up exactly (a wexa::Decimal); double columns as doubles.
    enum class SummaryKind { Sum, Count, Min, Max, Average };
    QVariant summary(SummaryKind kind, const QString &field);
    // The same figures of a result not read whole in one pass of the server, on a session of
    // its own while the program goes on (see setOwnSession), so a footer never holds the screen
    // up: `done` gets them in the order asked, or the server's text as `error`, on this thread;
    // never once the dataset has closed or read anew. With every record held it answers at once.
    struct SummaryRequest {
        SummaryKind kind;
        QString field;
    };
    using SummariesDone = std::function<void(const QVariantList &figures, const QString &error)>;
    void summariesLater(const QList<SummaryRequest> &asked, const SummariesDone &done);

    // Controls bound through data sources stop following the cursor between these calls.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // Master-detail: the detail's parameters take the master's current values (by name, or by
    // the pairs "param=masterField;..." when given) and it reopens when they change.
    void setMasterSource(DataSource *source, const QString &masterFields = {});
    DataSource *masterSource() const { return master_; }

    // Events. A screen adds its handlers (ds.beforePost.add(...)); a listener with a lifetime of
    // its own subscribes. A "before" event may throw Abort or wexa::Error.
    using DatasetEvent = Event<Dataset &>;
    DatasetEvent beforeOpen, afterOpen, beforeClose, afterClose;
    DatasetEvent beforeInsert, afterInsert, beforeEdit, afterEdit;
    DatasetEvent beforePost, afterPost, beforeCancel, afterCancel;
    DatasetEvent beforeDelete, afterDelete, beforeScroll, afterScroll;
    DatasetEvent beforeRefresh, afterRefresh;
    DatasetEvent onNewRecord, onCalcFields;
    // Inside the transaction that writes the record: the steps a screen puts before and after it.
    Event<Dataset &, UpdateKind> beforeApply, afterApply;

    // What data sources, models and controls follow (sent while controls are enabled).
    Event<bool> activeChanged;
    Event<DatasetState> stateChanged;
    Event<int> currentChanged;
    Event<Field *> fieldChanged;
    Event<> rowsReset;
    Event<int> rowAboutToBeInserted, rowInserted, rowAboutToBeRemoved, rowRemoved, rowChanged;
    Event<int, int> rowsFetched;
    Event<> updateDataRequested;   // controls write what they hold into the fields
    Event<> controlsEnabled;
    Event<> destroying;

private:
    friend class Field;
    friend class MemTable;

    void checkActive() const;
    void checkBidirectional() const;
    RowReader::Mode readMode() const;
    // Opens the reader on the current description and reads the first rows.
    void readRows();
    void afterRead(int position);
    void failedRead();
    void closeInternal();
    QString serverSummary(SummaryKind kind, const Field &f) const;
    QVariant serverSummaryValue(SummaryKind kind, const Field &f, const QVariant &v) const;
    void reopen();
    void applyMasterValues();
    bool streamNext();
    bool passesFilter(const Row *r);
    void rebuildView();
    void applySort();
    void appendToView(qsizetype fromStore);
    void setState(DatasetState s);
    void doScroll(int to);
    Row *currentRow() const;
    const Row *activeRow() const;
    QVariant fieldValue(const Field &f) const;
    QVariant lookupValue(const Row *row, const Field &f) const;
    QVariant rawValue(const Row *row, int index) const;
    void setFieldValue(Field &f, const QVariant &v);
    QVariant oldFieldValue(const Field &f) const;
    void ensureCalc(const Row *row) const;
    QVariant normalized(const Field &f, QVariant v) const;
    QVariant typedNull(int index) const;
    Row unpacked(const Row &r) const;
    Row blankRow() const;
    void applyRecord(UpdateKind kind);
    void runUpdateStatement(const QString &sql, UpdateKind kind);
    void runDerivedStatement(UpdateKind kind);
    void takeReturned(const PgResult &r);
    QVariant updateParam(const QString &name) const;
    void removeFromView(int row);
    void masterChanged();
    bool masterLinkedField(const Field *f) const;
    QVector<QVariant> masterValues() const;
    bool matches(const Row *row, const QList<Field *> &fs, const QVariantList &values, LocateOptions o) const;
    int findRow(const QList<Field *> &fs, const QVariantList &values, LocateOptions o);
    void emitReset();
    void trimTextValues();
    void checkRequired();

    // What is shown: statement, parameters, condition, order (the fields are fields_).
    QueryDescription query_;
    ParsedSql parsed_;
    bool forwardOnly_ = false;
    int fetchBlock_ = 0;
    bool ownSession_ = false;
    int readGeneration_ = 0;   // one more at every read and close: figures of an earlier one are stale
    // Footers the server figures on sessions of their own: closing stops them and waits.
    struct SummaryRun;
    std::vector<std::shared_ptr<SummaryRun>> summaryRuns_;
    void stopSummaries() noexcept;
    QString sortFields_;

    DatasetState state_ = DatasetState::Inactive;
    FieldList fields_;
    RowStore rows_;
    std::unique_ptr<RowReader> reader_;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool allFetched_ = true;
    int streamRows_ = 0;

    EditBuffer buffer_;
    Row streamRow_;                  // stands for the current row of a forward-only stream
    Row *insertedRow_ = nullptr;
    const Row *ctxRow_ = nullptr;    // the record onCalcFields or the filter works on
    mutable bool calculating_ = false;
    bool appending_ = false;

    bool readOnly_ = false;
    bool localEdits_ = false;
    bool memory_ = false;            // a memory table: no statement at all
    UpdateStatements update_;
    UpdateTable table_;
    QString updateKeys_;

    Filter filter_;
    bool filtered_ = false;
    int disabled_ = 0;

    DataSource *master_ = nullptr;
    QString masterFields_;
    QVector<QVariant> masterValues_;
    std::vector<Subscription> masterLinks_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Dataset::LocateOptions)

} // namespace wexa
