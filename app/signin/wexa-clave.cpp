// wexa-clave: reads a password from standard input and prints its digest, for the secrets of
// the installation settings (access code, first administrator's password).
#include "app/signin/claves.h"
#include "app/data/error.h"

#include <QTextStream>

int main()
{
    QTextStream in(stdin);
    QTextStream out(stdout);
    const QString clave = in.readLine();
    if (clave.isEmpty()) {
        QTextStream(stderr) << "wexa-clave: escriba la contraseña en la entrada estándar\n";
        return 2;
    }
    try {
        out << ProtegerClave(clave) << "\n";
    } catch (const wexa::Error &e) {
        QTextStream(stderr) << "wexa-clave: " << e.mensaje() << "\n";
        return 1;
    }
    return 0;
}
