#pragma once
// The two Annex 31 text files filed on the authority's portal: the inventory file (records 01,
// or 09 when it replaces an earlier filing) and the discharge file (02 header, 03 values per
// fraction, 04 customs documents, 05 and 07 other documents). Fields are joined by "|", amounts
// carry two decimals with "." and no sign, dates are yyyy-mm-dd, every line ends in CR LF and
// the bytes are Windows-1252 without a byte-order mark, whatever the workstation's locale.
// No widgets: the writer dialogs and the review load sit on top of this.

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace wexa::a31 {

// Text and bytes of the files (the code page in app/data/codificacion.h).
// Lines split at CR LF, LF or CR; the terminator of the last line makes no empty line.
QStringList LineasDeTexto(QStringView texto);
// The text of a writer's box as the file holds it: each line in Windows-1252 followed by CR LF.
QByteArray ArchivoDeTexto(const QString &texto);
// A line's fields as the review reads them: split at "|" with empty fields dropped, so the
// fields after an empty one move one place to the left.
QStringList CamposDeLinea(QStringView linea);

// One record of the inventory file, its fields as written (table G5 holds them so).
struct RegistroInventario {
    QString tipo = QStringLiteral("01");
    QString patente;
    QString pedimento;
    QString aduana;
    QString fecha;
    QString fraccion;
    QString valor;
    QString activoFijo;
    friend bool operator==(const RegistroInventario &, const RegistroInventario &) = default;
};

// One record of the discharge file (table G6): 02 clave, year, period [, substitution text];
// 03 fraction, value, asset flag; 04 patent, number, customs office; 05 and 07 a document.
struct RegistroDescargo {
    QString tipo;
    QString campo1;
    QString campo2;
    QString campo3;
    QString campo4;
    friend bool operator==(const RegistroDescargo &, const RegistroDescargo &) = default;
};

// The writers' lines. With a substitution text every inventory record becomes a 09 record
// that ends with that text.
QString LineaInventario(const RegistroInventario &r, const QString &sustituye = {});
QStringList LineasInventario(const QList<RegistroInventario> &registros, const QString &sustituye = {});
QString LineaDescargo(const RegistroDescargo &r);
QStringList LineasDescargo(const QList<RegistroDescargo> &registros);

// The records of the last run of this connection, in file order, and the texts that read them
// (declared by the writer dialogs that run them).
QString SqlG5();
QString SqlG6();
QList<RegistroInventario> LeerG5(const QSqlDatabase &db);
QList<RegistroDescargo> LeerG6(const QSqlDatabase &db);

// What the review reads back from a file, cut to the widths of its staging rows.
struct InventarioLeido {
    QString tipo;        // 2
    QString patente;     // 4
    QString pedimento;   // 10
    QString aduana;      // 5
    QString fecha;       // 10
    QString fraccion;    // 10
    QString valor;
    QString activoFijo;  // 2
    friend bool operator==(const InventarioLeido &, const InventarioLeido &) = default;
};
QList<InventarioLeido> LeerInventario(const QByteArray &archivo);

struct LineaDescargoLeida {
    QString tipo;     // 2
    QString campo1;   // 50
    QString campo2;   // 20
    QString campo3;   // 10
    friend bool operator==(const LineaDescargoLeida &, const LineaDescargoLeida &) = default;
};
struct DescargoLeido {
    // The first line whatever its type: type, clave, year, period; a substitution text is not kept.
    LineaDescargoLeida encabezado;
    // Later lines of types 03 and 04 (four fields), 05 and 07 (two); other types are skipped.
    QList<LineaDescargoLeida> lineas;
};
DescargoLeido LeerDescargo(const QByteArray &archivo);

} // namespace wexa::a31
