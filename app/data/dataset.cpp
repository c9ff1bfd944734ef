/*
 * Holds the result of a query as records with a cursor, lets them be edited, and writes changes
 * back. Rows come through a reader into a store, and a view of row pointers, filtered and sorted,
 * is what the cursor moves over; forward-only mode skips the view and keeps one streamed row.
 * Edits live in a separate buffer until post() runs the statement and copies them into the row.
 * Filters and calculated fields run with `ctxRow_` pointing at the row in question, which
 * redirects field reads. Each new read or close raises `readGeneration_`, so late footer figures
 * are dropped.
 */
#include "app/data/dataset.h"

#include "app/data/connection.h"
#include "app/data/datasource.h"
#include "app/data/decimal.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/rowcodec.h"
#include "app/data/transaction.h"
#include "app/data/values.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>

namespace wexa {

namespace {

// What the server figured on a session of its own, or its error's text.
struct ServerFigures {
    // One value per expression asked, in the same order; left empty when the statement failed or
    // was not run.
    QVariantList values;
    QString error;
};

// Every footer's session has a name of its own for the life of the process: a dataset made
// where a closed one was must not take the name of a session still in use.
std::atomic<quint64> summarySessions{0};

} // namespace

// Shared between the dataset and the pool thread, so it lives until both let go. `cancel`
// interrupts the statement, and `done` becomes ready when the thread has finished with its
// session.
struct Dataset::SummaryRun {
    PgCancel cancel;
    std::promise<void> ended;
    // Shared because it is waited on repeatedly. It must stay declared after `ended`, which its
    // initializer uses.
    std::shared_future<void> done = ended.get_future().share();
};

// ---------------------------------------------------------------------------------------------
// Construction and connection

Dataset::Dataset(QObject *parent) : QObject(parent), fields_(this) {}

Dataset::Dataset(Connection *connection, QObject *parent) : QObject(parent), fields_(this)
{
    setConnection(connection);
}

Dataset::~Dataset()
{
    // Listeners are told while the object is still whole. Then the background figures are waited
    // for, and the reader goes last.
    destroying();
    stopSummaries();
    reader_.reset();   // a cursor on the server is closed (or went with its connection)
}

void Dataset::setConnection(Connection *connection)
{
    setConnectionName(connection ? connection->name() : QString());
}

void Dataset::setConnectionName(const QString &name)
{
    // Rows and reader belong to the old connection, so they are closed first; the table's
    // description is forgotten too, because it was loaded through that connection.
    if (isActive())
        close();
    query_.connectionName = name;
    table_.forget();
}

QSqlDatabase Dataset::database() const
{
    return QSqlDatabase::database(query_.connectionName, false);
}

void Dataset::setSql(const QString &sql)
{
    if (isActive())
        close();
    query_.sql = sql;
    // The parse gives the parameter names in lower case lookups use; execSql(), hasParam() and the
    // master link depend on it, so the text and `parsed_` must change together.
    parsed_ = parseSql(sql);
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    // Names are kept in lower case, as param() and hasParam() look them up. An open result does
    // not change: the value counts from the next read or execution.
    query_.params.insert(name.toLower(), value);
}

QVariant Dataset::param(const QString &name) const
{
    return query_.params.value(name.toLower());
}

bool Dataset::hasParam(const QString &name) const
{
    return parsed_.names.contains(name.toLower());
}

void Dataset::setForwardOnly(bool on)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de cambiar su modo de lectura"));
    forwardOnly_ = on;
}

void Dataset::setFetchBlock(int rows)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de cambiar su modo de lectura"));
    // Zero, and any negative number turned into zero, makes readMode() choose reading all rows at
    // once.
    fetchBlock_ = qMax(0, rows);
}

void Dataset::setOwnSession(bool on)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de cambiar su modo de lectura"));
    ownSession_ = on;
}

// ---------------------------------------------------------------------------------------------
// Fields

Field &Dataset::defineField(const QString &name)
{
    // A known name gives back the existing field, open or not. A new one is refused while open,
    // because rows are already laid out by field index.
    if (Field *f = fields_.find(name))
        return *f;
    if (isActive())
        throw Error(QStringLiteral("No se encontro el campo %1").arg(name));
    return fields_.define(name);
}

Field &Dataset::addCalculatedField(const QString &name, FieldType type, int size)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de agregar campos"));
    return fields_.addCalculated(name, type, size);
}

Field &Dataset::addLookupField(const QString &name, FieldType type, const QString &keyFields,
                               Dataset *lookupDataset, const QString &lookupKeyFields,
                               const QString &resultField)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de agregar campos"));
    return fields_.addLookup(name, type, {lookupDataset, keyFields, lookupKeyFields, resultField});
}

Field &Dataset::addDataField(const QString &name, FieldType type, int size, int scale)
{
    if (isActive())
        throw Error(QStringLiteral("Cierre la consulta antes de agregar campos"));
    return fields_.addData(name, type, size, scale);
}

// ---------------------------------------------------------------------------------------------
// Opening and reading

void Dataset::checkActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("La consulta no esta abierta"));
}

void Dataset::checkBidirectional() const
{
    if (forwardOnly_)
        throw Error(QStringLiteral("La consulta es de solo avance"));
}

RowReader::Mode Dataset::readMode() const
{
    // Forward-only wins over the block size, and `ownSession_` matters just when there are blocks.
    if (forwardOnly_)
        return RowReader::Mode::ForwardOnly;
    if (fetchBlock_ == 0)
        return RowReader::Mode::AllRows;
    return ownSession_ ? RowReader::Mode::SessionBlocks : RowReader::Mode::Blocks;
}

void Dataset::readRows()
{
    // The caller must have emptied the store, since rows are added to it. The generation goes up
    // first, so figures asked of the earlier read are recognised as stale even if this one fails.
    ++readGeneration_;
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    const RowReader::Mode mode = readMode();
    // Rows read a block or a row at a time are ordered by the server; held ones here.
    query_.order = parseSortKeys(sortFields_);
    query_.fields = fields_.definitions();
    // The flag asks for server ordering in every mode but AllRows, where applySort() orders the
    // held rows instead.
    const ParsedSql statement = statements::select(query_, mode != RowReader::Mode::AllRows);
    reader_ = makeRowReader(mode, fetchBlock_);
    try {
        // The fields are bound to the result's columns before any row is read, because
        // numericColumns() is needed to store the values.
        fields_.bind(reader_->open(db, statement, statements::values(statement, query_)));
        if (mode != RowReader::Mode::ForwardOnly)
            reader_->read(rows_, fields_.numericColumns());
    } catch (...) {
        // A failed read leaves no reader behind; the state is for the caller to settle, as open()
        // and failedRead() do.
        reader_.reset();
        throw;
    }
    // A forward-only read counts as fully fetched so that nothing tries to bring in further
    // blocks; its reader stays, as the current row's values come from it.
    allFetched_ = mode == RowReader::Mode::ForwardOnly || reader_->finished();
    if (reader_->finished())
        reader_.reset();
}

void Dataset::applyMasterValues()
{
    if (!master_ || !master_->dataset() || !master_->dataset()->isActive())
        return;
    // Remembered so that masterChanged() can later tell whether the master's values really
    // changed.
    masterValues_ = masterValues();
    const QStringList pairs = splitNames(masterFields_);
    // Without pairs, each parameter named like a master field takes that field's value. `k`
    // advances on matches alone, the same rule masterValues() follows, so the two lists stay in
    // step.
    if (pairs.isEmpty()) {
        int k = 0;
        for (const QString &p : parsed_.names)
            if (master_->dataset()->findField(p))
                query_.params.insert(p, masterValues_.value(k++));
    } else {
        // In "cli=id" the left side is this query's parameter and the right side the master's
        // field. A plain "id" serves as both, since section() returns the whole text when there is
        // no "=".
        for (int k = 0; k < pairs.size(); ++k)
            query_.params.insert(pairs.at(k).section(QLatin1Char('='), 0, 0).trimmed().toLower(), masterValues_.value(k));
    }
}

void Dataset::open()
{
    if (isActive())
        return;
    // Runs before the parameters are read, so a handler can still set them; master values are
    // applied afterwards and win over a parameter of the same name.
    beforeOpen(*this);
    applyMasterValues();
    // A memory table's rows are its only copy, so they survive closing and opening; the others are
    // read afresh.
    if (!memory_)
        rows_.clear();
    streamRows_ = 0;
    allFetched_ = true;
    if (!memory_)
        readRows();
    // Set before the filter or calculated fields run, because fieldValue() returns nothing while
    // the dataset is inactive.
    state_ = DatasetState::Browse;
    // The first accepted record is read at once, so that eof() and isEmpty() are right before
    // anyone calls next(). If that fails, the dataset goes back to inactive and no opening events
    // are sent.
    if (forwardOnly_) {
        streamRow_ = Row();
        bool any = false;
        try {
            any = streamNext();
        } catch (...) {
            reader_.reset();
            state_ = DatasetState::Inactive;
            throw;
        }
        streamRows_ = any ? 1 : 0;
        cur_ = any ? 0 : -1;
        eof_ = !any;
        bof_ = true;
    } else {
        rebuildView();
        cur_ = rows_.view.empty() ? -1 : 0;
        bof_ = true;
        eof_ = rows_.view.empty();
    }
    // Signals to the controls go first and the handlers afterwards, so afterOpen and afterScroll
    // find a dataset that is already open and positioned.
    activeChanged(true);
    stateChanged(state_);
    emitReset();
    afterOpen(*this);
    afterScroll(*this);
}

bool Dataset::streamNext()
{
    for (;;) {
        // Reads past the rows the filter rejects until one passes or the reader ends; one call can
        // therefore consume many server rows.
        if (!reader_ || !reader_->read(rows_, fields_.numericColumns()))
            return false;
        // The same Row object stands for each record in turn, so its calculated values must be
        // marked stale before the filter, which may read them, sees the new record.
        streamRow_.calcDone = false;
        if (!isFiltered() || passesFilter(&streamRow_))
            return true;
    }
}

void Dataset::failedRead()
{
    // Called after closeInternal(), so `state_` is already inactive; listeners learn that the
    // records are gone, without the beforeClose and afterClose events.
    activeChanged(false);
    stateChanged(state_);
    emitReset();
}

// After reading anew: the view, and the cursor at `position` (or the first record).
void Dataset::afterRead(int position)
{
    state_ = DatasetState::Browse;
    rebuildView();
    // The position is clamped to what is there now: 7 in a view of 5 rows becomes 4, and -1
    // becomes 0. An empty view gives -1 with both ends flagged.
    cur_ = rows_.view.empty() ? -1 : qBound(0, position, int(rows_.view.size()) - 1);
    bof_ = cur_ <= 0;
    eof_ = rows_.view.empty();
}

void Dataset::setFilterCondition(const QString &condition, const QHash<QString, QVariant> &params)
{
    if (memory_)
        throw Error(QStringLiteral("Una tabla en memoria no se filtra con condiciones"));
    QHash<QString, QVariant> lower;
    // Lowered before comparing, so the same parameters in other capitals do not cause a second
    // read.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        lower.insert(it.key().toLower(), it.value());
    if (condition == query_.condition && lower == query_.conditionParams)
        return;
    query_.condition = condition;
    query_.conditionParams = lower;
    if (isActive())
        reopen();
}

void Dataset::reopen()
{
    // A pending edit is posted or cancelled first; if posting throws, the open result stays as it
    // was.
    checkBrowseMode();
    // A stream cannot be rewound, so it goes through a full close and open, with their events.
    if (forwardOnly_) {
        close();
        open();
        return;
    }
    // Same events as a refresh: the screen sees its records read again.
    beforeRefresh(*this);
    closeInternal();
    try {
        readRows();
    } catch (...) {
        failedRead();
        throw;
    }
    // The condition has changed, so the old position means nothing and the cursor starts at the
    // first record.
    afterRead(0);
    emitReset();
    afterRefresh(*this);
    afterScroll(*this);
}

bool Dataset::fetchMore()
{
    if (!isActive() || allFetched_ || forwardOnly_ || !reader_)
        return false;
    // Sizes from before the read tell which stored rows are new and whether the view grew.
    const qsizetype before = rows_.size();
    const size_t shown = rows_.view.size();
    reader_->read(rows_, fields_.numericColumns());
    if (reader_->finished()) {
        allFetched_ = true;
        reader_.reset();
    }
    appendToView(before);
    // False can also mean that a block arrived and the filter rejected all of it, so a caller that
    // needs the end must test `allFetched_`, as fetchAll() does.
    return rows_.view.size() > shown;
}

void Dataset::fetchAll()
{
    while (isActive() && !allFetched_ && !forwardOnly_)
        fetchMore();
}

void Dataset::appendToView(qsizetype fromStore)
{
    // New rows go behind the existing ones, so positions already handed out stay valid, and
    // nothing is sorted because the server ordered the blocks.
    const int firstRow = int(rows_.view.size());
    for (qsizetype i = fromStore; i < rows_.size(); ++i) {
        Row *r = rows_.row(i);
        if (!isFiltered() || passesFilter(r))
            rows_.view.push_back(r);
    }
    // Both ends of the range are inclusive: a view of 50 rows that gains 50 announces 50 to 99.
    if (int(rows_.view.size()) > firstRow && !controlsDisabled())
        rowsFetched(firstRow, int(rows_.view.size()) - 1);
}

void Dataset::close()
{
    if (!isActive())
        return;
    beforeClose(*this);
    closeInternal();
    activeChanged(false);
    stateChanged(state_);
    emitReset();
    afterClose(*this);
}

void Dataset::closeInternal()
{
    // Closes without any signal, so close(), reopen(), refresh() and sortBy() can each send the
    // events that suit them. Raising the generation makes pending figures stale.
    ++readGeneration_;
    stopSummaries();
    reader_.reset();
    if (!memory_)
        rows_.clear();
    else if (insertedRow_)
        removeFromView(cur_);
    insertedRow_ = nullptr;
    buffer_.end();
    state_ = DatasetState::Inactive;
    cur_ = -1;
    bof_ = eof_ = true;
    streamRows_ = 0;
}

void Dataset::refresh()
{
    // A forward-only result cannot return to its place, so it is refused here, and a pending edit
    // is settled before the key is read.
    checkActive();
    checkBidirectional();
    checkBrowseMode();
    beforeRefresh(*this);
    // Come back to the same record by its key, or to the same position.
    const QList<Field *> keys = fields_.byNames(keyFields().join(QLatin1Char(';')));
    QVariantList keyValues;
    // The key is copied now because closeInternal() discards the rows. Without a current record
    // the list stays empty and the search below is skipped.
    if (cur_ >= 0)
        for (Field *k : keys)
            keyValues << k->value();
    const int pos = cur_;
    closeInternal();
    try {
        if (!memory_)
            readRows();
    } catch (...) {
        failedRead();
        throw;
    }
    afterRead(pos);
    // The old position is the fallback, and the key overrides it when found. In block mode
    // findRow() may bring in more blocks to reach the record.
    if (!keys.isEmpty() && keyValues.size() == keys.size()) {
        const int to = findRow(keys, keyValues, NoOptions);
        if (to >= 0) {
            cur_ = to;
            bof_ = cur_ <= 0;
        }
    }
    emitReset();
    afterRefresh(*this);
}

int Dataset::execSql()
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    // Values follow the order of the parsed names; a parameter never set goes as an invalid
    // QVariant.
    QVariantList values;
    for (const QString &n : parsed_.names)
        values << query_.params.value(n);
    // Statements with parameters that isPreparable() turns down go through execParams() with the
    // text in dollar form; the rest use the ordinary query.
    if (parsed_.names.isEmpty() || isPreparable(query_.sql)) {
        QSqlQuery q(db);
        execBound(q, parsed_, values);
        return q.numRowsAffected();
    }
    return execParams(db, parsed_.dollarText, values).rowsAffected;
}

void Dataset::emitReset()
{
    if (controlsDisabled())
        return;
    rowsReset();
    currentChanged(cur_);
}

// ---------------------------------------------------------------------------------------------
// The query description, and streams of it

QueryDescription Dataset::description() const
{
    // A copy detached from the current read: order, fields, calculations and filter are added to
    // the stored query, so that stream() can build another dataset from it.
    QueryDescription q = query_;
    q.name = objectName();
    q.order = parseSortKeys(sortFields_);
    q.fields = fields_.definitions();
    q.calculations = onCalcFields.handlers();
    // The filter travels just when it is in force, since stream() turns filtering on whenever one
    // is present.
    if (isFiltered())
        q.filter = filter_;
    return q;
}

std::unique_ptr<Dataset> Dataset::stream(const QueryDescription &q)
{
    if (q.sql.isEmpty())
        throw Error(QStringLiteral("Una tabla en memoria no se lee de la base de datos"));
    auto s = std::make_unique<Dataset>();
    s->setObjectName(q.name);
    // setSql() comes first for the sake of `parsed_`; the assignment after it brings the
    // connection name, parameters and condition as well. The result is returned closed, for the
    // caller to open.
    s->setSql(q.sql);
    s->query_ = q;
    s->forwardOnly_ = true;
    // Only the data fields the server can order by; the rest was ordered where it was held.
    QStringList order;
    // Sort keys on calculated or lookup fields fall out here. Keys fecha (descending) and id, both
    // data fields, give "fecha desc;id".
    for (const SortKey &k : q.order)
        for (const FieldDefinition &f : q.fields)
            if (f.kind == FieldKind::Data && f.name.compare(k.field, Qt::CaseInsensitive) == 0)
                order << f.name + (k.descending ? QStringLiteral(" desc") : QString());
    s->sortFields_ = order.join(QLatin1Char(';'));
    s->fields_.defineAll(q.fields);
    for (const auto &c : q.calculations)
        s->onCalcFields.add(c);
    if (q.filter) {
        s->filter_ = q.filter;
        s->filtered_ = true;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// The view: filter and order over the rows held

bool Dataset::passesFilter(const Row *r)
{
    // While `ctxRow_` is set, activeRow() returns this row, so the handler's field reads see the
    // candidate instead of the cursor's record. The earlier value is put back, also on an
    // exception, because these calls can nest.
    const Row *saved = ctxRow_;
    ctxRow_ = r;
    bool ok = true;
    try {
        ok = filter_(*this);
    } catch (...) {
        ctxRow_ = saved;
        throw;
    }
    ctxRow_ = saved;
    return ok;
}

void Dataset::rebuildView()
{
    // Rebuilds from the store in reading order. The cursor is not touched, and `cur_` may point
    // elsewhere afterwards, so callers must set it again.
    rows_.view.clear();
    rows_.view.reserve(size_t(rows_.size()));
    const bool filtering = isFiltered();
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        Row *r = rows_.row(i);
        // A record being inserted stays visible whatever the filter says, because the cursor
        // stands on it and its values are still in the buffer.
        if (!filtering || r == insertedRow_ || passesFilter(r))
            rows_.view.push_back(r);
    }
    // Rows still coming in blocks were ordered by the server.
    if (allFetched_)
        applySort();
}

void Dataset::applySort()
{
    const QList<SortKey> keys = parseSortKeys(sortFields_);
    if (keys.isEmpty())
        return;
    // Field indexes are found once, before the comparisons, which may run thousands of times.
    QVector<QPair<int, bool>> columns;
    for (const SortKey &k : keys)
        columns << qMakePair(field(k.field).index(), k.descending);
    // Stable, and applied to a view just rebuilt in store order, so records with equal keys keep
    // the order in which they were read.
    std::stable_sort(rows_.view.begin(), rows_.view.end(), [&](const Row *a, const Row *b) {
        for (const auto &k : columns) {
            // rawValue() works on any row, so calculated and lookup fields can be sort keys too.
            // For a descending key the test is turned around: 9 against 5 compares above zero, so
            // 9 goes first.
            const int c = compareValues(rawValue(a, k.first), rawValue(b, k.first));
            if (c != 0)
                return k.second ? c > 0 : c < 0;
        }
        return false;
    });
}

void Dataset::setFilter(Filter filter)
{
    filter_ = std::move(filter);
    // Going through setFiltered() settles a pending edit and keeps the cursor on its record when
    // the new filter still shows it.
    if (filtered_ && isActive() && !forwardOnly_)
        setFiltered(true);
}

void Dataset::setFiltered(bool on)
{
    filtered_ = on;
    // While closed or forward-only the flag is all that changes: the next open, or the next
    // streamed row, takes it into account.
    if (!isActive() || forwardOnly_)
        return;
    checkBrowseMode();
    // Taken after the edit is settled, because a cancelled insert would leave a bookmark to a row
    // that is gone.
    const Bookmark b = bookmark();
    rebuildView();
    // The first record is the answer when the former one no longer passes the filter.
    cur_ = rows_.view.empty() ? -1 : 0;
    if (!b.isNull())
        for (int i = 0; i < int(rows_.view.size()); ++i)
            if (rows_.view[size_t(i)]->id == b.id)
                cur_ = i;
    bof_ = cur_ <= 0;
    eof_ = rows_.view.empty();
    emitReset();
}

void Dataset::sortBy(const QString &fields)
{
    const QList<SortKey> keys = parseSortKeys(fields);
    // field() throws on an unknown name before anything is changed, so a bad list leaves the
    // present order in force.
    for (const SortKey &k : keys)
        field(k.field);   // every name must be a field
    if (!isActive() || forwardOnly_) {
        sortFields_ = fields;
        return;
    }
    checkBrowseMode();
    // With rows still to come, the data are read again from the start and the cursor goes to the
    // first record; a calculated or lookup field is refused because the server does not have it.
    if (!allFetched_) {
        // Rows not read yet cannot be ordered here: the server orders the whole result.
        for (const SortKey &k : keys)
            if (field(k.field).kind() != FieldKind::Data)
                throw Error(QStringLiteral("No se puede ordenar por el campo %1").arg(field(k.field).name()));
        sortFields_ = fields;
        closeInternal();
        try {
            readRows();
        } catch (...) {
            failedRead();
            throw;
        }
        afterRead(0);
        emitReset();
        return;
    }
    sortFields_ = fields;
    // All rows are held, so reordering needs no query: the view is rebuilt and the cursor follows
    // its record to the new place by row id.
    const Bookmark b = bookmark();
    rebuildView();
    if (!b.isNull())
        for (int i = 0; i < int(rows_.view.size()); ++i)
            if (rows_.view[size_t(i)]->id == b.id)
                cur_ = i;
    emitReset();
}

// ---------------------------------------------------------------------------------------------
// The cursor

bool Dataset::isEmpty() const
{
    if (forwardOnly_)
        return streamRows_ == 0;
    return rows_.view.empty();
}

int Dataset::recordCount() const
{
    // Not a total in these modes: a stream counts the records delivered so far, and a block read
    // counts the rows already fetched that pass the filter.
    if (forwardOnly_)
        return streamRows_;
    return int(rows_.view.size());
}

void Dataset::doScroll(int to)
{
    // A move to the same place sends no signal, so controls are not redrawn for nothing.
    if (to == cur_)
        return;
    cur_ = to;
    if (!controlsDisabled())
        currentChanged(cur_);
}

void Dataset::first()
{
    checkActive();
    if (forwardOnly_) {
        // A stream may be told to go to the first record while it is still there, which lets
        // common code call first() after open(); once a second record was delivered it throws.
        if (streamRows_ > 1)
            throw Error(QStringLiteral("La consulta es de solo avance"));
        bof_ = true;
        return;
    }
    checkBrowseMode();
    beforeScroll(*this);
    doScroll(rows_.view.empty() ? -1 : 0);
    bof_ = true;
    eof_ = rows_.view.empty();
    afterScroll(*this);
}

void Dataset::next()
{
    checkActive();
    if (forwardOnly_) {
        if (eof_)
            return;
        beforeScroll(*this);
        // `cur_` is a running number here, with no row of the view behind it. At the end it keeps
        // its value and `eof_` alone changes.
        if (streamNext()) {
            ++streamRows_;
            ++cur_;
            bof_ = false;
            if (!controlsDisabled())
                currentChanged(cur_);
        } else {
            eof_ = true;
        }
        afterScroll(*this);
        return;
    }
    checkBrowseMode();
    beforeScroll(*this);
    // Standing on the last held row, the next block is asked for before deciding whether this is
    // the end.
    if (cur_ + 1 >= int(rows_.view.size()) && !allFetched_)
        fetchMore();
    if (cur_ + 1 < int(rows_.view.size())) {
        doScroll(cur_ + 1);
        bof_ = false;
        eof_ = false;
    } else {
        // The cursor stays on the last record and the flag is raised by the attempt to pass it, so
        // a loop testing eof() handles that record before it ends.
        eof_ = true;
    }
    afterScroll(*this);
}

void Dataset::prior()
{
    checkActive();
    checkBidirectional();
    checkBrowseMode();
    beforeScroll(*this);
    if (cur_ > 0) {
        doScroll(cur_ - 1);
        eof_ = false;
        bof_ = false;
    } else {
        // Mirror of next(): the cursor stays on the first record, and trying to go before it
        // raises the flag.
        bof_ = true;
    }
    afterScroll(*this);
}

void Dataset::last()
{
    checkActive();
    checkBidirectional();
    checkBrowseMode();
    beforeScroll(*this);
    // The last record is known after everything has been read, so on a large block read this call
    // can be slow and memory-hungry.
    fetchAll();
    doScroll(int(rows_.view.size()) - 1);
    eof_ = true;
    bof_ = rows_.view.empty();
    afterScroll(*this);
}

int Dataset::moveBy(int distance)
{
    // Returns the steps really made, with their sign: asked for 5 with 3 records ahead it returns
    // 3, because the fourth next() leaves `cur_` where it was and the loop breaks.
    int moved = 0;
    while (distance > 0 && !eof()) {
        const int before = cur_;
        next();
        if (cur_ == before)
            break;
        --distance;
        ++moved;
    }
    while (distance < 0 && !bof()) {
        const int before = cur_;
        prior();
        if (cur_ == before)
            break;
        ++distance;
        --moved;
    }
    return moved;
}

void Dataset::setRecNo(int row)
{
    checkActive();
    checkBidirectional();
    // Blocks are read until the wanted row is held or there are no more; a row beyond the end is
    // then clamped to the last one.
    while (row >= int(rows_.view.size()) && !allFetched_)
        fetchMore();
    if (rows_.view.empty())
        return;
    row = qBound(0, row, int(rows_.view.size()) - 1);
    // Nothing happens when the cursor is already there: no events, and a pending edit stays open.
    if (row == cur_)
        return;
    checkBrowseMode();
    beforeScroll(*this);
    doScroll(row);
    bof_ = false;
    eof_ = false;
    afterScroll(*this);
}

// ---------------------------------------------------------------------------------------------
// Values

Row *Dataset::currentRow() const
{
    if (cur_ < 0 || cur_ >= int(rows_.view.size()))
        return nullptr;
    return rows_.view[size_t(cur_)];
}

const Row *Dataset::activeRow() const
{
    // The order of the tests is the rule for what a field shows: the row under a filter or
    // calculation first, then the streamed row, then the edit buffer, then the stored row at the
    // cursor. It is null when there is no record.
    if (ctxRow_)
        return ctxRow_;
    if (forwardOnly_)
        return isActive() && streamRows_ > 0 ? &streamRow_ : nullptr;
    if (isEditing())
        return &buffer_.row();
    return currentRow();
}

QVariant Dataset::rawValue(const Row *row, int index) const
{
    // Picks the source by row and field: the reader for a streamed row, the packed bytes for a
    // stored one, a search for a lookup, the handler's result for a calculated field, and `v` for
    // the rest. The data fields come first in the index, which is why `index < dataCount`
    // identifies them.
    const int dataCount = fields_.dataCount();
    if (row == &streamRow_ && index < dataCount)
        return reader_ ? reader_->value(index, fields_.isNumeric(index)) : QVariant();
    if (index < dataCount && !row->packed.isEmpty())
        return unpackValue(row->packed, index);
    const Field &f = fields_.at(index);
    if (f.kind() == FieldKind::Lookup)
        return lookupValue(row, f);
    // Worked out at the first read of such a field and kept in `v`, unlike lookups, which are
    // searched each time.
    if (f.kind() == FieldKind::Calculated)
        ensureCalc(row);
    return index < row->v.size() ? row->v[index] : QVariant();
}

bool Dataset::serverText(int fieldIndex, ServerText &text) const
{
    // The raw server text belongs to the streamed row alone; when another row is active, or the
    // stream has ended, the caller gets false and must use the ordinary value.
    if (!forwardOnly_ || !reader_ || !isActive() || eof_ || fieldIndex < 0 || fieldIndex >= fields_.dataCount()
        || activeRow() != &streamRow_)
        return false;
    return reader_->serverText(fieldIndex, text);
}

bool Dataset::serverRow(std::vector<ServerText> &texts) const
{
    if (!forwardOnly_ || !reader_ || !isActive() || eof_ || activeRow() != &streamRow_)
        return false;
    // The reader fills the array in place, so it must have room for all the data fields
    // beforehand.
    texts.resize(size_t(fields_.dataCount()));
    return reader_->serverRow(texts.data(), fields_.dataCount());
}

QVariant Dataset::typedNull(int index) const
{
    return QVariant(metaTypeOf(fields_.at(index).type()));
}

QVariant Dataset::fieldValue(const Field &f) const
{
    if (f.index() < 0 || !isActive())
        return {};
    const Row *r = activeRow();
    if (!r)
        return {};
    const QVariant v = rawValue(r, f.index());
    // A null keeps the field's type, so callers can still tell what kind of value is missing; an
    // inactive dataset or a missing record gives an invalid QVariant instead.
    return isNullValue(v) ? typedNull(f.index()) : v;
}

QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    // A stream can answer for its current record alone; other row numbers give an invalid value
    // and do not throw.
    if (forwardOnly_)
        return row == cur_ ? fieldValue(fields_.at(fieldIndex)) : QVariant();
    if (row < 0 || row >= int(rows_.view.size()))
        return {};
    // The row being edited shows the buffer, so a grid displays what has been typed before it is
    // posted. The cursor does not move.
    const Row *r = (row == cur_ && isEditing()) ? &buffer_.row() : rows_.view[size_t(row)];
    return rawValue(r, fieldIndex);
}

void Dataset::ensureCalc(const Row *row) const
{
    if (row->calcDone || !onCalcFields)
        return;
    Row *r = const_cast<Row *>(row);
    // Marked before the handler runs, so a handler that reads a calculated field of the same row
    // does not call itself again.
    r->calcDone = true;
    if (r->v.size() < fieldCount())
        r->v.resize(fieldCount());
    auto *self = const_cast<Dataset *>(this);
    const Row *saved = self->ctxRow_;
    const bool wasCalc = calculating_;
    // The two together open the way for the handler: `ctxRow_` makes its reads use this row, and
    // `calculating_` lets setFieldValue() write calculated fields outside an edit. Both are
    // restored on either exit.
    self->ctxRow_ = row;
    calculating_ = true;
    try {
        onCalcFields(*self);
    } catch (...) {
        self->ctxRow_ = saved;
        calculating_ = wasCalc;
        throw;
    }
    self->ctxRow_ = saved;
    calculating_ = wasCalc;
}

QVariant Dataset::lookupValue(const Row *row, const Field &f) const
{
    const FieldLookup &l = f.lookup();
    Dataset *other = l.dataset;
    // A closed or forward-only lookup dataset has no rows to search, so the field is simply empty.
    if (!other || !other->isActive() || other->forwardOnly_)
        return {};
    const QStringList keys = splitNames(l.keyFields);
    const QList<Field *> theirs = other->fields_.byNames(l.lookupKeyFields);
    // Keys pair up by position; lists of different length cannot be compared and give no value.
    if (keys.size() != theirs.size())
        return {};
    QVariantList values;
    for (const QString &k : keys) {
        const Field *mine = findField(k);
        if (!mine)
            return {};
        // Read from the same row, so while a record is being edited the lookup follows the key
        // just typed.
        values << rawValue(row, mine->index());
    }
    const Field *result = other->findField(l.resultField);
    if (!result)
        return {};
    // A linear search over the rows the other dataset shows at this moment; the first match wins,
    // and no further blocks are fetched.
    for (const Row *r : other->rows_.view)
        if (other->matches(r, theirs, values, NoOptions))
            return other->rawValue(r, result->index());
    return {};
}

QVariant Dataset::normalized(const Field &f, QVariant v) const
{
    const QMetaType target = metaTypeOf(f.type());
    // The order of the cases matters: nulls become typed nulls first, a value already of the right
    // type is left as it is, text for a non-text field goes through the field's own parser, and
    // the general conversion comes last.
    if (isNullValue(v))
        return QVariant(target);
    if (!target.isValid() || v.metaType() == target)
        return v;
    if (v.typeId() == QMetaType::QString && !f.isText())
        return f.parse(v.toString());
    // A date given to a date-time field becomes the start of that day; the next case does the
    // opposite and drops the time.
    if (f.type() == FieldType::DateTime && v.typeId() == QMetaType::QDate)
        return QVariant(v.toDate().startOfDay());
    if (f.type() == FieldType::Date && v.typeId() == QMetaType::QDateTime)
        return QVariant(v.toDateTime().date());
    QVariant c = v;
    if (!c.convert(target))
        throw Error(QStringLiteral("Valor no valido para el campo %1").arg(f.displayLabel()));
    return c;
}

void Dataset::setFieldValue(Field &f, const QVariant &v)
{
    if (f.index() < 0)
        throw Error(QStringLiteral("El campo %1 no pertenece a la consulta abierta").arg(f.name()));
    // Calculated values go straight into the row and need no edit state, but are accepted just
    // while the handler is running for that row.
    if (calculating_ && ctxRow_ && f.kind() == FieldKind::Calculated) {
        Row *r = const_cast<Row *>(ctxRow_);
        if (r->v.size() < fieldCount())
            r->v.resize(fieldCount());
        r->v[f.index()] = normalized(f, v);
        return;
    }
    if (f.kind() != FieldKind::Data)
        throw Error(QStringLiteral("El campo %1 no se puede modificar").arg(f.displayLabel()));
    if (!isEditing())
        throw Error(QStringLiteral("La consulta no esta en edicion"));
    if (f.isReadOnly())
        throw Error(QStringLiteral("El campo %1 es de solo lectura").arg(f.displayLabel()));
    // NaN and the infinities are no number of any column: whatever computed one, nothing stores it.
    if (f.isNumber() && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        && !std::isfinite(v.toDouble()))
        throw Error(QStringLiteral("'%1' no es un valor valido para el campo %2")
                        .arg(QString::number(v.toDouble()), f.displayLabel()));
    // The stored row is not touched until post(), which is what lets cancel() simply drop the
    // buffer.
    buffer_.set(f.index(), normalized(f, v));
    if (!controlsDisabled())
        fieldChanged(&f);
}

QVariant Dataset::oldFieldValue(const Field &f) const
{
    if (f.index() < 0 || !isActive())
        return {};
    // A record being inserted has no earlier values, so the old value is a null of the field's
    // type.
    if (state_ == DatasetState::Insert)
        return typedNull(f.index());
    if (state_ == DatasetState::Edit) {
        if (f.kind() == FieldKind::Data) {
            const QVariant v = buffer_.oldValue(f.index());
            return isNullValue(v) ? typedNull(f.index()) : v;
        }
        // A calculated or lookup field has no old value in the buffer; the stored row, still
        // unchanged during the edit, supplies it.
        const Row *r = currentRow();
        return r ? rawValue(r, f.index()) : QVariant();
    }
    return fieldValue(f);
}

// ---------------------------------------------------------------------------------------------
// Editing

bool Dataset::canModify() const
{
    if (readOnly_ || forwardOnly_)
        return false;
    // One way of writing is enough to allow editing; whether there is a statement for the
    // particular change is checked in applyRecord().
    return localEdits_ || memory_ || !table_.isEmpty() || !update_.insertSql.isEmpty()
           || !update_.modifySql.isEmpty() || !update_.deleteSql.isEmpty();
}

void Dataset::setState(DatasetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    if (!controlsDisabled())
        stateChanged(s);
}

void Dataset::checkBrowseMode()
{
    if (!isEditing())
        return;
    // Gives the controls the chance to hand over what was typed, so that isModified() is tested on
    // the final contents. An exception from post() reaches the caller and stops the move or close
    // that led here.
    updateDataRequested();
    if (buffer_.isModified())
        post();
    else
        cancel();
}

Row Dataset::unpacked(const Row &r) const
{
    // Editing needs the values one by one, so the packed data fields are spread over `v` and the
    // packed form is emptied; otherwise rawValue() would keep reading the old bytes.
    Row out = r;
    if (!r.packed.isEmpty()) {
        out.v.resize(fieldCount());
        for (int i = 0; i < fields_.dataCount(); ++i)
            out.v[i] = unpackValue(r.packed, i);
        out.packed.clear();
    }
    if (out.v.size() < fieldCount())
        out.v.resize(fieldCount());
    return out;
}

Row Dataset::blankRow() const
{
    Row r;
    r.v.resize(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        r.v[i] = typedNull(i);
    return r;
}

void Dataset::insert()
{
    checkActive();
    checkBidirectional();
    if (!canModify())
        throw Error(QStringLiteral("La consulta es de solo lectura"));
    checkBrowseMode();
    beforeInsert(*this);
    beforeScroll(*this);
    // append() asks for the end of the view; a plain insert() takes the cursor's place and pushes
    // that record down, or goes to the end when there is no current one.
    const int pos = (appending_ || cur_ < 0) ? int(rows_.view.size()) : cur_;
    // Sent before the view changes, with rowInserted() after it, so a listening table model can
    // bracket the change.
    if (!controlsDisabled())
        rowAboutToBeInserted(pos);
    Row *r = rows_.addValues(blankRow().v);
    rows_.view.insert(rows_.view.begin() + pos, r);
    // Marks the row as not yet accepted: rebuildView() keeps it visible and closeInternal() knows
    // to drop it.
    insertedRow_ = r;
    buffer_.begin(EditBuffer::Mode::Insert, *r);
    cur_ = pos;
    bof_ = eof_ = false;
    state_ = DatasetState::Insert;
    try {
        onNewRecord(*this);
    } catch (...) {
        removeFromView(pos);
        insertedRow_ = nullptr;
        buffer_.end();
        state_ = DatasetState::Browse;
        throw;
    }
    // Defaults set by onNewRecord do not count as input, so leaving an untouched new record
    // cancels it in checkBrowseMode() instead of posting it.
    buffer_.setModified(false);
    if (!controlsDisabled()) {
        stateChanged(state_);
        rowInserted(pos);
        currentChanged(pos);
    }
    afterInsert(*this);
    afterScroll(*this);
}

void Dataset::append()
{
    // insert() reads this flag to choose the position; it is cleared on both exits so that a later
    // insert() does not go to the end.
    appending_ = true;
    try {
        insert();
    } catch (...) {
        appending_ = false;
        throw;
    }
    appending_ = false;
}

void Dataset::edit()
{
    checkActive();
    if (isEditing())
        return;
    checkBidirectional();
    // With no record to edit, a new one is begun, with the events of an insertion.
    if (rows_.view.empty()) {
        insert();
        return;
    }
    if (!canModify())
        throw Error(QStringLiteral("La consulta es de solo lectura"));
    beforeEdit(*this);
    // The buffer gets a full copy, from which it can also give the old values.
    buffer_.begin(EditBuffer::Mode::Edit, unpacked(*currentRow()));
    setState(DatasetState::Edit);
    afterEdit(*this);
}

void Dataset::trimTextValues()
{
    for (int i = 0; i < fields_.dataCount(); ++i) {
        // Trailing blanks are cut just for fields of these two type OIDs; the values of other
        // fields are left as they are.
        const int oid = fields_.at(i).typeOid();
        if (oid == 1043 || oid == 25)
            buffer_.take(i, rightTrimmed(buffer_.value(i)));
    }
}

void Dataset::checkRequired()
{
    for (int i = 0; i < fields_.dataCount(); ++i) {
        const Field &f = fields_.at(i);
        if (f.isRequired() && isNullValue(buffer_.value(i)))
            throw Error(QStringLiteral("El campo %1 requiere un valor").arg(f.displayLabel()));
    }
}

void Dataset::post()
{
    checkActive();
    if (!isEditing())
        return;
    // The steps are ordered so that each sees the result of the one before: controls hand in their
    // text, beforePost may still change fields, trimming follows, and required fields are tested
    // last. A throw at any of them leaves the record in edit.
    updateDataRequested();
    beforePost(*this);
    trimTextValues();
    checkRequired();
    const UpdateKind kind = state_ == DatasetState::Insert ? UpdateKind::Insert : UpdateKind::Modify;
    // An edit that changed nothing sends no statement; an insertion is always sent, even with
    // defaults alone.
    if (!localEdits_ && !memory_ && (kind == UpdateKind::Insert || buffer_.isModified()))
        applyRecord(kind);
    // Reached after the database accepted the change. The packed bytes are emptied so that `v` is
    // read from now on, and calculated fields will be worked out again. The view is not filtered
    // or sorted anew, so the record keeps its place.
    Row *r = insertedRow_ ? insertedRow_ : currentRow();
    r->v = buffer_.row().v;
    r->packed.clear();
    r->calcDone = false;
    insertedRow_ = nullptr;
    buffer_.end();
    setState(DatasetState::Browse);
    if (!controlsDisabled())
        rowChanged(cur_);
    afterPost(*this);
}

void Dataset::removeFromView(int row)
{
    if (row < 0 || row >= int(rows_.view.size()))
        return;
    rows_.erase(rows_.view[size_t(row)]);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    beforeCancel(*this);
    const bool wasInsert = state_ == DatasetState::Insert;
    const int pos = cur_;
    if (wasInsert) {
        if (!controlsDisabled())
            rowAboutToBeRemoved(pos);
        removeFromView(pos);
        insertedRow_ = nullptr;
        // The cursor goes to the record that moved into the freed place, or to the last one:
        // cancelling at position 4 of 5 leaves 4 rows and the cursor on 3.
        cur_ = rows_.view.empty() ? -1 : qMin(pos, int(rows_.view.size()) - 1);
        eof_ = rows_.view.empty();
        bof_ = cur_ <= 0;
    }
    buffer_.end();
    setState(DatasetState::Browse);
    if (!controlsDisabled()) {
        if (wasInsert) {
            rowRemoved(pos);
            currentChanged(cur_);
        } else {
            rowChanged(cur_);
        }
    }
    afterCancel(*this);
}

void Dataset::remove()
{
    checkActive();
    checkBidirectional();
    // A record never posted is not in the database, so deleting it is the same as cancelling it.
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (rows_.view.empty())
        throw Error(QStringLiteral("No hay registros que borrar"));
    if (!canModify())
        throw Error(QStringLiteral("La consulta es de solo lectura"));
    if (state_ == DatasetState::Edit)
        cancel();
    beforeDelete(*this);
    beforeScroll(*this);
    if (!localEdits_ && !memory_) {
        // The buffer is borrowed to hold the record's values for the statement's parameters and
        // key; it is released on success and on failure, and the state stays Browse.
        buffer_.begin(EditBuffer::Mode::Delete, unpacked(*currentRow()));
        try {
            applyRecord(UpdateKind::Delete);
        } catch (...) {
            buffer_.end();
            throw;
        }
        buffer_.end();
    }
    // The row leaves the view after the statement succeeded, so a refused deletion leaves it on
    // screen.
    const int pos = cur_;
    if (!controlsDisabled())
        rowAboutToBeRemoved(pos);
    removeFromView(pos);
    cur_ = rows_.view.empty() ? -1 : qMin(pos, int(rows_.view.size()) - 1);
    eof_ = rows_.view.empty();
    bof_ = cur_ <= 0;
    if (!controlsDisabled()) {
        rowRemoved(pos);
        currentChanged(cur_);
    }
    afterDelete(*this);
    afterScroll(*this);
}

// ---------------------------------------------------------------------------------------------
// Writing a record: the screen's steps and the record's statement in one transaction

QStringList Dataset::keyFields() const
{
    // The first source that yields names wins: those given to setUpdateTable(), then the fields
    // marked as key, then the table's primary key.
    QStringList out = splitNames(updateKeys_);
    if (out.isEmpty())
        for (const Field *f : fields_.all())
            if (f->isKey())
                out << f->name();
    if (out.isEmpty() && !table_.isEmpty()) {
        // Loading fills in the table's description on first need, which is why a const method
        // writes to it.
        const_cast<UpdateTable &>(table_).load(database());
        out = table_.primaryKey(fields_);
    }
    return out;
}

void Dataset::setUpdateTable(const QString &table, const QString &keyFields)
{
    table_.setName(table);
    updateKeys_ = keyFields;
}

void Dataset::applyRecord(UpdateKind kind)
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    // A statement given by the screen has priority over one derived from the table; with neither,
    // the change is refused before a transaction begins.
    const QString &given = kind == UpdateKind::Insert   ? update_.insertSql
                           : kind == UpdateKind::Modify ? update_.modifySql
                                                        : update_.deleteSql;
    if (given.isEmpty() && table_.isEmpty())
        throw Error(QStringLiteral("La consulta no tiene sentencia para guardar este cambio"));
    table_.load(db);
    // Opened before beforeApply, so statements those handlers run on this connection share the
    // record's transaction. An exception anywhere below leaves before commit() is reached.
    Transaction tx(db);
    beforeApply(*this, kind);
    try {
        if (!given.isEmpty())
            runUpdateStatement(given, kind);
        else
            runDerivedStatement(kind);
    } catch (const Error &e) {
        // An input mistake names the field by the caption the user reads.
        QList<CampoVisible> campos;
        // Built just on failure. Each data field goes with its caption, the value being saved and
        // a broad class, so that the error can be worded for the user.
        for (const Field *f : fields_.all()) {
            if (f->kind() != FieldKind::Data)
                continue;
            CampoVisible c = campoVisible(f->name(), f->displayLabel(), buffer_.value(f->index()));
            switch (f->type()) {
            case FieldType::String:
            case FieldType::FixedChar:
            case FieldType::Memo: c.clase = CampoVisible::Clase::Texto; break;
            case FieldType::SmallInt:
            case FieldType::Integer:
            case FieldType::LargeInt:
            case FieldType::Float:
            case FieldType::Numeric: c.clase = CampoVisible::Clase::Numero; break;
            case FieldType::Date:
            case FieldType::Time:
            case FieldType::DateTime: c.clase = CampoVisible::Clase::Fecha; break;
            default: break;
            }
            campos << c;
        }
        throw e.conCampos(campos);
    }
    // Outside the try block: an error from this handler keeps its own text, yet still prevents the
    // commit.
    afterApply(*this, kind);
    tx.commit();
}

QVariant Dataset::updateParam(const QString &name) const
{
    // The names are tried in a fixed order: a data field gives its new value, then "old_" plus a
    // field gives the value before the edit, then the query's own parameters. In "where id =
    // :old_id" a changed key still finds the stored record.
    if (const Field *f = findField(name); f && f->kind() == FieldKind::Data)
        return buffer_.value(f->index());
    if (name.startsWith(QLatin1String("old_"))) {
        if (const Field *f = findField(name.mid(4)); f && f->kind() == FieldKind::Data) {
            const QVariant v = buffer_.oldValue(f->index());
            return isNullValue(v) ? typedNull(f->index()) : v;
        }
    }
    if (query_.params.contains(name))
        return query_.params.value(name);
    throw Error(QStringLiteral("No se encontro el parametro %1").arg(name));
}

void Dataset::runUpdateStatement(const QString &sql, UpdateKind kind)
{
    const QSqlDatabase db = database();
    const ParsedSql p = parseSql(sql);
    QVariantList values;
    for (const QString &n : p.names)
        values << updateParam(n);
    const PgResult r = execParams(db, p.dollarText, values);
    // No affected rows means that somebody else removed the record or changed its key. Statements
    // that return columns, or that isPreparable() turns down, are exempt from this check.
    if (kind != UpdateKind::Insert && isPreparable(sql) && r.columns.isEmpty() && r.rowsAffected == 0)
        throw Error(QStringLiteral("El registro ya no existe en la base de datos; actualice la consulta"));
    // Returned columns enter the buffer before the refresh statement is prepared, so its
    // parameters can use a key the server has just assigned.
    takeReturned(r);
    if (kind != UpdateKind::Delete && !update_.refreshSql.isEmpty()) {
        const ParsedSql rp = parseSql(update_.refreshSql);
        QVariantList rv;
        for (const QString &n : rp.names)
            rv << updateParam(n);
        takeReturned(execParams(db, rp.dollarText, rv));
    }
}

void Dataset::runDerivedStatement(UpdateKind kind)
{
    const QStringList keys = keyFields();
    // Without a key the statement could not single out one record, so changing and deleting are
    // refused; inserting needs none.
    if (kind != UpdateKind::Insert && keys.isEmpty())
        throw Error(QStringLiteral("La tabla %1 no tiene llave para guardar cambios").arg(table_.name()));
    Statement s;
    if (kind == UpdateKind::Insert) {
        s = statements::insertRow(table_, fields_, buffer_);
    } else if (kind == UpdateKind::Modify) {
        std::optional<Statement> u = statements::updateRow(table_, fields_, buffer_, keys);
        // Not an error: the handlers around it still run and the transaction is committed.
        if (!u)
            return;   // nothing changed that the table holds
        s = std::move(*u);
    } else {
        s = statements::deleteRow(table_, fields_, buffer_, keys);
    }
    const PgResult r = execParams(database(), s.sql, s.values);
    if (kind != UpdateKind::Insert && r.rowsAffected == 0)
        throw Error(QStringLiteral("El registro ya no existe en la base de datos; actualice la consulta"));
    takeReturned(r);
}

void Dataset::takeReturned(const PgResult &r)
{
    if (r.rows.isEmpty())
        return;
    // Columns are matched to fields by name and those without a data field are passed over; just
    // the first row is used, since one record is being written. post() then copies these values
    // into the row.
    for (int c = 0; c < r.columns.size(); ++c) {
        const Field *f = findField(r.columns.at(c));
        if (f && f->kind() == FieldKind::Data)
            buffer_.take(f->index(), normalized(*f, r.rows.first().at(c)));
    }
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and search

Bookmark Dataset::bookmark() const
{
    const Row *r = currentRow();
    // The row's id and not its position, so it still finds the record after sorting or filtering.
    return r && !forwardOnly_ ? Bookmark{r->id} : Bookmark{};
}

bool Dataset::bookmarkValid(const Bookmark &b) const
{
    if (b.isNull() || forwardOnly_)
        return false;
    for (const Row *r : rows_.view)
        if (r->id == b.id)
            return true;
    return false;
}

bool Dataset::gotoBookmark(const Bookmark &b)
{
    if (b.isNull() || forwardOnly_)
        return false;
    for (int i = 0; i < int(rows_.view.size()); ++i)
        if (rows_.view[size_t(i)]->id == b.id) {
            // Goes through setRecNo(), so a pending edit is settled and the scroll events are
            // sent; when already there, nothing happens.
            if (i != cur_)
                setRecNo(i);
            return true;
        }
    return false;
}

bool Dataset::matches(const Row *row, const QList<Field *> &fs, const QVariantList &values, LocateOptions o) const
{
    for (int k = 0; k < fs.size(); ++k) {
        const QVariant v = rawValue(row, fs.at(k)->index());
        const QVariant want = values.value(k);
        // The options apply to text with a value on both sides; nulls and other types go to
        // sameValue(). With both options "gar" finds "Garza"; without them it must be equal to the
        // letter.
        if (fs.at(k)->isText() && !isNullValue(v) && !isNullValue(want)) {
            const QString a = v.toString();
            const QString b = want.toString();
            const Qt::CaseSensitivity cs = (o & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if ((o & PartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
            continue;
        }
        if (!sameValue(v, want))
            return false;
    }
    return true;
}

int Dataset::findRow(const QList<Field *> &fs, const QVariantList &values, LocateOptions o)
{
    for (size_t i = 0;; ++i) {
        if (i >= rows_.view.size()) {
            // The rows held are searched first and the end of the view leads to another block, so
            // a search can enlarge the view and send rowsFetched().
            if (allFetched_ || forwardOnly_)
                return -1;
            fetchMore();
            if (i >= rows_.view.size())
                return -1;
        }
        if (matches(rows_.view[i], fs, values, o))
            return int(i);
    }
}

bool Dataset::locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    checkActive();
    checkBidirectional();
    checkBrowseMode();
    const int row = findRow(fields_.byNames(fields), values, options);
    // When nothing matches the cursor stays where it was, though a pending edit has already been
    // settled.
    if (row < 0)
        return false;
    if (row != cur_)
        setRecNo(row);
    bof_ = eof_ = false;
    return true;
}

QVariant Dataset::lookup(const QString &fields, const QVariantList &values, const QString &resultField)
{
    checkActive();
    checkBidirectional();
    const Field &result = field(resultField);
    const int row = findRow(fields_.byNames(fields), values, NoOptions);
    // The cursor does not move and no scroll events are sent; a missing record gives an invalid
    // value.
    return row < 0 ? QVariant() : rawValue(rows_.view[size_t(row)], result.index());
}

// ---------------------------------------------------------------------------------------------
// Footer figures

QVariant Dataset::summary(SummaryKind kind, const QString &fieldName)
{
    checkActive();
    const Field &f = field(fieldName);
    if (forwardOnly_)
        throw Error(QStringLiteral("La consulta es de solo avance"));
    // Amounts, quantities and integers add up exactly; only a double column sums doubles.
    const bool exact = f.type() != FieldType::Float;
    // An average keeps six decimals more than the column (also when the server figures it).
    const int averageScale = qMin(Decimal::MaxDigits, (f.type() == FieldType::Numeric ? f.scale() : 0) + 6);
    if (allFetched_ || memory_) {
        // Every record is here (with the edit in progress): sum what is held.
        double sum = 0;
        Decimal exactSum;
        qlonglong count = 0;
        QVariant best;
        for (int r = 0; r < int(rows_.view.size()); ++r) {
            // valueAt() includes the edit buffer. Nulls are skipped, so they do not enter the
            // count an average is divided by, as in SQL.
            const QVariant v = valueAt(r, f.index());
            if (isNullValue(v))
                continue;
            ++count;
            if ((kind == SummaryKind::Sum || kind == SummaryKind::Average) && isNumericValue(v)) {
                if (exact) {
                    const std::optional<Decimal> d = exactValue(v);
                    if (!d)
                        throw Error(QStringLiteral("El campo %1 tiene un valor que no se puede sumar").arg(f.displayLabel()));
                    exactSum += *d;
                } else {
                    sum += v.toDouble();
                }
            }
            if (kind == SummaryKind::Min || kind == SummaryKind::Max) {
                // The first value is taken without a comparison; later ones replace it when
                // strictly better.
                const int c = isNullValue(best) ? 0 : compareValues(v, best);
                if (isNullValue(best) || (kind == SummaryKind::Min ? c < 0 : c > 0))
                    best = v;
            }
        }
        switch (kind) {
        case SummaryKind::Sum:
            // The sum shows at least the column's decimals: in a column with scale 2, no values at
            // all give 0.00.
            if (exact)
                return QVariant::fromValue(f.type() == FieldType::Numeric ? exactSum.rounded(qMax(exactSum.scale(), f.scale()))
                                                                          : exactSum);
            return QVariant(sum);
        case SummaryKind::Count: return QVariant(count);
        case SummaryKind::Average:
            // No values means no average, and avoids dividing by zero; a sum or count of nothing
            // is 0.
            if (!count)
                return QVariant();
            if (exact)
                return QVariant::fromValue(exactSum.divided(Decimal(count), averageScale));
            return QVariant(sum / double(count));
        default: return best;
        }
    }
    // Rows not read yet: the server figures the whole result with the same parameters.
    const QString expr = serverSummary(kind, f);
    const ParsedSql p = statements::aggregate(query_, expr);
    const PgResult r = execParams(database(), p.dollarText, statements::values(p, query_));
    return r.rows.isEmpty() ? QVariant() : serverSummaryValue(kind, f, r.rows.first().value(0));
}

QString Dataset::serverSummary(SummaryKind kind, const Field &f) const
{
    // The server knows the query's columns and not the calculated or lookup fields, so these can
    // be summed just when all rows are held.
    if (f.kind() != FieldKind::Data)
        throw Error(QStringLiteral("El campo %1 no se puede resumir antes de leer todos los registros")
                        .arg(f.displayLabel()));
    const bool exact = f.type() != FieldType::Float;
    const int averageScale = qMin(Decimal::MaxDigits, (f.type() == FieldType::Numeric ? f.scale() : 0) + 6);
    const QString col = quoteIdentifier(f.name());
    switch (kind) {
    case SummaryKind::Sum:
        // coalesce() gives 0 for no rows, as the local sum does, and the cast to numeric keeps the
        // result exact.
        return exact ? QStringLiteral("coalesce(sum(%1)::numeric, 0)").arg(col) : QStringLiteral("coalesce(sum(%1), 0)").arg(col);
    case SummaryKind::Count: return QStringLiteral("count(%1)").arg(col);
    case SummaryKind::Average:
        // A "precio" field with scale 2 gives round(avg("precio"), 8).
        return exact ? QStringLiteral("round(avg(%1), %2)").arg(col).arg(averageScale) : QStringLiteral("avg(%1)").arg(col);
    case SummaryKind::Min: return QStringLiteral("min(%1)").arg(col);
    case SummaryKind::Max: return QStringLiteral("max(%1)").arg(col);
    }
    return {};
}

QVariant Dataset::serverSummaryValue(SummaryKind kind, const Field &f, const QVariant &v) const
{
    // The 0 from coalesce() has no decimals, so the sum is brought to the column's scale, just as
    // in summary().
    if (kind == SummaryKind::Sum && f.type() != FieldType::Float && isDecimalValue(v) && f.type() == FieldType::Numeric)
        return QVariant::fromValue(v.value<Decimal>().rounded(qMax(v.value<Decimal>().scale(), f.scale())));
    return v;
}

void Dataset::summariesLater(const QList<SummaryRequest> &asked, const SummariesDone &done)
{
    checkActive();
    if (forwardOnly_)
        throw Error(QStringLiteral("La consulta es de solo avance"));
    // With all rows held, `done` is called before this method returns; otherwise it comes later
    // from the event loop. Callers must be ready for both.
    if (allFetched_ || memory_) {
        QVariantList figures;
        for (const SummaryRequest &r : asked)
            figures << summary(r.kind, r.field);
        done(figures, {});
        return;
    }
    QStringList exprs;
    QList<const Field *> fields;
    for (const SummaryRequest &r : asked) {
        // field() and serverSummary() throw here, in the caller's thread, before any work is
        // started.
        fields << &field(r.field);
        exprs << serverSummary(r.kind, *fields.last());
    }
    // All the expressions go into one statement, so the figures come from a single pass and agree
    // with each other.
    const ParsedSql p = statements::aggregate(query_, exprs.join(QStringLiteral(", ")));
    const QVariantList values = statements::values(p, query_);
    // Whatever needs the dataset's connection is collected here, because a Qt connection may be
    // used just from its own thread; the worker receives copies.
    const QString source = database().connectionName();
    const SessionSettings settings = sessionSettings(database());
    const QString name = QStringLiteral("wexa_sesion_resumen_%1").arg(++summarySessions);
    // Finished runs are forgotten; the ones still running are stopped by the next close.
    std::erase_if(summaryRuns_, [](const std::shared_ptr<SummaryRun> &r) {
        return r->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    auto run = std::make_shared<SummaryRun>();
    summaryRuns_.push_back(run);
    QPromise<ServerFigures> promise;
    QFuture<ServerFigures> future = promise.future();
    // A QPromise can be moved but not copied, and the shared pointer lets the task that holds it
    // be copied.
    auto shared = std::make_shared<QPromise<ServerFigures>>(std::move(promise));
    QThreadPool::globalInstance()->start([shared, run, p, values, source, settings, name] {
        shared->start();
        ServerFigures out;
        try {
            QSqlDatabase db = openSessionCopy(source, settings, name);
            try {
                // lend() makes the session known to the canceller; when it declines, the statement
                // is not run and the values stay empty.
                if (run->cancel.lend(db)) {
                    const PgResult r = execParams(db, p.dollarText, values);
                    if (!r.rows.isEmpty())
                        for (const QVariant &v : r.rows.first())
                            out.values << v;
                }
            } catch (const Error &e) {
                out.error = e.mensaje();
            }
            // Given back before closing, so that a late stop() has no closed session to act on.
            run->cancel.giveBack();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        } catch (const Error &e) {
            out.error = e.mensaje();
        }
        shared->addResult(out);
        shared->finish();
        // Last of all: stopSummaries() waits for this, and by then the session is closed and its
        // name free.
        run->ended.set_value();
    });
    // The watcher goes with the dataset, and a later read makes its figures stale.
    auto *watcher = new QFutureWatcher<ServerFigures>(this);
    // The number of the read these figures belong to; a refresh, sort or close in between changes
    // it and `done` is then not called.
    const int generation = readGeneration_;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, asked, fields, done] {
        watcher->deleteLater();
        if (generation != readGeneration_ || !isActive() || watcher->future().resultCount() == 0)
            return;
        const ServerFigures got = watcher->future().result();
        if (!got.error.isEmpty()) {
            done({}, got.error);
            return;
        }
        QVariantList figures;
        // Answers come back in the order asked; a missing one is an invalid value.
        for (int i = 0; i < asked.size(); ++i)
            figures << serverSummaryValue(asked[i].kind, *fields[i], got.values.value(i));
        done(figures, {});
    });
    // Set after connecting, so a run that finishes at once is still noticed.
    watcher->setFuture(future);
}

void Dataset::stopSummaries() noexcept
{
    for (const std::shared_ptr<SummaryRun> &run : summaryRuns_) {
        // Blocks until the run has ended, asking again every 100 ms, so no background statement
        // outlives the close or the dataset.
        run->cancel.stop();
        // A cancel that reached the server before the statement did is sent again.
        while (run->done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            run->cancel.stop();
    }
    summaryRuns_.clear();
}

// ---------------------------------------------------------------------------------------------
// Controls and master-detail

void Dataset::disableControls()
{
    // Calls can be nested: signals stay off until enableControls() has been called as many times.
    ++disabled_;
}

void Dataset::enableControls()
{
    // A call too many is ignored, so the counter does not go negative; controlsEnabled() is sent
    // when the outermost pair ends.
    if (disabled_ == 0)
        return;
    if (--disabled_ == 0)
        controlsEnabled();
}

void Dataset::setMasterSource(DataSource *source, const QString &masterFields)
{
    // The former subscriptions go first, so the old master can no longer reopen this query; a null
    // source ends the link there. Nothing is opened here: that waits for a signal or for open().
    masterLinks_.clear();
    master_ = source;
    masterFields_ = masterFields;
    if (!source)
        return;
    masterLinks_.push_back(source->dataChanged.subscribe([this](Field *f) {
        // During an edit only a change of a linked master field matters.
        if (!f || masterLinkedField(f))
            masterChanged();
    }));
    masterLinks_.push_back(source->activeChanged.subscribe([this](bool) { masterChanged(); }));
    masterLinks_.push_back(source->rowChanged.subscribe([this](int) { masterChanged(); }));
    masterLinks_.push_back(source->datasetReplaced.subscribe([this] { masterChanged(); }));
}

bool Dataset::masterLinkedField(const Field *f) const
{
    const QStringList pairs = splitNames(masterFields_);
    // Without pairs the master's fields are linked by having a parameter's name; with pairs the
    // right side of "cli=id" counts, so `id` is linked and `cli` is not.
    if (pairs.isEmpty())
        return parsed_.names.contains(f->name().toLower());
    for (const QString &p : pairs)
        if (p.section(QLatin1Char('='), -1).trimmed().compare(f->name(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVector<QVariant> Dataset::masterValues() const
{
    QVector<QVariant> out;
    Dataset *m = master_ ? master_->dataset() : nullptr;
    if (!m)
        return out;
    // The order of the values must match the one applyMasterValues() walks through, since they are
    // paired by position there and in masterChanged().
    const QStringList pairs = splitNames(masterFields_);
    if (pairs.isEmpty()) {
        for (const QString &p : parsed_.names)
            if (const Field *f = m->findField(p))
                out << f->value();
    } else {
        for (const QString &p : pairs)
            out << m->field(p.section(QLatin1Char('='), -1).trimmed()).value();
    }
    return out;
}

void Dataset::masterChanged()
{
    Dataset *m = master_ ? master_->dataset() : nullptr;
    if (!m || !m->isActive()) {
        // Without an open master the detail has nothing to show: an edit in progress is cancelled,
        // not posted, and the query is closed.
        if (isActive()) {
            cancel();
            close();
        }
        return;
    }
    const QVector<QVariant> values = masterValues();
    if (isActive()) {
        // Compared with the values of the last opening, so moving between master records with the
        // same key does not run the query again.
        bool same = values.size() == masterValues_.size();
        for (int i = 0; same && i < values.size(); ++i)
            same = sameValue(values[i], masterValues_[i]);
        if (same)
            return;
        // A pending edit is saved while the old master's parameters are still in force; open()
        // then puts in the new ones.
        checkBrowseMode();
        close();
    }
    open();
}

} // namespace wexa
