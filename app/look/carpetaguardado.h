#pragma once

#include <QString>

// Where the save dialogs open: the user's documents folder at first (the home folder when there
// is none), then the folder the user last saved into during the session. Installed once at
// start-up, it serves every save dialog of the program, the screens' own and Qt's static ones.
void InstalarCarpetaDeGuardado();

// The folder the next save dialog opens in.
QString CarpetaDeGuardado();
