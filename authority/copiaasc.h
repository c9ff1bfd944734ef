#pragma once

#include "app/data/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace wexa::autoridad {

// COPY ... FROM STDIN for the archive loads: rows are built field by field straight from the
// file's Windows-1252 bytes into COPY text (no value object per field, which a million-row load
// cannot afford), and a row the server refuses is reported with its number. The table and
// column names are quoted here as identifiers; values travel only as COPY fields.
class CopiaAsc {
public:
    CopiaAsc(const QSqlDatabase &db, const QString &tabla, const QStringList &columnas);
    ~CopiaAsc();
    CopiaAsc(const CopiaAsc &) = delete;
    CopiaAsc &operator=(const CopiaAsc &) = delete;

    // The fields of one row, in column order: texts in Windows-1252, or null.
    void campo(const char *datos, qsizetype n);
    void campo(QByteArrayView bytes) { campo(bytes.data(), bytes.size()); }
    void nulo();
    void finRenglon();

    // Ends the copy. On a refused row throws ErrorCopia.
    void terminar();
    qint64 renglones() const { return renglones_; }

private:
    void enviar();
    [[noreturn]] void fallar();
    [[noreturn]] static void lanzar(void *conexion, void *resultado);
    void *conn_ = nullptr;
    QByteArray bufer_;
    int columnas_ = 0;
    int enRenglon_ = 0;
    qint64 renglones_ = 0;
    bool abierta_ = false;
};

// The server's refusal of a copied row: its text and the row's number (from 1; 0 when the
// server did not name one).
class ErrorCopia : public Error {
public:
    ErrorCopia(const QString &mensaje, const QString &codigo, qint64 renglon)
        : Error(mensaje, codigo), renglon_(renglon) {}
    qint64 renglon() const { return renglon_; }

private:
    qint64 renglon_;
};

} // namespace wexa::autoridad
