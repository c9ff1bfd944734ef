#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace wexa {

class DataGrid;

// Writes what a grid shows into an .xlsx workbook (the name's extension becomes ".xlsx") under
// the company header: its visible columns in their on-screen order with their captions, and its
// records in the grid's order: numbers and dates as values under a number format that shows
// them as their cells do, the other values as the cells' texts or, with `formatoNativo`, as
// values of their own types. Above 1,000,000 records the rows go over the sheets "Datos 1",
// "Datos 2" ...; a view read in blocks, one limited to its selected records or one with a
// progress handler is refused then, and so is a grouped one. Answers the file written.
QString ExportarGridExcel(const QString &archivo, DataGrid *grid, bool expandir = true, bool todosLosRegistros = true,
                          bool formatoNativo = false, const QString &extension = QStringLiteral("xlsx"),
                          const std::function<void(qint64)> &manejador = {});

// Writes what a grid shows as a text file beside the chosen name, whose extension becomes
// ".txt": a line of the captions, then one line per record, each value between double quotes
// (an inner quote doubled) and the values separated by commas, lines ended by CR LF, in UTF-8.
// Answers the file written.
QString ExportarGridTexto(const QString &archivo, DataGrid *grid);

// Opens a written file with the desktop's program for it (the shell's "open"). Tests put a
// handler in its place.
void AbrirConShell(const QString &archivo);
void setAbrirConShell(std::function<void(const QString &)> abrir);

// The grid exports of the catalogue and list screens: asks with the dialog, writes the .xlsx
// (the chosen name takes that extension, also in the dialog) or the .txt, and opens the file.
// False when the user cancels.
bool ExportarGridConDialogo(QFileDialog *dialogo, DataGrid *grid, bool texto = false);

// What a grid's "export" button does: asks for a file name with the save dialog (nothing happens
// when it is cancelled), writes the grid there as ExportarGridExcel does with the extension
// ".xlsx" and opens the file with the desktop's program. Answers the file written, or empty.
QString ExportarGridConDialogo(DataGrid *grid, QWidget *parent);

// Exports, with the dialog, the whole dataset behind the grid (found by its name on the
// dialog's form, as ExportarConsulta does), also the records its filter row leaves out; false
// when the user cancels.
bool ExportarVistaConsulta(QFileDialog *dialogo, DataGrid *grid);

} // namespace wexa
