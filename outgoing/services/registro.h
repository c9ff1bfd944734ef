#pragma once

// Registers the data module of the special-operations requests, which lives for the whole run;
// main() calls it at start-up.
void RegistrarServiciosSalidas();
