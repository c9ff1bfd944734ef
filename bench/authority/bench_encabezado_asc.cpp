// The header of a Data Stage file (its list of column names) read as the check before a load
// reads it: the line through the ASC reader, with a cancellation check before every block as
// for any line, then split into its names. Headers of 64 KB, 256 KB and 1 MB (the longest a
// line may be) of names of 13 characters and their separator, made in memory (no disk), and one byte more than that,
// which is refused. Goals: the 1 MB header within a second; the time linear in its length (the
// 1 MB header at most twice as long per byte as the 256 KB one); the cancellation checked at
// least once for every 64 KB read; the longer header refused. Each figure is the best of three,
// taken in each of three rounds; the per-byte ratio is taken within each round and its median
// judged. Exits with 1 when a goal is missed.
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
    // Each header read in every round (the best of three within it, as each takes milliseconds);
    // the time per byte of the 1 MB header is set against the 256 KB one's of the same round.
    const std::vector<qsizetype> tamanos{64, 256, 1024};
    std::vector<qsizetype> largos;
    std::vector<QByteArray> contenidos;
    std::vector<Lectura> lecturas(tamanos.size());
    for (const qsizetype kb : tamanos) {
        largos.push_back(kb == 1024 ? kLargoMaximoRenglon : kb << 10);
        contenidos.push_back(archivo(largos.back()));
    }
    const auto nombre = [](qsizetype kb) { return std::to_string(kb) + " KB"; };
    const auto porMb = [&](const wexa::bench::Cifras &c, size_t i) {
        return c[nombre(tamanos[i])] / (double(largos[i]) / (1 << 20));
    };
    const wexa::bench::Juicio juicio = wexa::bench::porRondas(
        [&](int, wexa::bench::Ronda &r) {
            for (size_t i = 0; i < tamanos.size(); ++i)
                r.anotar(nombre(tamanos[i]), mejorDeTres([&] { lecturas[i] = leer(contenidos[i]); }));
        },
        {{"por MB 1 MB/256 KB", [&](const wexa::bench::Cifras &c) { return porMb(c, 2) / std::max(porMb(c, 1), 1e-4); }, 2.0}});
    std::printf("%12s %10s %12s %12s %10s\n", "encabezado", "nombres", "tiempo", "por MB", "revisiones");
    for (size_t i = 0; i < tamanos.size(); ++i) {
        const qsizetype largo = largos[i];
        const Lectura &l = lecturas[i];
        const double s = juicio.mediana[nombre(tamanos[i])];
        std::printf("%9lld KB %10lld %9.3f ms %9.3f ms %10d\n", static_cast<long long>(tamanos[i]),
                    static_cast<long long>(l.nombres), s * 1e3, porMb(juicio.mediana, i) * 1e3, l.revisiones);
        bien = bien && !l.rechazado && l.nombres == largo / 14 && l.revisiones >= largo / 65536;
    }
    bien = wexa::bench::metaTiempo("encabezado de 1 MB", juicio.mediana[nombre(1024)], 1.0) && bien;
    const QByteArray largo = archivo(kLargoMaximoRenglon + 1);
    Lectura l;
    const double s = mejorDeTres([&] { l = leer(largo); });
    std::printf("1 MB + 1 byte: %s en %.3f ms (meta: rechazado)\n", l.rechazado ? "rechazado" : "NO RECHAZADO", s * 1e3);
    bien = bien && l.rechazado;
    bien = wexa::bench::meta("nombres, revisiones y rechazo", bien ? "los esperados" : "OTROS", "los esperados", bien)
           && juicio.cumple;
    std::printf("\n%s\n", bien ? "META CUMPLIDA" : "META NO CUMPLIDA");
    return bien ? 0 : 1;
}
