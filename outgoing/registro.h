#pragma once

// Registers the screens of the outgoing customs operations with the shell; main() calls it at start-up.
void RegistrarPantallasSalidas();
