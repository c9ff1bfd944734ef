#include "app/printing/preview.h"
#include "app/shell/startup.h"

int main(int argc, char **argv)
{
    // The report engine's preview and printer outputs live beside the widgets.
    wexa::InstallPrintOutputs();
    return EjecutarPrograma(argc, argv);
}
