#pragma once

#include "app/data/field.h"
#include "app/data/sqltext.h"

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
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
// reports and exports work on. Three ways to read:
//  - at once (the default): every row is read when the dataset opens; bidirectional, editable;
//  - in blocks (setFetchBlock(n)): rows are read from a server-side cursor n at a time as the
//    cursor or a grid moves on, so large results never sit whole in memory;
//  - forward only (setForwardOnly(true)): one row at a time, nothing kept, for exports and
//    reports of millions of rows.
class Dataset : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(Dataset &)>;
    using ApplyEvent = std::function<void(Dataset &, UpdateKind)>;
    using Filter = std::function<bool(Dataset &)>;

    explicit Dataset(QObject *parent = nullptr);
    explicit Dataset(Connection *connection, QObject *parent = nullptr);
    ~Dataset() override;

    // Where the dataset reads and writes.
    void setConnection(Connection *connection);
    void setConnectionName(const QString &name);
    void setDatabase(const QSqlDatabase &db) { setConnectionName(db.connectionName()); }
    QString connectionName() const;
    QSqlDatabase database() const;

    // The statement and its parameters (names without regard to case, unset ones are null).
    void setSql(const QString &sql);
    const QString &sql() const { return sql_; }
    QStringList paramNames() const { return parsed_.names; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    bool hasParam(const QString &name) const;
    void clearParams() { params_.clear(); }

    // How the rows are read; set while closed.
    void setForwardOnly(bool on);
    bool isForwardOnly() const { return forwardOnly_; }
    void setFetchBlock(int rows);   // 0: every row at open
    int fetchBlock() const { return fetchBlock_; }

    void open();
    void close();
    // A closed forward-only copy of this dataset: the same connection, statement, parameters,
    // grid condition and order, fields' settings, calculated and lookup fields. Exports stream
    // all the records through it without walking (or holding) this dataset's own.
    std::unique_ptr<Dataset> streamCopy() const;
    void setActive(bool on) { on ? open() : close(); }
    bool isActive() const { return state_ != DatasetState::Inactive; }
    // Reads the rows again with the same parameters and comes back to the same record.
    void refresh();
    // Runs a statement that returns no rows (parameters bound); answers the rows it touched.
    int execSql();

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
    int fieldCount() const { return int(fields_.size()); }
    Field &field(int index) const { return *fields_[size_t(index)]; }
    Field &field(const QString &name) const;   // throws wexa::Error when missing
    Field *findField(const QString &name) const;
    Field &operator[](const QString &name) const { return field(name); }
    QList<Field *> fields() const;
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
    bool isModified() const { return modified_; }
    bool canModify() const;
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }
    void setLocalEdits(bool on) { localEdits_ = on; }
    void setUpdateStatements(const UpdateStatements &s) { update_ = s; }
    const UpdateStatements &updateStatements() const { return update_; }
    // Derives the statements from a table and its key fields (names separated by ';').
    void setUpdateTable(const QString &table, const QString &keyFields = {});
    const QString &updateTable() const { return updateTable_; }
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
    const QString &filterCondition() const { return filterCondition_; }

    // A footer's figure over every record of the result, also those not read yet
    // (those the server figures with the same parameters and condition).
    enum class SummaryKind { Sum, Count, Min, Max, Average };
    QVariant summary(SummaryKind kind, const QString &field);

    // Controls bound through data sources stop following the cursor between these calls.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // Master-detail: the detail's parameters take the master's current values (by name, or by
    // the pairs "param=masterField;..." when given) and it reopens when they change.
    void setMasterSource(DataSource *source, const QString &masterFields = {});
    DataSource *masterSource() const { return master_; }

    // Events, as a screen binds them. A "before" event may throw Abort or wexa::Error.
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event beforeRefresh, afterRefresh;
    Event onNewRecord, onCalcFields;
    // Inside the transaction that writes the record: the steps a screen puts before and after it.
    ApplyEvent beforeApply, afterApply;

signals:
    void activeChanged(bool active);
    void stateChanged(wexa::DatasetState state);
    void currentChanged(int row);
    void fieldChanged(wexa::Field *field);
    void rowsReset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void rowsFetched(int first, int last);
    void updateDataRequested();   // controls write what they hold into the fields
    void controlsEnabled();

private:
    friend class Field;
    friend class DataSource;
    struct Row {
        qint64 id = 0;
        QVector<QVariant> v;       // values of a row made here, and calculated values
        QByteArray packed;         // data values of a row as read (see rowcodec.h)
        bool calcDone = false;
    };
    struct TableColumn;

    void checkActive() const;
    void checkBidirectional(const char *op) const;
    void bindFields(const QSqlRecord &rec);
    void readAll(QSqlQuery &q);
    ParsedSql openStatement(bool withServerOrder) const;
    QVariant openValue(const QString &name) const;
    void reopen();
    void openCursor();
    void fetchBlockRows(bool first);
    void closeCursor();
    void closeInternal();
    bool passesFilter(const Row *r);
    void rebuildView();
    void applySort();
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
    void applyRecord(UpdateKind kind);
    void runUpdateStatement(const QString &sql, UpdateKind kind);
    void runDerivedStatement(UpdateKind kind);
    void takeReturned(const PgResult &r);
    QVariant updateParam(const QString &name) const;
    void loadTableColumns();
    Row *newRow();
    Row unpacked(const Row &r) const;
    void removeFromView(int row);
    void masterChanged();
    bool masterLinkedField(const Field *f) const;
    QVector<QVariant> masterValues() const;
    QList<Field *> fieldList(const QString &names) const;
    bool matches(const Row *row, const QList<Field *> &fs, const QVariantList &values, LocateOptions o) const;
    int findRow(const QList<Field *> &fs, const QVariantList &values, LocateOptions o);
    void emitReset();
    void trimTextValues();
    void checkRequired();

    QString connectionName_;
    QString sql_;
    ParsedSql parsed_;
    QHash<QString, QVariant> params_;
    bool forwardOnly_ = false;
    int fetchBlock_ = 0;

    DatasetState state_ = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::unique_ptr<Field>> spare_;   // fields of an earlier result, kept for their holders
    int dataFieldCount_ = 0;
    QHash<QString, int> fieldIndex_;   // lower-case name -> index
    QBitArray numeric_;                // data columns read as text and held as exact decimals

    std::vector<std::unique_ptr<Row>> store_;
    std::vector<Row *> view_;
    qint64 nextId_ = 1;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool allFetched_ = true;
    int streamRows_ = 0;

    // the edit buffer
    Row edit_;
    Row streamRow_;                  // stands for the current row of a forward-only stream
    QVector<bool> assigned_;
    bool modified_ = false;
    Row *insertedRow_ = nullptr;
    const Row *ctxRow_ = nullptr;    // the record onCalcFields or the filter works on
    mutable bool calculating_ = false;
    bool appending_ = false;
    bool deleting_ = false;

    std::unique_ptr<QSqlQuery> query_;   // forward-only stream
    QString cursorName_;                 // server-side cursor of block mode
    QString serverOrder_;                // order the server applies in block mode
    QString filterCondition_;
    QHash<QString, QVariant> filterParams_;

    bool readOnly_ = false;
    bool localEdits_ = false;
    bool memory_ = false;                // a memory table: no statement at all
    UpdateStatements update_;
    QString updateTable_;
    QString updateKeys_;
    std::vector<TableColumn> tableColumns_;
    QString qualifiedTable_;
    bool tableColumnsLoaded_ = false;

    Filter filter_;
    bool filtered_ = false;
    QString sortFields_;
    int disabled_ = 0;

    DataSource *master_ = nullptr;
    QString masterFields_;
    QVector<QVariant> masterValues_;
    QMetaObject::Connection masterConn_[4];

    friend class MemTable;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Dataset::LocateOptions)

} // namespace wexa
