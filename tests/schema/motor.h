#pragma once

// A schema engine on a test database of its own, with its backups and logs in a private folder.

#include "schema/esquema.h"
#include "tests/support/testdb.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace wexa::test {

struct Motor {
    Motor();

    TestDatabase t;
    QTemporaryDir carpeta;
    std::unique_ptr<esquema::TWexaEsquemaActualizacion> m;
    QStringList progreso;

    static esquema::EstadoEmpresa empresaDe(const TestDatabase &t);
    // "ACCION nombre[.columna]" of every change that has an action.
    QStringList pendientes() const;
    // Every change whose state is not one of a healthy database.
    QStringList anomalias() const;
    // Selects exactly the changes with an action.
    void marcarTodo();
    // The lines of the last apply's log, without their time stamps.
    QStringList bitacora() const;
    QString respaldos() const { return carpeta.path() + QStringLiteral("/respaldos"); }
};

} // namespace wexa::test
