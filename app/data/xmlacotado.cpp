#include "app/data/xmlacotado.h"

#include <algorithm>
#include <cstring>

namespace wexa {

int AtributosMaximosPorElemento(QByteArrayView xml)
{
    const char *p = xml.data();
    const char *const fin = p + xml.size();
    auto saltarHasta = [&](const char *cierre) {
        const qsizetype largo = qsizetype(qstrlen(cierre));
        const qsizetype i = QByteArrayView(p, fin - p).indexOf(QByteArrayView(cierre, largo));
        p = i < 0 ? fin : p + i + largo;
    };
    int maximo = 0;
    while (p < fin) {
        const char *menor = static_cast<const char *>(memchr(p, '<', size_t(fin - p)));
        if (!menor)
            break;
        p = menor + 1;
        const QByteArrayView resto(p, fin - p);
        if (resto.startsWith("!--")) {
            saltarHasta("-->");
        } else if (resto.startsWith("![CDATA[")) {
            saltarHasta("]]>");
        } else if (resto.startsWith("?")) {
            saltarHasta("?>");
        } else if (resto.startsWith("!") || resto.startsWith("/")) {
            saltarHasta(">");
        } else {
            int atributos = 0;
            char comilla = 0;
            for (; p < fin; ++p) {
                const char c = *p;
                if (comilla) {
                    if (c == comilla)
                        comilla = 0;
                } else if (c == '"' || c == '\'') {
                    comilla = c;
                } else if (c == '=') {
                    ++atributos;
                } else if (c == '>') {
                    ++p;
                    break;
                }
            }
            maximo = std::max(maximo, atributos);
        }
    }
    return maximo;
}

} // namespace wexa
