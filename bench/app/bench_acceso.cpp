// Sign-in check times: a user that exists with a wrong password, a name that does not exist,
// a user with no stored password and one whose password is stored in clear, each through the
// sign-in dialog against a real database. Prints the median of each and its ratio to the
// first (goal: from 0.5 to 2 for every one, so that the time does not tell which names exist);
// exits with 1 when a ratio misses.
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
    const int rondas = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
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
            std::vector<double> ms;
        };
        std::vector<Caso> casos = {{"existe, contraseña errónea", "ANA", {}},
                                   {"no existe", "NADIE", {}},
                                   {"sin contraseña guardada", "VACIO", {}},
                                   {"contraseña en claro", "VIEJO", {}}};
        for (int r = 0; r < rondas; ++r)
            for (Caso &c : casos) {
                dlg.User->setText(QString::fromLatin1(c.usuario));
                dlg.Password->setText(QStringLiteral("equivocada"));
                QElapsedTimer reloj;
                reloj.start();
                dlg.OKBtn->click();
                c.ms.push_back(double(reloj.nsecsElapsed()) / 1e6);
            }
        const auto mediana = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double base = mediana(casos.front().ms);
        bool bien = true;
        const auto columna = [](const char *texto) { return QString::fromUtf8(texto).leftJustified(28).toUtf8(); };
        std::printf("%s %10s %8s   meta\n", columna("caso").constData(), "mediana", "razon");
        for (const Caso &c : casos) {
            const double m = mediana(c.ms);
            const double razon = m / base;
            const bool ok = razon >= 0.5 && razon <= 2.0;
            bien = bien && ok;
            std::printf("%s %7.1f ms %8.2f   0.50 a 2.00 %s\n", columna(c.que).constData(), m, razon, ok ? "" : "NO");
        }
        return bien ? 0 : 1;
    } catch (const wexa::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 2;
    }
}
