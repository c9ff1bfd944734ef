#include "app/printing/preview.h"
#include "app/shell/startup.h"
#include "app/subsystems.h"

int main(int argc, char **argv)
{
    // The report engine's preview and printer outputs live beside the widgets.
    wexa::InstallPrintOutputs();
    RegistrarSubsistemas();
    return EjecutarPrograma(argc, argv);
}
