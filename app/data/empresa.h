#pragma once

// The company's own row, dbo.datosgenerales. The company keeps one; should there be more, the
// first by its key is the company's wherever it is read.

#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

namespace wexa {

// A select of every column of that row.
QString companyRowSql();
// A select of some columns (or expressions) of that row.
QString companyRowSql(const QString &columns);

// The row as it is now, its columns by lower-case name; empty when the company has none.
// Throws the server's error.
QVariantHash readCompanyRow(const QSqlDatabase &db);

} // namespace wexa
