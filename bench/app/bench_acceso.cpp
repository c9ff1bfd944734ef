// Sign-in check times: a user that exists with a wrong password, a name that does not exist,
// a user with no stored password and one whose password is stored in clear, each through the
// sign-in dialog against a real database, every case in each of seven rounds. Prints the median
// of each and the median of the rounds' ratios to the first (goal: from 0.5 to 2 for every one,
// so that the time does not tell which names exist); exits with 1 when a ratio misses.
//
// How to run it (a private cluster in a temporary folder; the benchmark clones the template that
// wexa-db builds, as the tests do):
//   scripts/build
//   scripts/pg-local start /tmp/wexa-bench
//   PGHOST=/tmp/wexa-bench PGPORT=5432 PGUSER=$(cat /tmp/wexa-bench/superuser) build/schema/wexa-db --recreate wexa_template
//   WEXA_TEST_PGDIR=/tmp/wexa-bench build/bench/app/bench_acceso [rondas]
//   scripts/pg-local stop /tmp/wexa-bench
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/signin/claves.h"
#include "app/signin/passworddlg.h"
#include "bench/support/medicion.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using wexa::test::TestDatabase;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rondas = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) | 1 : 7;   // odd: a median of its own
    try {
        TestDatabase t;
        t.exec(QStringLiteral("insert into usuarios (userid, nombre, privilegios, clave) values"
                              " ('ANA', 'ANA', 2, '%1'), ('VACIO', 'VACIO', 2, ''), ('VIEJO', 'VIEJO', 2, 'clave1')")
                   .arg(ProtegerClave(QStringLiteral("secreta"))));
        TDescargasdm dm;
        dm.conectar(t.params());
        TPasswordDlg dlg;
        // Every refusal shows "Usuario invalido": closed as soon as it is up.
        QTimer cerrar;
        cerrar.setInterval(1);
        QObject::connect(&cerrar, &QTimer::timeout, [&dlg] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && w != &dlg)
                if (auto *ok = w->findChild<QPushButton *>(QStringLiteral("OK")))
                    ok->click();
        });
        cerrar.start();

        struct Caso {
            const char *que;
            const char *usuario;
        };
        const std::vector<Caso> casos = {{"existe, contraseña errónea", "ANA"},
                                         {"no existe", "NADIE"},
                                         {"sin contraseña guardada", "VACIO"},
                                         {"contraseña en claro", "VIEJO"}};
        // Every case in each round; each one's ratio to the first is taken within the round.
        std::vector<wexa::bench::Razon> razones;
        for (size_t i = 1; i < casos.size(); ++i)
            razones.push_back({std::string(casos[i].que) + "/" + casos.front().que,
                               [&casos, i](const wexa::bench::Cifras &c) { return c[casos[i].que] / c[casos.front().que]; },
                               2.0, 0.5});
        const wexa::bench::Juicio juicio = wexa::bench::porRondas(
            [&](int, wexa::bench::Ronda &r) {
                for (const Caso &c : casos) {
                    dlg.User->setText(QString::fromLatin1(c.usuario));
                    dlg.Password->setText(QStringLiteral("equivocada"));
                    r.medir(c.que, [&] { dlg.OKBtn->click(); });
                }
            },
            razones, rondas);
        const bool bien = juicio.cumple;
        const auto columna = [](const char *texto) { return QString::fromUtf8(texto).leftJustified(28).toUtf8(); };
        std::printf("%s %10s %8s   meta\n", columna("caso").constData(), "mediana", "razon");
        for (size_t i = 0; i < casos.size(); ++i) {
            const double razon = i == 0 ? 1.0 : juicio.razones[razones[i - 1].nombre];
            std::printf("%s %7.1f ms %8.2f   0.50 a 2.00 %s\n", columna(casos[i].que).constData(),
                        juicio.mediana[casos[i].que] * 1e3, razon, razon >= 0.5 && razon <= 2.0 ? "" : "NO");
        }
        return bien ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 2;
    }
}
