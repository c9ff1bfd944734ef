#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <span>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace wexa {

// Writes rows of values into an .xlsx workbook in libxlsxwriter's constant-memory mode: each
// row goes to disk as it is added, so millions of rows take no more memory than one. The
// workbook is written to a temporary file beside the target, which replaces the target only in
// Guardar, once it is complete. Every sheet starts with the company header lines (when given),
// an empty row and the column titles.
class TWexaLibroExcel {
public:
    static constexpr int MaxColumnas = 16384;
    static constexpr int MaxFilasPorHoja = 1000000;
    static constexpr int MaxCaracteresCelda = 32767;

    TWexaLibroExcel(const QString &archivo, const QStringList &encabezados,
                    const QStringList &encabezadoEmpresa = {});
    ~TWexaLibroExcel();
    TWexaLibroExcel(const TWexaLibroExcel &) = delete;
    TWexaLibroExcel &operator=(const TWexaLibroExcel &) = delete;

    // One row, one value per title. Null values leave their cell empty.
    void Agregar(std::span<const QVariant> valores);
    void Agregar(const QVariantList &valores) { Agregar(std::span<const QVariant>(valores.constData(), valores.size())); }

    // Completes the workbook and puts it in place of the target.
    void Guardar();

    const QString &archivo() const { return archivo_; }
    int numeroHoja() const { return numeroHoja_; }
    int registro() const { return registro_; }

    // The .xlsx name for a chosen one: its extension becomes ".xlsx".
    static QString ConExtensionXlsx(const QString &archivo);
    // Last column (0-based) of the merged header, from the widths of the sheet's columns in pixels.
    static int UltimaColumnaEncabezado(const std::function<int(int)> &anchoColumnaPx);

private:
    void NuevaHoja();
    void escribirEncabezadoEmpresa();
    void descartar() noexcept;

    QString archivo_;
    QString temporal_;
    QStringList encabezados_;
    QStringList encabezadoEmpresa_;
    lxw_workbook *libro_ = nullptr;
    lxw_worksheet *hoja_ = nullptr;
    lxw_format *formatoFecha_ = nullptr;
    lxw_format *formatoEncabezado_ = nullptr;
    lxw_format *formatoEmpresa_ = nullptr;
    lxw_format *formatoReporte_ = nullptr;
    QByteArray dirTemporal_;
    int registro_ = 0;    // data rows written to the current sheet
    int numeroHoja_ = 0;  // sheets opened so far
    int primeraFila_ = 0; // sheet row of the titles
};

} // namespace wexa
