#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

namespace wexa {

// The one error type of the program: a Spanish text for the user and, for database
// errors, the server's SQLSTATE. Screens show the text once, where the user acted.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &mensaje, const QString &codigo = {});

    const QString &mensaje() const noexcept { return mensaje_; }
    const QString &codigo() const noexcept { return codigo_; }

    // The server's own text of a failed statement.
    static Error deSql(const QSqlError &error);

private:
    QString mensaje_;
    QString codigo_;
};

} // namespace wexa
