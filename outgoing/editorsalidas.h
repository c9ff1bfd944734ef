#pragma once

// The outgoing family's part of the document editor (exports, changes of regime, invoicing,
// regularisations, certificates): the keys and defaults of new headers and lines, the stamps of
// the user and the moment, the blocked rule (a document with a blocked line can no longer be
// saved, changed or deleted: " El pedimento esta bloqueado "), the delete sequences that keep
// the audit copy and give the discharged quantities back to the import lines, and the
// discharge-report button.
//
// The common SQL texts live in EditorSalidas::SqlBase; a screen declares only its own (its
// periods, headers, searches, lines, duplicate test and lists).

#include "app/forms/editordocumento.h"

#include <QStringList>

namespace wexa {

class EditorSalidas : public EditorDocumento {
    Q_OBJECT
public:
    struct Opciones {
        QString tipoNuevo;            // Tipo_operacion of a new header; empty: the user chooses
        bool estampa = true;          // USUARIO and fechaModificacion on every save
        QString textoDuplicado;       // the repeated number's text; empty: the family's
        bool tipoCambioUno = false;   // a rate of 0 or none is saved as 1, with no message
    };

    EditorSalidas(const EntornoPantalla &entorno, const TextosPantalla &sql, const Opciones &opciones,
                  QWidget *owner = nullptr);

    static const TextosPantalla SqlBase;
    static const QString TextoBloqueado;   // " El pedimento esta bloqueado "

    // Whether the document of that key has a blocked line (as stored).
    bool bloqueado(const QVariant &salidakey) const;
    // Throws the blocked text when it has.
    void exigirDesbloqueado(const QVariant &salidakey) const;

    // "Informe de descarga": the discharge history of the document number on screen.
    void informeDescarga();

protected:
    void valoresEncabezado(Dataset &ds) override;
    void valoresPartida(Dataset &l) override;
    void antesDeGuardarEncabezado(Dataset &ds) override;
    void antesDeGuardarPartida(Dataset &l) override;
    void alAplicarPartida(Dataset &l, UpdateKind kind) override;
    void antesDeBorrar(Dataset &ds) override;
    void antesDeCambiarPartidas() override;

    // The screen's checks of Part of its family, in their order and wording; the duplicate and
    // the blocked document follow by themselves.
    void verificacionesComunes();

private:
    Opciones opciones_;
};

} // namespace wexa
