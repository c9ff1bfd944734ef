#pragma once

#include "app/data/field.h"
#include "app/data/recordstream.h"
#include "app/export/libroexcel.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace wexa {

class Dataset;
struct ServerText;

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
    FormatoColumna formato;   // as the grid shows the column
};

// The sheet's number format that shows a field's numbers and dates as a grid shows them through
// the display mask (the field's own when empty; see Field::format), and the trimming of its
// char(n) codes.
// `escala`: the decimals the column declares.
FormatoColumna FormatoDeCampo(FieldType tipo, const QString &mascara, int escala = 0);

// A result read forward, row by row: what an export needs of a dataset.
class FuenteFilas {
public:
    virtual ~FuenteFilas() = default;
    virtual bool activa() const = 0;                       // open, with a result
    virtual QList<ColumnaExportacion> columnas() const = 0; // every field, in field order
    virtual bool siguiente() = 0;                           // moves to the next row; false at the end
    virtual QVariant valor(int columna) const = 0;          // of the current row
    // The current row's value as the server wrote it, when the source sees it.
    virtual bool textoServidor(int /*columna*/, ServerText & /*texto*/) const { return false; }
    // The same for the row's first columns at once (fewer calls over millions of rows); false
    // when the source sees none.
    virtual bool filaServidor(std::vector<ServerText> & /*fila*/) const { return false; }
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

// The records of a dataset as an export source, read through a RecordStream: in place when
// the dataset holds them all, otherwise its query read again forward only, with every field the
// dataset shows (calculated and lookup ones too), the grid's condition and order.
class FuenteDataset : public FuenteFilas {
public:
    explicit FuenteDataset(Dataset &dataset);
    ~FuenteDataset() override;
    bool activa() const override;
    QList<ColumnaExportacion> columnas() const override;
    bool siguiente() override;
    QVariant valor(int columna) const override;
    bool textoServidor(int columna, ServerText &texto) const override;
    bool filaServidor(std::vector<ServerText> &fila) const override;
    // The dataset whose fields the column indexes name.
    Dataset &campos() const;
    // Records, counted by the server when they are not held; before the first row only.
    qint64 cuenta();
    // Only these held records (0-based, in this order).
    void soloFilas(QList<int> filas);

private:
    std::unique_ptr<RecordStream> registros_;
};

// Writes every row of the source into an .xlsx workbook with the company header lines on top of
// every sheet (none when the list is empty); visible columns in field order, blobs left out.
// Answers the number of rows written.
qint64 ExportarConsultaExcel(FuenteFilas &fuente, const QString &archivo, const QStringList &encabezadoEmpresa);

// Exports a dataset's records, read as FuenteDataset says; the dataset stays on its record.
qint64 ExportarConsultaExcel(Dataset *dataset, const QString &archivo, const QStringList &encabezadoEmpresa);

} // namespace wexa
