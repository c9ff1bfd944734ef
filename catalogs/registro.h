#pragma once

// Registers the screens of the master-data catalogues with the shell; main() calls it at start-up.
void RegistrarPantallasCatalogos();
