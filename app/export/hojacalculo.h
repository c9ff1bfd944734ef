#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace wexa {

// One sheet of a workbook read into memory. Cells hold QString, double, bool or, for cells
// that hold dates, QDateTime; an empty cell is a null QVariant.
class HojaCalculo {
public:
    QString nombre;
    QList<QList<QVariant>> filas;

    // 0-based index of the last row that holds a cell; -1 when the sheet is empty.
    int ultimaFila() const { return int(filas.size()) - 1; }
    int columnas() const;
    QVariant celda(int columna, int renglon) const;
};

struct LibroCalculo {
    QList<HojaCalculo> hojas;
    int activa = 0;
    const HojaCalculo *hojaActiva() const;
};

// Reads an .xlsx (by libzip and QXmlStreamReader) or an .xls (by freexl) workbook, told apart
// by their content.
LibroCalculo LeerLibroCalculo(const QString &archivo);

// The text of a cell of a sheet (0-based column and row): empty for no cell; a date in the
// workstation's short date format without its time; numbers without any number format
// (integers in digits, others in the general form with the point as decimal separator).
QString TextoCeldaHoja(const HojaCalculo *hoja, int columna, int renglon);

// Converts the date of an Excel serial number (1900 or 1904 date system).
QDateTime FechaDeSerialExcel(double serial, bool sistema1904 = false);

} // namespace wexa
