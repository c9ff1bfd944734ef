#pragma once

namespace wexa {

// Installs the modal preview window and printing on the selected printer into the report
// engine; the program calls it once at start-up.
void InstallPrintOutputs();

} // namespace wexa
