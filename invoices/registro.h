#pragma once

// Registers the screens of the invoices and CFDI loads with the shell; main() calls it at start-up.
void RegistrarPantallasFacturas();
