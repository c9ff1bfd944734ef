// The header of a Data Stage file (its list of column names) read as the check before a load
// reads it: the line through the ASC reader, with a cancellation check before every block as
// for any line, then split into its names. Headers of 64 KB, 256 KB and 1 MB (the longest a
// line may be) of names of 13 characters and their separator, made in memory (no disk), and one byte more than that,
// which is refused. Goals: the 1 MB header within a second; the time linear in its length (the
// 1 MB header at most twice as long per byte as the 256 KB one); the cancellation checked at
// least once for every 64 KB read; the longer header refused. Each figure is the best of three.
// Exits with 1 when a goal is missed.
//
// How to run it:
//   cmake --build build --target bench_encabezado_asc
//   build/bench/authority/bench_encabezado_asc
#include "app/data/error.h"
#include "authority/lectorasc.h"
#include "bench/support/medicion.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstdio>

using wexa::autoridad::LectorAsc;
using wexa::autoridad::NombresEncabezadoAsc;
using wexa::autoridad::kLargoMaximoRenglon;
using wexa::bench::mejorDeTres;

namespace {

// A header line of exactly `largo` bytes before its CR LF, then one data line.
QByteArray archivo(qsizetype largo)
{
    QByteArray a;
    a.reserve(largo + 64);
    for (int i = 0; a.size() + 14 <= largo; ++i)
        a += "Columna" + QByteArray::number(100000 + i) + '|';
    a += QByteArray(largo - a.size(), ' ');
    return a + "\r\n1|\r\n";
}

struct Lectura {
    qsizetype nombres = 0;
    int revisiones = 0;
    bool rechazado = false;
};

Lectura leer(const QByteArray &contenido)
{
    QByteArray copia = contenido;
    QBuffer b(&copia);
    b.open(QIODevice::ReadOnly);
    Lectura l;
    LectorAsc lector(b, QStringLiteral("bench_501.ASC"), [&l] { ++l.revisiones; });
    QByteArray linea;
    try {
        if (lector.siguiente(linea))
            l.nombres = NombresEncabezadoAsc(linea).size();
    } catch (const wexa::Error &) {
        l.rechazado = true;
    }
    return l;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool bien = true;
    std::printf("%12s %10s %12s %12s %10s\n", "encabezado", "nombres", "tiempo", "por MB", "revisiones");
    double porMb256 = 0;
    for (const qsizetype kb : {64, 256, 1024}) {
        const qsizetype largo = kb == 1024 ? kLargoMaximoRenglon : kb << 10;
        const QByteArray contenido = archivo(largo);
        Lectura l;
        const double s = mejorDeTres([&] { l = leer(contenido); });
        const double porMb = s / (double(largo) / (1 << 20));
        std::printf("%9lld KB %10lld %9.3f ms %9.3f ms %10d\n", static_cast<long long>(kb), static_cast<long long>(l.nombres),
                    s * 1e3, porMb * 1e3, l.revisiones);
        bien = bien && !l.rechazado && l.nombres == largo / 14 && l.revisiones >= largo / 65536;
        if (kb == 256)
            porMb256 = porMb;
        if (kb == 1024) {
            std::printf("   meta: 1 MB en menos de 1000 ms y a lo más %.3f ms por MB (el doble que el de 256 KB)\n",
                        2 * porMb256 * 1e3);
            bien = bien && s < 1.0 && porMb <= 2 * std::max(porMb256, 1e-4);
        }
    }
    const QByteArray largo = archivo(kLargoMaximoRenglon + 1);
    Lectura l;
    const double s = mejorDeTres([&] { l = leer(largo); });
    std::printf("1 MB + 1 byte: %s en %.3f ms (meta: rechazado)\n", l.rechazado ? "rechazado" : "NO RECHAZADO", s * 1e3);
    bien = bien && l.rechazado;
    std::printf("\n%s\n", bien ? "META CUMPLIDA" : "META NO CUMPLIDA");
    return bien ? 0 : 1;
}
