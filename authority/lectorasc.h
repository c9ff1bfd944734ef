#pragma once

#include "app/data/codificacion.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

namespace wexa::autoridad {

// The authority's "|"-separated text files (Data Stage and glosa archives), read one line at a
// time from a file or device of any size: only the current line is held. Lines end in CR LF or
// LF; blank lines (empty or white space only) are skipped. Bytes stay as the file holds them
// (Windows-1252; app/data/codificacion.h turns them into text). Each byte is looked
// at once, and a line longer than kLargoMaximoRenglon (far above any record) is refused as soon
// as it is seen: "Archivo <nombre>, registro <n>: ...", n counting the lines after the header.
// `comprobar` runs before every block is read (a job's cancellation check). A file that its first
// bytes show to be UTF-8 with a byte-order mark or UTF-16, or its lines UTF-8 without one
// (RevisionUtf8), is refused, naming its encoding.
inline constexpr qsizetype kLargoMaximoRenglon = qsizetype(1) << 20;

class LectorAsc {
public:
    explicit LectorAsc(QIODevice &origen, const QString &nombre = {}, std::function<void()> comprobar = {});
    LectorAsc(const LectorAsc &) = delete;
    LectorAsc &operator=(const LectorAsc &) = delete;

    // The next line that is not blank, without its line end; false at the end of the file.
    // Throws wexa::Error when the device cannot be read.
    bool siguiente(QByteArray &linea);
    // How many lines siguiente has handed out, and the number in the file (from 1, blank lines
    // counted) of the last one.
    qint64 lineas() const { return lineas_; }
    qint64 numeroLinea() const { return fisicas_; }

private:
    bool rellenar();
    [[noreturn]] void demasiadoLargo() const;
    void otraCodificacion(const Codificacion &c) const;
    QIODevice &origen_;
    QString nombre_;
    std::function<void()> comprobar_;
    std::vector<char> bufer_;
    qsizetype inicio_ = 0;
    qsizetype fin_ = 0;
    qsizetype buscado_ = 0;   // bytes after inicio_ already known to hold no line end
    bool agotado_ = false;
    bool revisado_ = false;   // the encoding of the first bytes
    RevisionUtf8 utf8_;
    qint64 lineas_ = 0;
    qint64 fisicas_ = 0;
};

// The value rule of both archives: fields are separated by "|" and every data line ends with
// one, which closes its last field. The apostrophe, "$" and NUL are dropped; at each "|" that is
// not the last character of the line the field just ended loses its trailing white space; leading
// white space stays, and so does the trailing white space of the last field.
struct RenglonAsc {
    qsizetype cuantos() const { return qsizetype(fines.size()); }
    QByteArrayView valor(qsizetype i) const
    {
        const qsizetype desde = i == 0 ? 0 : fines[size_t(i - 1)];
        return QByteArrayView(texto.constData() + desde, fines[size_t(i)] - desde);
    }
    // Whether the line ended with its closing "|"; without it the line is refused.
    bool cerrado = false;
    // The values one after the other, and where each ends: one buffer for every line read.
    QByteArray texto;
    std::vector<qsizetype> fines;
};
void PartirRenglonAsc(const QByteArray &linea, RenglonAsc &renglon);

// The column names of a header line: its fields with surrounding white space removed, up to the
// first empty one (so a trailing "|" is allowed). Linear in the line's length.
QStringList NombresEncabezadoAsc(const QByteArray &linea);

// The n-th "|"-separated field of a text (from 0) without surrounding white space; empty when
// the text has fewer fields.
QString CampoTubo(const QString &linea, int n);

// The text between the first "_" and the first "." of a file name (without folders); without
// "_", the text before the first "."; empty when the "." comes first.
QString SufijoTablaDeNombre(const QString &nombreArchivo);

} // namespace wexa::autoridad
