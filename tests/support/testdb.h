#pragma once

#include "app/data/connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace wexa::test {

// The server of the test run (the private cluster started by the pg fixture).
ConnectionParams serverParams();

// A database of its own for one test, cloned from the template that wexa-db built,
// dropped again when the object goes. Its name is unique unless one is given (a plain
// identifier, such as the demo company's "wexa_demo" that the guide's pictures show).
class TestDatabase {
public:
    explicit TestDatabase(const QString &nombre = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const QString &name() const { return name_; }
    ConnectionParams params() const;
    const QString &connectionName() const { return connection_; }
    QSqlDatabase db() const;

    // A further connection to the same database, closed with the object.
    QSqlDatabase openConnection(const QString &connectionName);

    // Runs SQL on the main connection; throws wexa::Error on failure.
    void exec(const QString &sql) const;
    QVariant scalar(const QString &sql) const;

private:
    QString name_;
    QString connection_;
    QStringList extra_;
};

} // namespace wexa::test
