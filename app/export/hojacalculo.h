#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace wexa {

// One sheet of a workbook read into memory. Cells hold QString, double, bool or, for cells
// that hold dates, QDateTime; an empty cell is a null QVariant. Only the cells that hold a
// value take memory, so a lone cell in the last column or row costs no more than one in A1;
// copies share the cells.
class HojaCalculo {
public:
    HojaCalculo();

    QString nombre;

    // 0-based index of the last row that holds a cell; -1 when the sheet is empty.
    int ultimaFila() const;
    // One past the last column that holds a cell.
    int columnas() const;
    QVariant celda(int columna, int renglon) const;
    // Cells that hold a value.
    qsizetype celdas() const;
    // Sets a cell of a sheet built in code (a null value empties it).
    void poner(int columna, int renglon, const QVariant &valor);

    struct Datos;
    explicit HojaCalculo(std::shared_ptr<const Datos> datos);

private:
    std::shared_ptr<const Datos> d_;
};

struct LibroCalculo {
    QList<HojaCalculo> hojas;
    int activa = 0;
    const HojaCalculo *hojaActiva() const;
};

// What one workbook may hold. Beyond any of them the reading stops with an error that names
// the limit, before memory or time run out.
struct LimitesLibro {
    qint64 bytesPorParte = qint64(256) << 20; // decompressed bytes of one part of the package
    qint64 celdas = 4000000;                  // cells with a value, all sheets together
    qint64 caracteres = 32000000;             // characters of all the texts held
    int hojas = 1000;
    int relaciones = 10000;                   // relationships of one part
    int estilos = 65536;                      // cell formats and number formats
};

// The sheet's own limits, as in the spreadsheet programs: columns A to XFD, rows 1 to 1,048,576.
inline constexpr int kColumnasHoja = 16384;
inline constexpr int kFilasHoja = 1048576;

// Reads an .xlsx (by libzip and QXmlStreamReader) or an .xls (by freexl) workbook, told apart
// by their content.
LibroCalculo LeerLibroCalculo(const QString &archivo, const LimitesLibro &limites = {});
// Reads an .xlsx workbook held in memory; `nombre` names it in the errors.
LibroCalculo LeerLibroXlsx(const QByteArray &contenido, const QString &nombre, const LimitesLibro &limites = {});

// What the sheets of an .xls workbook declare, read from the file's records without reading a
// cell: their number and the cells of their rectangles (rows by columns), all sheets together.
struct MedidaXls {
    qint64 hojas = 0;
    qint64 celdas = 0;
};
MedidaXls MedirXls(const QByteArray &contenido);

// The text of a cell of a sheet (0-based column and row): empty for no cell; a date in the
// workstation's short date format without its time; numbers without any number format
// (integers in digits, others in the general form with the point as decimal separator).
QString TextoCeldaHoja(const HojaCalculo *hoja, int columna, int renglon);

// Converts the date of an Excel serial number (1900 or 1904 date system).
QDateTime FechaDeSerialExcel(double serial, bool sistema1904 = false);

} // namespace wexa
