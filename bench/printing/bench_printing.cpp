// A 1,000-page report to PDF through the engine (band run and painting), against a bare
// QPainter loop that paints the same cells on the same kind of device; prints the ratio.
// Goal: the engine within 1.5 times the bare loop; exits non-zero when it is slower.
// Run: build/bench/printing/bench_printing [customers, default 1045]
// Times are the thread's own processor time, the engine and the bare loop side by side in each of
// five rounds, the median of the rounds' ratios judged, so that other work on a shared machine
// does not decide the figure.
#include "app/printing/engine.h"
#include "app/printing/memorycursor.h"
#include "bench/support/medicion.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace wexa;

namespace {

constexpr int kLinesPerCustomer = 40;
constexpr double kGoal = 1.5;
constexpr int kRuns = 5;

qint64 cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Clock {
    qint64 start = cpuNow();
    qint64 elapsed() const { return cpuNow() - start; }
};

void fill(ReportForm &form, int customers)
{
    auto *c = form.addDataSet<MemoryCursor>(QStringLiteral("qClientes"));
    c->addColumn(QStringLiteral("Clave"), ReportFieldType::Numeric);
    c->addColumn(QStringLiteral("Nombre"));
    c->addColumn(QStringLiteral("Direccion"));
    auto *p = form.addDataSet<MemoryCursor>(QStringLiteral("qPartidas"));
    p->addColumn(QStringLiteral("Cliente"), ReportFieldType::Numeric);
    p->addColumn(QStringLiteral("Partida"));
    p->addColumn(QStringLiteral("Descripcion"));
    p->addColumn(QStringLiteral("Importe"), ReportFieldType::Numeric);
    for (int k = 1; k <= customers; ++k) {
        c->appendRow({k, QStringLiteral("Cliente numero %1 S.A. de C.V.").arg(k), QStringLiteral("Av. Industrial %1, Tijuana").arg(k)});
        for (int i = 1; i <= kLinesPerCustomer; ++i)
            p->appendRow({k, QStringLiteral("P-%1").arg(i), QStringLiteral("Material importado %1-%2").arg(k).arg(i), k * 10.5 + i * 0.25});
    }
    p->setMaster(c, {{QStringLiteral("Cliente"), QStringLiteral("Clave")}});
    c->open();
    p->open();
}

// The same cells, painted with plain QPainter calls.
qint64 bare(const ReportDocument &doc, QIODevice &out)
{
    Clock t;
    QPdfWriter w(&out);
    w.setResolution(1200);
    w.setPageLayout(ReportPageLayout(doc));
    QPainter p(&w);
    const double s = w.logicalDpiY() / 96.0;
    p.scale(s, s);
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            w.newPage();
        for (const ReportCell &c : doc.pages[i].cells) {
            const QRectF r(c.bounds);
            if (!c.transparent)
                p.fillRect(r, c.color);
            if (!c.lines.isEmpty()) {
                QFont f = c.font;
                f.setPointSizeF(f.pointSizeF() * 96.0 / w.logicalDpiY());
                p.setFont(f);
                double y = r.top() + c.ascent;
                for (const QString &line : c.lines) {
                    p.drawText(QPointF(r.left(), y), line);
                    y += c.lineSpacing;
                }
            }
            if (c.sideTop)
                p.drawLine(r.topLeft(), r.topRight());
            if (c.sideBottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
            if (c.sideLeft)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (c.sideRight)
                p.drawLine(r.topRight(), r.bottomRight());
        }
    }
    p.end();
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int customers = argc > 1 ? std::atoi(argv[1]) : 1045;
    ReportForm form(QStringLiteral("TRptVentas"));
    fill(form, customers);
    TWexaExpressReport &report = form.Impresion();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));

    // The engine and the bare loop side by side in each round, on the thread's processor clock.
    int pages = 0, cells = 0;
    const wexa::bench::Juicio juicio = wexa::bench::porRondas(
        [&](int, wexa::bench::Ronda &r) {
            Clock t;
            report.Prepare();
            const qint64 build = t.elapsed();
            report.ExportToPDF(pdf);
            r.anotar("engine", t.elapsed() / 1e9);
            r.anotar("band run", build / 1e9);
            pages = report.PageCount();

            report.Prepare();
            const ReportDocument doc = report.document();
            cells = 0;
            for (const ReportPage &p : doc.pages)
                cells += static_cast<int>(p.cells.size());
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            r.anotar("bare", bare(doc, out) / 1e9);
        },
        {wexa::bench::cociente("engine", "bare", kGoal)}, kRuns);
    const wexa::bench::Cifras &m = juicio.mediana;
    std::printf("pages %d, cells %d\n", pages, cells);
    std::printf("engine (band run %.3f s + paint to PDF): %.3f s (median)\n", m["band run"], m["engine"]);
    std::printf("bare QPainter loop on the same cells:  %.3f s (median)\n", m["bare"]);
    std::printf("ratio engine / bare: %.2f (median of the rounds' ratios; goal at most %.2f)\n", juicio.razones["engine/bare"],
                kGoal);
    const bool paginas = wexa::bench::meta("paginas", std::to_string(pages), ">= 1000", pages >= 1000);
    return paginas && juicio.cumple ? 0 : 1;
}
