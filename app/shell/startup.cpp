#include "app/shell/startup.h"

#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/export/formularios.h"
#include "app/about/informacion.h"
#include "app/home/inicio.h"
#include "app/shell/mainfrm.h"
#include "app/shell/modulos.h"
#include "app/shell/screenregistry.h"
#include "app/connections/origenesdatos.h"
#include "app/look/carpetaguardado.h"
#include "app/look/presentation.h"
#include "app/shell/splash.h"
#include "app/shell/version.h"
#include "app/look/wexabuttonstyle.h"
#include "app/widgets/messages.h"
#include "app/look/wexadialogs.h"

#include <QApplication>
#include <QIcon>

#include <memory>
#include <vector>

int EjecutarPrograma(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wexa"));
    AplicarEstiloAplicacion();
    InstalarTraduccionQt();
    InstalarCarpetaDeGuardado();
    // Questions and errors of the data-aware widgets use the system's dialogs.
    wexa::setConfirmHandler([](const QString &texto) {
        return MensajeDlg(texto, mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
    });
    wexa::setErrorHandler([](const QString &texto) { MostrarMensaje(texto); });
    RegistrarPantallasShell();
    Presentacion().prepararTituloReporte = [](QWidget *form) { wexa::PrepararTituloReporte(form); };

    // Every form's datasets name the data module's connection, so it comes first; the main
    // window is the first form; the catalogue exists before the splash reads its fields.
    auto dm = std::make_unique<TDescargasdm>();
    // The subsystems' own data modules come right after the shared one.
    std::vector<std::unique_ptr<QObject>> modulos = CrearModulos();
    auto principal = std::make_unique<TfrmMain>();
    std::unique_ptr<TfrmOrigenesDatos> catalogo;
    std::unique_ptr<TInformacion> informacion;
    try {
        catalogo = std::make_unique<TfrmOrigenesDatos>(principal.get());
    } catch (const wexa::Error &e) {
        MostrarMensaje(e.mensaje());
        return 1;
    }
    informacion = std::make_unique<TInformacion>(principal.get());
    {
        auto splash = std::make_unique<TSplash>();
        MostrarModal(splash.get());
    }
    principal->showMaximized();

    if (EsAutenticacionWindows(catalogo->user->text())) {
        try {
            principal->EstablecerAcceso();
            principal->PonerTitulos();
        } catch (const wexa::Error &e) {
            MostrarMensaje(e.mensaje());
        }
    }
    const int r = app.exec();
    informacion.reset();
    catalogo.reset();
    principal.reset();
    while (!modulos.empty())
        modulos.pop_back();
    return r;
}
