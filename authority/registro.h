#pragma once

// Registers the screens of the authority data, reconciliation and Annex 31 with the shell; main() calls it at start-up.
void RegistrarPantallasAutoridad();
