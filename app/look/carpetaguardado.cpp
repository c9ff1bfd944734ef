/*
 * Makes the application's save dialogs open in the folder last saved to. An event filter on qApp
 * sets the folder as a dialog shows and records the chosen one when it is accepted; the memory is
 * a static string that lasts only for the run.
 */
#include "app/look/carpetaguardado.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString &ultimaCarpeta()
{
    static QString carpeta;
    return carpeta;
}

// Opens every save dialog in that folder as it shows, and notes where the user saves.
class VigiaGuardado : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::Show)
            return false;
        auto *dialogo = qobject_cast<QFileDialog *>(objeto);
        if (!dialogo || dialogo->acceptMode() != QFileDialog::AcceptSave)
            return false;
        dialogo->setDirectory(CarpetaDeGuardado());
        // The property marks a dialog that is already connected, so showing it again does not add
        // a second handler.
        if (!dialogo->property("wexaCarpetaGuardado").toBool()) {
            dialogo->setProperty("wexaCarpetaGuardado", true);
            connect(dialogo, &QFileDialog::accepted, this, [dialogo] {
                const QStringList elegidos = dialogo->selectedFiles();
                if (!elegidos.isEmpty())
                    ultimaCarpeta() = QFileInfo(elegidos.first()).absolutePath();
            });
        }
        // Returning false lets the Show event go on to the dialog.
        return false;
    }
};

} // namespace

void InstalarCarpetaDeGuardado()
{
    static VigiaGuardado *vigia = nullptr;
    if (vigia || !qApp)
        return;
    vigia = new VigiaGuardado(qApp);
    qApp->installEventFilter(vigia);
}

QString CarpetaDeGuardado()
{
    // The remembered folder may have been deleted since; then the documents folder is used, or the
    // home folder if that is missing too.
    if (!ultimaCarpeta().isEmpty() && QFileInfo(ultimaCarpeta()).isDir())
        return ultimaCarpeta();
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documentos.isEmpty() && QFileInfo(documentos).isDir() ? documentos : QDir::homePath();
}
