#pragma once

#include <QString>

// Program entry: creates the long-lived objects in order, shows the splash, then the main
// window, and runs the message loop until the main window closes.
int EjecutarPrograma(int argc, char **argv);
