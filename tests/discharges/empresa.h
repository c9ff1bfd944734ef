#pragma once
// A small company built row by row for the discharge tests: materials, products with their
// bills of materials, import declarations with their lines, outgoing documents with theirs.
// Keys come from the key counters, as the screens take them.

#include "tests/support/printers.h"
#include "tests/support/testdb.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <ostream>


namespace wexa::test {

class Empresa {
public:
    explicit Empresa(const TestDatabase &t);

    qint64 material(const QString &clave, const QString &unidad = QStringLiteral("KG"));
    qint64 producto(const QString &clave);
    qint64 estructura(qint64 producto, const QString &inicio);
    // One bill-of-materials line: quantities per unit incorporated, shrinkage, waste.
    qint64 lineaEstructura(qint64 estructura, qint64 producto, const QString &material,
                           const QString &utilizada, const QString &mermada = QStringLiteral("0"),
                           const QString &desperdiciada = QStringLiteral("0"));
    qint64 alternativo(qint64 producto, qint64 prodmat, const QString &clave);

    qint64 importacion(const QString &numero, const QString &fecha, const QVariant &tc = 20,
                       const QVariant &descarga = QStringLiteral("SI"));
    // An incoming line with its balance equal to its quantity; category "I" (18 months).
    qint64 partida(qint64 importacion, const QString &clave, const QString &cantidad,
                   const QString &valComercial, const QString &cantidadT = {},
                   const QVariant &factura = {}, const QVariant &categoria = QStringLiteral("I"));

    qint64 salida(const QString &documento, const QString &fecha,
                  const QVariant &descarga = QStringLiteral("SI"), const QVariant &tipoDescarga = {},
                  const QString &cvePedimento = QStringLiteral("RT"));
    qint64 psalida(qint64 salida, const QString &clave, const QString &cantidad, int bloqueado = 0);
    qint64 dirigido(qint64 salida, qint64 psalida, const QString &documento, const QString &clave,
                    const QVariant &incorporado, const QVariant &desperdicio = 0,
                    const QVariant &merma = 0, const QVariant &factura = {});

    // The batch discharge up to a date, on the test's auto-commit connection.
    void descargar(const QString &hasta) const;
    void call(const QString &sql) const;

    // Executes a statement with positional parameters.
    void exec(const QString &sql, const QVariantList &valores = {}) const;
    // The rows of a query, columns joined by "|" and rows by "\n"; numbers exactly as stored.
    QString filas(const QString &sql) const;
    QVariant valor(const QString &sql) const;

private:
    qint64 clave(const QString &tabla, const QString &campo) const;

    QSqlDatabase db_;
};

} // namespace wexa::test
