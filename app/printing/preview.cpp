/*
 * Connects the report engine to Qt's printing: both the preview and the direct print set up a
 * QPrinter in the same way and let PaintReport draw the laid-out document on it. The engine
 * reaches them through the two handlers installed here.
 */
#include "app/printing/preview.h"

#include "app/printing/engine.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

namespace wexa {

namespace {

void setUp(QPrinter &printer, const ReportDocument &document, const QString &title)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // The index refers to the current list of printers; one outside it keeps the default printer.
    const int index = TWexaExpressReport::PrinterIndex();
    if (index >= 0 && index < names.size())
        printer.setPrinterName(names[index]);
    printer.setDocName(title);
    // Puts the painter's origin at the margins instead of the paper's corner.
    printer.setFullPage(false);
    printer.setPageLayout(ReportPageLayout(document));
}

} // namespace

void PreviewDocument(const ReportDocument &document, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, document, title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // Large enough to read the page, inside the screen with its title bar.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // Works in desktop coordinates, so the dialog centres on the parent's own screen. It is
        // resized before the move because centring uses its new size.
        const QRect area = screen->availableGeometry();
        dialog.resize(area.size() * 0.9);
        dialog.move(area.center() - dialog.rect().center());
    }
    // The signal can come again, for instance after a page setup change, and each time the whole
    // document is redrawn. The document is held by reference and must outlive exec().
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter *p) { PaintReport(*p, document); });
    dialog.exec();
}

void InstallPrintOutputs()
{
    TWexaExpressReport::setPreviewHandler(
        [](TWexaExpressReport &report) { PreviewDocument(report.document(), report.Title()); });
    TWexaExpressReport::setPrintHandler([](TWexaExpressReport &report) {
        QPrinter printer(QPrinter::HighResolution);
        setUp(printer, report.document(), report.Title());
        // Without a printer Qt falls back to a PDF file with no name: nothing would be printed.
        if (printer.outputFormat() != QPrinter::NativeFormat && printer.outputFileName().isEmpty())
            return false;
        if (!PaintReport(printer, report.document()))
            return false;
        // Painting can finish although the print job failed or was cancelled, so the printer's
        // state decides the result.
        return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
    });
}

} // namespace wexa
