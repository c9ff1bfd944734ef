#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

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
    // Only these held records (0-based, in this order).
    void soloFilas(QList<int> filas) { solo_ = std::move(filas); conSolo_ = true; }
    Dataset &dataset() const { return ds_; }

private:
    Dataset &ds_;
    int fila_ = -1;
    QList<int> solo_;
    bool conSolo_ = false;
};

// How an export reads a dataset's records, as cheaply as a right result allows:
//  - every record held: walked in place (filter and order as the dataset shows them);
//  - read in blocks and not all read: the statement again, forward only, with the dataset's
//    parameters, field settings and order, in constant memory; when a condition or a filter
//    of the screen applies, the remaining blocks are read instead;
//  - forward only: the dataset itself, opened again when it has moved on.
// A stream holds its connection: nothing else may run on it until the rows are read, so
// cuenta() (and anything else that queries) comes before fuente().
class LecturaDataset {
public:
    explicit LecturaDataset(Dataset &dataset);
    ~LecturaDataset();
    // The rows; a stream starts here.
    FuenteDataset &fuente();
    // The dataset whose fields the source's column indexes name (after fuente()).
    Dataset &lectura() { return fuente().dataset(); }
    bool enMemoria() const { return enMemoria_; }
    // Number of records, counted by the server when they are not held (-1 when unknown).
    qint64 cuenta();

private:
    Dataset &ds_;
    std::unique_ptr<Dataset> flujo_;
    std::unique_ptr<FuenteDataset> fuente_;
    bool enMemoria_ = false;
};

// Writes every row of the source into an .xlsx workbook with the company header lines on top of
// every sheet (none when the list is empty); visible columns in field order, blobs left out.
// Answers the number of rows written.
qint64 ExportarConsultaExcel(FuenteFilas &fuente, const QString &archivo, const QStringList &encabezadoEmpresa);

// Exports a dataset's records, read as LecturaDataset says. A bidirectional dataset stays on
// its record; a forward-only one is read to its end.
qint64 ExportarConsultaExcel(Dataset *dataset, const QString &archivo, const QStringList &encabezadoEmpresa);

} // namespace wexa
