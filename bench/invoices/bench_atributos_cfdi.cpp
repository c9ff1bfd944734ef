// The CFDI reader against a file built to make the XML parser work the square of its attributes:
// one element of 100,000 attributes, and one of 700,000 in a file of some 8 MB. The reader counts
// the attributes of every start tag in one pass before it parses, so each is refused at once.
// Goal: each refused in under a second. The floor beside it: one pass over the same bytes
// counting "=". Each figure is the best of three. Exits with 1 when the goal is missed.
//
// How to run it:
//   cmake --build build --target bench_atributos_cfdi
//   build/bench/invoices/bench_atributos_cfdi
#include "app/data/error.h"
#include "bench/support/medicion.h"
#include "invoices/cfdi.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using wexa::bench::mejorDeTres;

namespace {

QByteArray ConAtributos(int n)
{
    QByteArray xml = R"(<c:Comprobante xmlns:c="http://www.sat.gob.mx/cfd/3" version="3.2")";
    for (int i = 0; i < n; ++i)
        xml += " a" + QByteArray::number(i) + "=\"1\"";
    return xml + "/>";
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool bien = true;
    wexa::LimitesXml limites;
    std::printf("%12s %10s %12s %12s\n", "atributos", "bytes", "rechazo", "piso");
    for (const int n : {100000, 700000}) {
        const QByteArray xml = ConAtributos(n);
        limites.bytes = std::max<qint64>(limites.bytes, xml.size());
        QString motivo;
        const double s = mejorDeTres([&] {
            try {
                wexa::facturas::LeerCfdi(xml, limites);
                motivo.clear();
            } catch (const wexa::Error &e) {
                motivo = e.mensaje();
            }
        });
        qsizetype iguales = 0;
        const double piso = mejorDeTres([&] { iguales = xml.count('='); });
        std::printf("%12d %10lld %9.3f ms %9.3f ms  %s\n", n, static_cast<long long>(xml.size()), s * 1e3, piso * 1e3,
                    qPrintable(motivo));
        bien = wexa::bench::metaTiempo(std::to_string(n) + " atributos, rechazo", s, 1.0) && bien;
        bien = bien && motivo.startsWith(QStringLiteral("un elemento trae más de")) && iguales > n;
    }
    std::printf("\n%s (meta: menos de 1 s cada uno)\n", bien ? "META CUMPLIDA" : "META NO CUMPLIDA");
    return bien ? 0 : 1;
}
