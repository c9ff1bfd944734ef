#include "app/printing/preview.h"

#include "app/printing/engine.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace wexa {

namespace {

void setUp(QPrinter &printer, const TWexaExpressReport &report)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    const int index = TWexaExpressReport::PrinterIndex();
    if (index >= 0 && index < names.size())
        printer.setPrinterName(names[index]);
    printer.setDocName(report.Title());
    printer.setFullPage(false);
    printer.setPageLayout(ReportPageLayout(report.document()));
}

} // namespace

void InstallPrintOutputs()
{
    TWexaExpressReport::setPreviewHandler([](TWexaExpressReport &report) {
        QPrinter printer(QPrinter::HighResolution);
        setUp(printer, report);
        QPrintPreviewDialog dialog(&printer);
        dialog.setWindowTitle(report.Title());
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&report](QPrinter *p) { PaintReport(*p, report.document()); });
        dialog.exec();
    });
    TWexaExpressReport::setPrintHandler([](TWexaExpressReport &report) {
        QPrinter printer(QPrinter::HighResolution);
        setUp(printer, report);
        // Without a printer Qt falls back to a PDF file with no name: nothing would be printed.
        if (printer.outputFormat() != QPrinter::NativeFormat && printer.outputFileName().isEmpty())
            return false;
        if (!PaintReport(printer, report.document()))
            return false;
        return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
    });
}

} // namespace wexa
