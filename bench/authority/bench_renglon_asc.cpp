// The ASC reader against long lines, on files made on the fly (no disk):
//  - a line far longer than any record (25, 50, 100 and 200 MB) is refused once the reader has
//    seen its first megabyte, so the time does not grow with the line. Goal: the 200 MB line is
//    refused in at most twice the time of the 25 MB one, and every one in under a second; the
//    floor beside it is the megabyte the reader must see, made and looked through once.
//  - the same 256 MB read in lines of 1 KB and in lines of 1 MB (the longest allowed): each byte
//    is looked at once, so the time is linear in the bytes whatever the lines. Goal: the long
//    lines take at most twice the short ones.
// Three rounds take every figure in turn (the refusals each the best of three within the round);
// the ratios are taken within each round and their median judged. Exits with 1 when a goal is
// missed.
//
// How to run it:
//   cmake --build build --target bench_renglon_asc
//   build/bench/authority/bench_renglon_asc
#include "app/data/error.h"
#include "bench/support/medicion.h"
#include "authority/lectorasc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using wexa::autoridad::LectorAsc;
using wexa::autoridad::kLargoMaximoRenglon;

using wexa::bench::mejorDeTres;

namespace {

// `lineas` lines of `largo` bytes, each closed by "|" and LF.
class Generado : public QIODevice {
public:
    Generado(qint64 lineas, qint64 largo) : total_(lineas * (largo + 2)), largo_(largo) { open(QIODevice::ReadOnly); }

protected:
    qint64 readData(char *destino, qint64 max) override
    {
        const qint64 k = std::min(max, total_ - pos_);
        for (qint64 i = 0; i < k;) {
            const qint64 enLinea = (pos_ + i) % (largo_ + 2);
            if (enLinea < largo_) {
                const qint64 n = std::min(k - i, largo_ - enLinea);
                std::memset(destino + i, 'x', size_t(n));
                i += n;
            } else {
                destino[i++] = enLinea == largo_ ? '|' : '\n';
            }
        }
        pos_ += k;
        return k;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 total_;
    qint64 largo_;
    qint64 pos_ = 0;
};


// Reads the whole device; answers whether the reader refused it, and the bytes of its lines.
bool leer(QIODevice &d, qint64 *bytes = nullptr)
{
    LectorAsc lector(d, QStringLiteral("bench_501.ASC"));
    QByteArray linea;
    try {
        while (lector.siguiente(linea))
            if (bytes)
                *bytes += linea.size() + 1;
    } catch (const wexa::Error &) {
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool bien = true;

    // In each round: what refusing needs at least (the megabyte made by the device and looked
    // through once), each long line refused (these the best of three within the round, as each
    // takes milliseconds), and the same 256 MB read in short lines and in the longest lines.
    const void *visto = nullptr;
    const std::vector<qint64> megas{25, 50, 100, 200};
    std::vector<bool> rechazados(megas.size());
    const auto nombre = [](qint64 mb) { return std::to_string(mb) + " MB"; };
    const qint64 total = qint64(256) << 20;
    qint64 leidosCortos = 0, leidosLargos = 0;
    const wexa::bench::Juicio juicio = wexa::bench::porRondas(
        [&](int, wexa::bench::Ronda &r) {
            r.anotar("piso (1 MB)", mejorDeTres([&] {
                Generado g(1, kLargoMaximoRenglon);
                const QByteArray mega = g.read(kLargoMaximoRenglon);
                visto = std::memchr(mega.constData(), '\n', size_t(mega.size()));
            }));
            for (size_t i = 0; i < megas.size(); ++i)
                r.anotar(nombre(megas[i]), mejorDeTres([&] {
                    Generado g(1, megas[i] << 20);
                    rechazados[i] = leer(g);
                }));
            r.medir("renglones de 1 KB", [&] {
                Generado g(total / 1026, 1024);
                leidosCortos = 0;
                leer(g, &leidosCortos);
            });
            r.medir("renglones de 1 MB", [&] {
                Generado g(total / (kLargoMaximoRenglon + 1), kLargoMaximoRenglon - 1);
                leidosLargos = 0;
                leer(g, &leidosLargos);
            });
        },
        {{"200 MB/25 MB", [&](const wexa::bench::Cifras &c) { return c[nombre(200)] / std::max(c[nombre(25)], 1e-4); }, 2.0},
         wexa::bench::cociente("renglones de 1 MB", "renglones de 1 KB", 2.0)});
    const wexa::bench::Cifras &m = juicio.mediana;

    std::printf("Renglón más largo que cualquier registro (rechazado; cada cifra, la mediana de las rondas):\n");
    std::printf("%10s %12s %12s\n", "renglón", "rechazo", "piso (1 MB)");
    double mayor = 0;
    for (size_t i = 0; i < megas.size(); ++i) {
        const double s = m[nombre(megas[i])];
        mayor = std::max(mayor, s);
        std::printf("%7lld MB %9.3f ms %9.3f ms%s\n", static_cast<long long>(megas[i]), s * 1e3, m["piso (1 MB)"] * 1e3,
                    rechazados[i] ? "" : "  (no rechazado)");
        bien = bien && rechazados[i];
    }
    bien = wexa::bench::metaTiempo("rechazo mas lento", mayor, 1.0) && bien;

    std::printf("\n256 MB leídos en renglones cortos y en renglones del largo máximo:\n");
    std::printf("%18s %10.4f s  (%lld bytes)\n%18s %10.4f s  (%lld bytes)\n", "renglones de 1 KB", m["renglones de 1 KB"],
                static_cast<long long>(leidosCortos), "renglones de 1 MB", m["renglones de 1 MB"],
                static_cast<long long>(leidosLargos));
    // Every byte was read into its line.
    bien = wexa::bench::meta("bytes leidos", std::to_string(leidosCortos) + " y " + std::to_string(leidosLargos),
                             "todos los de sus renglones",
                             leidosCortos > total - 2048 && leidosLargos > total - 2 * kLargoMaximoRenglon)
           && bien;
    bien = bien && juicio.cumple;
    std::printf("\n%s%s\n", bien ? "META CUMPLIDA" : "META NO CUMPLIDA", visto ? " (?)" : "");
    return bien ? 0 : 1;
}
