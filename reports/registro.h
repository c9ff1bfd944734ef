#pragma once

// Registers the screens of the reports and queries with the shell; main() calls it at start-up.
void RegistrarPantallasInformes();
