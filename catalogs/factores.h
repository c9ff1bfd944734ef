#pragma once

// The unit-conversion factors of a product or a material: the detail grid below the catalogue,
// written at once, with the same four checks on either table.

#include "app/forms/descripcion.h"

namespace wexa::catalogos {

struct TablaFactores {
    QString sql;                // the current record's factors
    QString enlace;             // "param=campo" of the catalogue
    QString tabla;
    QString clave;              // the key the database assigns
    UpdateStatements sentencias;
    QString existe;             // count of another row with the same clave, unidad and unidadconvertir
    QString unidades;           // the unit list: code, text
    // {detail field, catalogue field} copied into a new factor.
    QList<QPair<QString, QString>> delCatalogo;
    QString primeroGuardar;     // shown while the catalogue record has unsaved changes
    Clase claseFactor = Clase::Decimal;
    QString tituloConvertir = QStringLiteral("Unidad a Convertir");
};

Detalle DetalleFactores(const TablaFactores &t);

// The same unit on both sides, compared as the database compares codes.
Condicion MismaUnidad(const QString &campo, const QString &otro);

} // namespace wexa::catalogos
