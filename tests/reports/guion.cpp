/*
 * Drives the modal dialogs of a test from a 5 ms timer: each tick looks at the active modal
 * widget, notes it once and hands it to the next queued step. An application-wide event filter
 * also notes progress dialogs the moment they show. Both routes mark the dialog with the same
 * "guion" property, so neither records it a second time. Steps must be queued before the action
 * that opens the dialogs, because that action may block until they close.
 */
#include "tests/reports/guion.h"

#include "app/jobs/dlgprogreso.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace wexa::test {

namespace {

class AlMostrarse : public QObject {
public:
    explicit AlMostrarse(std::function<void(QDialog *)> visto) : visto_(std::move(visto)) {}

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *d = qobject_cast<DlgProgreso *>(o))
                visto_(d);
        return false;
    }

private:
    std::function<void(QDialog *)> visto_;
};

} // namespace

Guion::Guion() : alMostrarse_(std::make_unique<AlMostrarse>([this](QDialog *d) { anotar(d); }))
{
    qApp->installEventFilter(alMostrarse_.get());
    reloj_.setInterval(5);
    QObject::connect(&reloj_, &QTimer::timeout, [this] { revisar(); });
    reloj_.start();
}

Guion::~Guion()
{
    qApp->removeEventFilter(alMostrarse_.get());
}

void Guion::anotar(QDialog *d)
{
    if (d->property("guion").toBool())
        return;
    d->setProperty("guion", true);
    const auto *mensaje = d->findChild<QLabel *>(QStringLiteral("Message"));
    vistos_ << (mensaje ? mensaje->text() : QString::fromLatin1(d->metaObject()->className()));
}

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
    anotar(d);
    if (qobject_cast<DlgProgreso *>(d))
        return;
    if (pasos_.isEmpty()) {
        ADD_FAILURE() << "dialogo no esperado: " << vistos_.last().toStdString();
        d->reject();
        return;
    }
    // The step leaves the queue before it runs: it may open another modal dialog, whose nested
    // event loop lets the timer enter this method again.
    Paso paso = pasos_.takeFirst();
    paso(d);
}

} // namespace wexa::test
