#pragma once

class TDescargasdm;

namespace wexa {

class Connection;

// What a screen is given when it is created: the shared data module (signed-in user, privilege
// level, key generator) and the connection its datasets use. The dispatcher gives the
// program's; a test gives its own.
struct EntornoPantalla {
    TDescargasdm *dm = nullptr;
    Connection *conexion = nullptr;

    // The data module and its company connection MSConnection1.
    static EntornoPantalla de(TDescargasdm &dm);
    // The same for the program's data module (empty before start-up creates it).
    static EntornoPantalla delPrograma();
};

} // namespace wexa
