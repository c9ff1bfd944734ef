#pragma once
// The generation of the Annex 31 discharge file as the two discharge report screens run it, on
// their connection: the procedures that fill this session's g6, its work sheets and checks, and
// what the screen is to tell the user afterwards. No widgets.

#include <QSqlDatabase>
#include <QString>

namespace wexa::a31 {

inline const QString kFaltantes = QStringLiteral("Existen Pedimentos que no descargan en el periodo y no se estan presentando");
inline const QString kErroresVu = QStringLiteral("Tiene errores de validacion contra Ventanilla Unica");
inline const QString kSinValidacionVu = QStringLiteral("No se estan validando pedimentos contra Ventanilla Unica");
inline const QString kErroresF4 = QStringLiteral("Existen errores en los pedimentos");
// The F4 report always files this destination.
inline const QString kDestinoF4 = QStringLiteral("15");

struct Periodo {
    QString anio;
    QString periodo;     // key of table periodo
    QString sustituye;   // substitution text, empty for a first filing
};

struct ResultadoDescargos {
    // g6 holds this run's file; when false it holds nothing of a failed run, and the writer
    // stays closed.
    bool generado = false;
    // The server's text of a failed generation, or kErroresF4 when the F4 check blocked it.
    QString error;
    // Outgoing documents of the period give nothing to the file (tab "Operaciones faltantes").
    bool faltantes = false;
    // The VUCEM check: kErroresVu with its tab, kSinValidacionVu, or empty when it found nothing.
    QString avisoVu;
    bool erroresVu = false;
    // F4: the check's findings are listed (tab "Errores").
    bool erroresF4 = false;
};

// "Generar Informe" of the Annex 31 discharge report: the file of one destination. A failed
// generation is reported and the other steps go on.
ResultadoDescargos GenerarDescargosA31(const QSqlDatabase &db, const Periodo &p, const QString &destino,
                                       bool hojaTrabajo);
// "Generar Informe" of the F4 report: the F4 check first; the file only when no CTM A or waste
// regularisation has a finding. A failed generation stops it.
ResultadoDescargos GenerarDescargosF4(const QSqlDatabase &db, const Periodo &p, bool hojaTrabajo);

} // namespace wexa::a31
