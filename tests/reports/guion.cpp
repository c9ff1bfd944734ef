#include "tests/reports/guion.h"

#include "app/jobs/dlgprogreso.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace wexa::test {

Guion::Guion()
{
    reloj_.setInterval(5);
    QObject::connect(&reloj_, &QTimer::timeout, [this] { revisar(); });
    reloj_.start();
}

Guion::~Guion() = default;

Guion &Guion::luego(Paso paso)
{
    pasos_ << std::move(paso);
    return *this;
}

Guion &Guion::pulsar(const QString &boton)
{
    return luego([boton](QDialog *d) {
        auto *b = d->findChild<QPushButton *>(boton);
        ASSERT_NE(b, nullptr) << boton.toStdString();
        b->click();
    });
}

void Guion::revisar()
{
    auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!d || d->property("guion").toBool())
        return;
    d->setProperty("guion", true);
    const auto *mensaje = d->findChild<QLabel *>(QStringLiteral("Message"));
    vistos_ << (mensaje ? mensaje->text() : QString::fromLatin1(d->metaObject()->className()));
    if (qobject_cast<DlgProgreso *>(d))
        return;
    if (pasos_.isEmpty()) {
        ADD_FAILURE() << "dialogo no esperado: " << vistos_.last().toStdString();
        d->reject();
        return;
    }
    Paso paso = pasos_.takeFirst();
    paso(d);
}

} // namespace wexa::test
