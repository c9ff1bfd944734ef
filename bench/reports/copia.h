#pragma once

// A statement read through libpq as COPY ... TO STDOUT: the floor the report benchmarks are
// held against.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

struct Copia {
    qint64 filas = 0;
    qint64 bytes = 0;
    QByteArray digesto;   // SHA-256 of the rows' text, in order
};

// Throws wexa::Error with the server's text when the statement fails.
Copia CopiarConsulta(QSqlDatabase db, const QString &select);
