// libFuzzer target: a layout document read, turned into a report form and its engine, run
// over small in-memory datasets and painted.
#include "app/data/error.h"
#include "app/printing/engine.h"
#include "app/printing/memorycursor.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Layouts of absurd sizes only make the run slow (a band a million pixels tall is a thousand
// pages): those are read but not run.
bool sane(const wexa::LayoutEntry &e)
{
    // The node count is checked first, so a huge layout is turned down before its properties are
    // walked.
    if (e.nodes.size() > 300)
        return false;
    for (const wexa::LayoutNode &n : e.nodes)
        for (auto it = n.props.begin(); it != n.props.end(); ++it) {
            // Widening before abs keeps the lowest int defined, as its magnitude does not fit an
            // int. The limit is inclusive: 5000 and -5000 pass, 5001 does not.
            if (auto v = wexa::IntValue(it.value()); v && std::abs(static_cast<long long>(*v)) > 5000)
                return false;
            // Page.Values is a list, so its items are checked one by one. Numbers must lie from 1
            // to 5000, which also refuses 0 and negatives; items that are not numbers are left to
            // the engine.
            if (it.key() == QLatin1String("Page.Values"))
                for (const QString &item : wexa::ListItems(it.value())) {
                    bool ok = false;
                    const double d = item.toDouble(&ok);
                    if (ok && (d < 1 || d > 5000))
                        return false;
                }
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they are static like the application,
    // which serves every input of the process.
    static int argc = 1;
    static char name[] = "fuzz_layout";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // The document's own first key is used as the layout name, so the reader is asked for an entry
    // that exists; other input falls back to a fixed name.
    const QString name = doc.isObject() && !doc.object().isEmpty() ? doc.object().begin().key() : QStringLiteral("TFuzz");
    std::shared_ptr<const wexa::LayoutEntry> entry;
    try {
        entry = wexa::ReadLayoutEntry(bytes, name);
    } catch (const wexa::Error &) {
        return 0;
    }
    if (!sane(*entry))
        return 0;

    // The lambda holds its own copy of the bytes and answers any name with them, so the form finds
    // the same document that was just checked.
    wexa::SetLayoutSource([bytes](const QString &) -> std::optional<QByteArray> { return bytes; });
    wexa::ReportForm form(name);
    auto *q = form.addDataSet<wexa::MemoryCursor>(QStringLiteral("q"));
    q->addColumn(QStringLiteral("N"), wexa::ReportFieldType::Numeric, QStringLiteral(",0.00"));
    q->addColumn(QStringLiteral("T"));
    q->addColumn(QStringLiteral("F"), wexa::ReportFieldType::Date);
    for (int i = 0; i < 3; ++i)
        q->appendRow({i * 1.5, QStringLiteral("texto %1 con varias palabras").arg(i), QDate(2024, 1, i + 1)});
    auto *p = form.addDataSet<wexa::MemoryCursor>(QStringLiteral("p"));
    p->addColumn(QStringLiteral("N"), wexa::ReportFieldType::Numeric);
    p->addColumn(QStringLiteral("T"), wexa::ReportFieldType::Memo);
    for (int i = 0; i < 5; ++i)
        p->appendRow({i % 3 * 1.5, QStringLiteral("linea\nsegunda")});
    // Linked on N, the master rows 0, 1.5 and 3 get two, two and one detail rows, since p holds 0,
    // 1.5, 3, 0, 1.5.
    p->setMaster(q, {{QStringLiteral("N"), QStringLiteral("N")}});
    // Never opened, so a layout that names it meets a closed dataset.
    form.addDataSet<wexa::MemoryCursor>(QStringLiteral("cerrado"));
    q->open();
    p->open();
    int calls = 0;
    // Handlers are published under the names the layout itself uses. They share one counter, so
    // every third call, whichever control makes it, suppresses printing.
    for (const wexa::LayoutNode &n : entry->nodes)
        if (n.has(QStringLiteral("BeforePrint")))
            form.publish(n.prop(QStringLiteral("BeforePrint")),
                         [&calls](wexa::ReportControl *, bool &print) { print = ++calls % 3 != 0; });
    try {
        wexa::TWexaExpressReport &report = form.Impresion();
        report.Prepare();
        const auto &pages = report.document().pages;
        // A layout may yield no pages, and first() needs one. Only that page is painted, on a 64
        // by 80 image at 400 dots per metre (16 by 20 cm), to keep each run cheap.
        if (!pages.isEmpty()) {
            QImage img(64, 80, QImage::Format_RGB32);
            img.setDotsPerMeterX(400);
            img.setDotsPerMeterY(400);
            QPainter painter(&img);
            wexa::PaintReportPage(painter, pages.first());
        }
    } catch (const wexa::Error &) {
        // A refusal with its reason is a right answer; a crash or a broken rule is a finding.
    }
    // The source is global, so it is cleared to keep this input's layout out of the next run; the
    // early returns above happen before it is set.
    wexa::SetLayoutSource({});
    return 0;
}
