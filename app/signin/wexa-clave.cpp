// wexa-clave: reads a password and prints its digest, for the secrets of the installation
// settings (access code, first administrator's password). At a terminal it asks for the
// password and does not show it as it is typed; otherwise it reads the first line of its input.
#include "app/signin/claves.h"
#include "app/data/error.h"

#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

termios original;

void devolverEco(int senal)
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &original);
    std::signal(senal, SIG_DFL);
    std::raise(senal);
}

// One line of the standard input, without its line end.
bool leerLinea(std::string &linea)
{
    linea.clear();
    for (int c; (c = std::getchar()) != EOF;) {
        if (c == '\n')
            return true;
        linea += char(c);
    }
    return !linea.empty();
}

} // namespace

int main()
{
    std::string linea;
    bool leida = false;
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &original) == 0) {
        termios sinEco = original;
        sinEco.c_lflag &= ~tcflag_t(ECHO);
        sinEco.c_lflag |= ECHONL;
        // An interrupted run leaves the terminal as it found it.
        std::signal(SIGINT, devolverEco);
        std::signal(SIGTERM, devolverEco);
        std::signal(SIGHUP, devolverEco);
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco) != 0) {
            std::fputs("wexa-clave: no se pudo ocultar lo que se escribe en la terminal\n", stderr);
            return 1;
        }
        std::fputs("Contraseña: ", stderr);
        std::fflush(stderr);
        leida = leerLinea(linea);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &original);
    } else {
        leida = leerLinea(linea);
    }
    if (!linea.empty() && linea.back() == '\r')
        linea.pop_back();
    const QString clave = QString::fromUtf8(linea.data(), qsizetype(linea.size()));
    std::fill(linea.begin(), linea.end(), '\0');
    if (!leida || clave.isEmpty()) {
        std::fputs("wexa-clave: escriba la contraseña en la entrada estándar\n", stderr);
        return 2;
    }
    try {
        QTextStream(stdout) << ProtegerClave(clave) << "\n";
    } catch (const wexa::Error &e) {
        QTextStream(stderr) << "wexa-clave: " << e.mensaje() << "\n";
        return 1;
    }
    return 0;
}
