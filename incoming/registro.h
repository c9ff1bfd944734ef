#pragma once

// Registers the screens of the incoming customs operations with the shell; main() calls it at start-up.
void RegistrarPantallasEntradas();
