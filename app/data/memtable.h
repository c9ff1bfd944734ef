#pragma once

#include "app/data/dataset.h"

namespace wexa {

// A dataset without a database: fields given by the program, records kept in memory and,
// on request, written whole to a file and read back (field definitions with the records).
class MemTable : public Dataset {
    Q_OBJECT
public:
    explicit MemTable(QObject *parent = nullptr);

    // Names compare without regard to case: one that the table has already is refused.
    Field &addField(const QString &name, FieldType type, int size = 0, int scale = 0);
    // Removes every record (the fields stay).
    void emptyTable();
    // Removes the fields too (the table closes).
    void clearFields();

    // Writes the table to the file in one step (the old file stays until the new one is whole).
    void saveToFile(const QString &path) const;
    // Reads fields and records from the file; the table opens on its first record. A file that
    // repeats a field name (ignoring case) is refused and the table keeps what it had.
    void loadFromFile(const QString &path);
    // As loadFromFile; a missing file is created with the table's fields and no records.
    void loadFromFileOrCreate(const QString &path);

    // Copies the fields and the records of another dataset (forward only ones too).
    void copyFrom(Dataset &source);
    // The same with the records packed, as a grid of a large result holds them, and read only
    // while they stay within `maxRows` records and about `maxBytes` of memory (0: no limit).
    // Answers false when the source had more, which is then left unread.
    bool copyFrom(Dataset &source, qint64 maxRows, qint64 maxBytes);
};

// The columns of a table as the import wizard reads them: COLUMN_NAME, DATA_TYPE (the type
// codes of the old data-access library: 129 text, 135 date-time, 20 bigint, 5 double,
// 3 integer, 131 numeric, 2 smallint, 11 boolean, 128 binary, 134 time), DATA_LENGTH,
// CHARACTER_MAXIMUM_LENGTH (null where the type has none), IS_NULLABLE, COLUMN_DEFAULT,
// ORDINAL_POSITION and TYPE_NAME, in column order. The table may carry its schema.
void readTableColumns(const QSqlDatabase &db, const QString &table, MemTable &into);

} // namespace wexa
