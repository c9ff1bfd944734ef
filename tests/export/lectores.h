#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "tests/support/printers.h"

#include <functional>
#include <string>


namespace wexa::test {

// The text of the wexa::Error that `f` throws, or "(sin error)".
std::string MensajeDe(const std::function<void()> &f);

// The workbook as openpyxl reads it (see leer_xlsx.py): the first `primeras` rows of every
// sheet, its row count and last row; `completo` also gives merged ranges, fonts and formats.
QJsonObject LeerConOpenpyxl(const QString &archivo, int primeras, bool completo = false);

// The first 200 rows of the workbook's first sheet as openpyxl reads them, each row's cells
// joined by "|", numbers written with `decimales` decimals.
QStringList FilasDeLibro(const QString &archivo, int decimales);
// Whether some row holds the text.
bool AlgunaFilaContiene(const QStringList &filas, const QString &texto);

// The decimals a sheet's number format shows at most ("#,##0.00" 2, "0.######" 6, "0.0%" 3);
// -1 for what is no number format (General, a date, text).
int DecimalesDeFormato(const QString &formato);
// Whether a number read back holds more decimals than `decimales`: the digits of a quotient or
// of a double beyond those its format shows.
bool MasDecimalesQue(double valor, int decimales);

// Every sheet of the workbook as LibreOffice converts it to CSV (headless), one text per sheet:
// the cells' values, or with `comoSeVe` the texts their number formats show.
QStringList ConvertirConLibreOffice(const QString &archivo, bool comoSeVe = false);

} // namespace wexa::test
