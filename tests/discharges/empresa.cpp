/*
 * Builds test data one row at a time and reads results back as text. The builders take a key
 * through clave(), bind it with their arguments in an insert run by exec(), and return it, so that
 * the caller can pass it on as the link of later rows. Parents therefore come first: a product
 * before its structure, a structure before its lines, a declaration or outgoing document before
 * its own lines. Statements share the connection in db_, and a failed one is thrown as an Error.
 */
#include "tests/discharges/empresa.h"

#include "app/data/error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace wexa::test {

// Category 'I' goes in at once because partida() uses it by default. The insert does not look for
// an existing row, so a second Empresa on the same database would insert it again.
Empresa::Empresa(const TestDatabase &t) : db_(t.db())
{
    exec(QStringLiteral("insert into categorias (categoria, descripcion, meses) values ('I', 'Temporal', 18)"));
}

qint64 Empresa::clave(const QString &tabla, const QString &campo) const
{
    // Both names are spliced into the text as quoted literals, so they must hold no single quote.
    // A null or missing result turns into key 0 here, not into an error.
    return valor(QStringLiteral("select dbo.generador('%1', '%2')").arg(tabla, campo)).toLongLong();
}

void Empresa::exec(const QString &sql, const QVariantList &valores) const
{
    QSqlQuery q(db_);
    if (!q.prepare(sql))
        throw Error::deSql(q.lastError());
    // Values are bound by position, so the list must follow the order of the question marks, with
    // a value repeated where the statement uses it twice. An empty QVariant is stored as null.
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw Error::deSql(q.lastError());
}

void Empresa::call(const QString &sql) const
{
    // CALL cannot be prepared; these texts hold no outside input.
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
}

void Empresa::descargar(const QString &hasta) const
{
    // call() binds nothing, so the date has to be part of the text, in a form the database can
    // read as a date.
    call(QStringLiteral("call dbo.descargaxfecha51('%1')").arg(hasta));
}

QString Empresa::filas(const QString &sql) const
{
    QSqlQuery q(db_);
    // Must be set before the query runs. It makes numeric columns arrive as text, where a
    // conversion to double could change their digits.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
    QStringList filas;
    while (q.next()) {
        QStringList columnas;
        // Null is written out as a word to keep it apart from empty text: a row of 5.00, null and
        // '' becomes "5.00|null|". A query without rows gives an empty string.
        for (int i = 0; i < q.record().count(); ++i)
            columnas << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
        filas << columnas.join(QLatin1Char('|'));
    }
    return filas.join(QLatin1Char('\n'));
}

QVariant Empresa::valor(const QString &sql) const
{
    QSqlQuery q(db_);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        throw Error::deSql(q.lastError());
    // Takes the first column of the first row and ignores the rest. No row gives an invalid
    // QVariant, which clave() then reads as 0.
    return q.next() ? q.value(0) : QVariant();
}

qint64 Empresa::material(const QString &claveMaterial, const QString &unidad)
{
    const qint64 k = clave(QStringLiteral("material"), QStringLiteral("materialkey"));
    exec(QStringLiteral("insert into material (materialkey, clave, descripcion, unidad, unidadt, tipo) "
                        "values (?, ?, ?, ?, ?, 'MAT')"),
         {k, claveMaterial, claveMaterial, unidad, unidad});
    return k;
}

qint64 Empresa::producto(const QString &claveProducto)
{
    const qint64 k = clave(QStringLiteral("productos"), QStringLiteral("productokey"));
    exec(QStringLiteral("insert into productos (productokey, cve_producto, nombre) values (?, ?, ?)"),
         {k, claveProducto, claveProducto});
    return k;
}

qint64 Empresa::estructura(qint64 producto, const QString &inicio)
{
    const qint64 k = clave(QStringLiteral("estructuras"), QStringLiteral("estructurakey"));
    // The start date travels as text and is cast in the statement, so the database does the
    // parsing and rejects a malformed date.
    exec(QStringLiteral("insert into estructuras (estructurakey, inicio, productolink) values (?, ?::timestamp, ?)"),
         {k, inicio, producto});
    return k;
}

qint64 Empresa::lineaEstructura(qint64 estructura, qint64 producto, const QString &materialClave,
                                const QString &utilizada, const QString &mermada,
                                const QString &desperdiciada)
{
    const qint64 k = clave(QStringLiteral("productomaterial"), QStringLiteral("prodmatkey"));
    // The unit is copied from the material with this clave, so material() has to run first or the
    // unit stays null; limit 1 keeps the subquery valid if several materials share the clave. That
    // lookup is why materialClave is bound a second time at the end. Quantities are passed as text
    // and cast to numeric, so "0.1" is stored exactly.
    exec(QStringLiteral("insert into productomaterial (prodmatkey, cve_material, cant_utilizada, cant_mermada, "
                        "cant_desperdiciada, productolink, estructuralink, unidad) "
                        "values (?, ?, ?::numeric, ?::numeric, ?::numeric, ?, ?, "
                        "(select unidad from material where clave = ? limit 1))"),
         {k, materialClave, utilizada, mermada, desperdiciada, producto, estructura, materialClave});
    return k;
}

qint64 Empresa::alternativo(qint64 producto, qint64 prodmat, const QString &claveAlterna)
{
    const qint64 k = clave(QStringLiteral("alternativo"), QStringLiteral("alternativokey"));
    exec(QStringLiteral("insert into alternativo (alternativokey, clave, productokey, prodmatkey) values (?, ?, ?, ?)"),
         {k, claveAlterna, producto, prodmat});
    return k;
}

qint64 Empresa::importacion(const QString &numero, const QString &fecha, const QVariant &tc,
                            const QVariant &descarga)
{
    const qint64 k = clave(QStringLiteral("importaciones"), QStringLiteral("ipedimentokey"));
    exec(QStringLiteral("insert into importaciones (ipedimentokey, numero_ped, fecha, tipooper, cve_pedimento, tc, "
                        "descarga) values (?, ?, ?::timestamp, 'Importacion', 'IN', ?::float8, ?)"),
         {k, numero, fecha, tc, descarga});
    return k;
}

qint64 Empresa::partida(qint64 importacion, const QString &claveMaterial, const QString &cantidad,
                        const QString &valComercial, const QString &cantidadT, const QVariant &factura,
                        const QVariant &categoria)
{
    const qint64 k = clave(QStringLiteral("partidas"), QStringLiteral("partidakey"));
    // The quantity is bound twice, so the balance starts full, and an empty cantidadT falls back
    // to the same figure. The dollar value is the commercial value divided by a fixed 20: "1000"
    // gives 50. That agrees with the default tc of importacion(), but a declaration created with
    // another tc does not change it.
    exec(QStringLiteral("insert into partidas (partidakey, importacionlink, clave, cantidad, saldo, cantidadt, "
                        "val_comercial, val_dolares, unidad, unidadt, origen, arancel, categoria, factura) "
                        "values (?, ?, ?, ?::numeric, ?::numeric, ?::float8, ?::float8, ?::numeric / 20, "
                        "'KG', 'KG', 'USA', 5, ?, ?)"),
         {k, importacion, claveMaterial, cantidad, cantidad, cantidadT.isEmpty() ? cantidad : cantidadT,
          valComercial, valComercial, categoria, factura});
    return k;
}

qint64 Empresa::salida(const QString &documento, const QString &fecha, const QVariant &descarga,
                       const QVariant &tipoDescarga, const QString &cvePedimento)
{
    const qint64 k = clave(QStringLiteral("salidas"), QStringLiteral("salidakey"));
    // The exchange rate of 20 and the unblocked state are fixed here; a blocked line is made
    // through psalida() instead. With the default argument tipodescarga is null, not empty text.
    exec(QStringLiteral("insert into salidas (salidakey, documento, fecha, tipo_operacion, cve_pedimento, tc, "
                        "descarga, tipodescarga, bloqueado) values (?, ?, ?::timestamp, 'Retorno', ?, 20, ?, ?, 0)"),
         {k, documento, fecha, cvePedimento, descarga, tipoDescarga});
    return k;
}

qint64 Empresa::psalida(qint64 salida, const QString &claveProducto, const QString &cantidad, int bloqueado)
{
    const qint64 k = clave(QStringLiteral("psalidas"), QStringLiteral("psalidakey"));
    // The line refers to its product by clave text, not by the key that producto() returned.
    exec(QStringLiteral("insert into psalidas (psalidakey, salidalink, clave, cantidad, bloqueado) "
                        "values (?, ?, ?, ?::numeric, ?)"),
         {k, salida, claveProducto, cantidad, bloqueado});
    return k;
}

qint64 Empresa::dirigido(qint64 salida, qint64 psalida, const QString &documento, const QString &claveMaterial,
                         const QVariant &incorporado, const QVariant &desperdicio, const QVariant &merma,
                         const QVariant &factura)
{
    const qint64 k = clave(QStringLiteral("dirigido"), QStringLiteral("dirigidokey"));
    // The two keys are bound after the quantities, following the column list and not the parameter
    // order. The document number is stored as passed and is not looked up from salida.
    exec(QStringLiteral("insert into dirigido (dirigidokey, documento, clave, incorporado, desperdicio, merma, "
                        "salidakey, psalidakey, factura) values (?, ?, ?, ?::float8, ?::float8, ?::float8, ?, ?, ?)"),
         {k, documento, claveMaterial, incorporado, desperdicio, merma, salida, psalida, factura});
    return k;
}

} // namespace wexa::test
