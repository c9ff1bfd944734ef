#pragma once

// What a schema of the connected database holds right now: its tables, views and routines with
// their definitions and columns, read in two catalogue-wide queries. The schema catalogue's
// canonical forms are read with the same code from a scratch database, so that the review
// compares like with like.

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

namespace wexa::esquema {

struct ColumnaInstalada {
    QString tipo;            // format_type text, e.g. "numeric(18,4)"
    bool nullable = true;
    bool identidad = false;
    bool calculada = false;
};

struct ObjetoInstalado {
    // U table, V view, P procedure, FN function, TF set-returning function; other kinds keep
    // a code of their own (SO sequence, FT foreign table, TT composite type, AF aggregate).
    QString tipo;
    QString definicion;      // pg_get_viewdef / pg_get_functiondef; empty for tables
    QString sello;           // oid and row version of its catalogue row: any change moves it
    QMap<QString, ColumnaInstalada> columnas;   // lower-case name

    bool esTablaDeUsuario() const { return tipo == QLatin1String("U"); }
    bool esVista() const { return tipo == QLatin1String("V"); }
    bool esRutina() const { return tipo == QLatin1String("P") || tipo == QLatin1String("FN") || tipo == QLatin1String("TF"); }
    // The object as one line of JSON (kind, definition, stamp and columns), for fingerprints.
    QString comoJson() const;
};

// Relations and routines live in separate name spaces in PostgreSQL; both are keyed by the
// lower-case object name.
struct ObjetosDeEsquema {
    QHash<QString, ObjetoInstalado> relaciones;
    QHash<QString, ObjetoInstalado> rutinas;
};

// Reads every object of `esquema` that no extension owns. The search path is left at that schema
// alone, so definitions name objects of other schemas with their schema and those of its own
// without. Throws wexa::Error with the server's text.
ObjetosDeEsquema leerEsquema(const QSqlDatabase &db, const QString &esquema);

// The routine definition with its own schema taken out of its first line, so that one routine
// installed in two schemas reads the same.
QString sinEsquemaPropio(const QString &definicion, const QString &esquema);

} // namespace wexa::esquema
