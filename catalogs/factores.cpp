/*
 * Builds the detail grid of conversion factors from the SQL, keys and texts a catalogue passes in,
 * so that every catalogue calling it gets the same columns and checks.
 */
#include "catalogs/factores.h"

#include "app/data/dataset.h"

namespace wexa::catalogos {

// Case and surrounding blanks are ignored, so "KG " and "kg" count as the same unit. Two empty
// units do not match, which leaves a missing unit to the check for an empty one.
Condicion MismaUnidad(const QString &campo, const QString &otro)
{
    return [campo, otro](Dataset &r) {
        const QString a = r.field(campo).asString().trimmed();
        const QString b = r.field(otro).asString().trimmed();
        return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
}

Detalle DetalleFactores(const TablaFactores &t)
{
    Detalle d;
    d.sql = t.sql;
    d.enlace = t.enlace;
    d.tabla = t.tabla;
    d.clave = t.clave;
    d.sentencias = t.sentencias;
    // The key and Unidad are read-only because the user does not enter them: the database assigns
    // the first, and delCatalogo can copy the second from the catalogue record.
    d.columnas = {{.campo = t.clave, .clase = Clase::Entero64, .soloLectura = true, .visible = false},
                  {.campo = QStringLiteral("Unidad"), .soloLectura = true},
                  {.campo = QStringLiteral("UnidadConvertir"), .titulo = t.tituloConvertir, .lista = {.valores = {}, .sql = t.unidades}},
                  {.campo = QStringLiteral("Factor"), .clase = t.claseFactor}};
    d.delCatalogo = t.delCatalogo;
    d.primeroGuardar = t.primeroGuardar;
    d.revisiones = {{.encabezado = QStringLiteral("errores: "),
                     .reglas = {{Vacio(QStringLiteral("UnidadConvertir")), QStringLiteral(", Falta la unidad a convertir")},
                                {Cero(QStringLiteral("Factor")), QStringLiteral(", error en el monto del factor")},
                                {MismaUnidad(QStringLiteral("Unidad"), QStringLiteral("UnidadConvertir")),
                                 QStringLiteral(", la unidad no puede ser la misma")},
                                {Existe(t.existe), QStringLiteral(", la conversion ya existe para este material")}}}};
    return d;
}

} // namespace wexa::catalogos
