#pragma once

// Registers the screens of the discharges with the shell; main() calls it at start-up.
void RegistrarPantallasDescargas();
