#include "tests/reports/apoyo.h"

#include "app/widgets/messages.h"
#include "tests/support/espera.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace wexa::test {

namespace {

// Looked for until it shows (given up only when something is stuck: a loaded machine may take
// its time); a dialog that will not take the name is cancelled, so that a failing test does not
// hang. Each try holds only copies, so a try still due after its test touches nothing of it.
void BuscarDialogo(const QString &archivo, QDeadlineTimer limite)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) {
            if (archivo.isEmpty()) {
                d->reject();
                return;
            }
            // As the user types the name.
            if (auto *nombre = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                nombre->setText(archivo);
            static_cast<QDialog *>(d)->accept();
            if (d->isVisible()) {
                ADD_FAILURE() << "el dialogo no acepto " << archivo.toStdString();
                d->reject();
            }
            return;
        }
    if (!limite.hasExpired())
        QTimer::singleShot(20, [archivo, limite] { BuscarDialogo(archivo, limite); });
    else
        ADD_FAILURE() << "no se abrio el dialogo de archivo";
}

} // namespace

void ResponderDialogo(const QString &archivo)
{
    QTimer::singleShot(0, [archivo] { BuscarDialogo(archivo, QDeadlineTimer(kAtascado)); });
}

Escritorio::Escritorio()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir");
    wexa::setErrorHandler([this](const QString &t) { mensajes << t; });
}

Escritorio::~Escritorio()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    wexa::setErrorHandler({});
}

void Escritorio::abrir(const QUrl &url)
{
    abiertos << url.toLocalFile();
}

} // namespace wexa::test
