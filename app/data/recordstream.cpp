/*
 * Reads records by one of two routes: row numbers over the source dataset, or a second dataset
 * built from its description. A non-null stream_ marks the second route, and the reading methods
 * branch on it. The caller uses count() or restrictTo() first, then calls next() before each
 * record's values.
 */
#include "app/data/recordstream.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/pgexec.h"
#include "app/data/statements.h"

namespace wexa {

RecordStream::RecordStream(Dataset &dataset) : source_(dataset)
{
    if (!dataset.isActive())
        throw Error(QStringLiteral("Primero ejecute la consulta que desea exportar."));
    // A memory table, or every record held (with what the screen filtered and ordered): in place.
    if (dataset.isForwardOnly() || !dataset.isAllFetched())
        stream_ = Dataset::stream(dataset.description());
}

RecordStream::~RecordStream() = default;

Dataset &RecordStream::fields() const
{
    return stream_ ? *stream_ : source_;
}

qint64 RecordStream::count()
{
    if (!stream_)
        return restricted_ ? only_.size() : source_.recordCount();
    if (started_)
        return -1;
    const QueryDescription q = source_.description();
    const ParsedSql p = statements::count(q);
    const PgResult r = execParams(source_.database(), p.dollarText, statements::values(p, q));
    return r.rows.isEmpty() ? 0 : r.rows.first().value(0).toLongLong();
}

void RecordStream::restrictTo(QList<int> rows)
{
    // Rows the user picked are rows the dataset holds.
    stream_.reset();
    // row_ is not rewound here, so this must come before the first next().
    only_ = std::move(rows);
    restricted_ = true;
}

bool RecordStream::next()
{
    if (stream_) {
        if (!started_) {
            // Opening waits until the first next(), so count() can run its own statement before
            // the stream starts.
            started_ = true;
            stream_->open();   // on its first record
        } else if (!stream_->eof()) {
            stream_->next();
        }
        return !stream_->eof();
    }
    started_ = true;
    // row_ starts at -1, so the first call lands on 0; value() may be read only after a true
    // return.
    ++row_;
    return row_ < (restricted_ ? int(only_.size()) : source_.recordCount());
}

QVariant RecordStream::value(int fieldIndex) const
{
    if (stream_)
        return stream_->field(fieldIndex).value();
    return source_.valueAt(restricted_ ? only_.at(row_) : row_, fieldIndex);
}

bool RecordStream::serverText(int fieldIndex, ServerText &text) const
{
    // False when walking in place; the caller then takes value() instead.
    return stream_ && stream_->serverText(fieldIndex, text);
}

bool RecordStream::serverRow(std::vector<ServerText> &texts) const
{
    return stream_ && stream_->serverRow(texts);
}

} // namespace wexa
