/*
 * Loads rows into columns and sums them by the groups of a row axis and a column axis, with exact
 * decimals. Loading turns each value into a small code or into units at the column's scale; a load
 * is built aside and replaces the old columns when it ends. The result is made on the first
 * question after a change: fields are placed, rows filtered, keys built for each level, the finest
 * cells summed and the coarser ones rolled up from them. Changes to data, arrangement or filters
 * drop that result, while opening or closing a group only drops the lists of visible items. Fields
 * outlive loads, so arrangement and filters carry over to new data.
 */
#include "app/data/pivot.h"

#include "app/data/dataset.h"
#include "app/data/error.h"
#include "app/data/format.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <limits>
#include <numeric>

namespace wexa {

namespace {

// Marks a free slot in the index and a missing cell, so no cell may have this number.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Upper bound for the product of level sizes, which keeps keys well inside 64 bits.
constexpr std::uint64_t kKeyLimit = std::uint64_t(1) << 62;

// Only builds the error; the callers throw it.
Error overflow()
{
    return Error(QStringLiteral("El resultado excede los 38 digitos de un numero decimal"));
}

// Exact for n from 0 to 38, the largest power of ten that an Int128 holds.
Int128 pow10(int n)
{
    Int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Open addressing over pairs of 64-bit keys: the cells of one level of the result.
class KeyIndex {
public:
    // Empties the index and sizes it for `n` pairs at no more than half full. The capacity stays a
    // power of two because `mask_` stands in for a modulo: 100 pairs get 256 slots.
    void reserve(std::size_t n)
    {
        std::size_t cap = 16;
        while (cap < n * 2)
            cap <<= 1;
        a_.assign(cap, 0);
        b_.assign(cap, 0);
        v_.assign(cap, kNone);
        mask_ = cap - 1;
        size_ = 0;
    }

    // The slot value of (a, b); `next` is stored and `inserted` set when the pair is new.
    std::uint32_t findOrInsert(std::uint64_t a, std::uint64_t b, std::uint32_t next, bool &inserted)
    {
        // At least half of the slots stay free, which is what ends the probing loops here and in
        // `find`. With 16 slots the eighth pair still fits; a call that finds eight stored grows
        // the table first, even if its pair turns out to be known.
        if (v_.empty() || (size_ + 1) * 2 > v_.size())
            grow();
        std::size_t i = hash(a, b) & mask_;
        for (;;) {
            if (v_[i] == kNone) {
                a_[i] = a;
                b_[i] = b;
                v_[i] = next;
                ++size_;
                inserted = true;
                return next;
            }
            if (a_[i] == a && b_[i] == b) {
                inserted = false;
                return v_[i];
            }
            i = (i + 1) & mask_;
        }
    }

    // Probes in the same sequence as `findOrInsert`; a free slot proves the pair absent, which
    // holds because pairs are never removed.
    std::uint32_t find(std::uint64_t a, std::uint64_t b) const
    {
        if (v_.empty())
            return kNone;
        std::size_t i = hash(a, b) & mask_;
        for (;;) {
            if (v_[i] == kNone)
                return kNone;
            if (a_[i] == a && b_[i] == b)
                return v_[i];
            i = (i + 1) & mask_;
        }
    }

private:
    // The multiplications wrap on purpose, and the shifts fold high bits into the low ones, the
    // only ones that the mask keeps.
    static std::size_t hash(std::uint64_t a, std::uint64_t b)
    {
        std::uint64_t x = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull);
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        return static_cast<std::size_t>(x);
    }

    void grow()
    {
        // The old arrays are moved out first because `reserve` wipes the members and sets the size
        // to 0; reinserting counts the pairs again. Eight pairs lead to `reserve(24)` and 64
        // slots, so the insertions below cannot trigger another growth.
        std::vector<std::uint64_t> a = std::move(a_), b = std::move(b_);
        std::vector<std::uint32_t> v = std::move(v_);
        reserve(std::max<std::size_t>(16, size_ * 2 + 8));
        bool dummy = false;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] != kNone)
                findOrInsert(a[i], b[i], v[i], dummy);
    }

    std::vector<std::uint64_t> a_, b_;
    std::vector<std::uint32_t> v_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// Ignores case first and uses it only to break ties, so that texts differing in case alone stand
// together but still have a fixed order, as the sort needs.
int compareText(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c : a.compare(b, Qt::CaseSensitive);
}

} // namespace

// ---- columns ----

struct PivotCube::Column {
    // A column is Empty until its first value that is not empty, which sets the kind. A second
    // kind turns it into Text.
    enum class Kind { Empty, Text, Number, Date, DateTime, Bool };

    QString name;
    Kind kind = Kind::Empty;
    // Rows stored so far. While a row is being added it still counts only the earlier ones, and
    // `start` and `toText` rely on that.
    qint64 rows = 0;
    // Text, dates, booleans (and numbers once grouped): a code per row, 0 the empty member.
    std::vector<std::uint32_t> codes;
    // Member by code. Entry 0 is the empty member and is there from the start, whether or not a
    // row uses it.
    QList<QVariant> values{QVariant()};
    QHash<QString, std::uint32_t> textIndex;
    QHash<qint64, std::uint32_t> intIndex;
    // Numbers: units at the column's scale, and whether the row has one.
    std::vector<Int128> units;
    // Tells a missing number from a zero, since both have 0 units.
    std::vector<std::uint8_t> present;
    int scale = 0;
    // Set once numbers also have codes. The units stay, because sums are still taken from them.
    bool numberCodes = false;
    // Display order of the codes.
    std::vector<std::uint32_t> rank;
    // `rank` is the inverse of the sorted order: it goes from code to display position.
    bool ranked = false;

    std::uint32_t cardinality() const { return static_cast<std::uint32_t>(values.size()); }

    // Rows that came before the first value are filled in as empty: after two nulls, a number
    // column starts with two zero units marked absent.
    void start(Kind k)
    {
        kind = k;
        if (k == Kind::Number) {
            units.assign(static_cast<std::size_t>(rows), 0);
            present.assign(static_cast<std::size_t>(rows), 0);
        } else {
            codes.assign(static_cast<std::size_t>(rows), 0);
        }
    }

    // Codes are handed out in order of first appearance, so they say nothing about display order;
    // `ensureRanks` supplies that.
    std::uint32_t code(const QString &key, const QVariant &value)
    {
        auto it = textIndex.constFind(key);
        if (it != textIndex.constEnd())
            return *it;
        const auto c = static_cast<std::uint32_t>(values.size());
        values.append(value);
        textIndex.insert(key, c);
        return c;
    }

    // The same for dates, times and booleans, found by an integer instead of a text. The member
    // keeps the value of the first row that brought it.
    std::uint32_t code(qint64 key, const QVariant &value)
    {
        auto it = intIndex.constFind(key);
        if (it != intIndex.constEnd())
            return *it;
        const auto c = static_cast<std::uint32_t>(values.size());
        values.append(value);
        intIndex.insert(key, c);
        return c;
    }

    void addNumber(const Decimal &d)
    {
        // All units share one scale, so a value with more decimals rescales every earlier one.
        // After 5, stored as 5 at scale 0, the value 1.25 makes the factor 100: the 5 becomes 500
        // and the scale 2.
        if (d.scale() > scale) {
            const Int128 f = pow10(d.scale() - scale);
            // Testing against the limit before multiplying finds an overflow without causing one.
            const Int128 limit = std::numeric_limits<Int128>::max() / f;
            for (Int128 &u : units) {
                if (u > limit || u < -limit)
                    throw overflow();
                u *= f;
            }
            scale = d.scale();
        }
        Int128 u = d.units();
        if (d.scale() < scale)
            u *= pow10(scale - d.scale());
        units.push_back(u);
        present.push_back(1);
    }

    // Reads a row back whatever the column's state: numbers from their units until they have
    // codes, all else through the codes. A column still Empty has no codes to index, hence its own
    // test.
    QVariant valueAt(std::size_t row) const
    {
        if (kind == Kind::Number && !numberCodes)
            return present[row] ? QVariant::fromValue(Decimal::fromUnits(units[row], scale)) : QVariant();
        if (kind == Kind::Empty)
            return {};
        return values.at(codes[row]);
    }

    // A column whose values are not all of one kind groups them by their text.
    void toText(const PivotCube &cube)
    {
        // The values are read out first because `valueAt` depends on the kind, the units and the
        // codes that are about to be replaced.
        std::vector<QVariant> old(static_cast<std::size_t>(rows));
        for (std::size_t r = 0; r < old.size(); ++r)
            old[r] = valueAt(r);
        kind = Kind::Text;
        values = {QVariant()};
        textIndex.clear();
        intIndex.clear();
        units.clear();
        present.clear();
        numberCodes = false;
        codes.assign(old.size(), 0);
        for (std::size_t r = 0; r < old.size(); ++r)
            if (!old[r].isNull()) {
                const QString t = cube.memberText(old[r]);
                codes[r] = code(t, t);
            }
    }

    // Numbers get codes when they are grouped: their distinct values in ascending order.
    void encodeNumbers()
    {
        if (kind != Kind::Number || numberCodes)
            return;
        // The units 300, 100 and 300 give the distinct values 100 and 300 and the codes 2, 1 and
        // 2; a row without a number keeps 0. Comparing units is enough, as they share one scale.
        std::vector<Int128> distinct;
        distinct.reserve(units.size());
        for (std::size_t r = 0; r < units.size(); ++r)
            if (present[r])
                distinct.push_back(units[r]);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        values = {QVariant()};
        values.reserve(static_cast<qsizetype>(distinct.size() + 1));
        for (const Int128 &u : distinct)
            values.append(QVariant::fromValue(Decimal::fromUnits(u, scale)));
        codes.assign(units.size(), 0);
        for (std::size_t r = 0; r < units.size(); ++r)
            if (present[r])
                codes[r] = 1 + static_cast<std::uint32_t>(std::lower_bound(distinct.begin(), distinct.end(), units[r])
                                                          - distinct.begin());
        numberCodes = true;
        ranked = false;
    }

    // Must run before `rank` is read. It gives numbers their codes on the way, so afterwards any
    // column that has been started can be grouped by `codes`.
    void ensureRanks()
    {
        encodeNumbers();
        if (ranked)
            return;
        const std::uint32_t n = cardinality();
        std::vector<std::uint32_t> order(n);
        // The sorts begin at the second place, which keeps the empty member first. Numbers need no
        // sort, as their codes already ascend.
        std::iota(order.begin(), order.end(), 0u);
        if (kind == Kind::Text) {
            std::sort(order.begin() + 1, order.end(), [this](std::uint32_t x, std::uint32_t y) {
                return compareText(values[x].toString(), values[y].toString()) < 0;
            });
        } else if (kind != Kind::Number) {
            std::vector<qint64> keys(n, 0);
            for (auto it = intIndex.constBegin(); it != intIndex.constEnd(); ++it)
                keys[*it] = it.key();
            std::sort(order.begin() + 1, order.end(), [&keys](std::uint32_t x, std::uint32_t y) { return keys[x] < keys[y]; });
        }
        // If code 1 is "b" and code 2 is "a", the order is 0, 2, 1, so "a" gets rank 1 and "b"
        // rank 2.
        rank.assign(n, 0);
        for (std::uint32_t i = 0; i < n; ++i)
            rank[order[i]] = i;
        ranked = true;
    }
};

// ---- fields ----

struct PivotCube::Field {
    QString name;
    QString caption;
    PivotArea area = PivotArea::Filter;
    // Place among the fields of the same area, counted from 0.
    int position = 0;
    bool visible = true;
    // Set by `declareField`; a caption given there is not replaced by those of a later load.
    bool declared = false;
    // The values as the caller gave them, to hand back; `excluded` holds their canonical keys,
    // which the filter compares.
    QVariantList excludedValues;
    QSet<QString> excluded;
    bool expandedByDefault = true;
    QSet<QString> toggled; // groups whose state differs from the field's
};

// ---- the result ----

struct PivotCube::Cells {
    // Where each pair of keys has its cell: a plain array when the keys span few pairs.
    bool dense = false;
    // Column keys per row key in `cellAt`; the cell of (a, b) is at a * width + b.
    std::uint64_t width = 0;
    std::vector<std::uint32_t> cellAt;
    KeyIndex index;
    std::vector<Int128> sums;        // cell * data fields + data field
    std::vector<std::uint32_t> counts;
    // What is stored is a position in `selected`, not a row number. It can stand for the whole
    // cell because all of its rows share the same keys on both axes.
    std::vector<std::uint32_t> rep;  // a row of the cell

    void prepare(std::uint64_t rowSpan, std::uint64_t colSpan, std::size_t expected)
    {
        // The array is used up to 8,388,608 pairs. Dividing avoids overflow in the product: 3000
        // by 2000 keys passes, since 3000 is below 4194. A column span of 0 goes to the index
        // instead of dividing by it.
        dense = colSpan > 0 && rowSpan <= (std::uint64_t(8) << 20) / colSpan;
        if (dense) {
            width = colSpan;
            cellAt.assign(static_cast<std::size_t>(rowSpan * colSpan), kNone);
        } else {
            index.reserve(expected);
        }
    }

    // Both ways of storing keep one contract, so callers number cells from 0 in order of
    // appearance and need not know which is in use.
    std::uint32_t findOrInsert(std::uint64_t a, std::uint64_t b, std::uint32_t next, bool &inserted)
    {
        if (!dense)
            return index.findOrInsert(a, b, next, inserted);
        std::uint32_t &s = cellAt[static_cast<std::size_t>(a * width + b)];
        inserted = s == kNone;
        if (inserted)
            s = next;
        return s;
    }

    std::uint32_t find(std::uint64_t a, std::uint64_t b) const
    {
        return dense ? cellAt[static_cast<std::size_t>(a * width + b)] : index.find(a, b);
    }
};

// One side of the result. Level 0 is the grand total, with the single key 0, and level n groups by
// the first n fields. `columns` and `fields` run in parallel.
struct PivotCube::Axis {
    struct Entry {
        std::uint64_t key = 0;
        // From level 1 on, a position in `selected` where the group occurs, used to look up its
        // member and its parent's key.
        std::uint32_t rep = 0;
        // An index into the level above; -1 at the root.
        int parent = -1;
        // The children are the half-open range from `firstChild` to `endChild` in the next level,
        // contiguous because entries are sorted by key.
        int firstChild = 0, endChild = 0;
    };
    std::vector<Column *> columns;
    std::vector<Field *> fields;
    std::vector<std::vector<std::uint64_t>> keys; // per level 1..k, per selected row
    std::vector<std::uint64_t> span;              // per level: keys lie below it
    std::vector<std::vector<Entry>> entries;      // per level 0..k
    QList<PivotItem> items;
    // Cleared alone when a group opens or closes, so the cells need not be summed again.
    bool itemsValid = false;

    int depth() const { return static_cast<int>(columns.size()); }
    std::uint64_t keyOf(int level, std::uint32_t row) const { return level == 0 ? 0 : keys[level - 1][row]; }
    // The keys of a level lie below this.
    std::uint64_t spanOf(int level) const { return level == 0 ? std::uint64_t(1) : span[static_cast<std::size_t>(level - 1)]; }
    void buildKeys(const std::vector<std::uint32_t> &selected);
};

// Holds plain pointers to the cube's columns and fields, so it must not outlive a change to
// either.
struct PivotCube::Result {
    Axis rows, cols;
    std::vector<Column *> data;
    QStringList dataNames;
    std::vector<std::uint32_t> selected; // the rows every filter lets through
    std::vector<Cells> cells;            // (row level, column level)

    // Row levels run first, so both axes must have their columns before this is used: with one
    // column level, (2, 1) is at 2 * 2 + 1 = 5.
    Cells &at(int rowLevel, int colLevel) { return cells[static_cast<std::size_t>(rowLevel * (cols.depth() + 1) + colLevel)]; }
    void sumFinest();
    void rollUp();
    void listMembers(Axis &axis);
};

PivotCube::PivotCube(QObject *parent) : QObject(parent) {}

// Defined here, where the nested types are complete, because their owning pointers need that to
// delete them.
PivotCube::~PivotCube() = default;

// ---- fields and arrangement ----

PivotCube::Field *PivotCube::find(const QString &field) const
{
    for (const auto &f : fields_)
        if (f->name.compare(field, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

// The reference stays good when fields are added: each field has its own allocation and only the
// pointers to them move.
PivotCube::Field &PivotCube::fieldOf(const QString &field)
{
    Field *f = find(field);
    if (!f)
        throw Error(QStringLiteral("Campo del cubo no encontrado: ") + field);
    return *f;
}

// Looks only among finished columns; those of a load under way are not found until `endLoad`.
int PivotCube::columnOf(const QString &field) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->name.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Adds the field or updates a known one. An empty caption leaves the present one alone.
void PivotCube::declareField(const PivotFieldLayout &campo)
{
    Field *f = find(campo.name);
    if (!f) {
        fields_.push_back(std::make_unique<Field>());
        f = fields_.back().get();
        f->name = campo.name;
    }
    f->declared = true;
    f->visible = campo.visible;
    if (!campo.caption.isEmpty())
        f->caption = campo.caption;
    // Comes last because `moveField` throws for an unknown field and goes by the visibility just
    // set. It also drops the result and announces the change.
    moveField(campo.name, campo.area, campo.position);
}

QStringList PivotCube::fieldNames() const
{
    QStringList out;
    for (const auto &f : fields_)
        out << f->name;
    return out;
}

bool PivotCube::hasField(const QString &field) const
{
    return find(field) != nullptr;
}

QString PivotCube::caption(const QString &field) const
{
    const Field *f = find(field);
    return !f ? QString() : f->caption.isEmpty() ? f->name : f->caption;
}

PivotArea PivotCube::area(const QString &field) const
{
    const Field *f = find(field);
    return f ? f->area : PivotArea::Filter;
}

bool PivotCube::isVisible(const QString &field) const
{
    const Field *f = find(field);
    return f && f->visible;
}

// Hidden fields are left out, so they neither group nor sum, though `selectRows` still applies
// their exclusions.
QStringList PivotCube::fieldsIn(PivotArea area) const
{
    std::vector<const Field *> in;
    for (const auto &f : fields_)
        if (f->visible && f->area == area)
            in.push_back(f.get());
    // The stable sort lets fields with equal positions keep the order in which they were added.
    std::stable_sort(in.begin(), in.end(), [](const Field *a, const Field *b) { return a->position < b->position; });
    QStringList out;
    for (const Field *f : in)
        out << f->name;
    return out;
}

// Closes gaps in the positions of an area without changing its order.
void PivotCube::renumber(PivotArea area)
{
    const QStringList names = fieldsIn(area);
    for (int i = 0; i < names.size(); ++i)
        find(names[i])->position = i;
}

void PivotCube::moveField(const QString &field, PivotArea area, int position)
{
    Field &f = fieldOf(field);
    const PivotArea from = f.area;
    QStringList target = fieldsIn(area);
    // The field is taken out before the position is judged, so `position` counts among the others.
    // With A, B and C, moving C to 0 gives C, A, B. A negative or too large position puts it at
    // the end.
    target.removeAll(f.name);
    if (position < 0 || position > target.size())
        position = static_cast<int>(target.size());
    target.insert(position, f.name);
    f.area = area;
    for (int i = 0; i < target.size(); ++i)
        find(target[i])->position = i;
    if (from != area)
        renumber(from);
    invalidate();
}

// ---- data ----

void PivotCube::beginLoad(const QStringList &names, const QStringList &captions)
{
    // The new columns are built aside, so the cube goes on answering from the old ones until
    // `endLoad`.
    loading_.clear();
    for (const QString &n : names) {
        auto c = std::make_unique<Column>();
        c->name = n;
        loading_.push_back(std::move(c));
    }
    loadingCaptions_ = captions;
    loadingRows_ = 0;
}

// Adds one value to each column. A row shorter than the columns is filled up with empties, and
// extra values are ignored.
void PivotCube::addRow(std::span<const QVariant> values)
{
    using Kind = Column::Kind;
    for (std::size_t i = 0; i < loading_.size(); ++i) {
        Column &c = *loading_[i];
        const QVariant v = i < values.size() ? values[i] : QVariant();
        // What kind the value is, and the value in that kind.
        Kind kind = Kind::Empty;
        std::optional<Decimal> number;
        QString text;
        qint64 key = 0;
        if (!v.isNull() && v.isValid()) {
            const int type = v.metaType().id();
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                kind = Kind::Number;
                number = v.value<Decimal>();
            } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short
                       || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::UShort) {
                kind = Kind::Number;
                number = Decimal(v.toLongLong());
            } else if (type == QMetaType::Double || type == QMetaType::Float) {
                // A double with no decimal form counts as empty.
                number = Decimal::fromDouble(v.toDouble());
                kind = number ? Kind::Number : Kind::Empty;
            } else if (type == QMetaType::QDate) {
                kind = Kind::Date;
                // Dates are told apart by day number, date-times by milliseconds since the epoch,
                // booleans by 0 and 1; `ensureRanks` sorts by the same numbers.
                key = v.toDate().toJulianDay();
            } else if (type == QMetaType::QDateTime) {
                kind = Kind::DateTime;
                key = v.toDateTime().toMSecsSinceEpoch();
            } else if (type == QMetaType::Bool) {
                kind = Kind::Bool;
                key = v.toBool() ? 1 : 0;
            } else {
                kind = Kind::Text;
                text = type == QMetaType::QString ? v.toString() : memberText(v);
                // Fixed-width texts come padded; the database compares them without the blanks.
                qsizetype n = text.size();
                while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
                    --n;
                text.truncate(n);
                if (text.isEmpty())
                    kind = Kind::Empty;
            }
        }
        if (kind != Kind::Empty && c.kind == Kind::Empty)
            c.start(kind);
        // Kinds have met in one column. It turns to text for good: the earlier values are
        // converted once, and each later value that is not text is converted here. Empty values
        // fit any kind and convert nothing.
        if (kind != Kind::Empty && kind != c.kind) {
            if (c.kind != Kind::Text)
                c.toText(*this);
            if (kind != Kind::Text)
                text = memberText(number ? QVariant::fromValue(*number) : v);
            kind = Kind::Text;
        }
        // Each started column gets exactly one entry per row, empties included, so a row number
        // indexes all of them alike. A column still Empty stores nothing, as `start` fills in what
        // was passed over.
        switch (c.kind) {
        case Kind::Empty:
            break;
        case Kind::Number:
            if (kind == Kind::Empty) {
                c.units.push_back(0);
                c.present.push_back(0);
            } else {
                c.addNumber(*number);
            }
            break;
        case Kind::Text:
            c.codes.push_back(kind == Kind::Empty ? 0 : c.code(text, text));
            break;
        default:
            c.codes.push_back(kind == Kind::Empty ? 0 : c.code(key, v));
            break;
        }
        // Counted only now, because `start` and `toText` above size their arrays by the rows
        // before this one.
        ++c.rows;
    }
    ++loadingRows_;
}

void PivotCube::endLoad()
{
    // The old columns are destroyed here while a result may still point to them; nothing below
    // reads it before `invalidate` drops it.
    columns_ = std::move(loading_);
    loading_.clear();
    rows_ = loadingRows_;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const QString &n = columns_[i]->name;
        Field *f = find(n);
        if (!f) {
            fields_.push_back(std::make_unique<Field>());
            f = fields_.back().get();
            f->name = n;
            f->area = PivotArea::Filter;
            // The new field is already in the list being counted, so this lands one place beyond
            // the end; the renumbering after the loop closes the gap.
            f->position = static_cast<int>(fieldsIn(PivotArea::Filter).size());
        }
        // The load's caption wins unless the field was declared with one of its own.
        if (!f->declared || f->caption.isEmpty())
            f->caption = i < static_cast<std::size_t>(loadingCaptions_.size()) ? loadingCaptions_[static_cast<qsizetype>(i)] : QString();
    }
    renumber(PivotArea::Filter);
    invalidate();
}

void PivotCube::load(Dataset &dataset)
{
    QStringList names, captions;
    QList<int> indexes;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const wexa::Field &f = dataset.field(i);
        // Hidden dataset fields are skipped unless the cube already has a field of that name, so a
        // declared field gets its data either way.
        if (!f.isVisible() && !find(f.name()))
            continue;
        names << f.name();
        captions << f.displayLabel();
        indexes << i;
    }
    beginLoad(names, captions);
    QVariantList row(names.size());
    if (dataset.isActive()) {
        // A forward-only dataset is consumed from its current row to its end. Any other is fetched
        // whole and read by row number.
        if (dataset.isForwardOnly()) {
            for (; !dataset.eof(); dataset.next()) {
                for (int k = 0; k < indexes.size(); ++k)
                    row[k] = dataset.field(indexes[k]).value();
                addRow(row);
            }
        } else {
            dataset.fetchAll();
            const int n = dataset.recordCount();
            for (int r = 0; r < n; ++r) {
                for (int k = 0; k < indexes.size(); ++k)
                    row[k] = dataset.valueAt(r, indexes[k]);
                addRow(row);
            }
        }
    }
    endLoad();
}

void PivotCube::clear()
{
    // Loads no columns and no rows. The fields stay, with their arrangement and filters, ready for
    // the next load.
    beginLoad({});
    endLoad();
}

qint64 PivotCube::rowCount() const
{
    return rows_;
}

// ---- members and groups ----

QString PivotCube::memberText(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return defaultDateText(value.toDate());
    case QMetaType::QDateTime:
        return defaultDateTimeText(value.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        if (const auto d = Decimal::fromDouble(value.toDouble()))
            return d->toString();
        return {};
    default:
        return value.toString();
    }
}

// The key that filters and group states compare. The prefix keeps kinds apart, so the number 1
// gives n1 and the text 1 gives s1, while integers, doubles and decimals share one prefix. Nulls
// and empty texts both give an empty key, that of the empty member.
QString PivotCube::canonical(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    const int type = value.metaType().id();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return QStringLiteral("n") + value.value<Decimal>().trimmed().toString();
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QStringLiteral("n") + QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        if (const auto d = Decimal::fromDouble(value.toDouble()))
            return QStringLiteral("n") + d->trimmed().toString();
        return {};
    case QMetaType::QDate:
        return QStringLiteral("d") + value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return QStringLiteral("t") + QString::number(value.toDateTime().toMSecsSinceEpoch());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("b1") : QStringLiteral("b0");
    default: {
        const QString t = value.toString();
        return t.isEmpty() ? QString() : QStringLiteral("s") + t;
    }
    }
}

// Lists what occurs in the data in display order, before any filter, so that excluded members can
// still be offered. A field without a column has none.
QVariantList PivotCube::members(const QString &field)
{
    const int ci = columnOf(field);
    if (ci < 0)
        return {};
    Column &c = *columns_[static_cast<std::size_t>(ci)];
    if (c.kind == Column::Kind::Empty)
        return rows_ > 0 ? QVariantList{QVariant()} : QVariantList{};
    c.ensureRanks();
    // The empty member always has a code, so it is listed only if some row uses it.
    std::vector<std::uint8_t> used(c.cardinality(), 0);
    for (std::uint32_t code : c.codes)
        used[code] = 1;
    std::vector<std::uint32_t> byRank(c.cardinality());
    for (std::uint32_t code = 0; code < c.cardinality(); ++code)
        byRank[c.rank[code]] = code;
    QVariantList out;
    for (std::uint32_t code : byRank)
        if (used[code])
            out << c.values.at(code);
    return out;
}

// Replaces the whole exclusion. A null in `values` becomes the empty key and shuts out rows
// without a value.
void PivotCube::setExcluded(const QString &field, const QVariantList &values)
{
    Field &f = fieldOf(field);
    f.excludedValues = values;
    f.excluded.clear();
    for (const QVariant &v : values)
        f.excluded.insert(canonical(v));
    invalidate();
}

QVariantList PivotCube::excluded(const QString &field) const
{
    const Field *f = find(field);
    return f ? f->excludedValues : QVariantList();
}

// Tells whether an exclusion is set, even one that matches nothing in the data.
bool PivotCube::isFiltered(const QString &field) const
{
    const Field *f = find(field);
    return f && !f->excluded.isEmpty();
}

// Ends every member with a separator, so a path that starts with the empty member differs from the
// one without it. The whole path is needed because the same member can occur under several
// parents.
QString PivotCube::groupKey(const Field &, const QVariantList &path) const
{
    QString k;
    for (const QVariant &v : path) {
        k += canonical(v);
        k += QChar(0x1f);
    }
    return k;
}

bool PivotCube::isExpanded(const QString &field, const QVariantList &path) const
{
    const Field *f = find(field);
    if (!f)
        return false;
    // Being listed inverts the field's default: with a default of true, a listed group gives true
    // != true, thus closed.
    return f->toggled.contains(groupKey(*f, path)) != f->expandedByDefault;
}

void PivotCube::setExpanded(const QString &field, const QVariantList &path, bool expanded)
{
    Field &f = fieldOf(field);
    const QString k = groupKey(f, path);
    // Only departures from the default are stored, so returning to it removes the entry.
    if (expanded == f.expandedByDefault)
        f.toggled.remove(k);
    else
        f.toggled.insert(k);
    // Cells do not depend on what is open, so only the lists of items are made anew.
    if (result_) {
        result_->rows.itemsValid = false;
        result_->cols.itemsValid = false;
    }
    emit changed();
}

void PivotCube::setFieldExpanded(const QString &field, bool expanded)
{
    Field &f = fieldOf(field);
    f.expandedByDefault = expanded;
    // Old departures were relative to the former default and would now mean the opposite.
    f.toggled.clear();
    if (result_) {
        result_->rows.itemsValid = false;
        result_->cols.itemsValid = false;
    }
    emit changed();
}

void PivotCube::expandAll()
{
    for (const auto &f : fields_) {
        f->expandedByDefault = true;
        f->toggled.clear();
    }
    if (result_) {
        result_->rows.itemsValid = false;
        result_->cols.itemsValid = false;
    }
    emit changed();
}

void PivotCube::invalidate()
{
    // Nothing is computed here; the next call that needs the result builds it, so several changes
    // in a row cost one computation.
    result_.reset();
    emit changed();
}

// ---- computing the result ----

namespace {

// Keys of one more level: each row's key so far, then its member's rank. Keys stay in the
// members' order, so sorting keys sorts groups; when they would grow too large they are
// renumbered densely, which keeps that order.
void appendLevel(std::vector<std::uint64_t> &out, const std::vector<std::uint64_t> *prev, std::uint64_t prevSpan,
                 const std::vector<std::uint32_t> &codes, const std::vector<std::uint32_t> &rank, std::uint32_t card,
                 const std::vector<std::uint32_t> &selected, std::uint64_t &span)
{
    const std::size_t n = selected.size();
    out.resize(n);
    // Each level adds a digit in base `card`: previous key 2, 5 members and rank 3 give 13, and a
    // previous span of 4 becomes 20. The division tests the limit without overflowing.
    if (prevSpan <= kKeyLimit / std::max<std::uint64_t>(card, 1)) {
        for (std::size_t p = 0; p < n; ++p)
            out[p] = (prev ? (*prev)[p] * card : 0) + rank[codes[selected[p]]];
        span = prevSpan * card;
        return;
    }
    // `prev` cannot be null here, since the first level has a previous span of 1 and always passes
    // the test above. Only pairs that occur are numbered: (7,2), (3,9) and (7,2) become 1, 0 and
    // 1, with a span of 2.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs(n);
    for (std::size_t p = 0; p < n; ++p)
        pairs[p] = {(*prev)[p], rank[codes[selected[p]]]};
    std::vector<std::pair<std::uint64_t, std::uint32_t>> distinct = pairs;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::size_t p = 0; p < n; ++p)
        out[p] = static_cast<std::uint64_t>(std::lower_bound(distinct.begin(), distinct.end(), pairs[p]) - distinct.begin());
    span = distinct.size();
}

// Adds one cell's sums and counts to another's. The target must already have its `d` places in
// both arrays.
void accumulate(std::vector<Int128> &sums, std::vector<std::uint32_t> &counts, std::size_t to,
                const std::vector<Int128> &fromSums, const std::vector<std::uint32_t> &fromCounts, std::size_t from,
                std::size_t d)
{
    for (std::size_t k = 0; k < d; ++k) {
        Int128 &s = sums[to * d + k];
        if (__builtin_add_overflow(s, fromSums[from * d + k], &s))
            throw overflow();
        counts[to * d + k] += fromCounts[from * d + k];
    }
}

} // namespace

// An axis field that the data lacks groups nothing; one whose values are all empty has
// the empty member alone.
void PivotCube::placeFields(Result &r)
{
    auto columnFor = [this](const QString &name) -> Column * {
        const int i = columnOf(name);
        return i < 0 ? nullptr : columns_[static_cast<std::size_t>(i)].get();
    };
    for (auto [area, axis] : {std::pair{PivotArea::Row, &r.rows}, std::pair{PivotArea::Column, &r.cols}})
        for (const QString &n : fieldsIn(area))
            if (Column *c = columnFor(n)) {
                // An empty column has no codes, and grouping reads them; starting it as text gives
                // each row code 0.
                if (c->kind == Column::Kind::Empty)
                    c->start(Column::Kind::Text);
                axis->columns.push_back(c);
                axis->fields.push_back(find(n));
            }
    for (const QString &n : fieldsIn(PivotArea::Data))
        if (Column *c = columnFor(n)) {
            r.data.push_back(c);
            r.dataNames << n;
        }
}

// The rows every filter lets through.
void PivotCube::selectRows(Result &r)
{
    std::vector<std::pair<Column *, std::vector<std::uint8_t>>> filters;
    // Every field with exclusions counts here, whatever its area or visibility.
    for (const auto &f : fields_) {
        if (f->excluded.isEmpty())
            continue;
        const int i = columnOf(f->name);
        if (i < 0)
            continue;
        Column *c = columns_[static_cast<std::size_t>(i)].get();
        if (c->kind == Column::Kind::Empty) {
            // All rows have the empty member, so excluding it shuts out everything; the single
            // entry is read at index 0 below.
            if (f->excluded.contains(QString()))
                filters.push_back({c, {1}});
            continue;
        }
        // Numbers have no codes until they are grouped, and the filter looks rows up by code.
        // Matching each member once is also cheaper than matching every row.
        c->encodeNumbers();
        std::vector<std::uint8_t> out(c->cardinality(), 0);
        bool any = false;
        for (std::uint32_t code = 0; code < c->cardinality(); ++code)
            if (f->excluded.contains(canonical(c->values.at(code))))
                out[code] = 1, any = true;
        // Exclusions that match no member add no test to the loop over the rows.
        if (any)
            filters.push_back({c, std::move(out)});
    }
    r.selected.reserve(static_cast<std::size_t>(rows_));
    for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(rows_); ++row) {
        bool keep = true;
        for (const auto &[c, out] : filters)
            if (out[c->kind == Column::Kind::Empty ? 0 : c->codes[row]]) {
                keep = false;
                break;
            }
        if (keep)
            r.selected.push_back(row);
    }
}

// Keys of every level of the axis.
void PivotCube::Axis::buildKeys(const std::vector<std::uint32_t> &selected)
{
    // The span so far starts at 1, that of the grand total. Each level builds on the keys of the
    // one before, so the fields must be taken in order, from the outermost in.
    std::uint64_t s = 1;
    keys.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Column *c = columns[i];
        c->ensureRanks();
        std::uint64_t next = 0;
        appendLevel(keys[i], i ? &keys[i - 1] : nullptr, s, c->codes, c->rank, c->cardinality(), selected, next);
        s = next;
        span.push_back(s);
    }
}

// The finest cells: one per distinct pair of deepest row and column keys.
void PivotCube::Result::sumFinest()
{
    const std::size_t n = selected.size(), d = data.size();
    const int kr = rows.depth(), kc = cols.depth();
    Cells &finest = at(kr, kc);
    // The expected size is only a starting point, capped so that many rows in few groups do not
    // claim a large table; the index grows when needed.
    finest.prepare(rows.spanOf(kr), cols.spanOf(kc), std::min<std::size_t>(n, 1 << 16));
    std::vector<std::uint32_t> cellOf(n);
    const std::vector<std::uint64_t> *rk = kr ? &rows.keys.back() : nullptr;
    const std::vector<std::uint64_t> *ck = kc ? &cols.keys.back() : nullptr;
    for (std::size_t p = 0; p < n; ++p) {
        // Cells are numbered as they first appear, so the number also indexes `rep` and, times
        // `d`, the sums.
        const auto next = static_cast<std::uint32_t>(finest.rep.size());
        bool inserted = false;
        const std::uint32_t cell = finest.findOrInsert(rk ? (*rk)[p] : 0, ck ? (*ck)[p] : 0, next, inserted);
        if (inserted)
            finest.rep.push_back(static_cast<std::uint32_t>(p));
        cellOf[p] = cell;
    }
    const std::size_t m = finest.rep.size();
    // Sized only now that the number of cells is known, which spares growing the arrays during the
    // pass above.
    finest.sums.assign(m * d, 0);
    finest.counts.assign(m * d, 0);
    for (std::size_t k = 0; k < d; ++k) {
        const Column *c = data[k];
        // A data field that is not numeric leaves its counts at 0, and `value` then answers
        // nothing for it.
        if (c->kind != Column::Kind::Number)
            continue;
        const Int128 *units = c->units.data();
        const std::uint8_t *present = c->present.data();
        Int128 *sums = finest.sums.data();
        std::uint32_t *counts = finest.counts.data();
        for (std::size_t p = 0; p < n; ++p) {
            const std::uint32_t row = selected[p];
            const std::size_t at = cellOf[p] * d + k;
            // Rows without a number hold 0 units, so they can be added without a test; `present`
            // keeps them out of the count.
            if (__builtin_add_overflow(sums[at], units[row], &sums[at]))
                throw overflow();
            counts[at] += present[row];
        }
    }
}

// Every coarser level, each rolled up from the next finer one: along the rows from the
// finer row level, and the deepest row level from the finer column level.
void PivotCube::Result::rollUp()
{
    const std::size_t d = data.size();
    const int kr = rows.depth(), kc = cols.depth();
    // The order guarantees that each source is finished. With two row levels and one column level:
    // (1,1) comes from (2,1), (0,1) from (1,1), (2,0) from (2,1), (1,0) from (2,0) and (0,0) from
    // (1,0).
    for (int j = kc; j >= 0; --j)
        for (int i = kr; i >= 0; --i) {
            if (i == kr && j == kc)
                continue;
            const Cells &from = i == kr ? at(kr, j + 1) : at(i + 1, j);
            Cells &to = at(i, j);
            to.prepare(rows.spanOf(i), cols.spanOf(j), from.rep.size());
            to.rep.reserve(from.rep.size());
            for (std::uint32_t cell = 0; cell < from.rep.size(); ++cell) {
                // One row is enough to find the coarser cell, since rows that share a finer key
                // share all the coarser ones too. The data rows are not read again.
                const std::uint32_t p = from.rep[cell];
                bool inserted = false;
                const auto next = static_cast<std::uint32_t>(to.rep.size());
                const std::uint32_t t = to.findOrInsert(rows.keyOf(i, p), cols.keyOf(j, p), next, inserted);
                if (inserted) {
                    to.rep.push_back(p);
                    to.sums.resize(to.sums.size() + d, 0);
                    to.counts.resize(to.counts.size() + d, 0);
                }
                accumulate(to.sums, to.counts, t, from.sums, from.counts, cell, d);
            }
        }
}

// The members of every level of an axis, in order, with their parents and children.
void PivotCube::Result::listMembers(Axis &axis)
{
    const bool isRows = &axis == &rows;
    const int k = axis.depth();
    axis.entries.resize(static_cast<std::size_t>(k + 1));
    axis.entries[0].push_back({0, selected.empty() ? 0 : selected[0], -1, 0, 0});
    for (int level = 1; level <= k; ++level) {
        // At level 0 of the other axis there is one cell per group of this one, which makes these
        // cells the list of its members.
        const Cells &c = isRows ? at(level, 0) : at(0, level);
        auto &entries = axis.entries[static_cast<std::size_t>(level)];
        entries.reserve(c.rep.size());
        for (std::uint32_t p : c.rep)
            entries.push_back({axis.keyOf(level, p), p, -1, 0, 0});
        std::sort(entries.begin(), entries.end(), [](const Axis::Entry &x, const Axis::Entry &y) { return x.key < y.key; });
        auto &parents = axis.entries[static_cast<std::size_t>(level - 1)];
        // Parents and entries are both in key order, so one pass pairs them and `pi` never goes
        // back.
        std::size_t pi = 0;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            // The parent's key is read through the representative row. It cannot be worked out
            // from the entry's own key, which may have been renumbered.
            const std::uint64_t parentKey = axis.keyOf(level - 1, entries[e].rep);
            while (pi < parents.size() && parents[pi].key < parentKey)
                ++pi;
            entries[e].parent = static_cast<int>(pi);
            // Both fields at 0 mean no child yet; once the first is recorded, `endChild` is at
            // least 1. Children 0 and 1 of one parent and 2 of the next give the ranges 0 to 2 and
            // 2 to 3.
            if (parents[pi].endChild == 0 && parents[pi].firstChild == 0)
                parents[pi].firstChild = static_cast<int>(e);
            parents[pi].endChild = static_cast<int>(e) + 1;
        }
    }
}

// Gives the current result, building it if there is none. The reference lasts until the next
// `invalidate`.
PivotCube::Result &PivotCube::result()
{
    if (result_)
        return *result_;
    auto r = std::make_unique<Result>();
    placeFields(*r);
    selectRows(*r);
    r->rows.buildKeys(r->selected);
    r->cols.buildKeys(r->selected);
    // One set of cells per pair of levels, totals included: two row fields and one column field
    // make 3 * 2 = 6.
    r->cells.resize(static_cast<std::size_t>((r->rows.depth() + 1) * (r->cols.depth() + 1)));
    r->sumFinest();
    r->rollUp();
    r->listMembers(r->rows);
    r->listMembers(r->cols);
    r->dataNames.squeeze();
    // Stored only when complete: if a sum overflows on the way, the error leaves no half-built
    // result behind.
    result_ = std::move(r);
    return *result_;
}

// Does the work at once, so that an overflow is thrown here and not at the first reading.
void PivotCube::refresh()
{
    PivotAxis axes[] = {PivotAxis::Rows, PivotAxis::Columns};
    for (PivotAxis a : axes)
        items(a);
}

int PivotCube::depth(PivotAxis axis)
{
    Result &r = result();
    return (axis == PivotAxis::Rows ? r.rows : r.cols).depth();
}

QStringList PivotCube::dataFields()
{
    return result().dataNames;
}

namespace {

template <class AxisT, class Expanded>
void emitItems(const AxisT &axis, int level, int entry, bool all, const Expanded &expanded, QList<PivotItem> &out)
{
    const auto &e = axis.entries[static_cast<std::size_t>(level)][static_cast<std::size_t>(entry)];
    // A group at the deepest level or closed is a single line, not a total. The root is never
    // closed, so the grand total always appears.
    if (level > 0 && (level == axis.depth() || (!all && !expanded(level, entry)))) {
        out.append({level, entry, false});
        return;
    }
    if (level < axis.depth())
        for (int c = e.firstChild; c < e.endChild; ++c)
            emitItems(axis, level + 1, c, all, expanded, out);
    // The total follows its children: with A open over a1 and a2, and B closed, the list is a1,
    // a2, A's total, B, grand total. An axis without fields has the grand total alone.
    out.append({level, entry, true});
}

} // namespace

// The list is cached until a group opens or closes; the reference must not be kept across a change
// to the cube.
const QList<PivotItem> &PivotCube::items(PivotAxis which)
{
    Result &r = result();
    Axis &axis = which == PivotAxis::Rows ? r.rows : r.cols;
    if (!axis.itemsValid) {
        axis.items.clear();
        auto expanded = [&](int level, int entry) { return itemExpanded(which, {level, entry, false}); };
        emitItems(axis, 0, 0, false, expanded, axis.items);
        axis.itemsValid = true;
    }
    return axis.items;
}

// The same list with every group open, made anew on each call; the state of the groups is neither
// used nor altered.
QList<PivotItem> PivotCube::expandedItems(PivotAxis which)
{
    Result &r = result();
    Axis &axis = which == PivotAxis::Rows ? r.rows : r.cols;
    QList<PivotItem> out;
    emitItems(axis, 0, 0, true, [](int, int) { return true; }, out);
    return out;
}

// Climbs from the item to the group at `level` and reads its member. A level outside 1 to the
// item's own gives a null. The item must come from the current result, as its entry is used as an
// index unchecked.
QVariant PivotCube::memberValue(PivotAxis which, const PivotItem &item, int level)
{
    Result &r = result();
    Axis &axis = which == PivotAxis::Rows ? r.rows : r.cols;
    if (level < 1 || level > item.level)
        return {};
    int entry = item.entry;
    for (int l = item.level; l > level; --l)
        entry = axis.entries[static_cast<std::size_t>(l)][static_cast<std::size_t>(entry)].parent;
    const auto &e = axis.entries[static_cast<std::size_t>(level)][static_cast<std::size_t>(entry)];
    const Column *c = axis.columns[static_cast<std::size_t>(level - 1)];
    // From the group to its representative position, from there to the row, and from the row to
    // the code of its member.
    return c->values.at(c->codes[r.selected[e.rep]]);
}

PivotItem PivotCube::ancestor(PivotAxis which, const PivotItem &item, int level)
{
    Result &r = result();
    Axis &axis = which == PivotAxis::Rows ? r.rows : r.cols;
    // Levels beyond the item give the item itself and those below 0 the grand total; the answer is
    // never marked as a total.
    level = std::clamp(level, 0, item.level);
    int entry = item.entry;
    for (int l = item.level; l > level; --l)
        entry = axis.entries[static_cast<std::size_t>(l)][static_cast<std::size_t>(entry)].parent;
    return {level, entry, false};
}

// Members from the outermost group inwards, the order that `groupKey` needs to find a stored
// state.
QVariantList PivotCube::path(PivotAxis axis, const PivotItem &item)
{
    QVariantList out;
    for (int l = 1; l <= item.level; ++l)
        out << memberValue(axis, item, l);
    return out;
}

QString PivotCube::itemText(PivotAxis axis, const PivotItem &item, int level)
{
    // The grand total has no members, so its caption goes to the first level and the others stay
    // blank.
    if (item.level == 0)
        return level <= 1 ? QStringLiteral("Total general") : QString();
    const QString member = memberText(memberValue(axis, item, level));
    if (item.total && level == item.level)
        return member + QStringLiteral(" Total");
    return member;
}

bool PivotCube::itemExpanded(PivotAxis which, const PivotItem &item)
{
    Result &r = result();
    Axis &axis = which == PivotAxis::Rows ? r.rows : r.cols;
    // The grand total and the deepest level have nothing to open.
    if (item.level < 1 || item.level >= axis.depth())
        return false;
    const Field &f = *axis.fields[static_cast<std::size_t>(item.level - 1)];
    // Without departures the default decides, which saves building the path for every group while
    // the items are listed.
    if (f.toggled.isEmpty())
        return f.expandedByDefault;
    return f.toggled.contains(groupKey(f, path(which, item))) != f.expandedByDefault;
}

void PivotCube::toggle(PivotAxis which, const PivotItem &item)
{
    Result &r = result();
    Axis &axis = which == PivotAxis::Rows ? r.rows : r.cols;
    if (item.level < 1 || item.level >= axis.depth())
        return;
    const Field &f = *axis.fields[static_cast<std::size_t>(item.level - 1)];
    // The state is kept by member path and not by entry, so it still applies after the result is
    // rebuilt.
    setExpanded(f.name, path(which, item), !itemExpanded(which, item));
}

// Gives no value for an unknown data field, for a pair of groups that share no rows, and for a
// cell whose values are all missing.
std::optional<Decimal> PivotCube::value(const PivotItem &row, const PivotItem &column, int dataField)
{
    Result &r = result();
    const std::size_t d = r.data.size();
    if (dataField < 0 || static_cast<std::size_t>(dataField) >= d || r.selected.empty())
        return std::nullopt;
    Cells &c = r.at(row.level, column.level);
    const std::uint64_t a = r.rows.entries[static_cast<std::size_t>(row.level)][static_cast<std::size_t>(row.entry)].key;
    const std::uint64_t b = r.cols.entries[static_cast<std::size_t>(column.level)][static_cast<std::size_t>(column.entry)].key;
    const std::uint32_t cell = c.find(a, b);
    if (cell == kNone)
        return std::nullopt;
    // With three data fields, field 1 of cell 4 is at 4 * 3 + 1 = 13.
    const std::size_t at = cell * d + static_cast<std::size_t>(dataField);
    // The count separates a cell without numbers from one whose numbers add up to zero.
    if (c.counts[at] == 0)
        return std::nullopt;
    return Decimal::fromUnits(c.sums[at], r.data[static_cast<std::size_t>(dataField)]->scale);
}

} // namespace wexa
