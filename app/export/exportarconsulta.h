#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wexa {

class Dataset;

// How an exported column's values go into the workbook.
enum class TipoColumnaExportacion {
    Valor,   // the value with its own type (numbers, dates, booleans, text)
    Entero64, // a 64-bit integer: beyond 15 digits as text
    Memo,    // long text: as text
    Blob,    // binary: not exported
};

struct ColumnaExportacion {
    QString titulo;
    TipoColumnaExportacion tipo = TipoColumnaExportacion::Valor;
    bool visible = true;
};

// A result read forward, row by row: what an export needs of a dataset.
class FuenteFilas {
public:
    virtual ~FuenteFilas() = default;
    virtual bool activa() const = 0;                       // open, with a result
    virtual QList<ColumnaExportacion> columnas() const = 0; // every field, in field order
    virtual bool siguiente() = 0;                           // moves to the next row; false at the end
    virtual QVariant valor(int columna) const = 0;          // of the current row
};

// A forward-only QSqlQuery that has been executed.
class FuenteConsulta : public FuenteFilas {
public:
    explicit FuenteConsulta(QSqlQuery &consulta, QStringList titulos = {});
    bool activa() const override;
    QList<ColumnaExportacion> columnas() const override;
    bool siguiente() override;
    QVariant valor(int columna) const override;

private:
    QSqlQuery &consulta_;
    QStringList titulos_;
};

// The records of a dataset: those it holds, walked without moving its cursor, or, when it is
// forward only, its rows as it reads them on.
class FuenteDataset : public FuenteFilas {
public:
    explicit FuenteDataset(Dataset &dataset);
    bool activa() const override;
    QList<ColumnaExportacion> columnas() const override;
    bool siguiente() override;
    QVariant valor(int columna) const override;

private:
    Dataset &ds_;
    int fila_ = -1;
};

// Writes every row of the source into an .xlsx workbook with the company header lines on top of
// every sheet (none when the list is empty); visible columns in field order, blobs left out.
// Answers the number of rows written.
qint64 ExportarConsultaExcel(FuenteFilas &fuente, const QString &archivo, const QStringList &encabezadoEmpresa);

// Exports a dataset: the records it holds when it holds them all; otherwise (rows read in
// blocks, or forward only) its statement runs again, forward only, on its connection with its
// parameters and field settings, and streams into the workbook. The dataset stays on its record.
qint64 ExportarConsultaExcel(Dataset *dataset, const QString &archivo, const QStringList &encabezadoEmpresa);

} // namespace wexa
