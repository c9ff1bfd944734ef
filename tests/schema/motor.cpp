/*
 * Gives each test a schema engine bound to its own database, with backups and logs under one
 * temporary folder, and turns the engine's results into string lists to compare. The hooks and
 * folders are set at construction, before a review can run. The lists of changes reflect the
 * engine's latest review, while the log is read back from disk.
 */
#include "tests/schema/motor.h"

#include <QDir>
#include <QFile>

namespace wexa::test {

using esquema::TWexaCambio;

Motor::Motor()
{
    m = std::make_unique<esquema::TWexaEsquemaActualizacion>(empresaDe(t));
    // Aplicar refuses to run with no check set, so this one is present and accepts.
    m->OnAutorizar = [](const QSqlDatabase &) {};
    // Captures this, so the Motor must stay at its address while the engine can report.
    m->OnProgreso = [this](const QString &texto) { progreso << texto; };
    m->opciones.carpetaRespaldos = respaldos();
    m->opciones.carpetaBitacoras = carpeta.path() + QStringLiteral("/bitacoras");
}

esquema::EstadoEmpresa Motor::empresaDe(const TestDatabase &t)
{
    esquema::EstadoEmpresa e;
    e.conectada = true;
    e.base = t.name();
    e.params = t.params();
    e.servidor = QStringLiteral("prueba");
    return e;
}

QStringList Motor::pendientes() const
{
    QStringList r;
    for (const TWexaCambio *c : m->Cambios())
        if (!c->Accion.isEmpty())
            r << c->Accion + QLatin1Char(' ') + c->Nombre + (c->Columna.isEmpty() ? QString() : QLatin1Char('.') + c->Columna);
    return r;
}

QStringList Motor::anomalias() const
{
    static const QStringList sanos{QStringLiteral("Correcto"), QStringLiteral("Existe"), QStringLiteral("PROTEGIDO"),
                                   QStringLiteral("Sin base asignada")};
    QStringList r;
    for (const TWexaCambio *c : m->Cambios())
        if (!sanos.contains(c->Estado) || !c->Accion.isEmpty())
            r << c->Nombre + QLatin1Char('.') + c->Columna + QStringLiteral(": ") + c->Estado + QStringLiteral(" ") + c->Detalle;
    return r;
}

void Motor::marcarTodo()
{
    for (TWexaCambio *c : m->Cambios())
        c->Seleccionado = c->Actualizable && !c->Accion.isEmpty();
}

QStringList Motor::bitacora() const
{
    QFile f(m->CarpetaRegistro() + QStringLiteral("/resultado.txt"));
    // No readable log gives an empty list, on which first() and last() are not allowed.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList r;
    for (const QString &l : QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        r << l.mid(24);
    return r;
}

} // namespace wexa::test
