#include "tests/app/sesion.h"

#include "app/connections/catalogoconexiones.h"

#include <QStandardPaths>

namespace wexa::test {

SesionPrueba::SesionPrueba(const TestDatabase &t)
{
    QStandardPaths::setTestModeEnabled(true);
    const ConnectionParams p = t.params();
    const QString ruta = dir_.filePath(QStringLiteral("OrigenesDAC.VTD"));
    GuardarCatalogoConexiones(ruta, {{p.host + QStringLiteral(":5432"), p.database, QStringLiteral("WINDOWS"), QString()}});
    principal_ = std::make_unique<TfrmMain>();
    catalogo_ = std::make_unique<TfrmOrigenesDatos>(principal_.get(), ruta);
    principal_->show();
    principal_->EstablecerAcceso();
}

SesionPrueba::~SesionPrueba()
{
    catalogo_.reset();
    principal_.reset();
}

} // namespace wexa::test
