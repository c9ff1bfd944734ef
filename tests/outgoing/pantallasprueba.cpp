/*
 * Lets tests run screens with nobody at the keyboard: a timer reads and dismisses message dialogs,
 * a temporary settings file replaces the system one, and a widget's texts are gathered into one
 * list. The first two change process-wide state for as long as their objects live. On destruction
 * the settings path is put back, while the error handler is cleared.
 */
#include "tests/outgoing/pantallasprueba.h"

#include "app/look/wexadialogs.h"
#include "app/shell/instalacion.h"
#include "app/widgets/datagrid.h"
#include "app/widgets/messages.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

namespace wexa::test {

MensajesLeidos::MensajesLeidos()
{
    wexa::setErrorHandler([](const QString &texto) { MostrarMensaje(texto); });
    sondeo_.setInterval(5);
    QObject::connect(&sondeo_, &QTimer::timeout, [this] {
        // The timer also fires inside a modal dialog's own event loop, so a message can be closed
        // while the code that opened it waits. Dialogs without a "Message" label are left open.
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *mensaje = d ? d->findChild<QLabel *>(QStringLiteral("Message")) : nullptr;
        if (!mensaje)
            return;
        textos << mensaje->text();
        if (auto *ok = d->findChild<QPushButton *>(QStringLiteral("OK")))
            ok->click();
        else
            d->reject();
    });
    sondeo_.start();
}

MensajesLeidos::~MensajesLeidos()
{
    wexa::setErrorHandler({});
}

QStringList MensajesLeidos::tomar()
{
    // Lets events already pending run first, so their messages are included.
    QApplication::processEvents();
    QStringList r = textos;
    textos.clear();
    return r;
}

AjustesDePrueba::AjustesDePrueba(const QVariantHash &valores) : anterior_(Instalacion::ArchivoDelSistema())
{
    const QString ruta = dir_.filePath(QStringLiteral("wexa.ini"));
    {
        // QSettings writes its file at the latest when destroyed, so this scope ends before the
        // path is handed over.
        QSettings s(ruta, QSettings::IniFormat);
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            s.setValue(it.key(), it.value());
    }
    Instalacion::FijarArchivoDelSistema(ruta);
}

AjustesDePrueba::~AjustesDePrueba()
{
    Instalacion::FijarArchivoDelSistema(anterior_);
}

// Groups texts by widget kind, not screen position, and includes hidden descendants.
QStringList TextosVisibles(QWidget *w)
{
    QStringList r;
    for (QLabel *l : w->findChildren<QLabel *>())
        r << l->text();
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        r << e->text();
    for (QPlainTextEdit *e : w->findChildren<QPlainTextEdit *>())
        r << e->toPlainText();
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        r << b->text();
    for (wexa::DataGrid *g : w->findChildren<wexa::DataGrid *>())
        for (int f = 0; f < g->model()->rowCount(); ++f)
            for (int c = 0; c < g->model()->columnCount(); ++c)
                r << g->cellText(f, c);
    r << w->windowTitle();
    return r;
}

} // namespace wexa::test
