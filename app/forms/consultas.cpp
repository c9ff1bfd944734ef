#include "app/forms/consultas.h"

#include "app/data/pgexec.h"
#include "app/data/sqltext.h"

namespace wexa::catalogos {

QVariant EjecutarConValores(const QSqlDatabase &db, const QString &sql, const QVariantMap &valores)
{
    QVariantMap porNombre;
    for (auto v = valores.cbegin(); v != valores.cend(); ++v)
        porNombre.insert(v.key().toLower(), v.value());
    const ParsedSql p = parseSql(sql);
    QVariantList lista;
    for (const QString &n : p.names)
        lista << porNombre.value(n);
    const PgResult r = execParams(db, p.dollarText, lista);
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QVariant() : r.rows.first().first();
}

TextoSql Texto(const char *nombre, const char *sql)
{
    return {QString::fromUtf8(nombre), QString::fromUtf8(sql), {}, false};
}

TextosPantalla::Datos Declaracion(const char *unidad, const char *clase, const char *titulo, const char *base,
                                  const char *archivo, QList<TextoSql> textos)
{
    return {QString::fromUtf8(unidad), QString::fromUtf8(clase), QString::fromUtf8(titulo), QString::fromUtf8(base),
            QString::fromUtf8(archivo), std::move(textos)};
}

} // namespace wexa::catalogos
