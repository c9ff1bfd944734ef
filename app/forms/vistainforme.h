#pragma once

// A printed report that screens of other subsystems open by its registered name: shown modally
// with the properties its report needs, it previews the report and closes.

#include "app/shell/pantalla.h"

namespace wexa {

class VistaInforme : public Pantalla {
    Q_OBJECT
public:
    VistaInforme(const EntornoPantalla &entorno, const QString &nombre, const QString &titulo, QWidget *owner);

protected:
    // Builds the report from the properties set by the caller and previews it.
    virtual void imprimir() = 0;
    void showEvent(QShowEvent *e) override;
};

} // namespace wexa
