#pragma once

#include <QString>

class QWidget;

namespace wexa {

struct ReportDocument;

// Installs the modal preview window and printing on the selected printer into the report
// engine; the program calls it once at start-up.
void InstallPrintOutputs();

// The modal print preview of a laid-out document, from which the user prints; returns when it
// is closed.
void PreviewDocument(const ReportDocument &document, const QString &title, QWidget *parent = nullptr);

} // namespace wexa
