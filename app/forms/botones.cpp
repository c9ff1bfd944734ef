/*
 * Builds the accept and cancel row of a dialog, hands both buttons back through references and
 * ties each to its closing result.
 */
#include "app/forms/botones.h"

#include "app/look/wexadialogs.h"
#include "app/shell/pantalla.h"

#include <QBoxLayout>
#include <QPushButton>

namespace wexa::catalogos {

void BotonesAceptarCancelar(Pantalla *dialogo, QBoxLayout *columna, QPushButton *&aceptar, QPushButton *&cancelar,
                            QString *cierre, const QString &cancelado)
{
    auto *fila = new QHBoxLayout;
    aceptar = BotonPlano(QStringLiteral("Aceptar"), "Aceptar", dialogo->contenido());
    aceptar->setDefault(true);
    cancelar = BotonPlano(QStringLiteral("Cancelar"), "Cancelar", dialogo->contenido());
    fila->addStretch(1);
    fila->addWidget(aceptar);
    fila->addWidget(cancelar);
    fila->addStretch(1);
    columna->addLayout(fila);
    // The word is written before done() so that it is already there when the dialog closes.
    // `cierre` is kept as a pointer, so the string must outlive the buttons, while `cancelado` is
    // copied.
    QObject::connect(aceptar, &QPushButton::clicked, dialogo, [dialogo, cierre] {
        if (cierre)
            *cierre = QStringLiteral("ok");
        dialogo->done(mrOk);
    });
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, [dialogo, cierre, cancelado] {
        if (cierre)
            *cierre = cancelado;
        dialogo->done(mrCancel);
    });
}

} // namespace wexa::catalogos
