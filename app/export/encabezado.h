#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace wexa {

// The date range of a report screen, as its date edits show it.
struct RangoReporte {
    bool tieneDesde = false;
    QString desde;
    bool tieneHasta = false;
    QString hasta;
};

// The company header of printed grids and exported workbooks, from the first row of
// dbo.datosgenerales read on the given company connection: name, RFC, IMMEX, address (three
// lines), "REPORTE: " + title, "GENERADO: " + now and, with a "desde" edit, the period.
// An empty list when the connection is not open; fails when the company row is missing.
QStringList EncabezadoReporte(const QSqlDatabase &empresa, const QString &tituloReporte,
                              const RangoReporte &rango = {});

// What decides a report's title, read from its form.
struct DatosTitulo {
    QString clase;        // the form's class name
    bool tieneTitleLabel = false;
    QString titleLabel;   // caption of the label "TitleLabel"
    QString caption;      // the form's caption
    bool tieneLabel3 = false;
    QString label3;       // caption of the label "Label3"
    QString encabezado;   // the screen's heading (a docked screen has no caption)
};

// The title of a report from its screen class, title label, caption, heading and "Label3".
QString TituloReporte(const DatosTitulo &datos);

} // namespace wexa
