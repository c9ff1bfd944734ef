#pragma once

// What the benchmarks share: a statement run or answered on the benchmark's database; the best
// of three timed runs; rounds that time a run beside its floors and judge the median of the
// rounds' ratios; and the line each judged figure is printed on, which bench/todos gathers.

#include "app/data/error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wexa::bench {

inline void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw wexa::Error::deSql(q.lastError());
}

inline qint64 escalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        throw wexa::Error::deSql(q.lastError());
    return q.value(0).toLongLong();
}

// In seconds.
inline double segundos(const std::function<void()> &medir)
{
    QElapsedTimer reloj;
    reloj.start();
    medir();
    return double(reloj.nsecsElapsed()) / 1e9;
}

// The best of three, each run after its own untimed preparation; in seconds. For a figure judged
// on its own (no floor beside it).
inline double mejorDeTres(const std::function<void()> &preparar, const std::function<void()> &medir)
{
    double mejor = 1e30;
    for (int i = 0; i < 3; ++i) {
        preparar();
        mejor = std::min(mejor, segundos(medir));
    }
    return mejor;
}

inline double mejorDeTres(const std::function<void()> &medir)
{
    return mejorDeTres([] {}, medir);
}

// A figure in seconds as it reads best: milliseconds below a tenth of a second.
inline std::string tiempo(double s)
{
    char texto[32];
    if (s < 0.1)
        std::snprintf(texto, sizeof texto, "%.2f ms", s * 1e3);
    else
        std::snprintf(texto, sizeof texto, "%.2f s", s);
    return texto;
}

// The load average of the last 1, 5 and 15 minutes, as the system counts it.
inline std::string cargaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ').toStdString() : std::string("?");
}

// A judged figure on a line of its own, "[meta] what value (goal) cumple"; answers whether it
// is met. bench/todos gathers these lines into its summary.
inline bool meta(const std::string &que, const std::string &valor, const std::string &limite, bool cumple)
{
    std::printf("[meta] %s %s (%s) %s\n", que.c_str(), valor.c_str(), limite.c_str(), cumple ? "cumple" : "NO CUMPLE");
    std::fflush(stdout);
    return cumple;
}

// Two decimals, none for a whole number (a count, a goal of 2).
inline std::string numero(double v, const char *unidad = "")
{
    char texto[48];
    std::snprintf(texto, sizeof texto, v == double(qint64(v)) ? "%.0f%s%s" : "%.2f%s%s", v, *unidad ? " " : "", unidad);
    return texto;
}

// The figure at most `limite`.
inline bool metaHasta(const std::string &que, double valor, double limite, const char *unidad = "")
{
    return meta(que, numero(valor, unidad), "<= " + numero(limite, unidad), valor <= limite);
}

// The figure below `limite`.
inline bool metaMenor(const std::string &que, double valor, double limite, const char *unidad = "")
{
    return meta(que, numero(valor, unidad), "< " + numero(limite, unidad), valor < limite);
}

// A time in seconds at most `limite` seconds.
inline bool metaTiempo(const std::string &que, double valor, double limite)
{
    return meta(que, tiempo(valor), "<= " + tiempo(limite), valor <= limite);
}

// Named figures in the order they were noted: a round's times, or their medians.
class Cifras {
public:
    void anotar(const std::string &nombre, double valor)
    {
        for (auto &c : cifras_)
            if (c.first == nombre) {
                c.second = valor;
                return;
            }
        cifras_.emplace_back(nombre, valor);
    }
    // The figure of that name; throws when there is none, so that a misspelt name in a ratio
    // does not pass for a figure of 0.
    double operator[](const std::string &nombre) const
    {
        for (const auto &c : cifras_)
            if (c.first == nombre)
                return c.second;
        throw wexa::Error(QStringLiteral("No hay cifra %1").arg(QString::fromStdString(nombre)));
    }
    const std::vector<std::pair<std::string, double>> &todas() const { return cifras_; }

private:
    std::vector<std::pair<std::string, double>> cifras_;
};

// One round: the figures it times or notes, side by side.
class Ronda : public Cifras {
public:
    // Times `hacer` (wall clock) and notes it under `nombre`; answers the seconds.
    double medir(const std::string &nombre, const std::function<void()> &hacer)
    {
        const double s = segundos(hacer);
        anotar(nombre, s);
        return s;
    }
};

// A ratio taken within each round from its figures, and its goal: the median of the rounds'
// ratios at most `maximo` (and at least `minimo`).
struct Razon {
    std::string nombre;
    std::function<double(const Cifras &)> de;
    double maximo;
    double minimo = 0;
};

// The run named `corrida` over the floor named `piso`.
inline Razon cociente(const std::string &corrida, const std::string &piso, double maximo)
{
    return {corrida + "/" + piso, [corrida, piso](const Cifras &c) { return c[corrida] / c[piso]; }, maximo};
}

struct Juicio {
    Cifras mediana;   // each figure's median over the rounds
    Cifras razones;   // each ratio's median over the rounds
    bool cumple = true;
};

inline double medianaDe(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// `rondas` rounds (odd), each run by `ronda` (given its number from 1), which times the run and
// its floors side by side after their untimed preparation; the ratios are taken within each
// round. Prints every round's figures and ratios, then each ratio's median against its goal on a
// [meta] line; the median is what is judged, so that a spell of load that falls on one round
// decides nothing, and a figure is never set against a floor taken in another round.
inline Juicio porRondas(const std::function<void(int, Ronda &)> &ronda, const std::vector<Razon> &razones,
                        int rondas = 3)
{
    if (rondas < 1 || rondas % 2 == 0)
        throw wexa::Error(QStringLiteral("Las rondas deben ser impares: %1").arg(rondas));
    std::vector<Ronda> hechas;
    std::vector<std::vector<double>> porRazon(razones.size());
    for (int n = 1; n <= rondas; ++n) {
        Ronda r;
        ronda(n, r);
        std::string linea;
        for (const auto &[nombre, valor] : r.todas())
            linea += (linea.empty() ? "" : ", ") + nombre + " " + tiempo(valor);
        for (size_t i = 0; i < razones.size(); ++i) {
            porRazon[i].push_back(razones[i].de(r));
            linea += (i == 0 ? "; " : ", ") + razones[i].nombre + " " + numero(porRazon[i].back());
        }
        std::printf("ronda %d de %d: %s (carga %s)\n", n, rondas, linea.c_str(), cargaMaquina().c_str());
        std::fflush(stdout);
        hechas.push_back(std::move(r));
    }
    Juicio j;
    for (const auto &cifra : hechas.front().todas()) {
        std::vector<double> v;
        for (const Ronda &r : hechas)
            v.push_back(r[cifra.first]);
        j.mediana.anotar(cifra.first, medianaDe(v));
    }
    for (size_t i = 0; i < razones.size(); ++i) {
        const Razon &z = razones[i];
        const double m = medianaDe(porRazon[i]);
        j.razones.anotar(z.nombre, m);
        std::string limite = "rondas";
        for (size_t k = 0; k < porRazon[i].size(); ++k)
            limite += (k ? ", " : " ") + numero(porRazon[i][k]);
        limite += "; mediana de " + std::to_string(rondas) + ", meta ";
        limite += z.minimo > 0 ? numero(z.minimo) + " a " + numero(z.maximo) : "<= " + numero(z.maximo);
        j.cumple = meta(z.nombre, numero(m), limite, m <= z.maximo && m >= z.minimo) && j.cumple;
    }
    return j;
}

// A figure of a round timed by porRondas itself, after its untimed preparation.
struct Tramo {
    std::string nombre;
    std::function<void()> medir;
    std::function<void()> preparar = [] {};
};

// The order in which a round times its figures: always as given, or as given in odd rounds and
// the other way round in even ones. Whichever goes second finds the data warmer; alternating,
// it favours neither in the median.
enum class Orden { Fijo, Alterno };

// The same, each round timing every figure in turn, in the order `orden` gives.
inline Juicio porRondas(const std::vector<Tramo> &tramos, const std::vector<Razon> &razones, int rondas = 3,
                        Orden orden = Orden::Fijo)
{
    return porRondas(
        [&](int ronda, Ronda &r) {
            const bool alReves = orden == Orden::Alterno && ronda % 2 == 0;
            for (size_t k = 0; k < tramos.size(); ++k) {
                const Tramo &t = tramos[alReves ? tramos.size() - 1 - k : k];
                t.preparar();
                r.medir(t.nombre, t.medir);
            }
        },
        razones, rondas);
}

} // namespace wexa::bench
