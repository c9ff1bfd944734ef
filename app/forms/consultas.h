#pragma once

#include "app/forms/textossql.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace wexa::catalogos {

// A screen's declared texts (app/data/textossql.h), shorter to write: `archivo` is the screen's
// own __FILE__, `base` the base form's unit or empty, `modulos` the modules it calls.
TextoSql Texto(const char *nombre, const char *sql);
TextosPantalla::Datos Declaracion(const char *unidad, const char *clase, const char *titulo, const char *base,
                                  const char *archivo, QList<TextoSql> textos, QStringList modulos = {});

} // namespace wexa::catalogos
