#pragma once

// Registers the screens of the schema maintenance with the shell; main() calls it at start-up.
void RegistrarPantallasEsquema();
