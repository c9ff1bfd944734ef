#pragma once
// The Annex 31 review's loads: the inventory file and the discharge files read back from the
// portal, checked line by line and written each in one transaction, and the value discharge run
// over them. No widgets: the review screen sits on top of this.

#include "authority/archivosa31.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace wexa::a31 {

inline const QString kCargado = QStringLiteral("Archivo cargado");
inline const QString kSinPedimentos = QStringLiteral(" SIN PEDIMENTOS");
inline const QString kPedimentosCargados = QStringLiteral("Pedimentos cargados");

// The entries' and the files' values: numeric(18,4).
inline constexpr int kEnterosValor = 14;
inline constexpr int kDecimalesValor = 4;
// Whether a number (EsNumerico) fits that column once rounded to its decimals.
bool CabeEnValor(QStringView texto);

// The whole text converts to a number: optional leading blanks and sign, digits, "." as decimal
// point, optional exponent; a trailing blank makes it false. Empty is false.
bool EsNumerico(QStringView texto);
// The lines of a file split at the separator, left to right; empty pieces are dropped unless
// kept; a separator that ends the line produces nothing after it.
QStringList SeparaCampos(QStringView linea, QChar separador, bool conservarVacios);

// The bytes of a file chosen for the review. A file past kBytesMaximosRevision (no filing comes
// near it) is refused before it is read, and so is one written in UTF-16 or UTF-8 without a
// byte-order mark (CodificacionDeTexto: NUL bytes would pass for values, "Ñ" for "Ã‘"); with its
// mark it is read in its encoding. `comprobar` runs between its blocks (a job's cancellation
// check).
inline constexpr qint64 kBytesMaximosRevision = qint64(32) << 20;
QByteArray LeerArchivoRevision(const QString &ruta, const std::function<void()> &comprobar = {});

// The inventory file as the review stages it. A value that is no number, or one that the
// entries cannot hold, stops the reading: `error` names its line and value, and `filas` keeps
// the rows read before it, to be shown but never loaded as the file.
struct InventarioRevision {
    QList<InventarioLeido> filas;
    QString error;
};
InventarioRevision LeerInventarioRevision(const QByteArray &archivo);

// The findings of the staged inventory rows (" Linea(n) Tipo", ...), in row and check order.
QStringList RevisarInventario(const QList<InventarioLeido> &filas);
// Every load, run and import below takes the review's company-wide lock first: while another
// workstation holds it, it fails at once (SQLSTATE 55P03) and writes nothing.
//
// Replaces the entries of every inventory file ("01" and "09") by these rows, in one transaction.
void CargarInventario(const QSqlDatabase &db, const QList<InventarioLeido> &filas);

// The findings of one discharge file: besides each line's fields, the header's key fits its
// column, its year has four digits and its period is a code of the catalogue and of the list
// of periods (what the run dates and orders it by).
QStringList RevisarDescargo(const QSqlDatabase &db, const DescargoLeido &archivo);
// The file key of a discharge file: type, clave, year and period of its header joined by "-".
QString ClaveArchivo(const DescargoLeido &archivo);
// Replaces what an earlier load of the same file left and writes its records, in one transaction.
void CargarDescargo(const QSqlDatabase &db, const DescargoLeido &archivo);
// Removes every record loaded from one file, in one transaction.
void BorrarArchivo(const QSqlDatabase &db, const QString &archivo);

// The value discharge run (rebuilds the consumptions, the analysis and every entry's balance)
// and the balance history of the consumed entries.
void Descargar(const QSqlDatabase &db);
void HistoriaDescargas(const QSqlDatabase &db);
// Adds as entries the imports of the Data Stage extract not held yet, with their VAT per
// payment form, rectifications and operation numbers, in one transaction.
void ImportarEntradasDS(const QSqlDatabase &db);

} // namespace wexa::a31
