#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <span>

namespace wexa {

struct ServerText;

// How a column's numbers and dates show in the sheet (as the grid that exports them shows them),
// and whether its texts lose their trailing blanks.
struct FormatoColumna {
    // The sheet's number format ("#,##0.00", "dd/mm/yyyy"); empty: the sheet's General for
    // numbers and "yyyy-mm-dd hh:mm:ss" for dates.
    QString codigo;
    // The format of the values that show no fraction where `codigo` would show one: a number
    // whose decimals round away at `decimales` (a mask with optional decimals), a date and time
    // at midnight. Empty: `codigo` for every value.
    QString sinFraccion;
    int decimales = 0;
    bool recortar = false;   // the trailing blanks of char(n) codes go
    // The decimals its numbers are written with at most, rounded half away from zero as the
    // column shows them: the long tail of a quotient or of a double is not written under a
    // format of four. -1: every digit as given.
    int redondeo = -1;
};

// Writes rows of values into an .xlsx workbook as they come: the sheet's XML is written here
// (texts inline, numbers and dates as their exact text), and runs of rows are turned into XML
// and compressed on several threads at once, then joined in order into the sheet's ZIP entry.
// Only the runs in flight are held, so millions of rows take no more memory than a few
// thousand. The workbook is written to a temporary file beside the target, which replaces the
// target only in Guardar, once it is complete. Every sheet starts with the company header lines
// (when given), an empty row and the column titles. A number goes as the digits it was given
// (an exact decimal as its own text) under its column's number format.
class TWexaLibroExcel {
public:
    static constexpr int MaxColumnas = 16384;
    static constexpr int MaxFilasPorHoja = 1000000;
    static constexpr int MaxCaracteresCelda = 32767;

    TWexaLibroExcel(const QString &archivo, const QStringList &encabezados,
                    const QStringList &encabezadoEmpresa = {}, const QList<FormatoColumna> &formatos = {});
    ~TWexaLibroExcel();
    TWexaLibroExcel(const TWexaLibroExcel &) = delete;
    TWexaLibroExcel &operator=(const TWexaLibroExcel &) = delete;

    // One row, one value per title. Null values leave their cell empty.
    void Agregar(std::span<const QVariant> valores);
    void Agregar(const QVariantList &valores) { Agregar(std::span<const QVariant>(valores.constData(), valores.size())); }

    // The same row cell by cell: AbrirFila, one Poner per title, CerrarFila.
    void AbrirFila();
    void Poner(const QVariant &valor);
    // A value as the server wrote it, for the types whose text the sheet takes as it stands
    // (texts, integers, numerics, floats, booleans, dates, timestamps): what ClaseTexto tells.
    void Poner(const ServerText &texto);
    void CerrarFila();

    enum class Clase { Otra, Texto, Codigo, Entero, Numerico, Flotante, Logico, Fecha, FechaHora };
    static Clase ClaseTexto(unsigned tipoServidor);

    // Completes the workbook and puts it in place of the target.
    void Guardar();

    const QString &archivo() const { return archivo_; }
    int numeroHoja() const { return numeroHoja_; }
    int registro() const { return registro_; }

    // The .xlsx name for a chosen one: its extension becomes ".xlsx".
    static QString ConExtensionXlsx(const QString &archivo);
    // Last column (0-based) of the merged header, from the widths of the sheet's columns in pixels.
    static int UltimaColumnaEncabezado(const std::function<int(int)> &anchoColumnaPx);

    struct Paquete;

private:
    void NuevaHoja();
    void terminarHoja();
    void descartar() noexcept;

    QString archivo_;
    QString temporal_;
    QStringList encabezados_;
    QStringList encabezadoEmpresa_;
    std::unique_ptr<Paquete> paquete_; // the open workbook; none once saved or discarded
    int registro_ = 0;    // data rows written to the current sheet
    int celdasFila_ = -1; // cells of the row being put; -1 between rows
    int numeroHoja_ = 0;  // sheets opened so far
    int primeraFila_ = 0; // sheet row of the titles
};

} // namespace wexa
